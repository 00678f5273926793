#pragma once
// Calibration of the traced card to loads and positions.

#include "app/analysis_state.h"
#include "app/devices.h"

namespace pumpcard {

/// The five calibration answers and the conversion of the trace to positions
/// in thousandths of the stroke and loads in pounds.
void enterCalibration(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
