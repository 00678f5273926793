/*
 * Checks when screen output reaches the transcript and in what form. Text written to a screen goes
 * to its front end, which holds it back. It is let out when a prompt waits for input, when a whole
 * block has gathered, when the front end is destroyed or when an ending signal arrives.
 */
#include "platform/transcript_front_end.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>

#include "base/prompted_input.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

// Escape takes back both characters of xy, so two backspaces go out before the q.
TEST(TranscriptFrontEnd, CharactersTakenBackShowAsBackspaces) {
  testsupport::TestDevices bench("abx\bc\nxy\x1bq\n");
  promptText(bench.screen, bench.keyboard, "? ", PromptForm::Comma);
  promptText(bench.screen, bench.keyboard, "", PromptForm::Comma);
  EXPECT_EQ(bench.transcript(), "? abx\bc\nxy\b\bq\n");
}

TEST(TranscriptFrontEnd, IsHeldUntilTheProgramWaitsForAnAnswer) {
  testsupport::TestDevices bench("7\n");
  writeScreen(bench.screen, "Executing method of characteristics");
  screenLineEnd(bench.screen);
  EXPECT_EQ(bench.transcriptText.str(), "");
  promptText(bench.screen, bench.keyboard, "Enter new value for RES:", PromptForm::Comma);
  // The typed answer is held again until the next wait.
  EXPECT_EQ(bench.transcriptText.str(), "Executing method of characteristics\nEnter new value for RES:");
}

TEST(TranscriptFrontEnd, GoesOutAWholeBlockAtATimeAndTheRestAtItsEnd) {
  std::ostringstream shown;
  const std::string line(99, 'i');
  std::string all;
  {
    TranscriptFrontEnd frontEnd(shown);
    Screen screen;
    screen.frontEnd = &frontEnd;
    // Fifty lines of 100 characters make 5000, which must hold one whole block but not two for the
    // check below.
    for (int i = 0; i < 50; ++i) {
      writeScreen(screen, line);
      screenLineEnd(screen);
      all += line + "\n";
    }
    EXPECT_EQ(shown.str(), all.substr(0, TranscriptFrontEnd::kBlockSize));
  }
  EXPECT_EQ(shown.str(), all);
}

TEST(TranscriptFrontEndDeathTest, AnEndingSignalWritesWhatIsHeldFirst) {
  // The threadsafe style starts the binary afresh for the child. EXPECT_EXIT matches the child's
  // standard error, hence the descriptor given to the front end.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto heldThenTerminated = [] {
    std::ostringstream unused;
    TranscriptFrontEnd frontEnd(unused, STDERR_FILENO);
    Screen screen;
    screen.frontEnd = &frontEnd;
    writeScreen(screen, "i= 117 held in the transcript");
    std::raise(SIGTERM);
  };
  EXPECT_EXIT(heldThenTerminated(), ::testing::KilledBySignal(SIGTERM), "i= 117 held in the transcript");
}

}  // namespace
}  // namespace pumpcard
