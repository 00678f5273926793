// Cost of the wave solver on one card: a 500-sample timed card of a
// three-taper 8,000 ft steel string (1, 7/8, 3/4 in), with the damping given
// and with it found from the card. The reference in the same run is the
// characteristics march of the dialogue on the same string and the same
// load shape (the march alone, from its prepared surface row); each wave case
// reports `march_ratio`, its time over the reference's. Run with
// --benchmark_repetitions=N for the min and median of N runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "../tests/analysis/seeded_well.h"
#include "../tests/support/test_devices.h"
#include "../tests/wave/forward_cards.h"
#include "analysis/characteristics_solver.h"
#include "analysis/surface_card_figures.h"
#include "analysis/time_grid.h"
#include "wave/wave_solver.h"

namespace pumpcard {
namespace {

constexpr double kStrokesPerMinute = 10;
constexpr double kStrokeIn = 100;

testsupport::SeededWell threeTapers() {
  testsupport::SeededWell well;
  well.sections = {{2400, 1.0f}, {2800, 0.875f}, {2800, 0.75f}};
  well.strokesPerMinute = kStrokesPerMinute;
  well.strokeLength = static_cast<float>(kStrokeIn);
  return well;
}

/// The load above the buoyant rod weight at a crank phase (0 at the bottom).
double cardLoad(double phase) { return 1200 + 1000 * std::sin(phase) + 300 * std::sin(3 * phase); }

float seededLoad(int, double phase, float buoyantRodWeight) {
  return static_cast<float>(buoyantRodWeight + cardLoad(phase));
}

struct WaveCase {
  wave::TaperedString string;
  wave::SurfaceCard card;
};

WaveCase waveCase() {
  WaveCase c;
  c.string.tapers = testsupport::analysisTapers({{1.0, 2400, RodMaterial::Steel},
                                                 {0.875, 2800, RodMaterial::Steel},
                                                 {0.75, 2800, RodMaterial::Steel}});
  const AnalysisState seeded = testsupport::seededState(threeTapers(), seededLoad);
  c.string.buoyantRodWeightLb = seeded.BuoyantRodWeight;
  c.string.staticRodStretchIn = seeded.StaticRodStretch;
  c.card.period = 60 / kStrokesPerMinute;
  for (int k = 0; k < 500; ++k) {
    const double phase = 2 * std::numbers::pi * k / 500;
    c.card.time.push_back(c.card.period * k / 500);
    c.card.position.push_back(kStrokeIn / 2 * (1 - std::cos(phase)));
    c.card.load.push_back(seeded.BuoyantRodWeight + cardLoad(phase));
  }
  return c;
}

/// The march on the same string and load shape, least of five runs, seconds.
double marchSeconds() {
  AnalysisState state = testsupport::seededState(threeTapers(), seededLoad);
  testsupport::TestDevices bench;
  computeSurfaceCardFigures(bench.devices, state);
  prepareTimeGrid(bench.devices, state);
  const SurfaceRow surface = saveSurfaceRow(state);
  double least = INFINITY;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(runMarch(state, surface));
    least = std::min(least, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return least;
}

void characteristicsMarch(benchmark::State& run) {
  AnalysisState state = testsupport::seededState(threeTapers(), seededLoad);
  testsupport::TestDevices bench;
  computeSurfaceCardFigures(bench.devices, state);
  prepareTimeGrid(bench.devices, state);
  const SurfaceRow surface = saveSurfaceRow(state);
  for (auto _ : run) benchmark::DoNotOptimize(runMarch(state, surface));
}

void waveSolver(benchmark::State& run, bool dampingGiven) {
  const WaveCase c = waveCase();
  wave::WaveOptions options;
  if (dampingGiven) options.damping = 0.1;
  const double reference = marchSeconds();
  wave::WaveResult result;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : run) {
    result = wave::solveWave(c.string, c.card, options);
    benchmark::DoNotOptimize(result.pumpLoad.data());
  }
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(run.iterations());
  run.counters["march_ratio"] = each / reference;
  run.counters["harmonics"] = static_cast<double>(result.harmonicsAvailable);
}

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(characteristicsMarch)->Name("reference_march_three_tapers_8000ft")->Apply(configure);
BENCHMARK_CAPTURE(waveSolver, damping_given_500_samples, true)->Apply(configure);
BENCHMARK_CAPTURE(waveSolver, damping_found_500_samples, false)->Apply(configure);

}  // namespace
}  // namespace pumpcard
