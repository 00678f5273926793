#pragma once
// The terminal while the program holds it: keys raw, the alternate screen as
// the program's display. This is the host's "graphics mode": switched on once
// at start-up, and the terminal as it was before is given back at every end
// of the run, a fault, Ctrl-C, an escaping exception and a fatal signal
// included.

#include <string>
#include <string_view>

#include "base/virtual_display.h"

namespace pumpcard {

/// From a signal handler (async-signal-safe): the signal's default action
/// put back and the signal raised again, delivered as the handler returns,
/// so that the process ends as the signal would have ended it.
void raiseWithDefaultAction(int signalNumber);

/// Holds the terminal from construction to destruction. Only one at a time.
///
/// While held, SIGTERM, SIGHUP and SIGABRT (an abort, an uncaught exception)
/// restore the terminal with async-signal-safe calls only and then take their
/// default action, so the run ends with the signal's status. Ctrl-C and
/// Ctrl-\ raise SIGINT and SIGQUIT at any moment, at a prompt or in a wait
/// on a device: the terminal is restored, the last screen and
/// "Interrupted." written, and the run ends with status 130. An ordinary end restores it in the destructor, then writes the
/// text of the last screen on the shell's screen, so the operator still reads
/// the last message (a fault message, "Interrupted.") after the switch back.
class TerminalSession {
 public:
  /// Takes the terminal of `inputFd` (its modes) and `outputFd` (its screen);
  /// `lastScreen` is read when the session ends and must outlive it.
  TerminalSession(int inputFd, int outputFd, const VirtualDisplay& lastScreen);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

 private:
  const VirtualDisplay& lastScreen_;
  int outputFd_;
};

/// Writes all bytes to a descriptor, again after an interruption; gives up
/// silently on an error (a terminal that is gone shows nothing). Safe in a
/// signal handler.
void writeToTerminal(int fd, std::string_view bytes) noexcept;

/// The text rows of the display down to the last one that holds text, each
/// without its trailing blanks and ended with a new line.
std::string displayText(const VirtualDisplay& display);

}  // namespace pumpcard
