#include "platform/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/text_columns.h"

namespace pumpcard {

void raiseWithDefaultAction(int signalNumber) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signalNumber, &defaultAction, nullptr);
  // Delivered, with its default action, as soon as this handler returns.
  ::raise(signalNumber);
}

namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
constexpr int kHandledCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

// Leaving: the whole screen scrolls again, plain colours, the cursor shown,
// then back to the screen the shell had before the start.
constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[H\x1b[2J";
constexpr std::string_view kLeaveSequence = "\x1b[r\x1b[0m\x1b[?25h\x1b[?1049l";

/// What a signal handler needs to give the terminal back. Plain data, set
/// while the handled signals are blocked, so a handler never sees it half made.
struct HeldTerminal {
  volatile sig_atomic_t held = 0;
  int inputFd = -1;
  int outputFd = -1;
  const VirtualDisplay* lastScreen = nullptr;
  termios saved{};
  struct sigaction previous[kHandledCount] = {};
  std::terminate_handler previousTerminate = nullptr;
};

HeldTerminal gTerminal;

sigset_t handledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : kHandledSignals) sigaddset(&set, signalNumber);
  return set;
}

/// Gives the terminal back once; every call after the first does nothing.
/// Only async-signal-safe calls: write and tcsetattr.
void releaseTerminal() noexcept {
  if (!gTerminal.held) return;
  gTerminal.held = 0;
  writeToTerminal(gTerminal.outputFd, kLeaveSequence);
  ::tcsetattr(gTerminal.inputFd, TCSANOW, &gTerminal.saved);
}

/// The text of the last screen as `displayText` gives it, written row by row
/// from the display itself: no allocation, so a signal handler may call it.
void writeLastScreen(int fd, const VirtualDisplay& display) noexcept {
  int blankRows = 0;
  for (int row = 1; row <= VirtualDisplay::kRows; ++row) {
    char line[VirtualDisplay::kColumns + 1];
    int length = 0;
    for (int column = 1; column <= VirtualDisplay::kColumns; ++column) {
      const char c = displayCell(display, row, column);
      line[column - 1] = c >= 32 && c <= 126 ? c : '?';
      if (line[column - 1] != ' ') length = column;
    }
    if (length == 0) {
      ++blankRows;
      continue;
    }
    for (; blankRows > 0; --blankRows) writeToTerminal(fd, "\n");
    line[length] = '\n';
    writeToTerminal(fd, std::string_view(line, static_cast<std::size_t>(length) + 1));
  }
}

/// Ctrl-C or Ctrl-\ from the keyboard, at a prompt or during any wait (a
/// silent tablet, a plotter, a printer): the terminal is given back with the
/// last screen, and the run ends as an interruption.
extern "C" void onInterrupt(int) {
  const bool wasHeld = gTerminal.held;
  releaseTerminal();
  if (wasHeld && gTerminal.lastScreen) writeLastScreen(gTerminal.outputFd, *gTerminal.lastScreen);
  writeToTerminal(gTerminal.outputFd, "Interrupted.\n");
  ::_exit(130);
}

extern "C" void onEndingSignal(int signalNumber) {
  const int savedErrno = errno;
  releaseTerminal();
  raiseWithDefaultAction(signalNumber);
  errno = savedErrno;
}

[[noreturn]] void onTerminate() {
  releaseTerminal();
  if (gTerminal.previousTerminate) gTerminal.previousTerminate();
  std::abort();
}

termios rawModes(termios modes) {
  // Every key as it is pressed, nothing echoed, Ctrl-D, Ctrl-S and Ctrl-Z as
  // plain bytes; output keeps its usual processing. Ctrl-C and Ctrl-\ keep
  // their signals, so that they end the run at any moment, also while the
  // program waits on a device and reads no key.
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cc[VINTR] = 3;   // Ctrl-C
  modes.c_cc[VQUIT] = 28;  // Ctrl-backslash
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  modes.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

void writeToTerminal(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string displayText(const VirtualDisplay& display) {
  std::string text;
  std::size_t lastTextEnd = 0;
  for (int row = 1; row <= VirtualDisplay::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= VirtualDisplay::kColumns; ++column) {
      const char32_t c = displayCell(display, row, column);
      appendUtf8(line, (c >= 32 && c <= 126) || c >= 0xA0 ? c : U'?');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text.push_back('\n');
    if (!line.empty()) lastTextEnd = text.size();
  }
  text.resize(lastTextEnd);
  return text;
}

TerminalSession::TerminalSession(int inputFd, int outputFd, const VirtualDisplay& lastScreen)
    : lastScreen_(lastScreen), outputFd_(outputFd) {
  termios saved{};
  if (::tcgetattr(inputFd, &saved) != 0) return;  // not a terminal: nothing to hold

  const sigset_t handled = handledSet();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handled, &before);
  gTerminal.inputFd = inputFd;
  gTerminal.outputFd = outputFd;
  gTerminal.lastScreen = &lastScreen;
  gTerminal.saved = saved;
  gTerminal.held = 1;
  for (int i = 0; i < kHandledCount; ++i) {
    ::sigaction(kHandledSignals[i], nullptr, &gTerminal.previous[i]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (gTerminal.previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    const bool fromKeyboard = kHandledSignals[i] == SIGINT || kHandledSignals[i] == SIGQUIT;
    action.sa_handler = fromKeyboard ? onInterrupt : onEndingSignal;
    action.sa_mask = handled;
    ::sigaction(kHandledSignals[i], &action, nullptr);
  }
  gTerminal.previousTerminate = std::set_terminate(onTerminate);
  const termios raw = rawModes(saved);
  ::tcsetattr(inputFd, TCSANOW, &raw);
  writeToTerminal(outputFd, kEnterSequence);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

TerminalSession::~TerminalSession() {
  if (!gTerminal.held) return;
  const sigset_t handled = handledSet();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handled, &before);
  releaseTerminal();
  for (int i = 0; i < kHandledCount; ++i) {
    ::sigaction(kHandledSignals[i], &gTerminal.previous[i], nullptr);
  }
  std::set_terminate(gTerminal.previousTerminate);
  // A signal that came during the release now takes its usual course.
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  writeToTerminal(outputFd_, displayText(lastScreen_));
}

}  // namespace pumpcard
