#pragma once
// Checked arithmetic. Every formula is evaluated in long double (x87 extended
// precision) in the order it is written; its result is then stored in the
// precision of the quantity that receives it. The machine does not trap on a
// division by zero or an overflowing store, so the checks are made here.
//
// The division and the single store are inline: the march calls them tens of
// thousands of times a run, and a call spills the extended operands to memory.

#include <bit>
#include <cstdint>
#include <limits>

#include "base/fault.h"

namespace pumpcard {

// Every figure of the report is the result of these formulas in the x87's
// 80-bit extended format, digit for digit; a target without it would print
// other digits.
static_assert(std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384,
              "pumpcard needs long double to be the x87 80-bit extended type (x86 or x86-64 with GCC or Clang)");

/// Whether a stored single is an infinity or not a number: all its exponent bits set.
inline bool isNonFiniteSingle(float stored) {
  return (std::bit_cast<uint32_t>(stored) & 0x7f800000u) == 0x7f800000u;
}

/// The fault of a single store that gave a non-finite value: not a number is
/// error 5, anything else overflowed (error 6).
[[noreturn]] void raiseSingleStoreFault(long double value, Location location);

/// a / b; a zero divisor (0 / 0 included) is error 11.
inline long double divide(long double a, long double b, Location location) {
  if (b == 0.0L) [[unlikely]] raiseFault(error::kDivisionByZero, location);
  return a / b;
}

/// The square root; a negative argument is an invalid operation (error 5).
long double squareRoot(long double value, Location location);

/// Stores a result in single precision: too large for a float is error 6,
/// not a number is error 5.
inline float storeSingle(long double value, Location location) {
  const float stored = static_cast<float>(value);
  if (isNonFiniteSingle(stored)) [[unlikely]] raiseSingleStoreFault(value, location);
  return stored;
}

/// Stores a result in double precision, with the checks of storeSingle.
double storeDouble(long double value, Location location);

/// Rounds to the nearest integer, halves to the even one, and stores it as a
/// 16-bit integer; outside -32768..32767 is error 6.
int16_t storeInt16(long double value, Location location);

/// Rounds to the nearest whole number, halves to the even one (no store).
long double roundHalfEven(long double value);

}  // namespace pumpcard
