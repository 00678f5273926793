// The number text of the export file: the six numbers of every row of the
// steel example's spreadsheet file, as writeDelimitedNumberText writes them, in
// nanoseconds a number; beside the same texts through glibc's printf (the
// way the program first wrote them) in the same run, and their ratio. And
// the shortest text of result.json's tables, writeShortestText, beside
// std::to_chars's shortest form (the same bytes) in the same run: the same
// values as floats, and as the doubles a figure computed from them has (all
// seventeen digits). Run with --benchmark_repetitions=N for the min and
// median of N runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <chrono>
#include <filesystem>
#include <vector>

#include "../tests/support/printf_number_text.h"
#include "../tests/support/tablet_bench.h"
#include "../tests/support/whole_file.h"
#include "analysis/characteristics_solver.h"
#include "app/sequence.h"
#include "base/decimal_text.h"
#include "base/number_text.h"
#include "platform/host_drive.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

/// The values of the export rows of the analysed steel example: step numbers
/// and the five single values of every step.
struct ExportValues {
  std::vector<int16_t> steps;
  std::vector<float> values;
};

ExportValues steelExportValues() {
  const fs::path example = fs::path(PUMPCARD_SOURCE_DIR) / "examples" / "steel-normal";
  const fs::path drive = fs::temp_directory_path() / "pumpcard-bench-number-text";
  fs::remove_all(drive);
  createDriveFolders(drive.string());
  testsupport::TabletBench t(testsupport::readWholeFile(example / "trace.tab"), testsupport::readWholeFile(example / "answers.txt"));
  t.bench.standDriveOn(drive.string());
  AnalysisState state;
  runProgram(t.bench.devices, state);
  fs::remove_all(drive);
  ExportValues exported;
  for (int k = 1; k <= std::min<int>(state.GridCount, kCardPoints); ++k) {
    exported.steps.push_back(static_cast<int16_t>(k));
    for (const float value : {state.GridTime[static_cast<std::size_t>(k)], state.PumpPosition[static_cast<std::size_t>(k)],
                              state.PumpLoad[static_cast<std::size_t>(k)],
                              state.CrankAngle[static_cast<std::size_t>(k)], state.Torque[static_cast<std::size_t>(k)]}) {
      exported.values.push_back(value);
    }
  }
  return exported;
}

void exportNumberText(benchmark::State& run) {
  const ExportValues exported = steelExportValues();
  if (exported.steps.empty()) run.SkipWithError("the steel example did not analyse");
  using Clock = std::chrono::steady_clock;
  Clock::duration numberTextTime{};
  Clock::duration printfTime{};
  std::size_t characters = 0;
  for (auto _ : run) {
    const Clock::time_point start = Clock::now();
    char text[64];
    for (const int16_t step : exported.steps) characters += static_cast<std::size_t>(writeDelimitedNumberText(text, step) - text);
    for (const float value : exported.values) characters += static_cast<std::size_t>(writeDelimitedNumberText(text, value) - text);
    benchmark::DoNotOptimize(text);
    const Clock::time_point between = Clock::now();
    for (const int16_t step : exported.steps) characters += testsupport::printfNumberText(step, 1.0L, text);
    for (const float value : exported.values) characters += testsupport::printfNumberText(value, FLT_MIN, text);
    benchmark::DoNotOptimize(text);
    printfTime += Clock::now() - between;
    numberTextTime += between - start;
  }
  benchmark::DoNotOptimize(characters);
  const double numbers = static_cast<double>((exported.steps.size() + exported.values.size()) * run.iterations());
  const double numberTextNs = std::chrono::duration<double, std::nano>(numberTextTime).count();
  const double printfNs = std::chrono::duration<double, std::nano>(printfTime).count();
  run.counters["ns_per_number"] = numberTextNs / numbers;
  run.counters["printf_ns_per_number"] = printfNs / numbers;
  run.counters["ratio"] = numberTextNs / printfNs;
}

void shortestText(benchmark::State& run) {
  const ExportValues exported = steelExportValues();
  if (exported.steps.empty()) run.SkipWithError("the steel example did not analyse");
  std::vector<double> doubles;
  for (const float value : exported.values) doubles.push_back(value * 1.0471975511965976);  // by pi / 3
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTime{};
  Clock::duration libraryTime{};
  std::size_t characters = 0;
  char text[kShortestTextRoom];
  for (auto _ : run) {
    const Clock::time_point start = Clock::now();
    for (const float value : exported.values) characters += static_cast<std::size_t>(writeShortestText(text, value) - text);
    for (const double value : doubles) characters += static_cast<std::size_t>(writeShortestText(text, value) - text);
    benchmark::DoNotOptimize(text);
    const Clock::time_point between = Clock::now();
    for (const float value : exported.values) characters += static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
    for (const double value : doubles) characters += static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
    benchmark::DoNotOptimize(text);
    libraryTime += Clock::now() - between;
    oursTime += between - start;
  }
  benchmark::DoNotOptimize(characters);
  const double numbers = static_cast<double>(2 * exported.values.size() * run.iterations());
  const double oursNs = std::chrono::duration<double, std::nano>(oursTime).count();
  const double libraryNs = std::chrono::duration<double, std::nano>(libraryTime).count();
  run.counters["ns_per_number"] = oursNs / numbers;
  run.counters["to_chars_ns_per_number"] = libraryNs / numbers;
  run.counters["ratio"] = oursNs / libraryNs;
}

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK(exportNumberText)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimum);
BENCHMARK(shortestText)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimum);

}  // namespace
}  // namespace pumpcard
