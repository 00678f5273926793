#pragma once
// The rod string: sections from the polished rod down to the pump, their
// material constants, weights and stiffness, and the totals of the string.

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

enum class RodMaterial { Steel, Fiberglass };

/// One section of a rod string as a well record gives it, listed from the
/// polished rod down.
struct RodSection {
  double diameterIn = 0;  ///< inches, > 0
  double lengthFt = 0;    ///< feet, > 0
  RodMaterial material = RodMaterial::Steel;
};

/// The rod string dialogue and its "Rod String Data" report block, then the
/// shared constants of the later computations (π, RES, the minimum
/// remainder) and the rod properties. A section count below 1 or a rod type
/// other than 1 or 2 is refused with "bad input" and asked again.
void enterRodString(Devices& devices, AnalysisState& state);

/// Elastic modulus, wave speed, unit weight, stiffness and weight of every
/// section, then the total weight and volume of the string, from the
/// diameters, lengths (inches) and types entered and from `Pi`.
void computeRodProperties(AnalysisState& state);

/// Whether a steel rod of this diameter has its weight in the rod table
/// (0.5 to 1.25 in by eighths, and the 1.5 in sinker bar).
bool isStandardSteelDiameter(float diameter);

}  // namespace pumpcard
