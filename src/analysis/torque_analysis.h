#pragma once
// Torque at the crank: every card point placed on a crank turning at constant
// speed, and the torque the net polished-rod load exerts at that angle.

#include "base/analysis_state.h"
#include "base/devices.h"
#include "base/print_items.h"

namespace pumpcard {

/// Fills `CrankAngle` and `Torque` for card points 1..500 and finds
/// `PeakTorque`, `PeakTorqueAngle` and `MinTorque`. Reads the card in its
/// inch form (positions from mid-stroke), `HalfStroke`, `CounterbalanceEffect`
/// and `Pi`; sets `HalfCycleFlag` again on the way.
void computeTorque(AnalysisState& state);

/// The "Torque Data" block of the report.
void printTorqueData(ReportPrinter& printer, const AnalysisState& state);

/// The torque phase: the tables, the figures and the report block; it asks
/// nothing and shows nothing on the screen.
void analyseTorque(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
