#include "base/text_columns.h"

#include <gtest/gtest.h>

namespace pumpcard {
namespace {

TEST(TextColumns, OneColumnACharacterHoweverManyBytes) {
  const struct {
    std::string text;
    std::size_t columns;
    std::size_t bytesOfTwo;
    std::size_t lastStart;
  } cases[] = {
      {"Well 7", 6, 2, 5},
      {"F\xC3\xB6rde", 5, 3, 5},                      // o-umlaut: 2 bytes
      {"\xE2\x82\xAC" "5", 2, 4, 3},                  // the euro sign: 3 bytes
      {"\xF0\x9F\x9B\xA2!", 2, 5, 4},                 // a character past U+FFFF: 4 bytes
      {"a\xFF" "b", 3, 2, 2},                         // a byte that starts nothing is one character
      {"a\xC3", 2, 2, 1},                             // a letter cut short
      {"\xC0\xAF", 2, 2, 1},                          // an overlong "/" is two broken bytes
      {"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textColumns(c.text), c.columns);
    EXPECT_EQ(bytesOfColumns(c.text, 2), c.bytesOfTwo);
    EXPECT_EQ(lastCharacterStart(c.text), c.lastStart);
  }
}

TEST(TextColumns, DecodingAndEncodingGoRoundEveryCharacter) {
  for (const char32_t c : {U'A', U'\u00F6', U'\u20AC', U'\uFFFD', U'\U0001F6E2'}) {
    std::string bytes;
    appendUtf8(bytes, c);
    std::size_t at = 0;
    EXPECT_EQ(nextCharacter(bytes, at), c);
    EXPECT_EQ(at, bytes.size());
  }
}

}  // namespace
}  // namespace pumpcard
