#pragma once
// Fluid, damping and pump data of the well, with the quantities derived from
// them: buoyancy, static rod stretch, plunger area, and the flowing pressure
// and fluid level when both valve tests were recorded.

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

/// The height of a column of water that weighs one psi on its foot, feet.
inline constexpr long double kFeetOfWaterPerPsi = 2.31L;

/// Recorded values, fluid gravity, damping factor and pump data, with the
/// quantities derived from them and their report blocks. Divisions by zero
/// end the run with error 11 at the step where they occur.
void enterFluidAndPumpData(Devices& devices, AnalysisState& state);

/// The buoyancy of the whole rod string in a fluid of FluidGravity (its
/// volume of fluid at 62.4 lb per cubic foot of water) and the rod weight
/// less it: BuoyancyForce and BuoyantRodWeight.
void computeBuoyancy(AnalysisState& state);

/// PlungerArea from PlungerDiameter and the single-precision Pi, square inches.
void computePlungerArea(AnalysisState& state);

/// The stretch of the rod string under its own weight and the weight of the
/// sections below each section, less the buoyancy force, summed section by
/// section in single precision. Sets `StaticRodStretch`.
void computeStaticRodStretch(AnalysisState& state);

/// The flowing pressure at the pump, floored to a whole number, from the
/// valve tests, the rod string's cross-section (the bottom rod's, or the
/// mean of a tapered string), the plunger and the tubing head pressure.
/// Only meaningful when both valve tests were recorded.
void computeFlowingPressure(AnalysisState& state);

/// The working fluid depth, floored to a whole number of feet, from the
/// flowing pressure, the tubing head pressure and the fluid gravity; a
/// gravity of 0 is error 11.
void computeWorkingFluidDepth(AnalysisState& state);

}  // namespace pumpcard
