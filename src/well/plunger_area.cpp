/*
 * Squares the diameter and multiplies by pi/4 in long double, so only storeSingle narrows the
 * result.
 */
#include "well/plunger_area.h"

#include "base/arithmetic.h"

namespace pumpcard {

float plungerArea(float plungerDiameterIn, float pi) {
  const long double plunger = plungerDiameterIn;
  return storeSingle((static_cast<long double>(pi) / 4.0L) * (plunger * plunger), Location::PlungerArea);
}

}  // namespace pumpcard
