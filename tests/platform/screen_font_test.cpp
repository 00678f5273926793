/*
 * Checks the screen font code by code: 33 to 126 must each give a glyph that is neither blank nor
 * shared, and a sample of other codes must give the question mark's.
 */
#include "platform/screen_font.h"

#include <gtest/gtest.h>

#include <map>

namespace pumpcard {
namespace {

TEST(ScreenFont, EveryPrintableCharacterHasItsOwnGlyph) {
  const ScreenGlyph blank{};
  EXPECT_EQ(screenGlyph(' '), blank);
  std::map<ScreenGlyph, char> owner;
  for (int code = 33; code <= 126; ++code) {
    const char c = static_cast<char>(code);
    EXPECT_NE(screenGlyph(c), blank) << c;
    // emplace keeps the first owner of a glyph, so a clash names the earlier character.
    const auto [where, isNew] = owner.emplace(screenGlyph(c), c);
    EXPECT_TRUE(isNew) << c << " looks like " << where->second;
  }
}

TEST(ScreenFont, OtherCharactersShowAsQuestionMark) {
  for (const char c : {'\0', '\t', '\x7f', '\xe9'}) EXPECT_EQ(screenGlyph(c), screenGlyph('?'));
}

}  // namespace
}  // namespace pumpcard
