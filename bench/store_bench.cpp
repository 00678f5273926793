// The card history's costs: `analyse` of a batch (1,000 wells) with --db
// into SQLite and into PostgreSQL beside the same batch without --db in the
// same loop, on one core and on all (the ratio is the time storing adds over
// the time without; the goal is under 0.2; the processor time's ratio beside
// it, and the server's); one card packed and stored in a transaction of its
// own beside its analysis (what a commit costs, without the batch's overlap
// and grouping); a well's history of 10,000 cards (goal under 0.2 s) and the
// alerts over 1,000 wells with a week and a day of hourly cards each (goal
// under 1 s). The PostgreSQL server is a throwaway cluster of this machine,
// as the tests start it, but with fsync on, as a fleet's server runs. Run
// with --benchmark_repetitions=N for the min and median of N runs.
//
//   build-bench/store_bench --benchmark_repetitions=5
//   PUMPCARD_BENCH_WELLS=200 build-bench/store_bench    a smaller batch

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/analyse_command.h"
#include "app/card_record.h"
#include "results/well_results.h"
#include "store/card_alerts.h"
#include "store/card_store.h"
#include "support/postgres_server.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

const UtcTime kStart = *rfc3339Time("2026-03-01T00:00:00Z");

/// The bench's folder, of this process alone (benches of several builds may
/// run at once), removed when it ends.
const fs::path& benchFolder() {
  struct Folder {
    fs::path root = fs::temp_directory_path() / ("pumpcard-store-bench-" + std::to_string(::getpid()));
    Folder() {
      fs::remove_all(root);
      fs::create_directories(root);
    }
    ~Folder() {
      std::error_code error;
      fs::remove_all(root, error);
    }
  };
  static const Folder folder;
  return folder.root;
}

/// A well as a controller's batch brings it: a 6,000 ft tapered steel string
/// and a timed card of 200 samples.
fs::path benchWell() {
  const fs::path folder = benchFolder() / "well";
  if (fs::exists(folder / "well.toml")) return folder / "well.toml";
  std::string card = "time,position,load\n";
  for (int k = 0; k < 200; ++k) {
    const double phase = 2 * M_PI * k / 200;
    card += std::to_string(0.04 * k) + "," + std::to_string(43 * (1 - std::cos(phase))) + "," +
            std::to_string(11000 + 2500 * std::sin(phase) + 300 * std::sin(5 * phase)) + "\n";
  }
  testsupport::writeWholeFile(folder / "card.csv", card);
  testsupport::writeWholeFile(folder / "well.toml",
                              "name = \"Bench 1\"\ncard = \"card.csv\"\ndamping = 0.1\nplunger_diameter_in = 1.5\n"
                              "tubing_head_pressure_psi = 100\nfluid_gravity = 1\n"
                              "[[rods]]\ndiameter_in = 0.875\nlength_ft = 2400\nmaterial = \"steel\"\n"
                              "[[rods]]\ndiameter_in = 0.75\nlength_ft = 3600\nmaterial = \"steel\"\n");
  return folder / "well.toml";
}

/// A batch of `count` such wells of their own cards, a card every 15
/// minutes, the load range growing from well to well.
fs::path benchBatch(int count) {
  const fs::path folder = benchFolder() / ("batch-" + std::to_string(count));
  if (fs::exists(folder / "done")) return folder;
  for (int w = 0; w < count; ++w) {
    std::string card = "time,position,load\n";
    for (int k = 0; k < 200; ++k) {
      const double phase = 2 * M_PI * k / 200;
      card += std::to_string(0.04 * k) + "," + std::to_string(43 * (1 - std::cos(phase))) + "," +
              std::to_string(11000 + (2000 + 5 * w) * std::sin(phase) + 300 * std::sin(5 * phase)) + "\n";
    }
    const std::string name = "well-" + std::to_string(w);
    testsupport::writeWholeFile(folder / (name + ".csv"), card);
    testsupport::writeWholeFile(
        folder / (name + ".toml"),
        "name = \"Bench " + std::to_string(w % 50) + "\"\nrecorded_at = " + rfc3339Text(kStart + minutes{15 * w}) +
            "\ncard = \"" + name + ".csv\"\ndamping = 0.1\nplunger_diameter_in = 1.5\n"
            "tubing_head_pressure_psi = 100\nfluid_gravity = 1\n"
            "[[rods]]\ndiameter_in = 0.875\nlength_ft = 2400\nmaterial = \"steel\"\n"
            "[[rods]]\ndiameter_in = 0.75\nlength_ft = 3600\nmaterial = \"steel\"\n");
  }
  testsupport::writeWholeFile(folder / "done", "");
  return folder;
}

