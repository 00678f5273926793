#include "base/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/printf_number_text.h"

namespace pumpcard {
namespace {

struct FloatCase {
  float value;
  const char* text;
};

TEST(StandardNumberText, SinglePrecisionValuesPrintTheirExactDigits) {
  const FloatCase cases[] = {
      {0.0f, " 0 "},          {1.0f, " 1 "},
      {-2.5f, "-2.5 "},       {0.5f, " .5 "},
      {64.3f, " 64.30000305175781 "},
      {0.7f, " .699999988079071 "},
      {1500.0f, " 1500 "},    {-32768.0f, "-32768 "},
      {1e20f, " 1.000000020040877E+020 "},  // the float nearest 1E20 lies above it
      {0.875f, " .875 "},     {1e-45f, " 0 "},  // too small to be held normally
      {0.05f, " 5.000000074505806E-002 "},
  };
  for (const FloatCase& c : cases) EXPECT_EQ(standardNumberText(c.value), c.text) << c.value;
}

struct DoubleCase {
  double value;
  const char* text;
};

TEST(StandardNumberText, DoublePrecisionValues) {
  const DoubleCase cases[] = {
      {7.3, " 7.3 "},
      {0.05, " 5E-002 "},
      {1e20, " 1E+020 "},
      {1e16, " 1E+016 "},
      {1234567890123456.0, " 1234567890123456 "},  // 16 digits are printed exactly
      {123456789012345.6, " 123456789012345.6 "},
      {0.1, " .1 "},
      {-0.0123, "-1.23E-002 "},
      {8.5, " 8.5 "},
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(standardNumberText(c.value), c.text) << c.value;
}

TEST(StandardNumberText, EveryNonIntegerBelowOneTenthUsesExponentForm) {
  for (double v : {0.09, 0.0999, 1e-7, 0.012}) {
    EXPECT_NE(standardNumberText(v).find("E-"), std::string::npos) << v;
  }
}

TEST(StandardNumberText, Int16) {
  EXPECT_EQ(standardNumberText(int16_t{850}), " 850 ");
  EXPECT_EQ(standardNumberText(int16_t{-32768}), "-32768 ");
  EXPECT_EQ(standardNumberText(int16_t{0}), " 0 ");
}

TEST(DelimitedNumberText, DropsTheBlanks) {
  EXPECT_EQ(delimitedNumberText(int16_t{1}), "1");
  EXPECT_EQ(delimitedNumberText(-2.5f), "-2.5");
  EXPECT_EQ(delimitedNumberText(0.05), "5E-002");
}

struct FormatCase {
  const char* format;
  float value;
  const char* text;
};

TEST(FormattedNumber, FillsTheFieldOrOverflows) {
  const FormatCase cases[] = {
      {"#.###", 0.95f, "0.950"},
      {"#####", 123.6f, "  124"},
      {"###.#", 5.26f, "  5.3"},
      {"###.#", 0.04f, "  0.0"},
      {"#####", -123.0f, " -123"},
      {"#####", -12345.0f, "%-12345 "},
      {"#####", 123456.0f, "%123456 "},
      {"####", -123.0f, "-123"},
      {"###", -123.0f, "%-123 "},  // one position too narrow for the sign
      {"###", 999.5f, "%999.5 "},   // the carry adds an integer digit
      {"###", 99.5f, "100"},
      {"     Input Fluid Gravity =#.###", 0.85f, "     Input Fluid Gravity =0.850"},
      {"          Maximum Polished Rod Load (lb) =##### ", 12345.4f,
       "          Maximum Polished Rod Load (lb) =12345 "},
      {"          Peak Torque Angle (degrees) =###", -1.0f, "          Peak Torque Angle (degrees) = -1"},
      {"#.####", 1e-7f, "0.0000"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(formattedNumber(c.format, c.value), c.text) << c.format << " " << c.value;
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

/// Values that probe the 16-digit rounding: every way a float or a double
/// can be cut at its 16th digit, from a deterministic generator.
struct SweepValues {
  std::vector<float> floats;
  std::vector<double> doubles;
};

/// Adds `value` and its `radius` neighbours on either side, those that are
/// finite (a stored value always is).
template <typename T>
void addAround(std::vector<T>& values, T value, int radius) {
  auto add = [&](T x) {
    if (std::isfinite(x)) values.push_back(x);
  };
  T down = value;
  T up = value;
  add(value);
  for (int i = 0; i < radius; ++i) {
    down = std::nextafter(down, -std::numeric_limits<T>::infinity());
    up = std::nextafter(up, std::numeric_limits<T>::infinity());
    add(down);
    add(up);
  }
}

/// Roughly `total` values in all (a tenth of them floats' and doubles' exact
/// ties and neighbourhoods, the rest spread over every bit pattern).
SweepValues sweepValues(std::size_t total) {
  SweepValues v;
  std::mt19937_64 random(20261220);
  // Exact ties: M / 2^q with M odd has exactly q digits after the point, the
  // last a 5, so with 17 significant digits it lies halfway between two
  // 16-digit numbers. With d integer digits q = 17 - d; below 1 with z zeros
  // after the point q = 17 + z. Each tie with its nearest neighbours.
  const std::size_t tiesPerRange = total / 20 / 24;
  for (int d = 1; d <= 16; ++d) {
    const int q = 17 - d;
    const long double low = std::pow(10.0L, d - 1) * std::ldexp(1.0L, q);
    const long double high = std::min(std::pow(10.0L, d) * std::ldexp(1.0L, q), std::ldexp(1.0L, 53));
    std::uniform_int_distribution<uint64_t> pick(static_cast<uint64_t>(low) / 2, static_cast<uint64_t>(high) / 2 - 1);
    for (std::size_t i = 0; i < tiesPerRange; ++i) {
      const uint64_t m = 2 * pick(random) + 1;
      addAround(v.doubles, std::ldexp(static_cast<double>(m), -q), 1);
      if (m < (uint64_t{1} << 24)) addAround(v.floats, std::ldexp(static_cast<float>(m), -q), 1);
    }
  }
  for (int z = 0; z <= 7; ++z) {
    const int q = 17 + z;
    const long double low = std::pow(10.0L, -(z + 1)) * std::ldexp(1.0L, q);
    const long double high = std::pow(10.0L, -z) * std::ldexp(1.0L, q);
    const uint64_t first = static_cast<uint64_t>(std::ceil(low));
    const uint64_t last = static_cast<uint64_t>(high);
    if (last <= first) continue;
    std::uniform_int_distribution<uint64_t> pick(first, last - 1);
    for (std::size_t i = 0; i < tiesPerRange; ++i) {
      const uint64_t m = pick(random) | 1;
      addAround(v.doubles, std::ldexp(static_cast<double>(m), -q), 1);
      addAround(v.floats, std::ldexp(static_cast<float>(m), -q), 1);
    }
  }
  // Boundaries: the powers of ten (where the exponent of the digits steps),
  // .1 and 1E16 (where the form changes), 2^24 and 2^53 (where whole numbers
  // thin out), the smallest normal and the largest values, each with its
  // neighbourhood.
  for (int e = -330; e <= 310; ++e) {
    const long double power = std::pow(10.0L, e);
    addAround(v.doubles, static_cast<double>(power), 16);
    if (e >= -46 && e <= 38) addAround(v.floats, static_cast<float>(power), 16);
  }
  for (const double edge : {0.1, 1e16, 0x1p24, 0x1p53, DBL_MIN, DBL_MAX, 0x1p-1074}) addAround(v.doubles, edge, 64);
  for (const float edge : {0.1f, 1e16f, 0x1p24f, FLT_MIN, FLT_MAX, 0x1p-149f}) addAround(v.floats, edge, 64);
  // Whole numbers below 1E16 of every size, and the values of the reports.
  const std::size_t spread = total / 40;
  for (std::size_t i = 0; i < spread; ++i) {
    const double whole = std::floor(std::ldexp(1.0, static_cast<int>(random() % 54)) *
                                    std::uniform_real_distribution<double>(0.5, 1.0)(random));
    v.doubles.push_back(whole);
    v.floats.push_back(static_cast<float>(whole));
    const double reading = std::uniform_real_distribution<double>(-40000, 40000)(random);
    v.doubles.push_back(reading);
    v.floats.push_back(static_cast<float>(reading));
  }
  // The rest: bit patterns spread evenly over all floats (subnormals
  // included) with a random offset, and random bit patterns of doubles.
  const std::size_t tablesSoFar = v.floats.size() + v.doubles.size();
  const std::size_t rest = total > tablesSoFar ? total - tablesSoFar : 0;
  const uint64_t stride = (uint64_t{1} << 32) / (rest / 2 + 1);
  for (uint64_t bits = random() % stride; bits < (uint64_t{1} << 32); bits += stride) {
    const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
    if (std::isfinite(value)) v.floats.push_back(value);
  }
  while (v.floats.size() + v.doubles.size() < total) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) v.doubles.push_back(value);
  }
  return v;
}

std::string hexText(long double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La", value);
  return buffer;
}

TEST(StandardNumberText, EqualsThePrintfDigitsOnASweepOfFloatsDoublesTiesAndBoundaries) {
  // Ten million values; a sanitized build, where the sweep runs some ten
  // times slower, takes a million of the same kinds.
  const std::size_t total = kSanitized ? 1'000'000 : 10'000'000;
  const SweepValues values = sweepValues(total);
  ASSERT_GE(values.floats.size() + values.doubles.size(), total);
  int failures = 0;
  auto check = [&](const std::string& text, long double value, long double smallestNormal) {
    char expected[64];
    const std::size_t length = testsupport::printfNumberText(value, smallestNormal, expected);
    if ((text.size() == length && std::memcmp(text.data(), expected, length) == 0) || ++failures > 10) return;
    ADD_FAILURE() << hexText(value) << ": " << text << " instead of " << std::string(expected, length);
  };
  for (const float value : values.floats) check(standardNumberText(value), value, FLT_MIN);
  for (const double value : values.doubles) check(standardNumberText(value), value, DBL_MIN);
  for (int i = -32768; i <= 32767; ++i) {
    const int16_t value = static_cast<int16_t>(i);
    check(standardNumberText(value), value, 1.0L);
  }
  EXPECT_EQ(failures, 0);
}

TEST(NumberText, LinesWithAFigureInItsOverflowFormAreFound) {
  const std::string report = std::string("   Pump Depth = 5100 ft\r\n") + "     Calculated Fluid Gravity =" +
                             formattedNumber("##.##", -50.13) + "  \n" + "   Fillage is 100% here\n" +
                             "   Peak =%1E+016\n";
  EXPECT_EQ(overflowFormLines(report),
            (std::vector<std::string>{"Calculated Fluid Gravity =%-50.13", "Peak =%1E+016"}));
  EXPECT_TRUE(overflowFormLines("").empty());
}

}  // namespace
}  // namespace pumpcard
