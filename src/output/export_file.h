#pragma once
// The output phase and the spreadsheet export file.

#include "app/analysis_state.h"
#include "app/devices.h"

namespace pumpcard {

/// The plotter question; without a plotter the ExportFile is written and the
/// program ends, with one the plotting phase follows.
void runOutputPhase(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
