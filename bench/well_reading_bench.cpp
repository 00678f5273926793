// Reading a well's two files, as `pumpcard analyse` reads each well: the
// steel example's card through readCardFile, in nanoseconds a field, beside
// the same file read the plain way in the same run (the whole text, its
// lines and fields split with std::string_view::find and every number read
// by std::from_chars into the same vectors), and their ratio; and its well
// file through readWellFile, in microseconds a file. Run with
// --benchmark_repetitions=N for the min and median of N runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

#include "../tests/support/whole_file.h"
#include "intake/card_file.h"
#include "intake/well_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(PUMPCARD_SOURCE_DIR) / "examples" / "steel-normal";

/// The card's text read the plain way: lines at line feeds, comments and the
/// header skipped, fields at commas, each number by std::from_chars. False
/// when a field is no number.
bool plainCardReading(const fs::path& file, std::vector<double>& position, std::vector<double>& load) {
  const std::string text = testsupport::readWholeFile(file);
  position.clear();
  load.clear();
  bool header = true;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    double values[2];
    const std::string_view fields[2] = {line.substr(0, comma), line.substr(comma + 1)};
    for (int i = 0; i < 2; ++i) {
      const auto [at, status] = std::from_chars(fields[i].data(), fields[i].data() + fields[i].size(), values[i]);
      if (status != std::errc() || at != fields[i].data() + fields[i].size()) return false;
    }
    position.push_back(values[0]);
    load.push_back(values[1]);
  }
  return true;
}

void cardReading(benchmark::State& run) {
  const fs::path file = kExample / "card.csv";
  const InputReading<CardSamples> once = readCardFile(file);
  std::vector<double> position;
  std::vector<double> load;
  if (!once.ok() || !plainCardReading(file, position, load) || position != once.record->position ||
      load != once.record->load) {
    run.SkipWithError("the example card does not read the same both ways");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration readerTime{};
  Clock::duration plainTime{};
  for (auto _ : run) {
    const Clock::time_point start = Clock::now();
    const InputReading<CardSamples> reading = readCardFile(file);
    benchmark::DoNotOptimize(reading.record->load.data());
    const Clock::time_point between = Clock::now();
    benchmark::DoNotOptimize(plainCardReading(file, position, load));
    benchmark::DoNotOptimize(load.data());
    plainTime += Clock::now() - between;
    readerTime += between - start;
  }
  const double fields = static_cast<double>(2 * once.record->position.size() * run.iterations());
  const double readerNs = std::chrono::duration<double, std::nano>(readerTime).count();
  const double plainNs = std::chrono::duration<double, std::nano>(plainTime).count();
  run.counters["ns_per_field"] = readerNs / fields;
  run.counters["plain_ns_per_field"] = plainNs / fields;
  run.counters["ratio"] = readerNs / plainNs;
}

void wellReading(benchmark::State& run) {
  const fs::path file = kExample / "well.toml";
  if (!readWellFile(file, CardKey::Optional).ok()) {
    run.SkipWithError("the example well file does not read");
    return;
  }
  for (auto _ : run) {
    const InputReading<Well> reading = readWellFile(file, CardKey::Optional);
    benchmark::DoNotOptimize(reading.record->rods.data());
  }
}

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK(cardReading)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimum);
BENCHMARK(wellReading)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimum);

}  // namespace
}  // namespace pumpcard
