#pragma once
// The keyboard when standard input is not a terminal: every input line is one
// typed answer, delivered key by key and ended with Enter.

#include <chrono>
#include <istream>
#include <string>

#include "base/keyboard.h"

namespace pumpcard {

class StreamKeyboard : public Keyboard {
 public:
  /// `keyPace`: a pause before every key, so that a scripted demo on a
  /// terminal is typed at a pace the eye can follow (0: none).
  explicit StreamKeyboard(std::istream& input,
                          std::chrono::milliseconds keyPace = std::chrono::milliseconds(0))
      : input_(input), keyPace_(keyPace) {}
  /// Characters of the line (bytes of UTF-8 letters too), then Enter; a carriage return before the line
  /// feed is dropped. Byte 8 or 127 is Backspace and 27 is Escape, so a script
  /// can edit an answer. At the end of the input: EndOfInput.
  Key readKey() override;
  /// Before the first key of answer `line` (counted from 0) the keyboard
  /// waits `hold`, as an operator who looks at the screen before answering.
  void holdBefore(int line, std::chrono::milliseconds hold) {
    heldLine_ = line;
    hold_ = hold;
  }

 private:
  Key nextKey();

  std::istream& input_;
  std::chrono::milliseconds keyPace_;
  bool midLine_ = false;
  int line_ = 0;  ///< the answer being typed, from 0
  int heldLine_ = -1;
  std::chrono::milliseconds hold_{0};
};

}  // namespace pumpcard
