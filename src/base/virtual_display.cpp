/*
 * Keeps a text screen and a pixel screen that scroll together, both held as rings of rows starting
 * at topRow. Scrolling moves topRow and blanks one row instead of copying the rest, so cells and
 * pixels are reached through index helpers that map a display position to its storage. Text
 * positions count from 1, pixel positions from 0. Text output moves the cursor and may scroll;
 * drawing leaves the cursor alone and drops pixels outside the display.
 */
#include "base/virtual_display.h"

#include <algorithm>
#include <cstdlib>

#include "base/text_columns.h"

namespace pumpcard {
namespace {

std::size_t cellIndex(const VirtualDisplay& display, int row, int column) {
  // The row is mapped through the ring, but the column only needs shifting from 1-based to
  // 0-based.
  return static_cast<std::size_t>(heldDisplayRow(display, row) * VirtualDisplay::kColumns + (column - 1));
}

/// Where pixel (column, row) of the display is held; both on the display.
std::size_t pixelIndex(const VirtualDisplay& display, long long column, long long row) {
  return static_cast<std::size_t>(displayPixelRow(display, static_cast<int>(row)) - display.pixels.data()) +
         static_cast<std::size_t>(column);
}

bool onDisplay(long long column, long long row) {
  return column >= 0 && column < VirtualDisplay::kPixelColumns && row >= 0 &&
         row < VirtualDisplay::kPixelRows;
}

void scrollUp(VirtualDisplay& display) {
  // The top row leaves; its storage comes back blank as the new bottom row.
  const int leaving = display.topRow;
  // The ring wraps here: when the last stored row leaves, row 0 becomes the top.
  display.topRow = leaving + 1 < VirtualDisplay::kRows ? leaving + 1 : 0;
  const auto cells = display.cells.begin() + leaving * VirtualDisplay::kColumns;
  std::fill(cells, cells + VirtualDisplay::kColumns, ' ');
  // One text row covers eight pixel rows, so the pixel band that leaves is the one stored at the
  // same row number.
  constexpr int kBand = 8 * VirtualDisplay::kPixelColumns;
  const auto band = display.pixels.begin() + leaving * kBand;
  std::fill(band, band + kBand, 0);
  ++display.scrolls;
}

void nextLine(VirtualDisplay& display) {
  display.column = 1;
  // On the bottom row the cursor stays where it is and the contents move up instead.
  if (display.row == VirtualDisplay::kRows) {
    scrollUp(display);
  } else {
    ++display.row;
  }
}

/// round(numerator / denominator) with halves away from zero, denominator > 0.
long long roundedQuotient(long long numerator, long long denominator) {
  // Adding half the denominator before a truncating division rounds halves up: 3/2 becomes (6 + 2)
  // / 4 = 2. Negative values are mirrored, so -3/2 gives -2.
  if (numerator >= 0) return (2 * numerator + denominator) / (2 * denominator);
  return -((-2 * numerator + denominator) / (2 * denominator));
}

void setPixel(VirtualDisplay& display, long long column, long long row) {
  // Line drawing relies on this check for the minor coordinate, which it does not clip itself.
  if (!onDisplay(column, row)) return;
  display.pixels[pixelIndex(display, column, row)] = 1;
  display.pixelsTouched = true;
}

}  // namespace

bool displayPixel(const VirtualDisplay& display, int pixelColumn, int pixelRow) {
  return onDisplay(pixelColumn, pixelRow) && display.pixels[pixelIndex(display, pixelColumn, pixelRow)] != 0;
}

void clearDisplay(VirtualDisplay& display) {
  display.cells = VirtualDisplay::filledCells();
  // The pixels are filled only if one was set or inverted since the last clear. Code that changes
  // pixels must therefore set pixelsTouched, or its marks survive a clear.
  if (display.pixelsTouched) std::fill(display.pixels.begin(), display.pixels.end(), 0);
  display.pixelsTouched = false;
  display.topRow = 0;
  display.row = 1;
  display.column = 1;
}

void moveDisplayCursor(VirtualDisplay& display, int row, int column) {
  display.row = std::clamp(row, 1, VirtualDisplay::kRows);
  display.column = std::clamp(column, 1, VirtualDisplay::kColumns);
}

void writeDisplayText(VirtualDisplay& display, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = nextCharacter(text, at);
    // The wrap waits for the next character: after the last column is written, column is kColumns
    // + 1, and a full bottom row does not scroll until more text or a line end comes.
    if (display.column > VirtualDisplay::kColumns) nextLine(display);
    display.cells[cellIndex(display, display.row, display.column)] = c;
    ++display.column;
  }
}

void displayLineEnd(VirtualDisplay& display) { nextLine(display); }

void eraseDisplayCharacter(VirtualDisplay& display) {
  if (display.column > 1) {
    // From the waiting position past the last column this lands on the last column, the character
    // just written.
    --display.column;
  } else if (display.row > 1) {
    --display.row;
    display.column = VirtualDisplay::kColumns;
  } else {
    return;
  }
  display.cells[cellIndex(display, display.row, display.column)] = ' ';
}

void drawDisplayLine(VirtualDisplay& display, long long column0, long long row0, long long column1,
                     long long row1) {
  const long long dx = column1 - column0;
  const long long dy = row1 - row0;
  // A single point is handled apart because both lengths are 0 and would be divided by below.
  if (dx == 0 && dy == 0) {
    setPixel(display, column0, row0);
    return;
  }
  // Step along the major axis, one pixel at a time, but only over the span
  // that can fall on the display; the minor coordinate is rounded from the
  // exact line, so a clipped line lights the same pixels as the whole one.
  if (std::llabs(dx) >= std::llabs(dy)) {
    const long long step = dx > 0 ? 1 : -1;
    // A line wholly to one side gets from > to, and the loop does not run.
    const long long from = std::max(std::min(column0, column1), 0LL);
    const long long to = std::min(std::max(column0, column1), 639LL);
    for (long long c = from; c <= to; ++c) {
      const long long t = (c - column0) * step;  // distance along the line, 0..|dx|
      // From (0,0) to (4,2), column 1 gives 1 * 2 / 4 = 0.5, rounded to row 1. Halves round away
      // from the first end's row, so swapping the ends can light different pixels.
      setPixel(display, c, row0 + roundedQuotient(t * dy, std::llabs(dx)));
    }
  } else {
    const long long step = dy > 0 ? 1 : -1;
    const long long from = std::max(std::min(row0, row1), 0LL);
    const long long to = std::min(std::max(row0, row1), 199LL);
    for (long long r = from; r <= to; ++r) {
      const long long t = (r - row0) * step;
      setPixel(display, column0 + roundedQuotient(t * dx, std::llabs(dy)), r);
    }
  }
}

void invertDisplayPixel(VirtualDisplay& display, long long column, long long row) {
  if (!onDisplay(column, row)) return;
  // Inverting the same pixel twice restores it.
  display.pixels[pixelIndex(display, column, row)] ^= 1;
  display.pixelsTouched = true;
}

}  // namespace pumpcard
