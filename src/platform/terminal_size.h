#pragma once
// The size of the operator's terminal: a notice when it is smaller than the
// 80 by 25 display, and the redraw when it is resized (a terminal that
// changes its size rewraps or clears what it showed).

#include <string>

#include "base/keyboard.h"
#include "base/screen.h"

namespace pumpcard {

struct TerminalSize {
  int rows = 0;     ///< 0: not known
  int columns = 0;
};

/// The size of the terminal behind `fd`, or 0 by 0 when it cannot tell.
TerminalSize terminalSize(int fd);

/// The notice for a terminal too small for the display, one line a row, or
/// empty when the display fits (or the size is not known).
std::string terminalSizeNotice(TerminalSize size);

/// Shows the notice on a cleared display and, with a keyboard, waits for
/// Enter, so that the operator can enlarge the terminal first; Ctrl-C or a
/// closed keyboard ends the run (RunEnded).
void showTerminalSizeNotice(Screen& screen, Keyboard* keyboard, const std::string& notice);

/// From now on a resize of the terminal is noted (SIGWINCH), and a wait for
/// a key is interrupted by it so that the screen can be drawn again.
void watchTerminalResizes();
/// Whether the terminal was resized since the last call.
bool takeTerminalResize();

}  // namespace pumpcard
