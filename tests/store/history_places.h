#pragma once
// The two kinds of card history the behaviour tests run against: an SQLite
// file in the test's folder and a database of a real PostgreSQL server.

#include <gtest/gtest.h>

#include <string>

#include "support/postgres_server.h"
#include "support/temporary_folder.h"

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

inline std::string historyKindName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace pumpcard::testsupport
