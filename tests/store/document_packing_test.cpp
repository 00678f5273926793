/*
 * Checks that packedDocument and unpackedDocument are exact inverses and that malformed input is
 * refused instead of read as some text. The packed form alternates a count of bytes kept as they
 * are with a count of characters packed two to a byte. Hand-picked edges come first, then random
 * texts, the saving on a real result, and broken inputs.
 */
#include "store/document_packing.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "digital/card_analysis.h"
#include "results/well_results.h"

namespace pumpcard {
namespace {

TEST(DocumentPacking, EveryTextComesBackByteForByte) {
  std::string everyByte;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  // The cases sit at the edges of the form: runs of 7 and 8 digits, and runs of 11 and 12
  // characters, where the odd one leaves half a byte over. Counts of 300 and 201 need more than
  // one byte. Texts with a NUL are given their length.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"nothing", ""},
      {"no packed character", "{\"name\": \"Smith\"}"},
      {"a run one short of packed", "[1234567]"},
      {"a run just packed", "[12345678]"},
      {"an odd run", "x-0.125, 17 y"},
      {"an even run", "x-0.125, 170 y"},
      {"only packed characters", "0.5, -1.25\n2, 3\n"},
      {"runs at both ends", "12345678 is 87654321"},
      {"every byte", everyByte + everyByte},
      {"NUL bytes and a packed run", std::string("\0\0 1234567890 \0", 15)},
      {"a count past one byte", "[" + std::string(300, '7') + "]" + std::string(200, 'q')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string packed = packedDocument(c.text);
    EXPECT_EQ(unpackedDocument(packed), c.text);
  }
}

TEST(DocumentPacking, RandomTextsOfFewAndManyKindsComeBack) {
  // A fixed seed repeats the same texts on each run with the same standard library, so a failure
  // can be reproduced by its k.
  std::mt19937 random(20261221);
  // The first alphabet mixes digits with letters and brackets, which breaks the text into many
  // short runs; the second gives one long run.
  for (const std::string& alphabet : {std::string("0123456789.,- \nab\"[]e"), std::string("01\n")}) {
    for (int k = 0; k < 200; ++k) {
      // Lengths include 0, so the empty text can come up here too.
      std::string text(std::uniform_int_distribution<std::size_t>(0, 3000)(random), ' ');
      for (char& c : text) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
      const std::optional<std::string> back = unpackedDocument(packedDocument(text));
      ASSERT_TRUE(back);
      ASSERT_EQ(*back, text) << k;
    }
  }
  for (int k = 0; k < 200; ++k) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, 3000)(random), ' ');
    // The draw is an int because the standard distribution does not accept char types.
    for (char& c : text) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    ASSERT_EQ(unpackedDocument(packedDocument(text)), text) << k;
  }
}

TEST(DocumentPacking, AResultFileTakesAboutHalfItsBytes) {
  const WellOutcome outcome =
      analyseWellFile(std::filesystem::path(PUMPCARD_SOURCE_DIR) / "examples" / "equipment-loading" / "well.toml",
                      std::nullopt);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;
  const std::string result = resultJson(outcome);
  const std::string packed = packedDocument(result);
  EXPECT_EQ(unpackedDocument(packed), result);
  // Two characters to a byte would give one half; the limit of 0.6 leaves room for the names and
  // counts between the numbers.
  EXPECT_LT(static_cast<double>(packed.size()), 0.6 * static_cast<double>(result.size()))
      << packed.size() << " of " << result.size();
}

TEST(DocumentPacking, WhatIsNoPackedDocumentIsRefused) {
  // The literals are split after \x05 and \x01 because a, b and c are hex digits and would join
  // the escape. A run of 5 needs three bytes but has one. Eleven bytes of 0xff carry 77 bits of
  // count, more than a 64-bit size holds. Even the empty text packs to at least one byte, so no
  // bytes at all is an error.
  const struct {
    const char* what;
    std::string packed;
  } cases[] = {
      {"nothing", ""},
      {"a count cut short", "\x80"},
      {"kept bytes past the end", "\x05" "abc"},
      {"no run count after the kept bytes", "\x01" "a"},
      {"a run past the end", std::string("\x00\x05\x12", 3)},
      {"code 15", std::string("\x00\x02\xf0", 3)},
      {"an odd run's padding not zero", std::string("\x00\x01\x13", 3)},
      {"a count too long for a size", std::string(11, '\xff')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(unpackedDocument(c.packed));
  }
  // A well-formed counterpart to the refusals: no kept bytes, a run of 3, then the halves 1, 2, 3
  // and a zero half as padding.
  EXPECT_EQ(unpackedDocument(std::string("\x00\x03\x12\x30", 4)), "123");
}

}  // namespace
}  // namespace pumpcard
