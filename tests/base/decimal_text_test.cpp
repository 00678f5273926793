#include "base/decimal_text.h"

#include <gtest/gtest.h>

namespace pumpcard {
namespace {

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

}  // namespace
}  // namespace pumpcard
