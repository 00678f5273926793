#include "intake/input_error.h"

#include <gtest/gtest.h>

#include <string>

namespace pumpcard {
namespace {

TEST(InputError, TheLineNamesTheFileLineAndKeyAndEchoedControlCharactersStayOnIt) {
  const struct {
    InputError error;
    std::string text;
  } cases[] = {
      {{"wells/a.toml", 12, "rods[1].material", "unknown material \"wood\""},
       "wells/a.toml:12: rods[1].material: unknown material \"wood\""},
      {{"card.csv", 0, "", "12 samples"}, "card.csv: 12 samples"},
      {{"a.toml", 6, "", "expected 'false', saw 'fal\n'"}, "a.toml:6: expected 'false', saw 'fal\\n'"},
      {{"card.csv", 3, "load", "\"9\r41\t4\x01\x7f\" is not a number"},
       "card.csv:3: load: \"9\\r41\\t4\\x01\\x7f\" is not a number"},
      {{"b.json", 0, std::string("a\nb\0", 4), "unknown key"}, "b.json: a\\nb\\x00: unknown key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(inputErrorText(c.error), c.text);
  }
  // Text that is printable already, UTF-8 included, is left as it is.
  EXPECT_EQ(oneLineText("Brunnen \xc3\x96l 7"), "Brunnen \xc3\x96l 7");
}

}  // namespace
}  // namespace pumpcard
