#include "base/arithmetic.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace pumpcard {

long double divide(long double a, long double b, Location location) {
  if (b == 0.0L) raiseFault(error::kDivisionByZero, location);
  return a / b;
}

long double squareRoot(long double value, Location location) {
  if (std::isnan(value) || value < 0.0L) raiseFault(error::kInvalidOperation, location);
  return std::sqrt(value);
}

float storeSingle(long double value, Location location) {
  if (std::isnan(value)) raiseFault(error::kInvalidOperation, location);
  const float stored = static_cast<float>(value);
  if (std::isinf(stored)) raiseFault(error::kOverflow, location);
  return stored;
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
  if (rounded < -32768.0L || rounded > 32767.0L) raiseFault(error::kOverflow, location);
  return static_cast<int16_t>(rounded);
}

}  // namespace pumpcard
