#pragma once
// The output phase: the plotter question, then the two plots on the pen
// plotter or the downhole card in the spreadsheet export file.

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

/// Asks whether a pen plotter is available: "y" or "Y" plots the pump card
/// and the torque curve, any other answer writes the ExportFile. When no
/// plotter can be reached, a "y" is explained and the question asked again.
void runOutputPhase(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
