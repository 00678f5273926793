#pragma once
// The two kinds of card history the behaviour tests run against: an SQLite
// file in the test's folder and a database of a real PostgreSQL server.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/utc_time.h"
#include "support/postgres_server.h"
#include "support/spawned_program.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard::testsupport {

inline const char* const kSqlite = "sqlite";
inline const char* const kPostgres = "postgres";

/// A new empty history of the kind named (kSqlite, kPostgres): an SQLite
/// path in `folder`, or a fresh PostgreSQL database's URL. A test that
/// cannot have the server fails.
inline std::string freshHistoryPlace(const std::string& kind, const TemporaryFolder& folder,
                                     const std::string& name = "history.db") {
  if (kind == kSqlite) return (folder.root / name).string();
  PostgresServer& server = PostgresServer::shared();
  const std::string url = server.freshDatabaseUrl();
  EXPECT_TRUE(server.failure.empty()) << server.failure;
  return url;
}

/// Writes the wells `first` .. `first + count - 1` into `folder`: well-K.toml
/// and card-K.csv, a harmonic timed card of a 4,000 ft steel string whose
/// load range grows with K, recorded at `start` + K quarter hours, the well
/// id "pad-" K % `wells`, so that a well has several cards.
inline void writeTimedWells(const std::filesystem::path& folder, int first, int count, UtcTime start, int wells = 4) {
  for (int k = first; k < first + count; ++k) {
    std::ostringstream card;
    card << "time,position,load\n";
    for (int n = 0; n < 100; ++n) {
      const double phase = 2 * M_PI * n / 100;
      card << 0.06 * n << "," << 50 * (1 - std::cos(phase)) << "," << 9000 + (1500 + 10 * k) * std::sin(phase)
           << "\n";
    }
    const std::string name = std::to_string(k);
    writeWholeFile(folder / ("card-" + name + ".csv"), card.str());
    writeWholeFile(folder / ("well-" + name + ".toml"),
                   "name = \"Pad " + std::to_string(k % wells) + "\"\nid = \"pad-" + std::to_string(k % wells) +
                       "\"\nrecorded_at = " + rfc3339Text(start + std::chrono::minutes{15 * k}) +
                       "\ncard = \"card-" + name + ".csv\"\ndamping = 0.1\nplunger_diameter_in = 1.5\n"
                       "tubing_head_pressure_psi = 100\nfluid_gravity = 1\n[[rods]]\ndiameter_in = 0.875\n"
                       "length_ft = 4000\nmaterial = \"steel\"\n");
  }
}

/// What a run of the program gave: its exit status and its two outputs.
struct ProgramRun {
  int status = -1;
  std::string out, err;
};

/// Starts the program in `folder`, its outputs into files named after
/// `tag` there; `finish` reads them once it has ended.
inline SpawnedProgram startProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                   const std::string& tag = "run") {
  const int input = ::open("/dev/null", O_RDONLY);
  const int out = ::open((folder / (tag + ".out")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((folder / (tag + ".err")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  SpawnedProgram program = SpawnedProgram::start(PUMPCARD_BINARY, arguments, folder.string(), input, out, err);
  ::close(input);
  ::close(out);
  ::close(err);
  return program;
}

inline ProgramRun finishProgram(SpawnedProgram& program, const std::filesystem::path& folder,
                                const std::string& tag = "run") {
  ProgramRun run;
  const int status = program.wait(std::chrono::seconds(100));
  run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readWholeFile(folder / (tag + ".out"));
  run.err = readWholeFile(folder / (tag + ".err"));
  return run;
}

inline ProgramRun runProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  SpawnedProgram program = startProgram(folder, arguments);
  return finishProgram(program, folder);
}

inline std::string historyKindName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace pumpcard::testsupport
