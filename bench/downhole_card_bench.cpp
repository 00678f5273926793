// Time of the surface card figures and the downhole card, from the card pass
// to the "Downhole Dynagraph Data" block, and of the march alone, with the
// time per solver point (one point of a whole or partial step). The march is
// also timed beside a reference kernel: the same formulas in the same order
// in x87 extended precision with plain roundings to single, no checks, no
// corrector, the floor the march can reach on this machine. Run with
// --benchmark_repetitions=N for the min and median of N runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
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

using Wide = long double;

/// The march of the reference: every whole step by the predictor, the
/// partial step, the joints and the pump row, each value rounded to single
/// by a cast; the pump card goes where the march leaves it, the rows of the
/// rod string stay as the march left them. On a well whose points all meet RES at once it computes what
/// the march computes.
/// One whole step of the reference; returns how many points failed their
/// displacement test. The invariants are single values read where they are
/// used, and A and B are read again for the estimates, so that no extended
/// value is spilled.
[[gnu::noinline]] int referenceWholeStep(const float* aU, const float* aE, const float* aV, float* bU, float* bE,
                                         float* bV, int count, const float* const* invariants, const double& sum,
                                         float res) {
  const float& cp = *invariants[0];
  const float& cm = *invariants[1];
  const float& halfSpacing = *invariants[2];
  const float& quarterStep = *invariants[3];
  int unmet = 0;
  for (int k = 1; k <= count; ++k) {
    const float alpha = static_cast<float>(Wide{aE[k]} - Wide{cm} * aV[k]);
    const float beta = static_cast<float>(Wide{aE[k + 1]} + Wide{cp} * aV[k + 1]);
    const float vP = static_cast<float>((Wide{beta} - alpha) / Wide{sum});
    const float eP = static_cast<float>((Wide{beta} * cp + Wide{alpha} * cm) / Wide{sum});
    benchmark::ClobberMemory();
    const float late = static_cast<float>(aU[k + 1] + (Wide{aE[k + 1]} + eP) * Wide{halfSpacing} -
                                          Wide{quarterStep} * (Wide{aV[k + 1]} + vP));
    const float early =
        static_cast<float>(aU[k] + (Wide{aE[k]} + eP) * Wide{halfSpacing} + Wide{quarterStep} * (Wide{aV[k]} + vP));
    const float gap = static_cast<float>(std::fabs(Wide{late} - early));
    unmet += gap < res ? 0 : 1;
    bV[k] = vP;
    bE[k] = eP;
    bU[k] = static_cast<float>((Wide{early} + late) / 2);
  }
  return unmet;
}