/// A new empty history: an SQLite file, or a database of the bench's server.
std::string freshPlace(const std::string& kind, const std::string& name) {
  if (kind == "sqlite") {
    const fs::path path = benchFolder() / (name + ".db");
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(path.string() + end);
    return path.string();
  }
  return testsupport::PostgresServer::shared(true).freshDatabaseUrl();
}

std::optional<CardStore> openPlace(benchmark::State& run, const std::string& place) {
  if (place.empty()) {
    run.SkipWithError(testsupport::PostgresServer::shared(true).failure.c_str());
    return std::nullopt;
  }
  OpenedCardStore opened = openCardStore(place, OpenMode::CreateIfMissing);
  if (!opened.store) run.SkipWithError(opened.failure.c_str());
  return std::move(opened.store);
}

/// The bytes the history at `place` takes: an SQLite file with its log,
/// or a PostgreSQL database's two tables of cards with their indexes and
/// out-of-line storage.
double historyBytes(const std::string& kind, const std::string& place) {
  if (kind == "sqlite") {
    double bytes = 0;
    for (const char* end : {"", "-wal"}) {
      std::error_code error;
      const auto size = fs::file_size(place + end, error);
      if (!error) bytes += static_cast<double>(size);
    }
    return bytes;
  }
  OpenedCardStore opened = openCardStore(place, OpenMode::ExistingOnly);
  if (!opened.store) return 0;
  const SqlAnswer size = opened.store->connection->run(
      "SELECT pg_total_relation_size('cards') + pg_total_relation_size('card_documents')");
  return size.ok() && !size.rows.empty() ? std::atof(size.rows[0][0].value_or("0").c_str()) : 0;
}

/// Each iteration analyses the card as `analyse` does (the analysis, the
/// result file, the record), packs its documents as a batch's worker does,
/// and stores it under a time of its own, each part timed apart.
void storeBesideAnalysis(benchmark::State& run, std::string kind) {
  std::optional<CardStore> store = openPlace(run, freshPlace(kind, "store"));
  if (!store) return;
  const fs::path well = benchWell();
  const std::string cardText = testsupport::readWholeFile(well.parent_path() / "card.csv");
  using Clock = steady_clock;
  Clock::duration analysis{};
  Clock::duration packing{};
  Clock::duration storing{};
  std::size_t bytes = 0;
  std::size_t packedBytes = 0;
  int k = 0;
  for (auto _ : run) {
    const Clock::time_point start = Clock::now();
    const WellOutcome outcome = analyseWellFile(well, std::nullopt);
    const std::string result = resultJson(outcome);
    std::vector<std::string> warnings;
    StoredCard card = storedCardOf(outcome, result, cardText, kStart, warnings);
    card.recordedAt = kStart + minutes{15 * k++};
    bytes = card.resultJson.size() + card.cardText.size();
    const Clock::time_point analysed = Clock::now();
    const PackedCard packed = packedCard(std::move(card));
    const Clock::time_point between = Clock::now();
    const std::string failure = storePackedCards(*store, {&packed});
    storing += Clock::now() - between;
    packing += between - analysed;
    analysis += analysed - start;
    if (!failure.empty()) run.SkipWithError(failure.c_str());
    packedBytes = packed.resultJson.size() + packed.cardText.size();
  }
  const double cards = static_cast<double>(run.iterations());
  run.counters["analysis_ms"] = duration<double, std::milli>(analysis).count() / cards;
  run.counters["pack_ms"] = duration<double, std::milli>(packing).count() / cards;
  run.counters["store_ms"] = duration<double, std::milli>(storing).count() / cards;
  run.counters["stored_per_s"] = cards / duration<double>(storing).count();
  run.counters["ratio"] = duration<double>(packing + storing).count() / duration<double>(analysis).count();
  run.counters["document_bytes"] = static_cast<double>(bytes);
  run.counters["packed_bytes"] = static_cast<double>(packedBytes);
}

