/*
 * Tests both directions between decimal text and binary numbers: reading a field into a double,
 * writing a double to fixed places, and writing the shortest text that reads back. Small tables
 * pin down the edge cases, then random sweeps compare the reader with std::from_chars and the
 * shortest writer with std::to_chars. The generators start from fixed seeds, so a failing value
 * comes up again on the next run. Sanitized builds take smaller samples.
 */
#include "base/decimal_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "support/number_sweep.h"

namespace pumpcard {
namespace {

TEST(DecimalField, ReadsAWholeFieldOfOneFiniteDecimalOrNothing) {
  const struct {
    const char* field;
    std::optional<double> value;
  } cases[] = {
      {"4712.71", 4712.71},
      {"  -0.0295715\t", -0.0295715},
      {"+12.5", 12.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"-.5e1", -5.0},
      {"1E-3", 0.001},
      {"1.5e+0005", 150000.0},
      {"2.5e-300", 2.5e-300},
      {"1e22", 1e22},
      {"1e23", 1e23},  // 10^23 is no double: the nearest one
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1: the tie goes to the even neighbour
      {"0.1000000000000000055511151231257827", 0.1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1 2", std::nullopt},
      {"+-5", std::nullopt},
      {"++5", std::nullopt},
      {"12,5", std::nullopt},
      {"0x10", std::nullopt},
      {"nan", std::nullopt},
      {"-inf", std::nullopt},
      {"infinity", std::nullopt},
      {"1e400", std::nullopt},
      {"-1e309", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::optional<double> read = decimalField(c.field);
    // Must stop the test on a mismatch: the comparison below dereferences both optionals and has
    // checked only one of them.
    ASSERT_EQ(read.has_value(), c.value.has_value());
    if (read) {
      // Compared as bits because == would accept 0.0 for -0.0; a result one unit off in the last
      // place fails as well.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(*c.value));
    }
  }
  // The negative zero keeps its sign.
  ASSERT_TRUE(decimalField("-0.000").has_value());
  EXPECT_TRUE(std::signbit(*decimalField("-0.000")));
  EXPECT_FALSE(std::signbit(*decimalField("0e5")));
}

TEST(DecimalField, EveryDecimalReadsAsTheStandardLibraryReadsItBitForBit) {
  // Digit strings of 1 to 21 digits with a point anywhere or none and an
  // exponent or none, read against std::from_chars, the exact reading.
  std::mt19937_64 random(20261221);
  const std::size_t count = testsupport::kSanitized ? 20'000 : 200'000;
  for (std::size_t n = 0; n < count; ++n) {
    // No leading plus is generated, because std::from_chars does not accept one and could not
    // serve as the reference; the table above covers that sign.
    std::string field = random() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 21);
    // Runs from -1 to digits. With three digits, 0 gives ".123", 2 gives "12.3", and 3 matches no
    // index in the loop, so the point is added after it as "123.".
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: no point
    for (int i = 0; i < digits; ++i) {
      if (i == point) field += '.';
      field += static_cast<char>('0' + random() % 10);
    }
    if (point == digits) field += '.';
    if (random() % 3 == 0) {
      field += random() % 2 ? "e" : "E";
      // From -30 to 30. With at most 21 digits the value stays below 1e51, and a nonzero one is
      // not under 1e-51, so the reference cannot report a range error and its status can be
      // asserted.
      const int exponent = static_cast<int>(random() % 61) - 30;
      if (exponent < 0 || random() % 2) field += exponent < 0 ? '-' : '+';
      field += std::to_string(std::abs(exponent));
    }
    double expected = 0;
    const auto [end, status] = std::from_chars(field.data(), field.data() + field.size(), expected);
    ASSERT_EQ(status, std::errc()) << field;
    ASSERT_EQ(end, field.data() + field.size()) << field;
    const std::optional<double> read = decimalField(field);
    ASSERT_TRUE(read.has_value()) << field;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected)) << field;
  }
}

// Binary noise has to vanish in the rounding, as 6.999999999999999 shows by carrying through to
// "7.00", yet an exact tie must still be seen as one. The sign is judged after rounding: -0.004 to
// two places is a plain zero.
TEST(FixedDecimalText, AFigureIsRoundedToItsPlacesWithoutAFloatsTail) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {6.999999999999999, 2, "7.00"},
      {0.30000000000000004, 1, "0.3"},
      {16952.51, 0, "16953"},
      {-258.249, 1, "-258.2"},
      {-0.004, 2, "0.00"},  // no sign on a zero
      {-0.4, 0, "0"},
      {0.125, 2, "0.12"},   // 0.125 is exact: the tie goes to the even digit
      {1e6, 1, "1000000.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixedDecimalText(c.value, c.decimals), c.text);
  }
}

