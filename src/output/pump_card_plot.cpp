#include "output/pump_card_plot.h"

#include <cmath>

#include "base/arithmetic.h"

namespace pumpcard {
namespace {

using Test = LabelOffsetRow::Test;

/// Load labels are whole multiples of 500: a negative one moves left by its
/// characters with the trailing blank, a positive one or 0 by one space less,
/// and each a quarter line down to centre it on its tick.
constexpr LabelOffsetRow kLoadLabelOffsets[] = {
    {Test::Below, -9999, "cp-7,-.25;"}, {Test::Below, -999, "cp-6,-.25;"},
    {Test::Below, -100, "cp-5,-.25;"},  {Test::EqualTo, 0, "cp-2,-.25;"},
    {Test::EqualTo, 500, "cp-4,-.25;"}, {Test::Above, 99999, "cp-7,-.25;"},
    {Test::Above, 9999, "cp-6,-.25;"},  {Test::Above, 999, "cp-5,-.25;"},
};

}  // namespace

PlotWindow pumpCardWindow(const AnalysisState& state) {
  constexpr Location at = Location::PlotPumpCardWindow;
  PlotWindow window;
  window.PlotYMax = storeSingle(500 * std::ceil(static_cast<long double>(state.MaxPumpLoad) / 500), at);
  window.PlotYMin = storeSingle(500 * std::floor(static_cast<long double>(state.MinPumpLoad) / 500), at);
  window.PlotXMax = storeSingle(5 * std::ceil(static_cast<long double>(state.MaxPumpPosition) / 5), at);
  window.PlotXMin = storeSingle(5 * std::floor(static_cast<long double>(state.MinPumpPosition) / 5), at);
  window.PlotXMid = storeSingle(
      (static_cast<long double>(window.PlotXMax) - window.PlotXMin) / 2 + window.PlotXMin, at);
  return window;
}

PlotPageParameters pumpCardPlot(const AnalysisState& state, const PlotWindow& window) {
  PlotPageParameters p;
  p.window = window;
  p.xTickStep = 10;
  p.yTickStep = 500;
  p.yLabelStep = 1000;
  p.xTitleOffset = "cp-9,-2.5;";
  p.xTitleLabel = "lbPump Position - in";
  p.yTitleOffset = "cp-5,2;";
  p.yTitleLabel = "lbLoad - lb";
  p.yLabelOffsets = kLoadLabelOffsets;
  p.wellName = state.WellName;
  for (int k = 1; k <= state.GridCount && k < kGridTableSize; ++k) {
    p.curve.push_back({state.PumpPosition[static_cast<std::size_t>(k)], state.PumpLoad[static_cast<std::size_t>(k)]});
  }
  return p;
}

}  // namespace pumpcard
