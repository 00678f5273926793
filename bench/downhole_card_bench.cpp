// Time of the surface card figures and the downhole card, from the card pass
// to the "Downhole Dynagraph Data" block, and of the march alone, with the
// time per solver point (one point of a whole or partial step).

#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/analysis/seeded_well.h"
#include "../tests/support/test_devices.h"
#include "analysis/characteristics_solver.h"
#include "analysis/downhole_card.h"
#include "analysis/surface_card_figures.h"
#include "analysis/time_grid.h"

namespace pumpcard {
namespace {

using testsupport::SeededWell;

SeededWell fourThousandFeetOfSteel() { return SeededWell{}; }

SeededWell fiveSectionsOfTenThousandFeet() {
  SeededWell well;
  well.sections = {{3000, 1.0f, 2}, {3000, 0.875f, 2}, {1500, 0.875f}, {1500, 0.75f}, {1000, 1.0f}};
  return well;
}

/// A card whose load rises through the upstroke and falls through the downstroke, with a ripple.
float pumpingCard(int, double phase, float buoyantRodWeight) {
  return static_cast<float>(buoyantRodWeight + 1200 + 1000 * std::sin(phase) + 300 * std::sin(3 * phase));
}

/// The points the march computes in one run: every whole step and every
/// partial step of every section, each for all grid steps.
double solverPoints(AnalysisState state) {
  double points = 0;
  for (int j = 1; j <= state.SectionCount; ++j) {
    const WholeStepConstants constants = wholeStepConstants(state, j);
    const int steps = constants.WholeSteps + (constants.SectionRemainder >= state.MinimumRemainder ? 1 : 0);
    points += static_cast<double>(steps) * state.GridCount;
  }
  return points;
}

void reportPerPoint(benchmark::State& run, double points) {
  run.counters["solver_points"] = points;
  run.counters["time_per_point"] =
      benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// The card pass, the grid, the march and the downhole figures.
void wholeComputation(benchmark::State& run, SeededWell well) {
  const AnalysisState seeded = testsupport::seededState(well, pumpingCard);
  AnalysisState finished = seeded;
  {
    testsupport::TestDevices bench;
    computeSurfaceCardFigures(bench.devices, finished);
    computeDownholeCard(bench.devices, finished);
  }
  for (auto _ : run) {
    AnalysisState state = seeded;
    testsupport::TestDevices bench;
    computeSurfaceCardFigures(bench.devices, state);
    computeDownholeCard(bench.devices, state);
    benchmark::DoNotOptimize(state.MaxPumpLoad);
  }
  reportPerPoint(run, solverPoints(finished));
}

/// One run of the march from a prepared surface row.
void marchAlone(benchmark::State& run, SeededWell well) {
  AnalysisState state = testsupport::seededState(well, pumpingCard);
  testsupport::TestDevices bench;
  computeSurfaceCardFigures(bench.devices, state);
  prepareTimeGrid(bench.devices, state);
  const SurfaceRow surface = saveSurfaceRow(state);
  for (auto _ : run) {
    benchmark::DoNotOptimize(runMarch(state, surface));
  }
  reportPerPoint(run, solverPoints(state));
}

BENCHMARK_CAPTURE(wholeComputation, steel_4000ft_10spm, fourThousandFeetOfSteel())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wholeComputation, five_sections_10000ft_10spm, fiveSectionsOfTenThousandFeet())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(marchAlone, steel_4000ft_10spm, fourThousandFeetOfSteel())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(marchAlone, five_sections_10000ft_10spm, fiveSectionsOfTenThousandFeet())
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pumpcard
