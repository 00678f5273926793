#pragma once
// The keyboard when standard input is not a terminal: every input line is one
// typed answer, delivered key by key and ended with Enter.

#include <istream>
#include <string>

#include "platform/keyboard.h"

namespace pumpcard {

class StreamKeyboard : public Keyboard {
 public:
  explicit StreamKeyboard(std::istream& input) : input_(input) {}
  /// Characters of the line, then Enter; a carriage return before the line
  /// feed is dropped. Byte 8 or 127 is Backspace and 27 is Escape, so a script
  /// can edit an answer. At the end of the input: EndOfInput.
  Key readKey() override;

 private:
  std::istream& input_;
  bool midLine_ = false;
};

}  // namespace pumpcard
