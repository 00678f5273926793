#include "platform/terminal_front_end.h"

#include "platform/terminal_size.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace pumpcard {
namespace {

struct BrailleCase {
  int column;  ///< pixel within the cell, 0..7 from the left
  int row;     ///< 0..7 from the top
  char32_t expected;
};

TEST(TerminalFrontEnd, EachFourByTwoPixelsOfACellAreOneBrailleDot) {
  const BrailleCase cases[] = {
      {0, 0, 0x2801}, {3, 1, 0x2801},  // dot 1: the whole top left block
      {1, 2, 0x2802}, {2, 5, 0x2804}, {0, 6, 0x2840}, {3, 7, 0x2840},
      {4, 0, 0x2808}, {7, 3, 0x2810}, {5, 4, 0x2820}, {6, 7, 0x2880},
  };
  for (const auto& [column, row, expected] : cases) {
    VirtualDisplay display;
    // A cell in the middle of the display: row 13, column 41.
    invertDisplayPixel(display, 40 * 8 + column, 12 * 8 + row);
    EXPECT_EQ(brailleCharacter(display, 13, 41), expected) << column << "," << row;
    EXPECT_EQ(brailleCharacter(display, 13, 40), U'\u2800');
    EXPECT_EQ(brailleCharacter(display, 12, 41), U'\u2800');
  }
  VirtualDisplay full;
  for (int y = 0; y < 8; ++y) drawDisplayLine(full, 632, 192 + y, 639, 192 + y);
  EXPECT_EQ(brailleCharacter(full, 25, 80), U'\u28FF');
}

TEST(TerminalFrontEnd, ACellShowsItsTextOverItsPixels) {
  VirtualDisplay display;
  drawDisplayLine(display, 0, 0, 15, 0);
  writeDisplayText(display, "A");
  writeDisplayText(display, std::string(1, '\x07'));
  moveDisplayCursor(display, 1, 2);
  EXPECT_EQ(terminalCellGlyph(display, 1, 1), U'A');
  EXPECT_EQ(terminalCellGlyph(display, 1, 2), U'?');
  EXPECT_EQ(terminalCellGlyph(display, 1, 3), U' ');
  writeDisplayText(display, " ");  // a blank is no text: the pixels show again
  EXPECT_EQ(terminalCellGlyph(display, 1, 2), U'\u2809');
}

/// Just enough of a terminal to follow what the front end sends: cursor
/// positioning, clearing, line feeds that scroll rows 1..25, and UTF-8 text.
struct TerminalModel {
  std::vector<char32_t> cells = std::vector<char32_t>(25 * 80, U' ');
  int row = 1;
  int column = 1;

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t end = i + 2;
        while (!(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
        const std::string parameters = bytes.substr(i + 2, end - i - 2);
        const char final = bytes[end];
        if (final == 'H') {
          row = parameters.empty() ? 1 : std::stoi(parameters);
          column = parameters.empty() ? 1 : std::stoi(parameters.substr(parameters.find(';') + 1));
        } else if (final == 'J') {
          std::fill(cells.begin(), cells.end(), U' ');
        } else if (final == 'K') {
          std::fill(cells.begin() + (row - 1) * 80 + (column - 1), cells.begin() + row * 80, U' ');
        } else {
          ASSERT_EQ(final, 'r');
        }
        i = end + 1;
      } else if (c == '\n') {
        if (row == 25) {
          std::copy(cells.begin() + 80, cells.end(), cells.begin());
          std::fill(cells.end() - 80, cells.end(), U' ');
        } else {
          ++row;
        }
        ++i;
      } else {
        char32_t glyph = c;
        if (c >= 0xE0) {
          glyph = (c & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F);
          i += 3;
        } else {
          ++i;
        }
        ASSERT_LE(column, 80);
        cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] = glyph;
        if (column < 80) ++column;
      }
    }
  }
};

/// A screen whose terminal front end writes to a file the test reads back.
struct TerminalBench {
  TerminalBench() : file(std::tmpfile()), frontEnd(fileno(file)) { screen.frontEnd = &frontEnd; }
  ~TerminalBench() { std::fclose(file); }

  /// The bytes written since the last call, which the model has followed.
  std::string sent() {
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::pread(fileno(file), buffer, sizeof buffer, readOffset)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      readOffset += got;
    }
    model.feed(bytes);
    return bytes;
  }

  /// Feeds the model what was sent and checks that it shows the display.
  void expectTerminalShowsDisplay() {
    sent();
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(model.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)],
                  terminalCellGlyph(screen.display, row, column))
            << "cell " << row << "," << column;
      }
    }
    EXPECT_EQ(model.row, screen.display.row);
    EXPECT_EQ(model.column, std::min(screen.display.column, 80));
  }

  std::FILE* file;
  off_t readOffset = 0;
  TerminalFrontEnd frontEnd;
  Screen screen;
  TerminalModel model;
};

