// The SQLite side of the card history's connection.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/decimal_text.h"
#include "store/sql_connection.h"

namespace pumpcard {
namespace {

/// How long a writer waits for another process's transaction to end before
/// it gives up: long enough for any batch's single card.
constexpr int kBusyTimeoutMs = 60000;

/// The log's length from which it is copied into the file: some 230 cards.
constexpr int kCheckpointBytes = 16 << 20;

/// Copies the write-ahead log into the database file from a thread and a
/// connection of its own, so that a commit never waits for it. A copy
/// waits for the disk twice (the log, then the file); done by the commit
/// that fills the log, as SQLite does by default, it would hold the one
/// writer of a batch, and every analysis behind it, for as long. A copy
/// takes only the commits made before it starts, beside a writer that goes
/// on committing; the log starts again from its beginning once it has been
/// copied whole.
class Checkpointer {
 public:
  Checkpointer(std::string path, int pageBytes)
      : path_(std::move(path)), pages_(std::max(1, kCheckpointBytes / std::max(pageBytes, 512))) {}
  ~Checkpointer() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  /// After each commit, with the pages the log now holds.
  static int afterCommit(void* self, sqlite3*, const char*, int pages) {
    auto* checkpointer = static_cast<Checkpointer*>(self);
    if (pages >= checkpointer->pages_) checkpointer->request();
    return SQLITE_OK;
  }

 private:
  void request() {
    std::lock_guard<std::mutex> guard(lock_);
    wanted_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_all();
  }

  void run() {
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      // The writer's own last connection copies the log when it closes.
      sqlite3_close(database);
      return;
    }
    sqlite3_exec(database, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [&] { return wanted_ || stopping_; });
      if (stopping_) break;
      wanted_ = false;
      guard.unlock();
      // Passive: it takes no lock a writer or reader waits for, and gives
      // up when another process is copying (that one then does it).
      sqlite3_wal_checkpoint_v2(database, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      guard.lock();
    }
    guard.unlock();
    sqlite3_close(database);
  }

  std::string path_;
  int pages_;  ///< the log's pages from which it is copied
  std::mutex lock_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

class SqliteConnection final : public SqlConnection {
 public:
  SqliteConnection(sqlite3* database, std::string path) : database_(database), path_(std::move(path)) {}
  ~SqliteConnection() override {
    // The copier first: the last connection to close copies what is left.
    sqlite3_wal_hook(database_, nullptr, nullptr);
    checkpointer_.reset();
    for (auto& [text, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(database_);
  }

  /// From here the log is copied by a checkpointer, of pages of
  /// `pageBytes`.
  void copyLogAside(int pageBytes) {
    checkpointer_ = std::make_unique<Checkpointer>(path_, pageBytes);
    sqlite3_wal_hook(database_, Checkpointer::afterCommit, checkpointer_.get());
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  SqlDialect dialect() const override { return SqlDialect::Sqlite; }

  SqlAnswer run(std::string_view text, const std::vector<SqlValue>& parameters) override {
    SqlAnswer answer;
    sqlite3_stmt* statement = prepared(text, answer);
    if (!statement) return answer;
    for (std::size_t k = 0; k < parameters.size(); ++k) {
      std::string name = "$";
      name += std::to_string(k + 1);
      const int index = sqlite3_bind_parameter_index(statement, name.c_str());
      if (index == 0) continue;
      const SqlValue& value = parameters[k];
      int bound = SQLITE_OK;
      if (std::holds_alternative<std::monostate>(value)) {
        bound = sqlite3_bind_null(statement, index);
      } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        bound = sqlite3_bind_int64(statement, index, *integer);
      } else if (const auto* real = std::get_if<double>(&value)) {
        bound = sqlite3_bind_double(statement, index, *real);
      } else if (const auto* words = std::get_if<std::string>(&value)) {
        // The parameters outlive the statement's run, which ends with its
        // bindings cleared: SQLite reads them where they are.
        bound = sqlite3_bind_text64(statement, index, words->data(), words->size(), SQLITE_STATIC, SQLITE_UTF8);
      } else {
        const std::string& bytes = std::get<SqlBytes>(value).bytes;
        bound = sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC);
      }
      if (bound != SQLITE_OK) return failed(statement, answer);
    }
    // Outside a transaction a statement that finds the file busy where
    // SQLite calls no busy handler (switching to write-ahead mode, another
    // process recovering the log) is tried again until the busy timeout;
    // inside one the failure stands, as waiting could deadlock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
      const int step = sqlite3_step(statement);
      if (step == SQLITE_DONE) break;
      if ((step & 0xff) == SQLITE_BUSY && answer.rows.empty() && sqlite3_get_autocommit(database_) &&
          std::chrono::steady_clock::now() < deadline) {
        sqlite3_reset(statement);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (step != SQLITE_ROW) return failed(statement, answer);
      SqlRow row;
      const int columns = sqlite3_column_count(statement);
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(statement, c)) {
          case SQLITE_NULL:
            row.emplace_back();
            break;
          case SQLITE_INTEGER:
            row.emplace_back(std::to_string(sqlite3_column_int64(statement, c)));
            break;
          case SQLITE_FLOAT:
            row.emplace_back(shortestDecimalText(sqlite3_column_double(statement, c)));
            break;
          default: {
            const void* bytes = sqlite3_column_blob(statement, c);
            const int size = sqlite3_column_bytes(statement, c);
            row.emplace_back(bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
                                   : std::string());
          }
        }
      }
      answer.rows.push_back(std::move(row));
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return answer;
  }

