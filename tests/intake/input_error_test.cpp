#include "intake/input_error.h"

#include <gtest/gtest.h>

#include <string>

namespace pumpcard {
namespace {

TEST(InputError, FiguresOfEverySizeAreWrittenWithoutOverflow) {
  const struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {8.3333333, 4, "8.333"},
      {100000, 4, "100000"},
      {-3000.5, 15, "-3000.5"},
      {999999999999999.0, 4, "999999999999999"},
      {9.2e18, 4, "9.2e+18"},          // past what a 64-bit integer holds
      {-9.3e18, 6, "-9.3e+18"},
      {1e308, 4, "1e+308"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(figureText(c.value, c.digits), c.text);
  }
}

TEST(InputError, EchoedTextIsShortAndOnOneLine) {
  EXPECT_EQ(echoText("wood"), "wood");
  EXPECT_EQ(echoText(std::string(10'000'000, 'a')), std::string(40, 'a') + "... (10000000 bytes)");
  EXPECT_EQ(echoText("a\nb\tc"), "a?b?c");
  EXPECT_EQ(echoText("F\xC3\xB6rde 3", 3), "F\xC3\xB6r... (8 bytes)");  // cut between characters, not bytes
  const InputError error{"w.toml", 3, std::string(1000, 'k'), "unknown key"};
  EXPECT_EQ(inputErrorText(error), "w.toml:3: " + std::string(80, 'k') + "... (1000 bytes): unknown key");
}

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
      // A key is echoed as the readers echo outside text: shortened, and
      // each control character shown as "?".
      {{"b.json", 0, std::string("a\nb\0", 4), "unknown key"}, "b.json: a?b?: unknown key"},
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
