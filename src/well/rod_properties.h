#pragma once
// The rod string as the rod table keeps it, and what follows from it: each
// section's modulus, wave speed, weight and stiffness, the string's weight
// and volume, its buoyancy in the well's fluid and its static stretch. The
// dialogue, the digital analysis and the forward model all compute these
// here, in single precision after every step as the stored figures are.

#include <cstdint>
#include <vector>

#include "well/well.h"

namespace pumpcard {

/// A section as the rod table stores it: diameter in inches, length in
/// inches, type 1 steel or 2 fiberglass.
struct RodEntry {
  float diameterIn = 0;
  float lengthIn = 0;
  int16_t type = 1;
};

/// The properties of one section: elastic modulus psi, wave speed in/s,
/// weight lb/in, stiffness E·A lb, weight lb.
struct RodSectionProperties {
  float elasticModulus = 0;
  float waveSpeed = 0;
  float unitWeight = 0;
  float stiffness = 0;
  float weight = 0;
};

/// The sections' properties, top to bottom, and the string's totals.
struct RodProperties {
  std::vector<RodSectionProperties> sections;
  float totalWeight = 0;  ///< lb
  float totalVolume = 0;  ///< cubic inches
};

/// One section as the rod string dialogue stores it: its length in feet
/// added to `totalLengthFt` and kept in inches, in single precision.
RodEntry rodEntry(float diameterIn, float lengthFt, int16_t type, float& totalLengthFt);

/// The rod table of a well record's sections as the rod string dialogue
/// stores them typed: each length summed in feet into `totalLengthFt` and
/// kept in inches.
std::vector<RodEntry> rodEntries(const std::vector<RodSection>& rods, float* totalLengthFt = nullptr);

/// The properties of `entries` with π as given (the stored 3.1415926).
/// A section too heavy or stiff for single precision is fault 6 at its
/// figure's location.
RodProperties rodProperties(const std::vector<RodEntry>& entries, float pi);

/// The buoyancy of the whole string in a fluid of `fluidGravity` (its volume
/// of fluid at 62.4 lb per cubic foot of water) and the rod weight less it.
struct Buoyancy {
  float force = 0;
  float buoyantRodWeight = 0;
};
Buoyancy buoyancy(float fluidGravity, const RodProperties& properties);

/// The stretch of the string under its own weight and the weight of the
/// sections below each section, less the buoyancy force, inches, summed
/// section by section in single precision. A zero diameter or wave speed
/// is error 11.
float staticRodStretch(const std::vector<RodEntry>& entries, const RodProperties& properties, float buoyancyForce,
                       float pi);

}  // namespace pumpcard