 private:
  /// The statements are prepared once each and kept: the history runs the
  /// same few statements for every card.
  sqlite3_stmt* prepared(std::string_view text, SqlAnswer& answer) {
    const std::string key(text);
    const auto found = statements_.find(key);
    if (found != statements_.end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database_, key.c_str(), static_cast<int>(key.size()), &statement, nullptr) != SQLITE_OK) {
      answer.failure = sqlite3_errmsg(database_);
      sqlite3_finalize(statement);
      return nullptr;
    }
    statements_.emplace(key, statement);
    return statement;
  }

  SqlAnswer& failed(sqlite3_stmt* statement, SqlAnswer& answer) {
    answer.rows.clear();
    answer.failure = sqlite3_errmsg(database_);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return answer;
  }

  sqlite3* database_;
  std::string path_;
  std::unique_ptr<Checkpointer> checkpointer_;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

OpenedConnection openSqliteConnection(const std::string& path, OpenMode mode) {
  OpenedConnection opened;
  sqlite3* database = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE |
                    (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &database, flags, nullptr) != SQLITE_OK) {
    opened.failure = database ? sqlite3_errmsg(database) : "out of memory";
    if (mode == OpenMode::ExistingOnly) opened.failure = "no card history at " + path + " (" + opened.failure + ")";
    sqlite3_close(database);
    return opened;
  }
  sqlite3_busy_timeout(database, kBusyTimeoutMs);
  auto connection = std::make_unique<SqliteConnection>(database, path);
  // Write-ahead: readers never wait for a writer, and a process killed in a
  // transaction leaves the log that the next opening rolls back. NORMAL
  // synchronisation writes each commit to the log without waiting for the
  // disk, so a crash of the process loses no committed card; the disk is
  // waited for when the log is copied into the file, every 16 MiB of log,
  // by the checkpointer. A power cut may take the commits since the last
  // copy (at most that log, and the kernel has usually written it out
  // within half a minute), never the file. The log is cut back to 16 MiB
  // when it starts again.
  // A new file takes pages of 16 KiB rather than 4: a card's documents
  // span a quarter as many, and the one writer of a batch writes them in
  // about two thirds of the time (an existing file keeps its pages). The
  // cache of 16 MiB instead of 2 keeps the alerts' scans of the figures as
  // fast as with the smaller pages.
  for (const char* setting :
       {"PRAGMA page_size = 16384", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL",
        "PRAGMA foreign_keys = ON", "PRAGMA journal_size_limit = 16777216", "PRAGMA cache_size = -16384"}) {
    const SqlAnswer answer = static_cast<SqlConnection&>(*connection).run(setting);
    if (!answer.ok()) {
      opened.failure = path + ": " + answer.failure;
      return opened;
    }
  }
  const SqlAnswer pageSize = static_cast<SqlConnection&>(*connection).run("PRAGMA page_size");
  connection->copyLogAside(pageSize.ok() && !pageSize.rows.empty() ? std::atoi(pageSize.rows[0][0].value_or("4096").c_str()) : 4096);
  opened.connection = std::move(connection);
  return opened;
}

}  // namespace pumpcard
