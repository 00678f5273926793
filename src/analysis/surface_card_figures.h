#pragma once
// Figures of the surface card.

#include "app/analysis_state.h"
#include "app/devices.h"

namespace pumpcard {

/// The pass over the SurfaceCard and the "Dynagraph Data" block.
void computeSurfaceCardFigures(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
