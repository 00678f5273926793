#include "analysis/torque_analysis.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "base/arithmetic.h"

namespace pumpcard {
namespace {

constexpr int kUpstrokePoints = 250;

/// Half the crank angle measured from mid-stroke, -90..90 degrees, of a point
/// `position` inches from mid-stroke. The ratio and the root are held in
/// single precision, so a point at the very top or bottom of the stroke is
/// recognised by its stored root being exactly 0.
float halfAngle(float halfStroke, float pi, float position) {
  const float x = static_cast<float>(divide(position, halfStroke, Location::TorquePositionRatio));
  const float r = static_cast<float>(
      squareRoot(1.0L - static_cast<long double>(x) * x, Location::TorqueRoot));
  if (r == 0.0f) return position < 0.0f ? -90.0f : 90.0f;
  return static_cast<float>(180.0L * std::atan(static_cast<long double>(x) / r) / pi);
}

}  // namespace

TorqueCurve crankTorque(const std::vector<float>& position, const std::vector<float>& load, float halfStroke,
                        int16_t counterbalance, float pi) {
  TorqueCurve curve;
  curve.CrankAngle.assign(kCardPoints + 1, 0.0f);
  curve.Torque.assign(kCardPoints + 1, 0.0f);
  for (int i = 1; i <= kCardPoints; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    // The halves are told apart by point number alone, whatever the card's shape.
    const bool downstroke = i > kUpstrokePoints;
    const float phi = halfAngle(halfStroke, pi, position[n]);
    float angle = downstroke ? static_cast<float>(270.0L - phi) : static_cast<float>(phi + 90.0L);
    // The card starts and ends at the bottom of the stroke.
    if (i == 1) angle = 0;
    if (i == kCardPoints) angle = 360;
    curve.CrankAngle[n] = angle;

    const long double netLoad = static_cast<long double>(load[n]) - counterbalance;
    const long double crank = std::sin(2.0L * angle * pi / 360.0L);
    const float torque = storeSingle(static_cast<long double>(halfStroke) * netLoad * crank, Location::TorqueValue);
    curve.Torque[n] = torque;

    // Strict comparisons: of equal extremes the earliest point wins.
    if (torque > curve.PeakTorque) {
      curve.PeakTorqueAngle = angle;
      curve.PeakTorque = torque;
    }
    if (torque < curve.MinTorque) curve.MinTorque = torque;
  }
  return curve;
}

void computeTorque(AnalysisState& state) {
  TorqueCurve curve = crankTorque(state.SurfacePosition, state.SurfaceLoad, state.HalfStroke,
                                  state.CounterbalanceEffect, state.Pi);
  state.CrankAngle = std::move(curve.CrankAngle);
  state.Torque = std::move(curve.Torque);
  state.PeakTorque = curve.PeakTorque;
  state.PeakTorqueAngle = curve.PeakTorqueAngle;
  state.MinTorque = curve.MinTorque;
  state.HalfCycleFlag = 1;  // the pass has reached the downstroke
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
