#pragma once
// Fluid, damping and pump data of the well, with the quantities derived from
// them: buoyancy, static rod stretch, plunger area, and the flowing pressure
// and fluid level when both valve tests were recorded.

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

/// Recorded values, fluid gravity, damping factor and pump data, with the
/// quantities derived from them and their report blocks. Divisions by zero
/// end the run with error 11 at the step where they occur.
void enterFluidAndPumpData(Devices& devices, AnalysisState& state);

/// The stretch of the rod string under its own weight and the weight of the
/// sections below each section, less the buoyancy force, summed section by
/// section in single precision. Sets `StaticRodStretch`.
void computeStaticRodStretch(AnalysisState& state);

/// The flowing pressure at the pump and the working fluid depth, from the
/// valve tests, the bottom rod section, the plunger and the tubing head
/// pressure; both floored to whole numbers. Only meaningful when both valve
/// tests were recorded.
void computeFlowingPressure(AnalysisState& state);

}  // namespace pumpcard
