// Cost of a simulated card: one run of the forward model, strokes until the
// card repeats, over depth and speed. Each case reports the strokes it ran
// and the node steps marched (nodes × steps a stroke × strokes), so a
// growth in time can be read against the growth in work; the reference is
// the 4000 ft, 10 strokes a minute full pump of the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "forward/forward_model.h"

namespace pumpcard {
namespace {

/// A 7/8 over 3/4 steel taper to `depthFt`, `strokesPerMinute` strokes of
/// 100 in, a 1.5 in plunger, water 500 ft over the pump.
struct ConditionedWell {
  Well well;
  SimulatedCondition condition;
};

ConditionedWell well(double depthFt, double strokesPerMinute, PumpConditionKind kind = PumpConditionKind::Full,
                     double value = 0) {
  Well w;
  w.rods = {{0.875, depthFt / 2, RodMaterial::Steel}, {0.75, depthFt / 2, RodMaterial::Steel}};
  w.damping = 0.1;
  w.strokesPerMinute = strokesPerMinute;
  w.strokeLengthIn = 100;
  w.plungerDiameterIn = 1.5;
  w.tubingHeadPressurePsi = 100;
  w.fluidGravity = 1.0;
  w.fluidLevelFt = depthFt - 500;
  return {w, {kind, value}};
}

void simulatedCard(benchmark::State& run, ConditionedWell simulated) {
  SimulatedCard card;
  for (auto _ : run) {
    card = simulateWell(simulated.well, simulated.condition);
    benchmark::DoNotOptimize(card.surfaceLoad.data());
  }
  run.counters["strokes"] = card.strokesRun;
  run.counters["nodes"] = card.nodes;
  run.counters["steps_per_stroke"] = card.stepsPerStroke;
  run.counters["node_steps"] = static_cast<double>(card.nodes) * card.stepsPerStroke * card.strokesRun;
}

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK_CAPTURE(simulatedCard, reference_4000ft_10spm, well(4000, 10))->Apply(configure);
BENCHMARK_CAPTURE(simulatedCard, depth_2000ft_10spm, well(2000, 10))->Apply(configure);
BENCHMARK_CAPTURE(simulatedCard, depth_8000ft_10spm, well(8000, 10))->Apply(configure);
BENCHMARK_CAPTURE(simulatedCard, depth_12000ft_10spm, well(12000, 10))->Apply(configure);
BENCHMARK_CAPTURE(simulatedCard, speed_4000ft_4spm, well(4000, 4))->Apply(configure);
BENCHMARK_CAPTURE(simulatedCard, speed_4000ft_16spm, well(4000, 16))->Apply(configure);
BENCHMARK_CAPTURE(simulatedCard, fluid_pound_4000ft_10spm, well(4000, 10, PumpConditionKind::FluidPound, 0.6))
    ->Apply(configure);
BENCHMARK_CAPTURE(simulatedCard, gas_4000ft_10spm, well(4000, 10, PumpConditionKind::Gas, 0.4))->Apply(configure);

}  // namespace
}  // namespace pumpcard
