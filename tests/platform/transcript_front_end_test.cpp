#include "platform/transcript_front_end.h"

#include <gtest/gtest.h>

#include "base/prompted_input.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

TEST(TranscriptFrontEnd, CharactersTakenBackShowAsBackspaces) {
  testsupport::TestDevices bench("abx\bc\nxy\x1bq\n");
  promptText(bench.screen, bench.keyboard, "? ", PromptForm::Comma);
  promptText(bench.screen, bench.keyboard, "", PromptForm::Comma);
  EXPECT_EQ(bench.transcript(), "? abx\bc\nxy\b\bq\n");
}

}  // namespace
}  // namespace pumpcard
