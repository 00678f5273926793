#pragma once
// The program sequence: one analysis from start-up to its end, in the fixed
// order of its phases, with the restart when the operator rejects the trace.

#include <string>

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

/// Runs the whole sequence and returns the exit status: 0 after a normal end,
/// non-zero after a fault, "Error in Interpolation" or a closed keyboard.
/// Every channel is closed at every end. After a fault, `faultCause` (when
/// given) gets the line that names the device or file and the system's
/// reason, or stays empty when the fault has no device behind it.
int runProgram(Devices& devices, AnalysisState& state, std::string* faultCause = nullptr);

/// The phases from the restart point to the end, without the handling of
/// the ends (tests call it to see a fault as it is raised).
void runSequence(Devices& devices, AnalysisState& state);


}  // namespace pumpcard
