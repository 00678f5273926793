#pragma once
// The first sheet of the plotting phase: the downhole pump card, pump load in
// pounds against pump position in inches.

#include "base/analysis_state.h"
#include "output/plot_page.h"

namespace pumpcard {

/// The window widened outward to whole multiples of 500 lb and 5 in (a value
/// already on such a multiple stays), with the x middle for the titles.
PlotWindow pumpCardWindow(const AnalysisState& state);

/// PlotPage's parameters for the pump card: x ticks every 10 in, y ticks every
/// 500 lb with every other one labelled, and the DownholeCard from step 1 to
/// step GridCount (not closed back to step 1).
PlotPageParameters pumpCardPlot(const AnalysisState& state, const PlotWindow& window);

}  // namespace pumpcard