TEST(TerminalFrontEnd, TerminalFollowsTextGraphicsScrollsAndErases) {
  TerminalBench bench;
  invertScreenPixel(bench.screen, 0, 0);
  writeScreen(bench.screen, "Enter Well Name: ");
  bench.expectTerminalShowsDisplay();

  for (int point = 1; point <= 40; ++point) {  // a point list that scrolls
    writeScreen(bench.screen, "i= " + std::to_string(point) + " ");
    writeScreen(bench.screen, std::string(20, '.'));
    screenLineEnd(bench.screen);
  }
  bench.expectTerminalShowsDisplay();

  drawScreenLine(bench.screen, -50, 10, 700, 190);
  moveCursor(bench.screen, 20, 1);
  writeScreen(bench.screen, std::string(85, 'w'));  // wraps past the right edge
  eraseLastCharacter(bench.screen);
  eraseLastCharacter(bench.screen);
  eraseLastCharacter(bench.screen);
  eraseLastCharacter(bench.screen);
  eraseLastCharacter(bench.screen);
  eraseLastCharacter(bench.screen);  // back onto the row above
  bench.expectTerminalShowsDisplay();

  moveCursor(bench.screen, 25, 75);
  writeScreen(bench.screen, std::string(6, 'z'));  // scrolls while the line crosses it
  bench.expectTerminalShowsDisplay();

  clearScreen(bench.screen);
  moveCursor(bench.screen, 1, 30);
  writeScreen(bench.screen, "Well 7");
  bench.expectTerminalShowsDisplay();
}

TEST(TerminalFrontEnd, ChangesCostOnlyTheirOwnCells) {
  TerminalBench bench;
  for (int row = 1; row <= 25; ++row) {
    moveCursor(bench.screen, row, 1);
    writeScreen(bench.screen, std::string(80, static_cast<char>('A' + row % 26)));
  }
  drawScreenLine(bench.screen, 0, 0, 639, 199);
  bench.sent();

  moveCursor(bench.screen, 10, 1);
  writeScreen(bench.screen, "x");
  EXPECT_LE(bench.sent().size(), 12u);  // the cursor move and the character

  invertScreenPixel(bench.screen, 100, 100);  // under text: nothing to show
  EXPECT_LE(bench.sent().size(), 8u);

  moveCursor(bench.screen, 25, 1);
  screenLineEnd(bench.screen);  // a scroll of the terminal, not a repaint
  EXPECT_LE(bench.sent().size(), 24u);
  bench.expectTerminalShowsDisplay();
}

TEST(TerminalFrontEnd, ALongMarchShowsItsProgressBesideTheDisplayAndTakesItAwayAtTheEnd) {
  TerminalBench bench;
  writeScreen(bench.screen, "Executing method of characteristics");
  screenLineEnd(bench.screen);
  bench.expectTerminalShowsDisplay();
  showProgress(bench.screen, 45);
  bench.sent();
  const auto rowText = [&](int row) {
    std::u32string text(bench.model.cells.begin() + (row - 1) * 80, bench.model.cells.begin() + row * 80);
    return std::string(text.begin(), text.begin() + 8);
  };
  EXPECT_EQ(rowText(2), " 45 %   ");
  EXPECT_EQ(terminalCellGlyph(bench.screen.display, 2, 2), U' ');  // the display is not changed
  showProgress(bench.screen, 100);
  bench.expectTerminalShowsDisplay();
}

TEST(TerminalFrontEnd, AResizedTerminalIsDrawnAgainWhole) {
  TerminalBench bench;
  writeScreen(bench.screen, "Enter Well Name: Well 7");
  drawScreenLine(bench.screen, 0, 100, 639, 100);
  bench.sent();
  // A resize rewraps or clears what the terminal showed.
  std::fill(bench.model.cells.begin(), bench.model.cells.end(), U'#');
  bench.frontEnd.redraw(bench.screen.display);
  bench.expectTerminalShowsDisplay();

  // The resize signal alone: the next change of the screen redraws it all.
  watchTerminalResizes();
  std::fill(bench.model.cells.begin(), bench.model.cells.end(), U'#');
  ::raise(SIGWINCH);
  moveCursor(bench.screen, 3, 1);
  bench.expectTerminalShowsDisplay();
  EXPECT_FALSE(takeTerminalResize());
}

}  // namespace
}  // namespace pumpcard
