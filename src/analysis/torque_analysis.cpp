#include "analysis/torque_analysis.h"

#include <cmath>

#include "base/arithmetic.h"

namespace pumpcard {
namespace {

constexpr int kUpstrokePoints = 250;

/// Half the crank angle measured from mid-stroke, -90..90 degrees, of a point
/// `position` inches from mid-stroke. The ratio and the root are held in
/// single precision, so a point at the very top or bottom of the stroke is
/// recognised by its stored root being exactly 0.
float halfAngle(const AnalysisState& state, float position) {
  const float x = static_cast<float>(divide(position, state.HalfStroke, Location::TorquePositionRatio));
  const float r = static_cast<float>(
      squareRoot(1.0L - static_cast<long double>(x) * x, Location::TorqueRoot));
  if (r == 0.0f) return position < 0.0f ? -90.0f : 90.0f;
  return static_cast<float>(180.0L * std::atan(static_cast<long double>(x) / r) / state.Pi);
}

}  // namespace

void computeTorque(AnalysisState& state) {
  state.HalfCycleFlag = 0;
  state.PeakTorque = 0;
  state.MinTorque = 1000000;
  state.PeakTorqueAngle = -1;
  for (int i = 1; i <= kCardPoints; ++i) {
    // The halves are told apart by point number alone, whatever the card's shape.
    if (i > kUpstrokePoints) state.HalfCycleFlag = 1;
    const float phi = halfAngle(state, state.SurfacePosition[i]);
    float angle = state.HalfCycleFlag == 0 ? static_cast<float>(phi + 90.0L)
                                           : static_cast<float>(270.0L - phi);
    // The card starts and ends at the bottom of the stroke.
    if (i == 1) angle = 0;
    if (i == kCardPoints) angle = 360;
    state.CrankAngle[i] = angle;

    const long double netLoad =
        static_cast<long double>(state.SurfaceLoad[i]) - state.CounterbalanceEffect;
    const long double crank = std::sin(2.0L * angle * state.Pi / 360.0L);
    const float torque =
        storeSingle(static_cast<long double>(state.HalfStroke) * netLoad * crank, Location::TorqueValue);
    state.Torque[i] = torque;

    // Strict comparisons: of equal extremes the earliest point wins.
    if (torque > state.PeakTorque) {
      state.PeakTorqueAngle = angle;
      state.PeakTorque = torque;
    }
    if (torque < state.MinTorque) state.MinTorque = torque;
  }
}

void printTorqueData(ReportPrinter& printer, const AnalysisState& state) {
  printSeparator(printer);
  printLineEnd(printer);
  printText(printer, "     Torque Data");
  printLineEnd(printer);
  printFormatted(printer, "          Peak Torque (inch lb) = ########", state.PeakTorque);
  printLineEnd(printer);
  printLineEnd(printer);
  printFormatted(printer, "          Peak Torque Angle (degrees) =###", state.PeakTorqueAngle);
  printLineEnd(printer);
  printLineEnd(printer);
  printSeparator(printer);
  printLineEnd(printer);
}

void analyseTorque(Devices& devices, AnalysisState& state) {
  computeTorque(state);
  printTorqueData(devices.printer, state);
}

}  // namespace pumpcard
