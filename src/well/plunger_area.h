#pragma once
// The area of the pump's plunger, the one every path takes.

#include "well/constants.h"

namespace pumpcard {

/// The plunger's area, square inches, in single precision from π as the rod
/// table stores it: 1.5 in -> 1.767146. An area too large for single
/// precision is fault 6 at the plunger area's location.
float plungerArea(float plungerDiameterIn, float pi = kStoredPi);

}  // namespace pumpcard
