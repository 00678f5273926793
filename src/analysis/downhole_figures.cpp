/*
 * Reduces the finished pump card to its extremes and prints the stroke and pumping rate figures
 * taken from them. The scan must come first, because both strokes are measured from the minimum
 * position it stores. The rate in turn uses the effective stroke, so the three figures build on
 * one another through the shared state.
 */
#include "analysis/downhole_figures.h"

#include "analysis/characteristics_solver.h"
#include "analysis/figure_line.h"
#include "base/arithmetic.h"

namespace pumpcard {
namespace {
using Wide = long double;
}  // namespace

void scanPumpCard(AnalysisState& state) {
  state.MinPumpPosition = 1000;
  state.MaxPumpPosition = -1000;
  state.MaxPumpLoad = 0;
  bool dropFound = false;
  state.MinPumpLoad = 10000000;
  const int count = state.GridCount;
  const Wide halfCycle = static_cast<Wide>(count) / 2;
  for (int k = 1; k <= count; ++k) {
    const float position = state.PumpPosition[static_cast<std::size_t>(k)];
    const float load = state.PumpLoad[static_cast<std::size_t>(k)];
    if (state.MinPumpPosition > position) state.MinPumpPosition = position;
    if (state.MaxPumpPosition < position) state.MaxPumpPosition = position;
    if (state.MaxPumpLoad < load) state.MaxPumpLoad = load;
    if (state.MinPumpLoad > load) state.MinPumpLoad = load;
    // The running maximum already includes this step's load: with 10000 reached so far, the first
    // load under 500 is taken. A count of 501 halves to 250.5, so the test begins at step 251.
    if (k > halfCycle && !dropFound && load < 0.05L * state.MaxPumpLoad) {
      state.LoadDropPosition = position;
      dropFound = true;
    }
  }
}

void reportDownholeFigures(ReportPrinter& printer, AnalysisState& state) {
  scanPumpCard(state);
  printText(printer, "     Downhole Dynagraph Data");
  printLineEnd(printer);
  printFigureLine(printer, "          Maximum Pumpstroke (inches)=###",
              storeSingle(Wide{state.MaxPumpPosition} - state.MinPumpPosition, Location::MaximumPumpstrokeFigure));
  state.EffectivePumpStroke =
      storeSingle(Wide{state.LoadDropPosition} - state.MinPumpPosition, Location::EffectivePumpStrokeFigure);
  printFigureLine(printer, "          Effective Pumpstroke (inches) =###", state.EffectivePumpStroke);
  // Strokes per minute times inches times square inches is cubic inches per
  // minute; then per day, in cubic feet, in barrels of 5.615 cubic feet.
  state.TheoreticalPumpingRate = storeSingle(
      (Wide{state.StrokesPerMinute} * state.EffectivePumpStroke * state.PlungerArea * 60 * 24) / (5.615L * 1728),
      Location::TheoreticalPumpingRateFigure);
  // For example, 10 strokes per minute of 100 inches on 2 square inches give 2880000 / 9702.72,
  // about 297.
  printFigureLine(printer, "          Theoretical Pumping Rate (BBL/day)=####", state.TheoreticalPumpingRate);
}

}  // namespace pumpcard
