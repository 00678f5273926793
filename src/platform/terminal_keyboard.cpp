#include "platform/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pumpcard {
namespace {

constexpr int kCtrlC = 3;
constexpr int kCtrlD = 4;
constexpr int kEscape = 27;

}  // namespace

int TerminalKeyboard::readByte(int milliseconds) {
  if (milliseconds >= 0) {
    pollfd waiting{fd_, POLLIN, 0};
    int ready = 0;
    for (;;) {
      ready = ::poll(&waiting, 1, milliseconds);
      if (ready >= 0 || errno != EINTR) break;
      if (interrupted_) interrupted_();
    }
    if (ready == 0) return kNone;
    if (ready < 0) return kEnd;
  }
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) {
      if (interrupted_) interrupted_();
      continue;
    }
    return kEnd;
  }
}

Key TerminalKeyboard::escapeSequence() {
  const int next = readByte(escapeWait_);
  if (next == kNone || next == kEnd) return {KeyKind::Escape, 0};
  if (next == 'O') {
    // Cursor keys in the terminal's application mode: ESC O D.
    const int final = readByte(escapeWait_);
    return {final == 'D' ? KeyKind::CursorLeft : KeyKind::Other, 0};
  }
  if (next != '[') {
    // Escape pressed and another key right after it.
    pushedBack_ = next;
    return {KeyKind::Escape, 0};
  }
  // ESC [, parameters and intermediates, then one final byte 64..126.
  for (;;) {
    const int byte = readByte(escapeWait_);
    if (byte == kNone || byte == kEnd) return {KeyKind::Other, 0};
    if (byte >= 64 && byte <= 126) return {byte == 'D' ? KeyKind::CursorLeft : KeyKind::Other, 0};
    if (byte < 32 || byte > 63) return {KeyKind::Other, 0};
  }
}

Key TerminalKeyboard::readKey() {
  int byte = pushedBack_;
  pushedBack_ = kNone;
  if (byte == kNone) byte = readByte(-1);
  switch (byte) {
    case kEnd:
    case kCtrlD:
      return {KeyKind::EndOfInput, 0};
    case kCtrlC:
      return {KeyKind::Interrupt, 0};
    case '\r':
    case '\n':
      return {KeyKind::Enter, 0};
    case 8:
    case 127:
      return {KeyKind::Backspace, 0};
    case kEscape:
      return escapeSequence();
    default:
      // Bytes 128..255 are the bytes of a UTF-8 letter, put together by the line editor.
      if ((byte >= 32 && byte <= 126) || byte >= 128) return {KeyKind::Character, static_cast<char>(byte)};
      return {KeyKind::Other, 0};
  }
}

}  // namespace pumpcard