/// The processor time of this process so far, in seconds.
double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// The wells of a batch: 1,000, or PUMPCARD_BENCH_WELLS.
int batchWells() {
  const char* text = std::getenv("PUMPCARD_BENCH_WELLS");
  return text ? std::max(1, std::atoi(text)) : 1000;
}

/// The batch analysed as `pumpcard analyse --plots svg` does, without and
/// with --db in turn, each timed apart, each iteration into a new empty
/// history (made outside the time), so that every card is a new one as in
/// a fleet's routine runs. Beside the wall time, the processor time of
/// this process, and of the PostgreSQL server, each run took: storing's
/// cost without the noise of the machine's other work.
void batchBesideReference(benchmark::State& run, std::string kind, int jobs) {
  const int wells = batchWells();
  AnalyseOptions options;
  options.inputs = {benchBatch(wells)};
  options.jobs = jobs;
  options.out = benchFolder() / "out";
  using Clock = steady_clock;
  Clock::duration without{};
  Clock::duration with{};
  double cpuWithout = 0;
  double cpuWith = 0;
  double serverCpu = 0;
  double bytes = 0;
  auto serverSeconds = [&] { return kind == "postgres" ? testsupport::PostgresServer::shared(true).cpuSeconds() : 0; };
  for (auto _ : run) {
    run.PauseTiming();
    const std::string place = freshPlace(kind, "batch-" + std::to_string(jobs));
    run.ResumeTiming();
    if (place.empty()) {
      run.SkipWithError(testsupport::PostgresServer::shared(true).failure.c_str());
      return;
    }
    options.db.clear();
    const double cpuStart = processCpuSeconds();
    const Clock::time_point start = Clock::now();
    if (runAnalyse(options) != 0) {
      run.SkipWithError("the batch failed without --db");
      break;
    }
    const Clock::time_point between = Clock::now();
    const double cpuBetween = processCpuSeconds();
    const double serverStart = serverSeconds();
    options.db = place;
    if (runAnalyse(options) != 0) {
      run.SkipWithError("the batch failed with --db");
      break;
    }
    with += Clock::now() - between;
    without += between - start;
    cpuWith += processCpuSeconds() - cpuBetween;
    cpuWithout += cpuBetween - cpuStart;
    run.PauseTiming();
    // The server reaps a closed connection's process a moment later.
    if (kind == "postgres") std::this_thread::sleep_for(milliseconds{200});
    serverCpu += serverSeconds() - serverStart;
    bytes = historyBytes(kind, place) / wells;
    run.ResumeTiming();
  }
  const double cards = wells * static_cast<double>(run.iterations());
  run.counters["jobs"] = jobs;
  run.counters["without_db_cards_per_s"] = cards / duration<double>(without).count();
  run.counters["with_db_cards_per_s"] = cards / duration<double>(with).count();
  run.counters["ratio"] = (duration<double>(with).count() - duration<double>(without).count()) /
                          duration<double>(without).count();
  run.counters["cpu_ms_a_card"] = 1e3 * cpuWithout / cards;
  run.counters["cpu_ratio"] = (cpuWith - cpuWithout) / cpuWithout;
  if (kind == "postgres") run.counters["server_cpu_ratio"] = serverCpu / cpuWithout;
  run.counters["bytes_a_card"] = bytes;
}

