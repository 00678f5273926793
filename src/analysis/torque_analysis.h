#pragma once
// Torque at the crank.

#include "app/analysis_state.h"
#include "app/devices.h"

namespace pumpcard {

/// Crank angle and torque of every card point, and the "Torque Data" block.
void analyseTorque(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
