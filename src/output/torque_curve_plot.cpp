#include "output/torque_curve_plot.h"

#include <cmath>

#include "base/arithmetic.h"

namespace pumpcard {
namespace {

using Test = LabelOffsetRow::Test;

/// Torque labels are whole multiples of 5: -5, 0 and 5 move two spaces left,
/// two-digit values and those from -10 down three, three-digit values four.
constexpr LabelOffsetRow kTorqueLabelOffsets[] = {
    {Test::Below, -9.999f, "cp-3,-.25;"}, {Test::Below, -0.999f, "cp-2,-.25;"},
    {Test::EqualTo, 0, "cp-2,-.25;"},     {Test::Above, 99.999f, "cp-4,-.25;"},
    {Test::Above, 9.999f, "cp-3,-.25;"},  {Test::Above, 0.999f, "cp-2,-.25;"},
};

}  // namespace

PlotWindow torqueCurveWindow(const AnalysisState& state) {
  constexpr Location at = Location::PlotTorqueCurveWindow;
  PlotWindow window;
  window.PlotYMax = storeSingle(5 * std::ceil(static_cast<long double>(state.PeakTorque) / 5000), at);
  window.PlotYMin = storeSingle(5 * std::floor(static_cast<long double>(state.MinTorque) / 5000), at);
  window.PlotXMax = 360;
  window.PlotXMin = 0;
  window.PlotXMid = 180;
  return window;
}

PlotPageParameters torqueCurvePlot(const AnalysisState& state, const PlotWindow& window) {
  PlotPageParameters p;
  p.window = window;
  p.xTickStep = 45;
  p.yTickStep = 2.5f;
  p.yLabelStep = 5;
  p.xTitleOffset = "cp-7,-2.5;";
  p.xTitleLabel = "lbAngle - degrees";
  p.yTitleOffset = "cp-7.5,2;";
  p.yTitleLabel = "lbTorque - ( M in-lb)";
  p.yLabelOffsets = kTorqueLabelOffsets;
  p.wellName = state.WellName;
  for (int j = 1; j <= kCardPoints; ++j) {
    // The torque goes to the plotter in thousands, rounded to single precision
    // as every printed value of a formula is.
    const float thousands = static_cast<float>(static_cast<long double>(state.Torque[j]) / 1000);
    p.curve.push_back({state.CrankAngle[j], thousands});
  }
  return p;
}

}  // namespace pumpcard
