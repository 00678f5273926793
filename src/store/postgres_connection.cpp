// The PostgreSQL side of the card history's connection, through libpq.

#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <string>

#include "base/decimal_text.h"
#include "store/sql_connection.h"

namespace pumpcard {
namespace {

/// The type numbers of the server's catalogue that the history uses.
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kTextOid = 25;

/// A bytea column in the server's hex output form, "\x4142", as its bytes.
std::string hexBytes(const char* text, int length) {
  std::string bytes;
  if (length < 2 || text[0] != '\\' || text[1] != 'x') return std::string(text, static_cast<std::size_t>(length));
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  bytes.reserve(static_cast<std::size_t>(length - 2) / 2);
  for (int k = 2; k + 1 < length; k += 2) bytes += static_cast<char>(nibble(text[k]) << 4 | nibble(text[k + 1]));
  return bytes;
}

/// A libpq message without its line end.
std::string messageOf(const char* text) {
  std::string message = text ? text : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message.empty() ? "the server did not answer" : message;
}

class PostgresConnection final : public SqlConnection {
 public:
  explicit PostgresConnection(PGconn* connection) : connection_(connection) {}
  ~PostgresConnection() override { PQfinish(connection_); }
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  SqlDialect dialect() const override { return SqlDialect::Postgres; }

  SqlAnswer run(std::string_view text, const std::vector<SqlValue>& parameters) override {
    // Every parameter goes as text but bytes, which go in binary form: a
    // double in its shortest exact decimal reads back as the same double.
    std::vector<std::string> texts(parameters.size());
    std::vector<const char*> values(parameters.size(), nullptr);
    std::vector<int> lengths(parameters.size(), 0);
    std::vector<int> formats(parameters.size(), 0);
    std::vector<Oid> types(parameters.size(), 0);
    for (std::size_t k = 0; k < parameters.size(); ++k) {
      const SqlValue& value = parameters[k];
      if (std::holds_alternative<std::monostate>(value)) continue;
      if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        texts[k] = std::to_string(*integer);
        types[k] = kInt8Oid;
      } else if (const auto* real = std::get_if<double>(&value)) {
        texts[k] = shortestDecimalText(*real);
        types[k] = kFloat8Oid;
      }
      // Texts and bytes are sent from where they are.
      const std::string* sent = &texts[k];
      if (const auto* words = std::get_if<std::string>(&value)) {
        sent = words;
        types[k] = kTextOid;
      } else if (const auto* bytes = std::get_if<SqlBytes>(&value)) {
        sent = &bytes->bytes;
        types[k] = kByteaOid;
        formats[k] = 1;
      }
      values[k] = sent->data();
      lengths[k] = static_cast<int>(sent->size());
    }
    // A statement with parameters is prepared once per connection and
    // kind of its parameters, so that the server parses and plans each of
    // the few statements of a card once, not for every card.
    std::string key(text);
    for (const Oid type : types) key.append(1, '\0').append(std::to_string(type));
    const std::string* name = nullptr;
    if (!parameters.empty()) {
      auto found = prepared_.find(key);
      if (found == prepared_.end()) {
        const std::string fresh = "pumpcard_" + std::to_string(prepared_.size() + 1);
        PGresult* made = PQprepare(connection_, fresh.c_str(), std::string(text).c_str(),
                                   static_cast<int>(parameters.size()), types.data());
        if (!made || PQresultStatus(made) != PGRES_COMMAND_OK) {
          SqlAnswer refused;
          refused.failure = messageOf(made ? PQresultErrorMessage(made) : PQerrorMessage(connection_));
          PQclear(made);
          return refused;
        }
        PQclear(made);
        found = prepared_.emplace(std::move(key), fresh).first;
      }
      name = &found->second;
    }
    PGresult* result =
        name ? PQexecPrepared(connection_, name->c_str(), static_cast<int>(parameters.size()), values.data(),
                              lengths.data(), formats.data(), 0)
             : PQexecParams(connection_, std::string(text).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    SqlAnswer answer;
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      answer.failure = messageOf(result ? PQresultErrorMessage(result) : PQerrorMessage(connection_));
      PQclear(result);
      return answer;
    }
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    answer.rows.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      SqlRow row;
      row.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result, r, c)) {
          row.emplace_back();
        } else if (PQftype(result, c) == kByteaOid) {
          row.emplace_back(hexBytes(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
        } else {
          row.emplace_back(std::string(PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c))));
        }
      }
      answer.rows.push_back(std::move(row));
    }
    PQclear(result);
    return answer;
  }

 private:
  PGconn* connection_;
  std::map<std::string, std::string> prepared_;  ///< the statement with its parameters' types, and its name
};

void ignoreNotice(void*, const char*) {}

}  // namespace

OpenedConnection openPostgresConnection(const std::string& url) {
  OpenedConnection opened;
  PGconn* connection = PQconnectdb(url.c_str());
  if (!connection || PQstatus(connection) != CONNECTION_OK) {
    opened.failure = "cannot connect to PostgreSQL: " + messageOf(connection ? PQerrorMessage(connection) : nullptr);
    PQfinish(connection);
    return opened;
  }
  // The server's notices ("relation already exists, skipping") are no news
  // for the engineer.
  PQsetNoticeProcessor(connection, ignoreNotice, nullptr);
  auto wrapped = std::make_unique<PostgresConnection>(connection);
  // Doubles come back in their shortest exact decimal, whatever the server's
  // own setting.
  const SqlAnswer answer = static_cast<SqlConnection&>(*wrapped).run("SET extra_float_digits = 1");
  if (!answer.ok()) {
    opened.failure = "PostgreSQL: " + answer.failure;
    return opened;
  }
  opened.connection = std::move(wrapped);
  return opened;
}

}  // namespace pumpcard
