#include "base/virtual_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pumpcard {
namespace {

std::string rowText(const VirtualDisplay& display, int row) {
  std::string text;
  for (int column = 1; column <= VirtualDisplay::kColumns; ++column) text += displayCell(display, row, column);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

int litPixels(const VirtualDisplay& display) {
  int count = 0;
  for (const uint8_t pixel : display.pixels) count += pixel;
  return count;
}

TEST(VirtualDisplay, FullLineWaitsAtTheRightEdgeBeforeWrapping) {
  VirtualDisplay display;
  writeDisplayText(display, std::string(80, 'a'));
  // The cursor stays on the full line, so a line end after it adds no empty line.
  EXPECT_EQ(display.row, 1);
  EXPECT_EQ(display.column, 81);
  displayLineEnd(display);
  EXPECT_EQ(display.row, 2);
  EXPECT_EQ(display.column, 1);

  writeDisplayText(display, std::string(80, 'b') + "c");
  EXPECT_EQ(rowText(display, 2), std::string(80, 'b'));
  EXPECT_EQ(rowText(display, 3), "c");
  EXPECT_EQ(display.row, 3);
  EXPECT_EQ(display.column, 2);
}

TEST(VirtualDisplay, BottomLineScrollsTextAndGraphicsUpOneRow) {
  VirtualDisplay display;
  writeDisplayText(display, "top");
  drawDisplayLine(display, 0, 3, 639, 3);      // in the top text row: scrolls away
  drawDisplayLine(display, 10, 12, 10, 12);    // in the second text row
  moveDisplayCursor(display, 25, 1);
  writeDisplayText(display, "bottom");
  displayLineEnd(display);

  EXPECT_EQ(display.scrolls, 1u);
  EXPECT_EQ(rowText(display, 1), "");
  EXPECT_EQ(rowText(display, 24), "bottom");
  EXPECT_EQ(rowText(display, 25), "");
  EXPECT_EQ(display.row, 25);
  EXPECT_EQ(display.column, 1);
  EXPECT_TRUE(displayPixel(display, 10, 4));
  EXPECT_EQ(litPixels(display), 1);

  // A text running past the last column of the bottom row scrolls as well.
  writeDisplayText(display, std::string(81, 'x'));
  EXPECT_EQ(display.scrolls, 2u);
  EXPECT_EQ(rowText(display, 23), "bottom");
  EXPECT_EQ(rowText(display, 24), std::string(80, 'x'));
  EXPECT_EQ(rowText(display, 25), "x");
}

TEST(VirtualDisplay, ScrollingMoreThanAScreenfulShowsWhatMovingEveryRowUpWouldShow) {
  // The display as a plain picture that a scroll moves up by copying.
  std::vector<std::string> text(25, std::string(80, ' '));
  std::vector<std::vector<bool>> lit(200, std::vector<bool>(640, false));
  auto scrollPicture = [&] {
    text.erase(text.begin());
    text.push_back(std::string(80, ' '));
    lit.erase(lit.begin(), lit.begin() + 8);
    lit.insert(lit.end(), 8, std::vector<bool>(640, false));
  };
  VirtualDisplay display;
  moveDisplayCursor(display, 25, 1);
  for (int line = 0; line < 30; ++line) {
    SCOPED_TRACE(line);
    // A point line at the bottom, a mark in a pixel row that moves down the
    // screen, and a pixel flipped in a row that moves up.
    const std::string point = "i= " + std::to_string(line);
    writeDisplayText(display, point);
    text[24].replace(0, point.size(), point);
    const int down = (line * 7) % 200;
    drawDisplayLine(display, 0, down, 639, down);
    lit[static_cast<std::size_t>(down)].assign(640, true);
    const int up = 199 - (line * 13) % 200;
    invertDisplayPixel(display, line, up);
    lit[static_cast<std::size_t>(up)][static_cast<std::size_t>(line)] =
        !lit[static_cast<std::size_t>(up)][static_cast<std::size_t>(line)];
    displayLineEnd(display);
    scrollPicture();
    for (int row = 1; row <= 25; ++row) {
      ASSERT_EQ(rowText(display, row), text[static_cast<std::size_t>(row - 1)].substr(
                                           0, text[static_cast<std::size_t>(row - 1)].find_last_not_of(' ') + 1))
          << "row " << row;
    }
    for (int y = 0; y < 200; ++y) {
      const uint8_t* pixels = displayPixelRow(display, y);
      std::vector<bool> shown(640);
      std::vector<bool> held(640);
      for (int x = 0; x < 640; ++x) {
        shown[static_cast<std::size_t>(x)] = displayPixel(display, x, y);
        held[static_cast<std::size_t>(x)] = pixels[x] != 0;
      }
      ASSERT_EQ(shown, lit[static_cast<std::size_t>(y)]) << "pixel row " << y;
      ASSERT_EQ(held, shown) << "pixel row " << y;
    }
  }
  EXPECT_EQ(display.scrolls, 30u);
}

TEST(VirtualDisplay, ClearBlanksEverythingAndHomesTheCursor) {
  VirtualDisplay display;
  moveDisplayCursor(display, 12, 40);
  writeDisplayText(display, "text");
  drawDisplayLine(display, 0, 0, 639, 199);
  clearDisplay(display);
  for (int row = 1; row <= VirtualDisplay::kRows; ++row) EXPECT_EQ(rowText(display, row), "");
  EXPECT_EQ(litPixels(display), 0);
  EXPECT_EQ(display.row, 1);
  EXPECT_EQ(display.column, 1);
}

TEST(VirtualDisplay, EraseStepsBackAcrossTheWrapAndStopsAtTheTopLeft) {
  VirtualDisplay display;
  moveDisplayCursor(display, 3, 1);
  writeDisplayText(display, std::string(79, 'a') + "bc");  // c wraps to row 4
  eraseDisplayCharacter(display);
  EXPECT_EQ(rowText(display, 4), "");
  EXPECT_EQ(display.row, 4);
  EXPECT_EQ(display.column, 1);
  eraseDisplayCharacter(display);  // the b in the last column of row 3
  EXPECT_EQ(rowText(display, 3), std::string(79, 'a'));
  EXPECT_EQ(display.row, 3);
  EXPECT_EQ(display.column, 80);

  // From a full line that waits to wrap, the last character goes first.
  moveDisplayCursor(display, 1, 1);
  writeDisplayText(display, std::string(80, 'z'));
  eraseDisplayCharacter(display);
  EXPECT_EQ(rowText(display, 1), std::string(79, 'z'));
  EXPECT_EQ(display.column, 80);

  moveDisplayCursor(display, 1, 1);
  eraseDisplayCharacter(display);
  EXPECT_EQ(display.row, 1);
  EXPECT_EQ(display.column, 1);
  EXPECT_EQ(rowText(display, 1), std::string(79, 'z'));
}

struct Polyline {
  const char* name;
  long long points[3][2];  ///< column, row: first and last on the display, the middle one off it
  long long shiftColumns;  ///< moves the whole polyline onto the display
  long long shiftRows;
};

void PrintTo(const Polyline& line, std::ostream* out) { *out << line.name; }

class ClippedPolyline : public ::testing::TestWithParam<Polyline> {};

// A trace line that leaves the display and the next one that comes back light
// exactly the pixels of the whole lines that fall on the display: the same
// lines moved wholly onto the display, and moved back, show the same pixels.
TEST_P(ClippedPolyline, LightsThePartOfTheWholeLinesOnTheDisplay) {
  const Polyline& line = GetParam();
  VirtualDisplay clipped;
  VirtualDisplay whole;
  for (int k = 0; k < 2; ++k) {
    const auto& from = line.points[k];
    const auto& to = line.points[k + 1];
    drawDisplayLine(clipped, from[0], from[1], to[0], to[1]);
    drawDisplayLine(whole, from[0] + line.shiftColumns, from[1] + line.shiftRows,
                    to[0] + line.shiftColumns, to[1] + line.shiftRows);
  }
  int lit = 0;
  for (int row = 0; row < VirtualDisplay::kPixelRows; ++row) {
    for (int column = 0; column < VirtualDisplay::kPixelColumns; ++column) {
      const bool expected = displayPixel(whole, static_cast<int>(column + line.shiftColumns),
                                         static_cast<int>(row + line.shiftRows));
      ASSERT_EQ(displayPixel(clipped, column, row), expected) << "pixel " << column << "," << row;
      lit += expected;
    }
  }
  EXPECT_GT(lit, 50);
}

INSTANTIATE_TEST_SUITE_P(
    VirtualDisplay, ClippedPolyline,
    ::testing::Values(Polyline{"OffTheRightEdge", {{560, 40}, {700, 77}, {590, 160}}, -100, 0},
                      Polyline{"OffTheTopEdge", {{100, 150}, {173, -45}, {260, 120}}, 0, 45},
                      Polyline{"OffTheLeftAndBottom", {{90, 120}, {-31, 260}, {3, 199}}, 40, -70}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualDisplay, LineToAFarPointLightsOnlyItsPartOnTheDisplay) {
  VirtualDisplay display;
  drawDisplayLine(display, 320, 100, 1'000'000'000, 100);
  EXPECT_EQ(litPixels(display), 320);
  EXPECT_TRUE(displayPixel(display, 320, 100));
  EXPECT_TRUE(displayPixel(display, 639, 100));
}

TEST(VirtualDisplay, InvertFlipsOnePixelAndIgnoresPixelsOffTheDisplay) {
  VirtualDisplay display;
  invertDisplayPixel(display, 5, 7);
  EXPECT_TRUE(displayPixel(display, 5, 7));
  EXPECT_EQ(litPixels(display), 1);
  invertDisplayPixel(display, 5, 7);
  EXPECT_EQ(litPixels(display), 0);

  drawDisplayLine(display, 0, 0, 0, 0);  // the lit pixel of the restart point
  invertDisplayPixel(display, 0, 0);     // the marker drawn over it by exclusive-or
  EXPECT_FALSE(displayPixel(display, 0, 0));

  invertDisplayPixel(display, 640, 0);
  invertDisplayPixel(display, 0, -1);
  invertDisplayPixel(display, -5, 300);
  EXPECT_EQ(litPixels(display), 0);
}

}  // namespace
}  // namespace pumpcard
