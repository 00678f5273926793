#pragma once
// Fluid, damping and pump data of the well.

#include "app/analysis_state.h"
#include "app/devices.h"

namespace pumpcard {

/// Recorded values, fluid gravity, damping factor and pump data, with the
/// quantities derived from them and their report blocks.
void enterFluidAndPumpData(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
