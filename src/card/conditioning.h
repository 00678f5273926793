#pragma once
// Conditioning of the converted card into the 500-point SurfaceCard.

#include "app/analysis_state.h"
#include "app/devices.h"

namespace pumpcard {

/// Duplicate elimination, interpolation and resampling to the 500-point
/// SurfaceCard. Ends the run (RunEnded) after "Error in Interpolation".
void conditionSurfaceCard(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
