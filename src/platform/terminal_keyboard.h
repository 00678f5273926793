#pragma once
// The keyboard when standard input is a terminal in raw mode: every key as it
// is pressed, with the terminal's escape sequences turned back into keys.

#include <functional>

#include "base/keyboard.h"

namespace pumpcard {

class TerminalKeyboard : public Keyboard {
 public:
  /// Reads `inputFd`, which the terminal session has put in raw mode.
  /// `escapeWaitMilliseconds`: how long an Escape waits for the rest of a
  /// cursor key's sequence before it counts as the Escape key itself.
  explicit TerminalKeyboard(int inputFd, int escapeWaitMilliseconds = 50)
      : fd_(inputFd), escapeWait_(escapeWaitMilliseconds) {}
  /// Printable 32..126; Backspace (127 or 8); cursor-left (ESC [ D or ESC O D,
  /// with or without modifiers); a lone Escape; Enter (13 or 10); Ctrl-C is
  /// Interrupt; Ctrl-D, the end of the input or a read error is EndOfInput;
  /// bytes 128..255 (of UTF-8 letters) are Characters; anything else (other
  /// control keys, other sequences) is Other.
  Key readKey() override;
  /// Called whenever a wait for a key is interrupted by a signal (a resize
  /// of the terminal), before the wait goes on.
  void onInterruptedWait(std::function<void()> action) { interrupted_ = std::move(action); }

 private:
  static constexpr int kNone = -1;  ///< no byte came in the time allowed
  static constexpr int kEnd = -2;   ///< the input has ended
  /// The next byte, waiting at most `milliseconds` (forever when negative).
  int readByte(int milliseconds);
  Key escapeSequence();

  int fd_;
  int escapeWait_;
  int pushedBack_ = kNone;  ///< a byte read after an Escape that starts the next key
  std::function<void()> interrupted_;
};

}  // namespace pumpcard
