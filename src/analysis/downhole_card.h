#pragma once
// The downhole pump card.

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

/// The time grid, the method of characteristics down the rod string (with the
/// RES dialogue when it cannot converge) and the "Downhole Dynagraph Data" block.
void computeDownholeCard(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