// The argument keeps its own type, because the shortest text depends on it: 0.1f reads back as a
// float from "0.1", but widened to a double it would need 0.10000000149011612.
template <typename Number>
std::string shortest(Number value) {
  char text[kShortestTextRoom];
  return std::string(text, writeShortestText(text, value));
}

TEST(ShortestText, WritesTheFewestDigitsThatReadBackInTheShorterForm) {
  const struct {
    double value;
    const char* text;
  } doubles[] = {
      {0.0, "0"},          {-0.0, "-0"},          {1.0, "1"},
      {0.1, "0.1"},        {-2.5, "-2.5"},        {30500000.0, "30500000"},  // fixed wins the tie with 3.05e+07
      {1e16, "1e+16"},     {123456.0, "123456"},  {0.001, "0.001"},          // 1e-03 is as long: fixed
      {0.0001, "1e-04"},  {1.5e-7, "1.5e-07"},   {1e100, "1e+100"},
      {5e-324, "5e-324"},  {0.3, "0.3"},          {233069.4733186018, "233069.4733186018"},
  };
  for (const auto& c : doubles) EXPECT_EQ(shortest(c.value), c.text) << c.text;
  EXPECT_EQ(shortest(0.1f), "0.1");
  EXPECT_EQ(shortest(0.011828603f), "0.011828603");
  EXPECT_EQ(shortest(-37.617584f), "-37.617584");
  EXPECT_EQ(shortest(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(shortest(-std::numeric_limits<float>::infinity()), "-inf");
  EXPECT_EQ(shortest(std::numeric_limits<double>::quiet_NaN()), "nan");
}

/// The library's own shortest form is the reference: the sweep of the number
/// text (ties, boundaries, every bit pattern's neighbourhood), every power of
/// two (whose interval is lopsided), whole numbers around where their
/// spacing passes 1, and the decimals where fixed and scientific change
/// places, each one's text against std::to_chars's.
TEST(ShortestText, EqualsTheStandardLibrarysShortestFormOnASweep) {
  const std::size_t total = testsupport::kSanitized ? 1'000'000 : 10'000'000;
  testsupport::SweepValues values = testsupport::sweepValues(total);
  // From the smallest subnormal, 2^-1074, to the largest power of two a double holds; the float
  // loop below does the same from 2^-149 to 2^127.
  for (int e = -1074; e <= 1023; ++e) testsupport::addAround(values.doubles, std::ldexp(1.0, e), 2);
  for (int e = -149; e <= 127; ++e) testsupport::addAround(values.floats, std::ldexp(1.0f, e), 2);
  std::mt19937_64 random(20261221);
  for (int bits = 20; bits <= 64; ++bits) {
    for (int i = 0; i < 2000; ++i) {
      // Takes a 30-bit whole number and scales it to lie between 2^(bits-1) and 2^bits. At 40 bits
      // the results are multiples of 1024; below 30 bits they carry binary fractions, in steps of
      // 1/1024 at 20 bits.
      const double whole = std::ldexp(std::floor(std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(random), 30)),
                                      bits - 30);
      values.doubles.push_back(whole);
      // Rounding to thousands leaves trailing zeros, which is where the scientific form can become
      // the shorter one.
      values.doubles.push_back(std::round(whole / 1000) * 1000);
      values.floats.push_back(static_cast<float>(whole));
      values.floats.push_back(static_cast<float>(std::round(whole / 1000) * 1000));
    }
  }
  for (int e = -8; e <= 20; ++e) {
    for (int i = 0; i < 2000; ++i) {
      const double v = std::pow(10.0, e) * std::uniform_real_distribution<double>(1, 10)(random);
      // For e = 3 and v = 4567.8 the step is 10, so v becomes 456.78, rounds to 457 and ends as
      // 4570. So few digits put the lengths of the two forms close together.
      const double cut = std::round(v / std::pow(10.0, e - 2)) * std::pow(10.0, e - 2);  // three digits
      for (const double x : {v, -v, cut, -cut}) {
        values.doubles.push_back(x);
        values.floats.push_back(static_cast<float>(x));
      }
    }
  }
  int failures = 0;
  // Generic so that a float reaches the float overloads of both writers; converting it to double
  // first would ask for a different shortest text.
  auto check = [&](auto value) {
    char expected[64];
    const std::string reference(expected, std::to_chars(expected, expected + sizeof expected, value).ptr);
    const std::string text = shortest(value);
    // A match returns before the counter moves. Mismatches are all counted for the final check,
    // but just the first ten are printed, so a broad error does not flood the log.
    if (text == reference || ++failures > 10) return;
    ADD_FAILURE() << std::hexfloat << value << ": " << text << " instead of " << reference;
  };
  for (const float value : values.floats) check(value);
  for (const double value : values.doubles) check(value);
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace pumpcard
