/*
 * Measures the terminal, words and shows a notice when it is smaller than the display, and turns
 * resizes into a flag for the program to poll. The signal handler sets the flag and
 * takeTerminalResize reads and clears it, so no resize is noted before watchTerminalResizes has
 * installed the handler.
 */
#include "platform/terminal_size.h"

#include <signal.h>
#include <sys/ioctl.h>

#include "base/prompted_input.h"
#include "base/virtual_display.h"

namespace pumpcard {
namespace {

volatile sig_atomic_t gResized = 0;

extern "C" void onResize(int) { gResized = 1; }

}  // namespace

TerminalSize terminalSize(int fd) {
  winsize size{};
  // A failed call, as on a descriptor that is no terminal, gives 0 by 0, for which
  // terminalSizeNotice stays empty.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

std::string terminalSizeNotice(TerminalSize size) {
  if (size.rows <= 0 || size.columns <= 0) return "";
  if (size.rows >= VirtualDisplay::kRows && size.columns >= VirtualDisplay::kColumns) return "";
  return "This terminal is " + std::to_string(size.columns) + " columns by " + std::to_string(size.rows) +
         " rows; pumpcard shows\n"
         "80 columns by 25 rows. Enlarge the window (the screen is drawn again),\n"
         "or parts of the screen will not be seen.\n";
}

void showTerminalSizeNotice(Screen& screen, Keyboard* keyboard, const std::string& notice) {
  clearScreen(screen);
  std::size_t start = 0;
  // Each line must end with a new line; text after the last one is not shown.
  for (std::size_t end = notice.find('\n'); end != std::string::npos; end = notice.find('\n', start)) {
    writeScreen(screen, std::string_view(notice).substr(start, end - start));
    screenLineEnd(screen);
    start = end + 1;
  }
  if (!keyboard) return;
  screenLineEnd(screen);
  promptedInput(screen, *keyboard, "Press Enter to go on", PromptForm::Plain);
}

void watchTerminalResizes() {
  struct sigaction action {};
  action.sa_handler = onResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a read waiting for a key returns, and the screen is redrawn
  ::sigaction(SIGWINCH, &action, nullptr);
}

bool takeTerminalResize() {
  if (!gResized) return false;
  // Cleared before the caller redraws, so that a resize during the redraw is noted for the next
  // call.
  gResized = 0;
  return true;
}

}  // namespace pumpcard