/// Returns how many points failed their displacement test.
int referenceMarch(AnalysisState& state, const SurfaceRow& surface) {
  int unmet = 0;
  const int count = state.GridCount;
  auto rowOf = [&](NodeStepTable& table, int node) { return &table.at(node, 0); };
  std::copy(surface.displacement.begin() + 1, surface.displacement.begin() + count + 2, rowOf(state.RodDisplacement, 0) + 1);
  std::copy(surface.strain.begin() + 1, surface.strain.begin() + count + 2, rowOf(state.RodStrain, 0) + 1);
  std::copy(surface.velocity.begin() + 1, surface.velocity.begin() + count + 2, rowOf(state.RodVelocity, 0) + 1);
  const Wide dt = state.TimeStep;
  for (int j = 1; j <= state.SectionCount; ++j) {
    float* aU = rowOf(state.RodDisplacement, j - 1);
    float* aE = rowOf(state.RodStrain, j - 1);
    float* aV = rowOf(state.RodVelocity, j - 1);
    float* bU = rowOf(state.RodDisplacement, j);
    float* bE = rowOf(state.RodStrain, j);
    float* bV = rowOf(state.RodVelocity, j);
    const WholeStepConstants constants = wholeStepConstants(state, j);
    const float cp = constants.CoefficientPlus;
    const float cm = constants.CoefficientMinus;
    const double sum = Wide{cp} + cm;
    const float halfSpacing = constants.NodeSpacing / 2;
    const float quarterStep = state.TimeStep / 4;
    const float* invariants[] = {&cp, &cm, &halfSpacing, &quarterStep};
    benchmark::DoNotOptimize(invariants);
    for (int m = 1; m <= constants.WholeSteps; ++m) {
      if (m > 1) {
        std::copy(bU + 1, bU + count + 1, aU + 1);
        std::copy(bE + 1, bE + count + 1, aE + 1);
        std::copy(bV + 1, bV + count + 1, aV + 1);
      }
      aU[count + 1] = aU[1];
      aE[count + 1] = aE[1];
      aV[count + 1] = aV[1];
      unmet += referenceWholeStep(aU, aE, aV, bU, bE, bV, count, invariants, sum, state.Res);
    }
    if (constants.WholeSteps == 0) {
      std::copy(aU + 1, aU + count + 1, bU + 1);
      std::copy(aE + 1, aE + count + 1, bE + 1);
      std::copy(aV + 1, aV + count + 1, bV + 1);
    }
    if (constants.SectionRemainder >= state.MinimumRemainder) {
      const PartialStepConstants partial = partialStepConstants(state, j);
      const Wide tau = partial.PartialTime;
      const Wide pp = partial.PartialCoefficientPlus;
      const Wide pm = partial.PartialCoefficientMinus;
      const Wide inverseStep = 1 / dt;
      std::array<std::array<float, kPartialTableSize>, 3> resampled;
      float* rows[] = {bU, bE, bV};
      for (int q = 0; q < 3; ++q) {
        const float* x = rows[q];
        std::array<float, kPartialTableSize>& out = resampled[static_cast<std::size_t>(q)];
        out[1] = static_cast<float>((tau * x[count] + (dt - tau) * x[1]) * inverseStep);
        out[static_cast<std::size_t>(2 * count)] = static_cast<float>(((dt - tau) * x[count] + tau * x[1]) * inverseStep);
        for (int k = 1; k < count; ++k) {
          out[static_cast<std::size_t>(2 * k)] = static_cast<float>(((dt - tau) * x[k] + tau * x[k + 1]) * inverseStep);
          out[static_cast<std::size_t>(2 * k + 1)] = static_cast<float>((tau * x[k] + (dt - tau) * x[k + 1]) * inverseStep);
        }
      }
      const Wide halfRemainder = Wide{constants.SectionRemainder} / 2;
      for (int k = 1; k <= count; ++k) {
        const std::size_t a = static_cast<std::size_t>(2 * k - 1);
        const std::size_t b = static_cast<std::size_t>(2 * k);
        const Wide uA = resampled[0][a], eA = resampled[1][a], vA = resampled[2][a];
        const Wide uB = resampled[0][b], eB = resampled[1][b], vB = resampled[2][b];
        const float alpha = static_cast<float>(eA - pm * vA);
        const float beta = static_cast<float>(eB + pp * vB);
        const float v = static_cast<float>((Wide{beta} - alpha) / (pp + pm));
        const float e = static_cast<float>((beta * pp + alpha * pm) / (pp + pm));
        bV[k] = v;
        bE[k] = e;
        const float late = static_cast<float>(uB + (eB + e) * halfRemainder - ((vB + v) * tau) / 2);
        const float early = static_cast<float>(uA + (eA + e) * halfRemainder + ((vA + v) * tau) / 2);
        bU[k] = static_cast<float>((Wide{early} + late) / 2);
      }
    }
    if (j < state.SectionCount) {
      const Wide stiffness = state.RodStiffness[static_cast<std::size_t>(j)];
      const Wide nextStiffness = state.RodStiffness[static_cast<std::size_t>(j + 1)];
      for (int k = 1; k <= count; ++k) {
        bE[k] = static_cast<float>(bE[k] * stiffness);
        bE[k] = static_cast<float>(bE[k] / nextStiffness);
      }
    }
  }
  const int pump = state.SectionCount;
  const Wide stretch = state.StaticRodStretch;
  const Wide stiffness = state.RodStiffness[static_cast<std::size_t>(pump)];
  for (int k = 1; k <= count; ++k) {
    const std::size_t step = static_cast<std::size_t>(k);
    state.PumpPosition[step] = static_cast<float>(stretch - state.RodDisplacement.at(pump, k));
    state.PumpLoad[step] = static_cast<float>(stiffness * state.RodStrain.at(pump, k));
  }
  return unmet;
}

/// The march and the reference kernel in turn on the same surface row, each
/// timed on its own: nanoseconds per solver point of both and their ratio.
/// The two must give the same pump card, or the reference is not the floor
/// of this march.
void marchBesideReference(benchmark::State& run, SeededWell well) {
  AnalysisState state = testsupport::seededState(well, pumpingCard);
  testsupport::TestDevices bench;
  computeSurfaceCardFigures(bench.devices, state);
  prepareTimeGrid(bench.devices, state);
  const SurfaceRow surface = saveSurfaceRow(state);
  AnalysisState reference = state;
  using Clock = std::chrono::steady_clock;
  Clock::duration marchTime{};
  Clock::duration referenceTime{};
  for (auto _ : run) {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(runMarch(state, surface));
    const Clock::time_point between = Clock::now();
    benchmark::DoNotOptimize(referenceMarch(reference, surface));
    referenceTime += Clock::now() - between;
    marchTime += between - start;
  }
  // The pump card and every row of the string it came from.
  if (state.PumpPosition != reference.PumpPosition || state.PumpLoad != reference.PumpLoad ||
      state.RodDisplacement.values != reference.RodDisplacement.values ||
      state.RodStrain.values != reference.RodStrain.values || state.RodVelocity.values != reference.RodVelocity.values) {
    run.SkipWithError("the reference kernel computed another card");
    return;
  }
  const double points = solverPoints(state) * static_cast<double>(run.iterations());
  const double marchNs = std::chrono::duration<double, std::nano>(marchTime).count();
  const double referenceNs = std::chrono::duration<double, std::nano>(referenceTime).count();
  run.counters["march_ns_per_point"] = marchNs / points;
  run.counters["reference_ns_per_point"] = referenceNs / points;
  run.counters["ratio"] = marchNs / referenceNs;
}

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK_CAPTURE(marchBesideReference, steel_4000ft_10spm, fourThousandFeetOfSteel())
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK_CAPTURE(marchBesideReference, five_sections_10000ft_10spm, fiveSectionsOfTenThousandFeet())
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minimum);

BENCHMARK_CAPTURE(wholeComputation, steel_4000ft_10spm, fourThousandFeetOfSteel())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wholeComputation, five_sections_10000ft_10spm, fiveSectionsOfTenThousandFeet())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(marchAlone, steel_4000ft_10spm, fourThousandFeetOfSteel())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(marchAlone, five_sections_10000ft_10spm, fiveSectionsOfTenThousandFeet())
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pumpcard
