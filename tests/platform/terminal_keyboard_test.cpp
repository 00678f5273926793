#include "platform/terminal_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace pumpcard {
namespace {

std::string keyName(const Key& key) {
  switch (key.kind) {
    case KeyKind::Character: return std::string(1, key.character);
    case KeyKind::Backspace: return "<bs>";
    case KeyKind::CursorLeft: return "<left>";
    case KeyKind::Escape: return "<esc>";
    case KeyKind::Enter: return "<enter>";
    case KeyKind::Other: return "<other>";
    case KeyKind::EndOfInput: return "<end>";
    case KeyKind::Interrupt: return "<ctrl-c>";
  }
  return "?";
}

/// The keys read from a terminal that sends `bytes` and then hangs up.
std::string keysOf(const std::string& bytes) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(ends[1]);
  TerminalKeyboard keyboard(ends[0]);
  std::string keys;
  for (;;) {
    const Key key = keyboard.readKey();
    keys += keyName(key);
    if (key.kind == KeyKind::EndOfInput) break;
  }
  ::close(ends[0]);
  return keys;
}

TEST(TerminalKeyboard, BytesBecomeKeys) {
  const struct {
    const char* bytes;
    const char* keys;
  } cases[] = {
      {"a~ 7", "a~ 7<end>"},
      {"\x7f\x08", "<bs><bs><end>"},
      {"\r\n", "<enter><enter><end>"},
      {"\x1b[D\x1bOD\x1b[1;5D", "<left><left><left><end>"},  // plain, application mode, with Ctrl
      {"\x1b[A\x1b[3~\x1bOP", "<other><other><other><end>"},  // up, Delete, F1
      {"\x1b", "<esc><end>"},
      {"\x1bx\x1b\x1b", "<esc>x<esc><esc><end>"},  // Escape, then a key right after it
      {"\x03", "<ctrl-c><end>"},
      {"\x04q", "<end>"},
      // Ctrl-A and Tab are no keys the editor takes; the two bytes of e-acute
      // are characters, put together by the line editor.
      {"\x01\t\xc3\xa9", "<other><other>\xc3\xa9<end>"},
      {"ab\x1b[", "ab<other><end>"},  // a sequence cut off by the hang-up
  };
  for (const auto& [bytes, keys] : cases) {
    EXPECT_EQ(keysOf(bytes), keys) << "bytes: " << ::testing::PrintToString(std::string(bytes));
  }
}

TEST(TerminalKeyboard, EscapeAloneCountsOnceNothingFollowsIt) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "\x1b", 1), 1);
  TerminalKeyboard keyboard(ends[0], 1);  // the operator's hand is off the keys
  EXPECT_EQ(keyboard.readKey().kind, KeyKind::Escape);
  ASSERT_EQ(::write(ends[1], "[D", 2), 2);  // a later "[D" is two plain keys
  EXPECT_EQ(keyboard.readKey().character, '[');
  EXPECT_EQ(keyboard.readKey().character, 'D');
  ::close(ends[1]);
  ::close(ends[0]);
}

}  // namespace
}  // namespace pumpcard
