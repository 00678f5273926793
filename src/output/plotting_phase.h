#pragma once
// The plotting phase.

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

/// The pump card and the torque curve on the pen plotter, then the program's
/// own directory made current; the last phase of a run.
void runPlottingPhase(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
