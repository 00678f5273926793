#include "intake/input_error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temporary_folder.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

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

// An input file is read whole when it is a regular file within the limit,
// whatever its size against one read; a larger one is refused by its size,
// and what is no regular file (a folder, a pipe with no writer, which must
// not hold the reader up) is refused unread.
TEST(InputError, AnInputFileIsReadWholeOnlyWhenRegularAndWithinTheLimit) {
  testsupport::TemporaryFolder folder;
  const std::string large(300000, 'x');
  folder.addFile("empty.toml", "");
  folder.addFile("limit.toml", std::string(100, 'a'));
  folder.addFile("over.toml", std::string(101, 'a'));
  folder.addFile("large.toml", large);
  fs::create_directories(folder.root / "folder.toml");
  ASSERT_EQ(::mkfifo((folder.root / "pipe.toml").c_str(), 0666), 0);
  const struct {
    const char* name;
    std::uintmax_t limit;
    std::optional<std::string> text;
    bool tooLarge;
  } cases[] = {
      {"empty.toml", 100, "", false},
      {"limit.toml", 100, std::string(100, 'a'), false},
      {"over.toml", 100, std::nullopt, true},
      {"large.toml", 1000000, large, false},
      {"folder.toml", 100, std::nullopt, false},
      {"pipe.toml", 100, std::nullopt, false},
      {"missing.toml", 100, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundedText read = boundedFileText(folder.root / c.name, c.limit);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.tooLarge, c.tooLarge);
    EXPECT_EQ(read.bytes, c.text ? c.text->size() : c.tooLarge ? 101u : 0u);
  }
}

}  // namespace
}  // namespace pumpcard
