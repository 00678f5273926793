#pragma once
// The rod string: sections from the polished rod down to the pump.

#include "app/analysis_state.h"
#include "app/devices.h"

namespace pumpcard {

/// The rod string dialogue, its report block and the rod properties.
void enterRodString(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
