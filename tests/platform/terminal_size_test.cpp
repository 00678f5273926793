/*
 * Checks the notice for a terminal smaller than the display of 25 rows by 80 columns. One test
 * asks for the notice text at several sizes. The other puts a notice on a screen, reads it back
 * cell by cell through displayRow, and feeds the keyboard from a string to see how much typing is
 * consumed.
 */
#include "platform/terminal_size.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/fault.h"
#include "platform/stream_keyboard.h"

namespace pumpcard {
namespace {

std::string displayRow(const VirtualDisplay& display, int row) {
  // Rows and columns count from 1. A blank row gives an empty string, because npos + 1 wraps to 0.
  std::string text;
  for (int column = 1; column <= VirtualDisplay::kColumns; ++column) text.push_back(displayCell(display, row, column));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(TerminalSize, ANoticeOnlyWhenTheDisplayDoesNotFit) {
  const struct {
    TerminalSize size;
    bool notice;
  } cases[] = {
      {{25, 80}, false}, {{50, 200}, false}, {{24, 80}, true}, {{25, 79}, true}, {{0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.rows) + " by " + std::to_string(c.size.columns));
    EXPECT_EQ(!terminalSizeNotice(c.size).empty(), c.notice);
  }
  EXPECT_EQ(terminalSizeNotice({24, 72}).substr(0, 38), "This terminal is 72 columns by 24 rows");
}

TEST(TerminalSize, TheNoticeStandsOnTheDisplayUntilEnterIsPressed) {
  const std::string notice = terminalSizeNotice({20, 60});
  Screen screen;
  writeScreen(screen, "left over");
  std::istringstream typed("\nWell 1\n");
  StreamKeyboard keyboard(typed);
  showTerminalSizeNotice(screen, &keyboard, notice);
  EXPECT_EQ(displayRow(screen.display, 1), "This terminal is 60 columns by 20 rows; pumpcard shows");
  EXPECT_EQ(displayRow(screen.display, 2), "80 columns by 25 rows. Enlarge the window (the screen is drawn again),");
  EXPECT_EQ(displayRow(screen.display, 5), "Press Enter to go on?");
  EXPECT_EQ(typed.get(), 'W');  // only the one Enter was taken

  // With no input left there is no Enter to wait for, so the wait must end by exception.
  std::istringstream closed("");
  StreamKeyboard gone(closed);
  EXPECT_THROW(showTerminalSizeNotice(screen, &gone, notice), RunEnded);
}

}  // namespace
}  // namespace pumpcard
