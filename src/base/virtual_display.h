#pragma once
// The display of the machine: 640 by 200 pixels of two-colour graphics on which
// text stands in 25 rows of 80 columns, each character cell 8 by 8 pixels.
//
// The text rows and their bands of 8 pixel rows are held as a ring: scrolling
// up one line moves where the top row starts and blanks the row that comes in
// at the bottom, so a point list that scrolls with every line does not move
// the whole picture each time. Read the display through displayCell,
// displayPixel and displayPixelRow, which know where each row is held.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pumpcard {

struct VirtualDisplay {
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kPixelColumns = 640;
  static constexpr int kPixelRows = 200;

  std::array<char32_t, kRows * kColumns> cells = filledCells();  ///< one character a cell
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPixelColumns * kPixelRows, 0);
  /// Whether a pixel may have been lit since the display was last cleared:
  /// most screens of the dialogue are text alone, and their clearing need not
  /// blank 128,000 pixels that are blank already.
  bool pixelsTouched = false;
  /// The held row that shows text row 1 (and its band of pixel rows), 0..24.
  int topRow = 0;
  int row = 1;     ///< cursor row, 1..25
  int column = 1;  ///< cursor column, 1..80; 81 while a full line waits to wrap
  /// How many times the display has scrolled up one text row since it was
  /// made; a front end compares it with the count it last saw.
  unsigned long long scrolls = 0;

  static std::array<char32_t, kRows * kColumns> filledCells() {
    std::array<char32_t, kRows * kColumns> blank{};
    blank.fill(U' ');
    return blank;
  }
};

/// Where text row 1..25 (with its band of pixel rows) is held, 0..24.
inline int heldDisplayRow(const VirtualDisplay& display, int row) {
  const int held = display.topRow + row - 1;
  return held < VirtualDisplay::kRows ? held : held - VirtualDisplay::kRows;
}

/// The character of text row 1..25, column 1..80.
inline char32_t displayCell(const VirtualDisplay& display, int row, int column) {
  return display.cells[static_cast<std::size_t>(heldDisplayRow(display, row) * VirtualDisplay::kColumns +
                                                (column - 1))];
}

/// The 640 pixels of pixel row 0..199 from the left, one byte each (0 or 1).
/// The eight pixel rows of one text row follow each other, 640 bytes apart.
inline const uint8_t* displayPixelRow(const VirtualDisplay& display, int pixelRow) {
  const int held = heldDisplayRow(display, pixelRow / 8 + 1) * 8 + pixelRow % 8;
  return display.pixels.data() + static_cast<std::size_t>(held) * VirtualDisplay::kPixelColumns;
}

/// Whether a pixel is lit; a pixel off the display is not.
bool displayPixel(const VirtualDisplay& display, int pixelColumn, int pixelRow);

void clearDisplay(VirtualDisplay& display);
void moveDisplayCursor(VirtualDisplay& display, int row, int column);
/// Writes characters (UTF-8, one cell each) at the cursor; a text that reaches
/// the right edge goes on at the start of the next line, and the bottom line
/// scrolls the display up.
void writeDisplayText(VirtualDisplay& display, std::string_view text);
void displayLineEnd(VirtualDisplay& display);
/// Moves the cursor back one character and blanks that cell (the line editor).
void eraseDisplayCharacter(VirtualDisplay& display);
/// A straight line between two pixels, both ends included; only the pixels on
/// the display are lit, so a line may start or end far outside it.
void drawDisplayLine(VirtualDisplay& display, long long column0, long long row0, long long column1,
                     long long row1);
/// Exclusive-or of one pixel with the foreground; a pixel off the display is ignored.
void invertDisplayPixel(VirtualDisplay& display, long long column, long long row);

}  // namespace pumpcard