/// Fills a history with `wells` wells of `cards` cards each, one an hour,
/// in one statement of the database's own (the cards are made by the
/// database, not analysed): conditions, fillages and pressures that vary
/// from card to card, small documents.
std::string fillHistory(CardStore& store, int wells, int cards) {
  SqlConnection& connection = *store.connection;
  const bool sqlite = connection.dialect() == SqlDialect::Sqlite;
  const std::string numbers =
      sqlite ? "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < $1) "
             : "WITH n(k) AS (SELECT generate_series(0, $1 - 1)) ";
  const SqlAnswer figures = connection.run(
      numbers +
          "INSERT INTO cards (well_id, recorded_at, analysed_at, program_version, well_name, pump_condition,"
          " confidence, fillage_pct, intake_pressure_psi, fluid_load_lb, peak_load_lb, production_bbl_day,"
          " worst_loading_pct, warnings) SELECT 'well-' || (k % $2), $3 + (k / $2) * 3600000, 0, '0.1.0', 'Well',"
          " CASE WHEN k % 7 = 0 THEN 'fluid_pound' ELSE 'normal' END, 0.9, 70 + (k % 13), 400 + (k % 17), 3000,"
          " 10500 + (k % 11), 150, 80 + (k % 5), '' FROM n",
      {std::int64_t{wells} * cards, std::int64_t{wells}, kStart.time_since_epoch().count()});
  if (!figures.ok()) return figures.failure;
  const SqlAnswer documents = connection.run(
      std::string("INSERT INTO card_documents (well_id, recorded_at, result_json, card) SELECT well_id, recorded_at, ") +
      (sqlite ? "CAST('{}' AS BLOB), CAST('' AS BLOB)" : "'\\x7b7d'::bytea, ''::bytea") + " FROM cards");
  return documents.failure;
}

void wellHistory(benchmark::State& run, std::string kind) {
  std::optional<CardStore> store = openPlace(run, freshPlace(kind, "history"));
  if (!store) return;
  if (const std::string failure = fillHistory(*store, 1, 10000); !failure.empty()) {
    run.SkipWithError(failure.c_str());
    return;
  }
  std::size_t cards = 0;
  for (auto _ : run) {
    const CardHistory history = cardHistory(*store, "well-0", std::nullopt, std::nullopt);
    cards = history.cards.size();
    benchmark::DoNotOptimize(history);
  }
  if (cards != 10000) run.SkipWithError("the history is not the 10,000 cards stored");
  run.counters["cards"] = static_cast<double>(cards);
}

void fleetAlertsOver(benchmark::State& run, std::string kind) {
  std::optional<CardStore> store = openPlace(run, freshPlace(kind, "alerts"));
  if (!store) return;
  constexpr int kHours = 8 * 24;
  if (const std::string failure = fillHistory(*store, 1000, kHours); !failure.empty()) {
    run.SkipWithError(failure.c_str());
    return;
  }
  const UtcTime now = kStart + hours{kHours};
  std::size_t wells = 0;
  std::size_t alerts = 0;
  for (auto _ : run) {
    const FleetStandings fleet = fleetStandings(*store, std::nullopt);
    alerts = fleetAlerts(fleet.wells, now).size();
    wells = fleet.wells.size();
  }
  if (wells != 1000) run.SkipWithError("the alerts did not see the 1,000 wells");
  run.counters["wells"] = static_cast<double>(wells);
  run.counters["cards"] = static_cast<double>(wells) * kHours;
  run.counters["alerts"] = static_cast<double>(alerts);
}

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void registerRuns() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  auto timed = [](benchmark::internal::Benchmark* bench, benchmark::TimeUnit unit) {
    bench->Unit(unit)->UseRealTime()->ComputeStatistics("min", minimum);
  };
  for (const std::string kind : {"sqlite", "postgres"}) {
    for (const int jobs : {1, cores}) {
      timed(benchmark::RegisterBenchmark(("batchBesideReference/" + kind + "/jobs:" + std::to_string(jobs)).c_str(),
                                         batchBesideReference, kind, jobs),
            benchmark::kSecond);
    }
    timed(benchmark::RegisterBenchmark(("storeBesideAnalysis/" + kind).c_str(), storeBesideAnalysis, kind),
          benchmark::kMillisecond);
    timed(benchmark::RegisterBenchmark(("wellHistory/" + kind + "_10000_cards").c_str(), wellHistory, kind),
          benchmark::kMillisecond);
    timed(benchmark::RegisterBenchmark(("fleetAlertsOver/" + kind + "_1000_wells").c_str(), fleetAlertsOver, kind),
          benchmark::kMillisecond);
  }
}
const bool registered = (registerRuns(), true);

}  // namespace
}  // namespace pumpcard
