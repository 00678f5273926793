#pragma once
// The screen drawn on a terminal with ANSI sequences. The 80 by 25 text cells
// take the top left 80 by 25 character places of the terminal; a cell that
// holds text shows its character, any other cell shows its 8 by 8 pixels as
// one Unicode braille character (each dot standing for 4 pixels across and 2
// down), so the traced card stands beside the text at the same place as on
// the graphics display.
//
// The front end keeps what the terminal shows in every cell and writes only
// the cells that differ, so the point list of the tracing, line after line,
// costs little more than its own characters; a scroll of the display is a
// scroll of the terminal.

#include <array>
#include <string>

#include "base/screen.h"

namespace pumpcard {

/// The braille character for the pixels of a text cell (row 1..25, column
/// 1..80): U+2800 plus one bit per dot, a dot lit when any of its 4 by 2
/// pixels is lit; U+2800 itself when the cell has no lit pixel.
char32_t brailleCharacter(const VirtualDisplay& display, int row, int column);

/// What the terminal shows for a cell: its text character when it holds one
/// (a control character as "?"), else the braille character of its
/// pixels, else a blank.
char32_t terminalCellGlyph(const VirtualDisplay& display, int row, int column);

class TerminalFrontEnd : public ScreenFrontEnd {
 public:
  /// Draws on the terminal behind `outputFd`, whose screen is taken to be
  /// blank (the terminal session has just switched to the alternate screen).
  explicit TerminalFrontEnd(int outputFd);
  void cleared(const VirtualDisplay& display) override;
  void cursorMoved(const VirtualDisplay& display) override;
  void wrote(const VirtualDisplay& display, std::string_view text) override;
  void lineEnded(const VirtualDisplay& display) override;
  void erased(const VirtualDisplay& display) override;
  void pixelsChanged(const VirtualDisplay& display) override;
  /// The percent after the cursor, which the display leaves blank there;
  /// at 100 the line is blank again.
  void progressed(const VirtualDisplay& display, int percent) override;
  /// Draws the whole display again on a terminal whose picture is lost (it
  /// was resized: terminals rewrap or clear what they showed). Every change
  /// also does this first when the terminal was resized since the last one.
  void redraw(const VirtualDisplay& display);

 private:
  void repaint(const VirtualDisplay& display);
  /// Scrolls the terminal as often as the display scrolled since last seen
  /// (at most a screenful); how many rows that was.
  int followScrolls(const VirtualDisplay& display);
  void refreshRows(const VirtualDisplay& display, int firstRow, int lastRow);
  void moveTerminalCursor(int row, int column);
  /// The terminal cursor to the display's cursor, then everything out.
  void finish(const VirtualDisplay& display);

  int fd_;
  std::string pending_;  ///< bytes for the terminal, written once per change
  std::array<char32_t, VirtualDisplay::kRows * VirtualDisplay::kColumns> shown_{};
  int terminalRow_ = 0;     ///< where the terminal's cursor is; 0: not known
  int terminalColumn_ = 0;
  int lastRow_ = 1;         ///< the display's cursor after the previous change
  unsigned long long lastScrolls_ = 0;
};

}  // namespace pumpcard
