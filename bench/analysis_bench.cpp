// The whole analysis of the steel example, from the first tablet record to
// the last report line (run with --benchmark_repetitions=N for the min and
// median of N runs); and the digitizing loop against a tablet that sends
// its replies at the pace of a 9600 bit/s line, in queries per second
// against the line's own limit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "../tests/support/tablet_bench.h"
#include "../tests/support/whole_file.h"
#include "app/sequence.h"
#include "base/dos_drive.h"
#include "base/memory_drive.h"
#include "digitize/digitizer_protocol.h"
#include "digitize/digitizing_workflow.h"
#include "platform/host_drive.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

std::string exampleFile(const char* file) {
  return testsupport::readWholeFile(fs::path(PUMPCARD_SOURCE_DIR) / "examples" / "steel-normal" / file);
}

void wholeAnalysis(benchmark::State& run) {
  const std::string tablet = exampleFile("trace.tab");
  const std::string answers = exampleFile("answers.txt");
  const fs::path drive = fs::temp_directory_path() / "pumpcard-bench-drive";
  for (auto _ : run) {
    run.PauseTiming();
    fs::remove_all(drive);
    createDriveFolders(drive.string());
    testsupport::TabletBench t(tablet, answers);
    t.bench.standDriveOn(drive.string());
    AnalysisState state;
    run.ResumeTiming();
    if (runProgram(t.bench.devices, state) != 0) run.SkipWithError("the analysis did not end normally");
  }
  fs::remove_all(drive);
}

/// The same with drive C in memory: the analysis alone, without the disk's
/// sync of the export file, which the host drive makes before it says the
/// file is saved (a few milliseconds on a real disk).
void wholeAnalysisInMemory(benchmark::State& run) {
  const std::string tablet = exampleFile("trace.tab");
  const std::string answers = exampleFile("answers.txt");
  for (auto _ : run) {
    run.PauseTiming();
    MemoryDrive memory;
    testsupport::TabletBench t(tablet, answers);
    t.bench.drive.host = &memory;
    AnalysisState state;
    run.ResumeTiming();
    if (runProgram(t.bench.devices, state) != 0) run.SkipWithError("the analysis did not end normally");
  }
}
double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK(wholeAnalysis)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
BENCHMARK(wholeAnalysisInMemory)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);

using Clock = std::chrono::steady_clock;

/// The tablet on a real 9600 bit/s line: a byte takes 10 bit times each way
/// (start, 8 data or 7 data and parity, stop), sending waits for the
/// transmitter, and a reply's bytes arrive one bit-frame apart after the
/// query has gone out.
class PacedTablet : public SerialDevice {
 public:
  explicit PacedTablet(SimulatedTablet& tablet) : tablet_(tablet) {}
  bool open() override { return tablet_.open(); }
  void close() override { tablet_.close(); }
  void setLineSettings(const LineSettings& settings) override { tablet_.setLineSettings(settings); }
  void setOutputLines(bool dtr, bool rts) override { tablet_.setOutputLines(dtr, rts); }
  ModemLines inputLines() override { return tablet_.inputLines(); }
  bool canSend() override { return Clock::now() >= lineFree_; }
  void send(uint8_t byte) override {
    lineFree_ = std::max(Clock::now(), lineFree_) + kFrame;
    nextArrival_ = lineFree_;
    if (byte == '?') ++queries_;
    tablet_.send(byte);
  }
  std::optional<ReceivedByte> receive() override {
    if (Clock::now() < nextArrival_ + kFrame) return std::nullopt;
    std::optional<ReceivedByte> byte = tablet_.receive();
    if (byte) {
      nextArrival_ += kFrame;
      ++repliedBytes_;
    }
    return byte;
  }
  void awaitReceive(pumpcard::Clock&) override { std::this_thread::sleep_until(nextArrival_ + kFrame); }

  static constexpr std::chrono::nanoseconds kFrame{1'000'000'000LL * 10 / 9600};
  long queries_ = 0;
  long repliedBytes_ = 0;

 private:
  SimulatedTablet& tablet_;
  Clock::time_point lineFree_ = Clock::now();
  Clock::time_point nextArrival_ = Clock::now();
};

void pacedDigitizing(benchmark::State& run) {
  const std::string tablet = exampleFile("trace.tab");
  long queries = 0;
  long bytes = 0;
  for (auto _ : run) {
    testsupport::TabletBench t(tablet, "y\n");
    PacedTablet paced(t.tablet);
    t.bench.devices.channel.device = &paced;
    AnalysisState state;
    setUpDigitizer(t.bench.devices);
    traceCard(t.bench.devices, state);
    queries += paced.queries_;
    bytes += paced.repliedBytes_;
  }
  // Each query is "?" and a carriage return out, then the reply in.
  const double bytesPerQuery = 2.0 + static_cast<double>(bytes) / static_cast<double>(queries);
  run.counters["queries_per_second"] = benchmark::Counter(static_cast<double>(queries), benchmark::Counter::kIsRate);
  run.counters["line_limit_per_second"] = 9600.0 / (10.0 * bytesPerQuery);
  run.counters["bytes_per_query"] = bytesPerQuery;
}
BENCHMARK(pacedDigitizing)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace pumpcard
