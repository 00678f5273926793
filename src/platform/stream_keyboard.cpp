/*
 * Decodes a character stream into keys, with optional pauses. readKey adds the timing and counts
 * finished lines, while nextKey decodes and tracks in midLine_ whether a line is open.
 */
#include "platform/stream_keyboard.h"

#include <thread>

namespace pumpcard {

Key StreamKeyboard::readKey() {
  if (line_ == heldLine_ && !midLine_ && hold_.count() > 0) {
    std::this_thread::sleep_for(hold_);
    // Forgetting the line makes the hold happen once; otherwise repeated reads at the end of the
    // input could each wait again.
    heldLine_ = -1;
  }
  const Key key = nextKey();
  if (key.kind == KeyKind::Enter) ++line_;
  if (keyPace_.count() > 0 && key.kind != KeyKind::EndOfInput) std::this_thread::sleep_for(keyPace_);
  return key;
}

Key StreamKeyboard::nextKey() {
  for (;;) {
    const int c = input_.get();
    if (c == std::char_traits<char>::eof()) {
      // A last line without its line feed still ends with Enter.
      if (midLine_) {
        midLine_ = false;
        return {KeyKind::Enter, 0};
      }
      return {KeyKind::EndOfInput, 0};
    }
    if (c == '\r') continue;
    if (c == '\n') {
      midLine_ = false;
      return {KeyKind::Enter, 0};
    }
    midLine_ = true;
    if (c == 8 || c == 127) return {KeyKind::Backspace, 0};
    if (c == 27) return {KeyKind::Escape, 0};
    if ((c >= 32 && c <= 126) || c >= 128) return {KeyKind::Character, static_cast<char>(c)};
    return {KeyKind::Other, 0};
  }
}

}  // namespace pumpcard
