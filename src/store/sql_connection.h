#pragma once
// A connection to the database that keeps the card history: an SQLite file
// on this machine or a PostgreSQL server for a fleet. The history's own
// statements are written once for both; this is the seam where the two
// differ, kept to running one statement with bound parameters.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pumpcard {

/// Bytes kept exactly as given (a card file need not be UTF-8).
struct SqlBytes {
  std::string bytes;
};

/// A parameter of a statement: NULL, an integer, a double, a text or bytes.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, SqlBytes>;

/// A row of an answer, each column as text (NULL: nothing): integers in
/// decimal, doubles in their shortest exact decimal, bytes as they are.
using SqlRow = std::vector<std::optional<std::string>>;

struct SqlAnswer {
  std::vector<SqlRow> rows;
  std::string failure;  ///< empty when the statement ran
  bool ok() const { return failure.empty(); }
};

enum class SqlDialect { Sqlite, Postgres };

/// One open database. Statements name their parameters $1, $2, ... in the
/// order they first appear; a statement never holds a value of the input.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual SqlDialect dialect() const = 0;
  virtual SqlAnswer run(std::string_view statement, const std::vector<SqlValue>& parameters = {}) = 0;
};

/// Whether opening a history that does not exist yet makes it.
enum class OpenMode { CreateIfMissing, ExistingOnly };

struct OpenedConnection {
  std::unique_ptr<SqlConnection> connection;
  std::string failure;
};

/// An SQLite file, in write-ahead mode with a busy timeout, so that several
/// processes write it at once, each waiting its turn.
OpenedConnection openSqliteConnection(const std::string& path, OpenMode mode);

/// A PostgreSQL server by its connection URL ("postgresql://user@host/db",
/// "postgresql:///pumpcard?host=/run/postgresql").
OpenedConnection openPostgresConnection(const std::string& url);

/// Text for the database as UTF-8 without NUL bytes: each malformed byte or
/// NUL becomes "?". Names and warnings pass through it; cards go as bytes.
std::string databaseText(std::string_view text);

}  // namespace pumpcard
