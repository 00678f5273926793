/*
 * Holds the checked operations that are not inline: each tests for a result its target cannot hold
 * and raises a fault at the caller's location instead of returning it.
 */
#include "base/arithmetic.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace pumpcard {

long double squareRoot(long double value, Location location) {
  // NaN needs its own test, because comparing it with 0 is false.
  if (std::isnan(value) || value < 0.0L) raiseFault(error::kInvalidOperation, location);
  return std::sqrt(value);
}

void raiseSingleStoreFault(long double value, Location location) {
  raiseFault(std::isnan(value) ? error::kInvalidOperation : error::kOverflow, location);
}

double storeDouble(long double value, Location location) {
  if (std::isnan(value)) raiseFault(error::kInvalidOperation, location);
  const double stored = static_cast<double>(value);
  if (std::isinf(stored)) raiseFault(error::kOverflow, location);
  return stored;
}

long double roundHalfEven(long double value) {
  // nearbyint follows the current rounding mode, which the program never
  // changes from round-to-nearest-even.
  return std::nearbyint(value);
}

int16_t storeInt16(long double value, Location location) {
  if (std::isnan(value)) raiseFault(error::kInvalidOperation, location);
  const long double rounded = roundHalfEven(value);
  // The range is tested after rounding: 32767.5 rounds to 32768 and overflows, while -32768.5
  // rounds to -32768 and fits.
  if (rounded < -32768.0L || rounded > 32767.0L) raiseFault(error::kOverflow, location);
  return static_cast<int16_t>(rounded);
}

}  // namespace pumpcard
