/*
 * Tests how numbers become text in three forms: the standard form with its surrounding blanks, the
 * delimited form without them, and a figure fitted into a picture of # signs. Tables fix the
 * layout and the special cases, and a sweep compares the first two forms with a printf-based
 * reference. The last test looks for figures that did not fit their field, using the % mark that
 * formattedNumber puts before them.
 */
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

#include "support/number_sweep.h"
#include "support/printf_number_text.h"

namespace pumpcard {
namespace {

// The value stays a float so that its own digits are tested: 64.3f is really 64.30000305175781,
// while the double 64.3 would print as typed.
struct FloatCase {
  float value;
  const char* text;
};

TEST(StandardNumberText, SinglePrecisionValuesPrintTheirExactDigits) {
  // The first position holds a blank or the minus sign, a blank follows the number, and no zero
  // stands before the point. 0.05f shows the exponent form, with three exponent digits.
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
  // 0.0999 lies just under the limit and must already switch form, whereas .1 in the table above
  // does not.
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
  EXPECT_EQ(delimitedNumberText(0.0f), "0");
  EXPECT_EQ(delimitedNumberText(-1e-45f), "0");  // too small to be held normally: no sign
}

TEST(DelimitedNumberText, WritesTheLongestTextsWithinItsRoom) {
  // Each text written in turn at the end of the last, as a row is, with
  // only the room the writer asks for after the last one.
  const float values[] = {-1.17549435e-38f, -3.40282347e+38f, -64.3f, -0.7f};
  std::string expected;
  // The longest text here, "-1.175494350822288E-038", has 23 characters, so 24 for each of the
  // four leaves at least kNumberTextRoom free behind the last one.
  char row[4 * 24 + kNumberTextRoom];
  char* at = row;
  for (const float value : values) {
    expected += delimitedNumberText(value);
    at = writeDelimitedNumberText(at, value);
  }
  EXPECT_EQ(std::string(row, at), expected);
  EXPECT_EQ(delimitedNumberText(-1.17549435e-38f), "-1.175494350822288E-038");
}

struct FormatCase {
  const char* format;
  float value;
  const char* text;
};

TEST(FormattedNumber, FillsTheFieldOrOverflows) {
  // Rounding comes before the test for room: 99.5 becomes 100 and fits "###", but 999.5 would
  // become 1000 and does not. An overflowing figure is written after % in its standard form,
  // unrounded and with the trailing blank. A minus sign takes up one # position.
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

// Hexadecimal digits show the exact binary value, so a failing input can be reproduced without any
// decimal rounding.
std::string hexText(long double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La", value);
  return buffer;
}

TEST(StandardNumberText, EqualsThePrintfDigitsOnASweepOfFloatsDoublesTiesAndBoundaries) {
  // Ten million values; a sanitized build, where the sweep runs some ten
  // times slower, takes a million of the same kinds.
  const std::size_t total = testsupport::kSanitized ? 1'000'000 : 10'000'000;
  const testsupport::SweepValues values = testsupport::sweepValues(total);
  ASSERT_GE(values.floats.size() + values.doubles.size(), total);
  // The delimited form, written on its own path, is the same text without
  // the leading blank and the trailing one.
  int failures = 0;
  // The value arrives widened to long double, which hides its original type, so the caller passes
  // the smallest normal number of that type along; the reference needs it for values such as
  // 1e-45f, which print as 0.
  auto check = [&](const std::string& text, const std::string& delimited, long double value, long double smallestNormal) {
    char expected[64];
    const std::size_t length = testsupport::printfNumberText(value, smallestNormal, expected);
    const std::string expectedText(expected, length);
    // " .5 " has length 4 and yields two characters from position 1, ".5"; "-2.5 " has length 5
    // and yields four from position 0, "-2.5".
    const std::string expectedDelimited = expectedText.substr(expected[0] == ' ' ? 1 : 0, expected[0] == ' ' ? length - 2 : length - 1);
    if ((text == expectedText && delimited == expectedDelimited) || ++failures > 10) return;
    ADD_FAILURE() << hexText(value) << ": " << text << " and " << delimited << " instead of " << expectedText;
  };
  for (const float value : values.floats) check(standardNumberText(value), delimitedNumberText(value), value, FLT_MIN);
  for (const double value : values.doubles) check(standardNumberText(value), delimitedNumberText(value), value, DBL_MIN);
  // Counts in an int, because an int16_t could never exceed 32767 and the loop would not end.
  for (int i = -32768; i <= 32767; ++i) {
    const int16_t value = static_cast<int16_t>(i);
    // With 1.0 as the threshold no integer falls below it except zero, so none is taken as too
    // small.
    check(standardNumberText(value), delimitedNumberText(value), value, 1.0L);
  }
  EXPECT_EQ(failures, 0);
}

TEST(NumberText, LinesWithAFigureInItsOverflowFormAreFound) {
  // Mixes both line endings, and has a percent sign in plain text that must not count. -50.13
  // needs three positions before the point, sign included, and "##.##" offers two, so it
  // overflows.
  const std::string report = std::string("   Pump Depth = 5100 ft\r\n") + "     Calculated Fluid Gravity =" +
                             formattedNumber("##.##", -50.13) + "  \n" + "   Fillage is 100% here\n" +
                             "   Peak =%1E+016\n";
  EXPECT_EQ(overflowFormLines(report),
            (std::vector<std::string>{"Calculated Fluid Gravity =%-50.13", "Peak =%1E+016"}));
  EXPECT_TRUE(overflowFormLines("").empty());
}

}  // namespace
}  // namespace pumpcard
