/*
 * Turns the surface card into work sums, a peak load and the report figures derived from them. One
 * pass over the points converts positions to inches in place and adds up the work of each half of
 * the cycle. The figures then divide those sums by the stroke length or combine them, so the pass
 * has to be complete before the first figure is computed.
 */
#include "analysis/surface_card_figures.h"

#include <algorithm>

#include "analysis/figure_line.h"
#include "analysis/time_grid.h"
#include "base/arithmetic.h"
#include "base/print_items.h"

namespace pumpcard {
namespace {

using Wide = long double;

/// The card pass. Points 1 and 500 take no part in the peak or the sums; the
/// interval from point 250 to point 251 counts to the downstroke and the one
/// from point 499 to point 500 nowhere.
void passOverCard(AnalysisState& state) {
  std::vector<float>& x = state.SurfacePosition;
  const std::vector<float>& load = state.SurfaceLoad;
  for (int i = 1; i <= kCardPoints; ++i) {
    // The position is overwritten in inches before the work is summed, so x[i - 1] below is
    // already in inches too. The pass therefore expects thousandths of the stroke on entry and
    // must run once per loaded card.
    x[i] = surfacePositionInches(state, x[i]);
    if (i > kCardPoints / 2) state.HalfCycleFlag = 1;
    if (i > 1 && i < kCardPoints) {
      // This is the mean of the two end loads: 80 and 100 give 100 - 20 / 2 = 90.
      const float intervalLoad =
          storeSingle(Wide{load[i]} - (Wide{load[i]} - load[i - 1]) / 2, Location::SurfaceWorkSums);
      if (state.MaxPolishedRodLoad < load[i]) state.MaxPolishedRodLoad = load[i];
      const float workIncrement = storeSingle((Wide{x[i]} - x[i - 1]) * intervalLoad, Location::SurfaceWorkSums);
      if (state.HalfCycleFlag == 0) {
        state.UpstrokeWork = storeSingle(Wide{state.UpstrokeWork} + workIncrement, Location::SurfaceWorkSums);
      } else {
        // Positions fall on the downstroke, which makes the increment negative; subtracting it
        // keeps this sum positive, as the average minimum load needs.
        state.DownstrokeWork = storeSingle(Wide{state.DownstrokeWork} - workIncrement, Location::SurfaceWorkSums);
      }
    }
    convertCardPoint(state, i);
  }
}

}  // namespace

// Positions are centred on mid-stroke: with a stroke of 100 inches, 0 gives -50, 500 gives 0 and
// 750 gives 25. HalfStroke must be set before the call.
float surfacePositionInches(const AnalysisState& state, long double thousandths) {
  return storeSingle(thousandths / 1000 * Wide{state.StrokeLength} - state.HalfStroke,
                     Location::SurfacePositionInches);
}

void computeSurfaceCardFigures(Devices& devices, AnalysisState& state) {
  computeSurfaceCardFigures(devices.printer, state);
}

void computeSurfaceCardFigures(ReportPrinter& printer, AnalysisState& state) {
  // The pass only ever raises the flag and adds to the sums, so a flag left at 1 would book the
  // upstroke as downstroke work.
  state.HalfCycleFlag = 0;
  state.UpstrokeWork = 0;
  state.DownstrokeWork = 0;
  state.MaxPolishedRodLoad = 0;
  state.HalfStroke = storeSingle(Wide{state.StrokeLength} / 2, Location::SurfacePositionInches);
  startTimeGrid(state);
  std::fill(state.SurfaceTime.begin(), state.SurfaceTime.end(), 0.0f);
  std::fill(state.SurfaceStrain.begin(), state.SurfaceStrain.end(), 0.0f);
  passOverCard(state);

  // Figures are computed in the order they are printed, so that a fault in a
  // later figure leaves the earlier lines on the paper.
  const Wide strokeLength = state.StrokeLength;
  printText(printer, "      Dynagraph Data");
  printLineEnd(printer);
  // Work divided by stroke length is the constant load that would do the same work: 1000000
  // inch-pounds over 100 inches is 10000 lb.
  state.AverageMaxLoad = storeSingle(divide(state.UpstrokeWork, strokeLength, Location::AverageMaxLoadFigure),
                                     Location::AverageMaxLoadFigure);
  const Wide topArea = Wide{state.RodDiameter[1]} * state.RodDiameter[1] * state.Pi / 4;
  state.MaxRodStress = storeSingle(divide(state.MaxPolishedRodLoad, topArea, Location::MaxRodStressFigure),
                                   Location::MaxRodStressFigure);
  printLineEnd(printer);
  printFigureLine(printer, "          Maximum Polished Rod Load (lb) =##### ", state.MaxPolishedRodLoad);
  printFigureLine(printer, "          Max Rod Stress in Top String(psi) = ##### ", state.MaxRodStress);
  printFigureLine(printer, "          Average Max Polished Rod Load (lb) =##### ", state.AverageMaxLoad);
  state.AverageMinLoad = storeSingle(divide(state.DownstrokeWork, strokeLength, Location::AverageMinLoadFigure),
                                     Location::AverageMinLoadFigure);
  printFigureLine(printer, "          Average Min Polished Rod Load (lb) =##### ", state.AverageMinLoad);
  state.IdealCounterbalance = storeSingle((Wide{state.AverageMinLoad} + state.AverageMaxLoad) * 0.5L,
                                          Location::IdealCounterbalanceFigure);
  printFigureLine(printer, "          Ideal Counter Balance Effect (lb)=##### ", state.IdealCounterbalance);
  const Wide strokesPerMinute = state.StrokesPerMinute;
  // The stroke length stands in both dividend and divisor and cancels out: 10 strokes per minute
  // with a work difference of 79200 give 2.
  state.PolishedRodHorsepower =
      storeSingle(divide((strokesPerMinute * strokeLength) * (Wide{state.UpstrokeWork} - state.DownstrokeWork),
                         strokeLength * 396000, Location::PolishedRodHorsepowerFigure),
                  Location::PolishedRodHorsepowerFigure);
  printFigureLine(printer, "          Polished Rod Horse Power =###.# ", state.PolishedRodHorsepower);
}

}  // namespace pumpcard
