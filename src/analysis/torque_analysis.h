#pragma once
// Torque at the crank: every card point placed on a crank turning at constant
// speed, and the torque the net polished-rod load exerts at that angle.

#include <cstdint>
#include <vector>

#include "base/analysis_state.h"
#include "base/devices.h"
#include "base/print_items.h"

namespace pumpcard {

/// The crank angle and torque of card points 1..500 (tables indexed from 1),
/// with the peak torque, its angle and the least torque.
struct TorqueCurve {
  std::vector<float> CrankAngle;
  std::vector<float> Torque;
  float PeakTorque = 0;
  float PeakTorqueAngle = -1;
  float MinTorque = 1000000;
};

/// Each card point placed on a crank turning at constant speed (the
/// upstroke's points 1..250 rising from 0 to 180 degrees, the rest falling
/// back to 360), and the torque the net load exerts there:
/// HalfStroke × (load − counterbalance) × sin(angle). `position` is in inches
/// from mid-stroke, `load` in pounds, both indexed 1..500.
TorqueCurve crankTorque(const std::vector<float>& position, const std::vector<float>& load, float halfStroke,
                        int16_t counterbalance, float pi);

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
