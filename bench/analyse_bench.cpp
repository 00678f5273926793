// The throughput of `pumpcard analyse` without plots over a generated mix of
// wells (depths 2,000 to 10,000 ft, 4 to 16 strokes a minute, tapered steel
// strings, timed cards), on one core and on all of them: cards a second, the
// scaling efficiency of the many-core run against the one-core run of the
// same run of the benchmark (its "efficiency" counter), and the peak memory
// of the process so far.
//
// A reference row in the same run analyses the same wells with the
// characteristics march alone (`--method characteristics`); the wave row's
// "reference_ratio" is its time over the reference's. The one-core goal is
// 1,000 cards a second.
//
//   build-bench/analyse_bench --benchmark_repetitions=5   1,000 wells, min and median
//   PUMPCARD_BENCH_WELLS=10000 build-bench/analyse_bench --benchmark_repetitions=1
//   PUMPCARD_BENCH_OUT=/dev/shm/pumpcard-out ...   outputs in memory, not on the disk

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "../tests/support/whole_file.h"
#include "app/analyse_command.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

int wellCount() {
  const char* text = std::getenv("PUMPCARD_BENCH_WELLS");
  return text ? std::max(1, std::atoi(text)) : 1000;
}

/// A folder of wells: each a tapered steel string and a card of 200 timed
/// samples, harmonic motion and a load that picks the fluid up over the rod
/// stretch, with a little rod vibration. The efficiency is the all-core rate
// over the one-core rate times the cores, from the two rows of one run.
const fs::path& generatedWells() {
  static const fs::path folder = [] {
    const fs::path root = fs::temp_directory_path() / ("pumpcard-bench-wells-" + std::to_string(wellCount()));
    if (fs::exists(root / "done")) return root;
    fs::remove_all(root);
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int w = 0; w < wellCount(); ++w) {
      const double depth = 2000 + 8000 * unit(random);
      const double spm = 4 + 12 * unit(random);
      const double stroke = 64 + 104 * unit(random);
      const double top = 0.4 * depth;
      const double weight = top * 2.224 + (depth - top) * 1.634;
      const double buoyant = weight * (1 - 1 / 7.874);
      const double fluidLoad = 0.433 * (0.5 + 0.5 * unit(random)) * depth * 1.767;
      const double stretch = 0.35 * stroke * depth / 10000;
      std::ostringstream card;
      card << "time,position,load\n";
      const double period = 60 / spm;
      for (int k = 0; k < 200; ++k) {
        const double phase = 2 * M_PI * k / 200;
        const double position = stroke / 2 * (1 - std::cos(phase));
        const double picked = k < 100 ? std::min(1.0, position / stretch) : std::min(1.0, (stroke - position) / stretch);
        const double load = buoyant + (k < 100 ? picked : 1 - picked) * fluidLoad + 0.04 * fluidLoad * std::sin(5 * phase);
        card << period * k / 200 << "," << position << "," << load << "\n";
      }
      const std::string name = "well" + std::to_string(w);
      testsupport::writeWholeFile(root / (name + ".csv"), card.str());
      std::ostringstream well;
      well << "name = \"" << name << "\"\ncard = \"" << name << ".csv\"\ndamping = 0.1\nplunger_diameter_in = 1.5\n"
           << "tubing_head_pressure_psi = 100\nfluid_gravity = 1\n"
           << "travelling_valve_lb = " << std::lround(buoyant + fluidLoad) << "\nstanding_valve_lb = "
           << std::lround(buoyant) << "\n"
           << "[[rods]]\ndiameter_in = 0.875\nlength_ft = " << top << "\nmaterial = \"steel\"\n"
           << "[[rods]]\ndiameter_in = 0.75\nlength_ft = " << depth - top << "\nmaterial = \"steel\"\n";
      testsupport::writeWholeFile(root / (name + ".toml"), well.str());
    }
    testsupport::writeWholeFile(root / "done", "");
    return root;
  }();
  return folder;
}

void analyseWells(benchmark::State& run) {
  const int jobs = static_cast<int>(run.range(0));
  AnalyseOptions options;
  options.inputs = {generatedWells()};
  // The outputs are about 100 KB a well; PUMPCARD_BENCH_OUT puts them on a
  // memory file system, to measure the analysis rather than the disk.
  const char* out = std::getenv("PUMPCARD_BENCH_OUT");
  options.out = out ? fs::path(out) : fs::temp_directory_path() / "pumpcard-bench-out";
  options.plots = false;
  options.jobs = jobs;
  const bool reference = run.range(1) == 1;
  if (reference) options.method = DownholeMethod::Characteristics;
  std::chrono::steady_clock::duration elapsed{};
  for (auto _ : run) {
    const auto start = std::chrono::steady_clock::now();
    if (runAnalyse(options) > 1) run.SkipWithError("the batch could not be written");
    elapsed += std::chrono::steady_clock::now() - start;
  }
  run.counters["cards_per_s"] = benchmark::Counter(static_cast<double>(wellCount()) * static_cast<double>(run.iterations()),
                                                   benchmark::Counter::kIsRate);
  run.counters["jobs"] = jobs;
  // The one-core row runs first; the all-core row is weighed against it.
  static double oneCoreRate = 0;
  const double rate = static_cast<double>(wellCount()) * static_cast<double>(run.iterations()) /
                      std::chrono::duration<double>(elapsed).count();
  // The reference row, the march alone on one core, runs first; the wave
  // solver's one-core row reports its time over the reference's.
  static double referenceRate = 0;
  if (reference) {
    referenceRate = rate;
  } else if (jobs == 1) {
    oneCoreRate = rate;
    if (referenceRate > 0) run.counters["reference_ratio"] = referenceRate / rate;
  }
  if (jobs > 1 && oneCoreRate > 0) run.counters["efficiency"] = rate / (oneCoreRate * jobs);
  // The process's peak so far: the one-core batch's, then the larger of both.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  run.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void withMinimum(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kSecond)->UseRealTime();
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void registerRuns() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  benchmark::RegisterBenchmark("analyseWells/reference_characteristics_one_core", analyseWells)
      ->Args({1, 1})
      ->Apply(withMinimum);
  benchmark::RegisterBenchmark("analyseWells/one_core", analyseWells)->Args({1, 0})->Apply(withMinimum);
  benchmark::RegisterBenchmark("analyseWells/all_cores", analyseWells)->Args({cores, 0})->Apply(withMinimum);
}

const bool registered = (registerRuns(), true);

}  // namespace
}  // namespace pumpcard
