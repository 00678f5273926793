#pragma once
// The second sheet of the plotting phase: the torque at the crank, in
// thousands of inch-pounds, against the crank angle over one full turn.

#include "base/analysis_state.h"
#include "output/plot_page.h"

namespace pumpcard {

/// 0 to 360 degrees across; the torque range widened outward to whole
/// multiples of 5 thousand inch-pounds, so the zero line always lies inside.
PlotWindow torqueCurveWindow(const AnalysisState& state);

/// PlotPage's parameters for the torque curve: x ticks every 45 degrees, y
/// ticks every 2.5 thousand inch-pounds with labels every 5, and the 500
/// points of the card in point order.
PlotPageParameters torqueCurvePlot(const AnalysisState& state, const PlotWindow& window);

}  // namespace pumpcard
