/*
 * Tests the rounding stores, the division and the square root of the checked arithmetic, for the
 * values they give and the errors they raise. Computations that may fault run as closures through
 * faultOf, which turns a thrown Fault into its error number, so ordinary and faulting inputs can
 * share one table. faultOf also expects the fault to carry Location::Unknown, which is why the
 * calls pass kHere: with another location there, the faulting rows would fail.
 */
#include "base/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace pumpcard {
namespace {

/// The error number a computation faults with; 0 when it does not fault.
int16_t faultOf(const std::function<void()>& computation) {
  try {
    computation();
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.location, Location::Unknown);
    return fault.errorNumber;
  }
  return 0;
}

constexpr Location kHere = Location::Unknown;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

TEST(CheckedArithmetic, RoundsTo16BitsHalvesToEvenAndFaultsOutsideTheRange) {
  // Ties show the rule at both ends of the range: 32767.5 lies between 32767 and 32768, goes to
  // the even 32768 and overflows, while -32768.5 goes to the even -32768 and still fits.
  const struct {
    long double value;
    int16_t stored;
    int16_t fault;
  } cases[] = {
      {1.5L, 2, 0},          {2.5L, 2, 0},         {-2.5L, -2, 0},       {-0.5L, 0, 0},
      {0.49999L, 0, 0},      {32767.0L, 32767, 0}, {32767.4L, 32767, 0}, {32767.5L, 0, error::kOverflow},
      {-32768.0L, -32768, 0}, {-32768.5L, -32768, 0}, {-32768.51L, 0, error::kOverflow},
      {1e30L, 0, error::kOverflow}, {kNaN, 0, error::kInvalidOperation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    int16_t stored = 0;
    EXPECT_EQ(faultOf([&] { stored = storeInt16(c.value, kHere); }), c.fault);
    // On a fault the assignment inside the closure never completes, so the stored column of a
    // faulting row has no meaning and is not compared.
    if (c.fault == 0) {
      EXPECT_EQ(stored, c.stored);
    }
  }
}

TEST(CheckedArithmetic, StoringTooLargeAValueIsOverflowAndNotANumberIsInvalid) {
  // Held as long double so that doubling it in the table does not overflow in float arithmetic
  // before the store sees it.
  const long double floatMax = std::numeric_limits<float>::max();
  const long double doubleMax = std::numeric_limits<double>::max();
  const struct {
    long double value;
    int16_t singleFault;
    int16_t doubleFault;
  } cases[] = {
      {1.0L, 0, 0},
      {floatMax, 0, 0},
      {-floatMax, 0, 0},
      {floatMax * 2, error::kOverflow, 0},
      {-floatMax * 2, error::kOverflow, 0},
      {doubleMax * 2, error::kOverflow, error::kOverflow},
      {kInfinity, error::kOverflow, error::kOverflow},
      {kNaN, error::kInvalidOperation, error::kInvalidOperation},
      {1e-50L, 0, 0},  // too small for a float is zero, as the store gives, not a fault
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(faultOf([&] { storeSingle(c.value, kHere); }), c.singleFault);
    EXPECT_EQ(faultOf([&] { storeDouble(c.value, kHere); }), c.doubleFault);
  }
  EXPECT_EQ(storeSingle(0.1L, kHere), 0.1f);  // rounded to nearest on the store
  EXPECT_EQ(storeDouble(0.1L, kHere), 0.1);
}

TEST(CheckedArithmetic, DivisionByZeroIsError11AndTheRestIsExtendedDivision) {
  EXPECT_EQ(faultOf([] { divide(1, 0, kHere); }), error::kDivisionByZero);
  EXPECT_EQ(faultOf([] { divide(0, 0, kHere); }), error::kDivisionByZero);
  // A negative zero compares equal to zero, so the sign of the divisor does not get round the
  // check.
  EXPECT_EQ(faultOf([] { divide(-5, -0.0L, kHere); }), error::kDivisionByZero);
  EXPECT_EQ(divide(1, 3, kHere), 1.0L / 3.0L);  // the quotient is not rounded to a double
  // Shows that the line above can tell the difference: one third changes when it passes through a
  // double, provided long double is the wider type.
  EXPECT_NE(static_cast<long double>(static_cast<double>(divide(1, 3, kHere))), divide(1, 3, kHere));
  EXPECT_EQ(faultOf([] { squareRoot(-1e-30L, kHere); }), error::kInvalidOperation);
  EXPECT_EQ(squareRoot(0, kHere), 0);
}

}  // namespace
}  // namespace pumpcard
