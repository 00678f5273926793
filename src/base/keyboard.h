#pragma once
// The keyboard: one key at a time, as the line editor of prompted input reads it.

namespace pumpcard {

enum class KeyKind {
  Character,   ///< a printable character 32..126 in `character`, or one byte of a UTF-8 letter
  Backspace,
  CursorLeft,
  Escape,
  Enter,
  Other,       ///< any other key; the line editor ignores it
  EndOfInput,  ///< the keyboard is gone (standard input closed)
  Interrupt,   ///< Ctrl-C
};

struct Key {
  KeyKind kind = KeyKind::Other;
  char character = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual Key readKey() = 0;
};

}  // namespace pumpcard
