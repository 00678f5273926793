#include "platform/terminal_front_end.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/text_columns.h"
#include "platform/terminal_session.h"
#include "platform/terminal_size.h"

namespace pumpcard {
namespace {

constexpr int kRows = VirtualDisplay::kRows;
constexpr int kColumns = VirtualDisplay::kColumns;

std::size_t shownIndex(int row, int column) {
  return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
}

}  // namespace

char32_t brailleCharacter(const VirtualDisplay& display, int row, int column) {
  // Braille dots 1, 2, 3, 7 run down the left half of the character and
  // 4, 5, 6, 8 down the right half; their bits, from the top:
  static constexpr uint8_t kLeftDot[4] = {0x01, 0x02, 0x04, 0x40};
  static constexpr uint8_t kRightDot[4] = {0x08, 0x10, 0x20, 0x80};
  // The eight pixels of one row of the cell at once, one byte each; the
  // left four are the low half of the word on this (little-endian) host.
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kLeftHalf = 0x00000000FFFFFFFFull;
  // The eight pixel rows of a text row are held one after the other.
  const uint8_t* cellTop = display.pixels.data() +
                           static_cast<std::size_t>(heldDisplayRow(display, row) * 8) * VirtualDisplay::kPixelColumns +
                           static_cast<std::size_t>((column - 1) * 8);
  uint64_t pixelRows[8];
  uint64_t any = 0;
  for (int pixelRow = 0; pixelRow < 8; ++pixelRow) {
    std::memcpy(&pixelRows[pixelRow],
                cellTop + static_cast<std::size_t>(pixelRow) * VirtualDisplay::kPixelColumns, 8);
    any |= pixelRows[pixelRow];
  }
  if (any == 0) return 0x2800;
  char32_t dots = 0;
  for (int dotRow = 0; dotRow < 4; ++dotRow) {
    const uint64_t pair = pixelRows[2 * dotRow] | pixelRows[2 * dotRow + 1];
    if (pair & kLeftHalf) dots |= kLeftDot[dotRow];
    if (pair & ~kLeftHalf) dots |= kRightDot[dotRow];
  }
  return 0x2800 + dots;
}

char32_t terminalCellGlyph(const VirtualDisplay& display, int row, int column) {
  const char32_t c = displayCell(display, row, column);
  // Control characters never reach the terminal; letters outside ASCII do.
  if (c != U' ') return (c >= 32 && c <= 126) || c >= 0xA0 ? c : U'?';
  const char32_t braille = brailleCharacter(display, row, column);
  return braille == 0x2800 ? U' ' : braille;
}

TerminalFrontEnd::TerminalFrontEnd(int outputFd) : fd_(outputFd) {
  shown_.fill(U' ');
  // Scrolling is kept to the display's 25 rows, whatever the terminal's height.
  pending_ = "\x1b[1;25r";
  writeToTerminal(fd_, pending_);
  pending_.clear();
}

void TerminalFrontEnd::cleared(const VirtualDisplay& display) {
  lastScrolls_ = display.scrolls;
  pending_ += "\x1b[H\x1b[2J";
  terminalRow_ = 1;
  terminalColumn_ = 1;
  shown_.fill(U' ');
  finish(display);
}

void TerminalFrontEnd::cursorMoved(const VirtualDisplay& display) { finish(display); }

void TerminalFrontEnd::wrote(const VirtualDisplay& display, std::string_view) {
  // Text only changes the cells from where the cursor stood to where it
  // stands now; rows that scrolled moved on the terminal as on the display.
  const int scrolled = followScrolls(display);
  refreshRows(display, std::max(1, lastRow_ - scrolled), display.row);
  finish(display);
}

void TerminalFrontEnd::lineEnded(const VirtualDisplay& display) {
  // A scroll brings in a blank bottom row on both.
  followScrolls(display);
  finish(display);
}

void TerminalFrontEnd::erased(const VirtualDisplay& display) {
  refreshRows(display, std::min(lastRow_, display.row), std::max(lastRow_, display.row));
  finish(display);
}

void TerminalFrontEnd::pixelsChanged(const VirtualDisplay& display) {
  refreshRows(display, 1, kRows);
  finish(display);
}

int TerminalFrontEnd::followScrolls(const VirtualDisplay& display) {
  const unsigned long long count = display.scrolls - lastScrolls_;
  if (count == 0) return 0;
  lastScrolls_ = display.scrolls;
  if (count >= static_cast<unsigned long long>(kRows)) {
    // Everything the terminal showed has gone off the top.
    pending_ += "\x1b[H\x1b[2J";
    shown_.fill(U' ');
    terminalRow_ = 1;
    terminalColumn_ = 1;
    return kRows;
  }
  // A line feed on the bottom row of the scrolling region moves rows 1..25
  // up by one on every terminal.
  moveTerminalCursor(kRows, 1);
  pending_.append(static_cast<std::size_t>(count), '\n');
  const std::size_t shift = static_cast<std::size_t>(count) * kColumns;
  std::copy(shown_.begin() + static_cast<std::ptrdiff_t>(shift), shown_.end(), shown_.begin());
  std::fill(shown_.end() - static_cast<std::ptrdiff_t>(shift), shown_.end(), U' ');
  terminalRow_ = 0;  // a line feed may or may not return the carriage
  return static_cast<int>(count);
}

void TerminalFrontEnd::refreshRows(const VirtualDisplay& display, int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const char32_t glyph = terminalCellGlyph(display, row, column);
      char32_t& shown = shown_[shownIndex(row, column)];
      if (glyph == shown) continue;
      moveTerminalCursor(row, column);
      appendUtf8(pending_, glyph);
      shown = glyph;
      // After the last column a terminal waits to wrap, each in its own way.
      if (column < kColumns) {
        ++terminalColumn_;
      } else {
        terminalRow_ = 0;
      }
    }
  }
}

void TerminalFrontEnd::redraw(const VirtualDisplay& display) {
  repaint(display);
  finish(display);
}

void TerminalFrontEnd::repaint(const VirtualDisplay& display) {
  lastScrolls_ = display.scrolls;
  // The scrolling region is set again: a resize resets it on some terminals.
  pending_ += "\x1b[1;25r\x1b[H\x1b[2J";
  terminalRow_ = 1;
  terminalColumn_ = 1;
  shown_.fill(U' ');
  refreshRows(display, 1, kRows);
}

void TerminalFrontEnd::progressed(const VirtualDisplay& display, int percent) {
  moveTerminalCursor(display.row, std::min(display.column, kColumns));
  if (percent < 100) pending_.append(" ").append(std::to_string(percent)).append(" %");
  pending_ += "\x1b[K";
  terminalColumn_ = 0;  // the cursor moved on by what was written
  finish(display);
}

void TerminalFrontEnd::moveTerminalCursor(int row, int column) {
  if (row == terminalRow_ && column == terminalColumn_) return;
  pending_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  terminalRow_ = row;
  terminalColumn_ = column;
}

void TerminalFrontEnd::finish(const VirtualDisplay& display) {
  if (takeTerminalResize()) repaint(display);
  moveTerminalCursor(display.row, std::min(display.column, kColumns));
  lastRow_ = display.row;
  if (pending_.empty()) return;
  writeToTerminal(fd_, pending_);
  pending_.clear();
}

}  // namespace pumpcard
