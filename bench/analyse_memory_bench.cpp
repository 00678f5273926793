// The memory of `pumpcard analyse` against the number of wells: the peak
// resident set of a batch of 1,000 small well files and of a large batch
// (1,000,000 by default; PUMPCARD_BENCH_MANY_WELLS sets it), each run in a
// process of its own so that its peak is its own, and their ratio. Memory
// that stays flat shows a ratio near 1 whatever the count.
//
// The wells are generated in a temporary folder for the run and removed
// after it, 1,000 to a sub-folder as a fleet is kept by field or lease. Each
// names a card of 12 samples, which the reader refuses (a card needs 20): so
// every well is walked, read, given its folder, its result.json and its row
// of the summary, which is all a batch holds per well, while the outputs
// stay a few hundred bytes a well; a million analysed wells would write
// some 100 GB. The batch of analysed wells is analyse_bench's.
//
//   build-bench/analyse_memory_bench
//   PUMPCARD_BENCH_MANY_WELLS=200000 build-bench/analyse_memory_bench

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <algorithm>
#include <string>

#include "app/analyse_command.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

constexpr int kWellsAFolder = 1000;

long manyWells() {
  const char* text = std::getenv("PUMPCARD_BENCH_MANY_WELLS");
  return text ? std::max(1000L, std::atol(text)) : 1000000L;
}

/// `count` well files under `root`, 1,000 to a folder, each folder with the
/// one short card its wells name.
void generateWells(const fs::path& root, long count) {
  for (long first = 0; first < count; first += kWellsAFolder) {
    const fs::path folder = root / ("lease" + std::to_string(first / kWellsAFolder));
    fs::create_directories(folder);
    std::ofstream card(folder / "card.csv");
    card << "time,position,load\n";
    for (int k = 0; k < 12; ++k) card << 0.5 * k << "," << 10 * k << "," << 9000 + 100 * k << "\n";
    for (long w = first; w < std::min(count, first + kWellsAFolder); ++w) {
      std::ofstream well(folder / ("well" + std::to_string(w) + ".toml"));
      well << "name = \"well " << w << "\"\ncard = \"card.csv\"\ndamping = 0.1\nplunger_diameter_in = 1.5\n"
           << "tubing_head_pressure_psi = 100\nfluid_gravity = 1\n"
           << "[[rods]]\ndiameter_in = 0.875\nlength_ft = 4000\nmaterial = \"steel\"\n";
    }
  }
}

/// The batch in a child process; its peak resident set in KiB, or -1.
long batchPeakKib(const fs::path& wells, const fs::path& out, int jobs) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child's own output (the tally, the refusals) is not the benchmark's.
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(3);
    AnalyseOptions options;
    options.inputs = {wells};
    options.out = out;
    options.plots = false;
    options.jobs = jobs;
    ::_exit(runAnalyse(options));
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return -1;
  // Every well is refused, so the batch ends with status 1.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) return -1;
  return usage.ru_maxrss;
}

/// The peak of the 1,000-well batch, run first, that the large batch's is
/// compared with.
long referencePeakKib = 0;

void analyseMemory(benchmark::State& run) {
  const long count = run.range(0);
  const int jobs = static_cast<int>(run.range(1));
  const fs::path root = fs::temp_directory_path() / ("pumpcard-memory-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const auto generating = std::chrono::steady_clock::now();
  generateWells(root / "wells", count);
  const double generateSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - generating).count();
  long peakKib = 0;
  for (auto _ : run) {
    peakKib = batchPeakKib(root / "wells", root / "out", jobs);
    if (peakKib < 0) run.SkipWithError("the batch did not run to its end");
    run.PauseTiming();
    fs::remove_all(root / "out");
    run.ResumeTiming();
  }
  fs::remove_all(root);
  if (count == 1000) referencePeakKib = referencePeakKib == 0 ? peakKib : std::min(referencePeakKib, peakKib);
  if (count > 1000 && referencePeakKib > 0) {
    run.counters["rss_ratio_to_1000_wells"] = static_cast<double>(peakKib) / static_cast<double>(referencePeakKib);
  }
  run.counters["wells"] = static_cast<double>(count);
  run.counters["peak_rss_mib"] = static_cast<double>(peakKib) / 1024;
  run.counters["wells_per_s"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(run.iterations()), benchmark::Counter::kIsRate);
  run.counters["generate_s"] = generateSeconds;
}

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void registerRuns() {
  const long cores = std::max(1u, std::thread::hardware_concurrency());
  for (const long count : {1000L, manyWells()}) {
    benchmark::RegisterBenchmark("analyseMemory", analyseMemory)
        ->Args({count, cores})
        ->ArgNames({"wells", "jobs"})
        ->Iterations(1)
        ->Repetitions(count > 1000 ? 1 : 5)
        ->ComputeStatistics("min", minimum)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  }
}

const bool registered = (registerRuns(), true);

}  // namespace
}  // namespace pumpcard
