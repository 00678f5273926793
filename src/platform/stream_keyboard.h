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
  /// Characters of the line, then Enter; a carriage return before the line
  /// feed is dropped. Byte 8 or 127 is Backspace and 27 is Escape, so a script
  /// can edit an answer. At the end of the input: EndOfInput.
  Key readKey() override;

 private:
  Key nextKey();

  std::istream& input_;
  std::chrono::milliseconds keyPace_;
  bool midLine_ = false;
};

}  // namespace pumpcard
