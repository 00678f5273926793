/*
 * Keeps analysed cards in SQLite or PostgreSQL through one SQL connection, with the figures in one
 * table and the packed documents in another. Opening a history runs the missing schema steps
 * before a store is handed out, so the other functions can rely on the current tables. Writing
 * packs the documents first, then upserts the figures and the documents of the whole batch in one
 * transaction. Reading turns rows of optional texts back into cards, and the fleet query joins
 * three answers by well id in memory. Texts pass through databaseText both when stored and when
 * looked up, so the keys agree.
 */
#include "store/card_store.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <limits>
#include <map>

#include "store/document_packing.h"

namespace pumpcard {
namespace {

using std::chrono::milliseconds;

/// One step of the schema: the statements that take a database from the
/// version before to this one, in each dialect. Types differ by name only:
/// BIGINT is SQLite's INTEGER, DOUBLE PRECISION its REAL, BYTEA its BLOB.
struct SchemaStep {
  int version;
  std::vector<const char*> sqlite;
  std::vector<const char*> postgres;
};

// The steps stand in ascending version order, and migrate runs them as listed. Order matters
// within a step too: version 2 copies the documents into their new table before it drops the old
// columns, or they would be lost. A database in use has already run these statements, so a change
// of schema belongs in a new step.
const std::vector<SchemaStep>& schemaSteps() {
  static const std::vector<SchemaStep> steps = {
      {1,
       {"CREATE TABLE cards ("
        " well_id TEXT NOT NULL, recorded_at INTEGER NOT NULL, analysed_at INTEGER NOT NULL,"
        " program_version TEXT NOT NULL, well_name TEXT NOT NULL, pump_condition TEXT NOT NULL,"
        " confidence REAL NOT NULL, fillage_pct REAL, intake_pressure_psi REAL, fluid_load_lb REAL,"
        " peak_load_lb REAL NOT NULL, production_bbl_day REAL, warnings TEXT NOT NULL,"
        " result_json BLOB NOT NULL, card BLOB NOT NULL, PRIMARY KEY (well_id, recorded_at))"},
       {"CREATE TABLE cards ("
        " well_id TEXT NOT NULL, recorded_at BIGINT NOT NULL, analysed_at BIGINT NOT NULL,"
        " program_version TEXT NOT NULL, well_name TEXT NOT NULL, pump_condition TEXT NOT NULL,"
        " confidence DOUBLE PRECISION NOT NULL, fillage_pct DOUBLE PRECISION, intake_pressure_psi DOUBLE PRECISION,"
        " fluid_load_lb DOUBLE PRECISION, peak_load_lb DOUBLE PRECISION NOT NULL,"
        " production_bbl_day DOUBLE PRECISION, warnings TEXT NOT NULL,"
        " result_json BYTEA NOT NULL, card BYTEA NOT NULL, PRIMARY KEY (well_id, recorded_at))"}},
      {2,
       {"CREATE TABLE card_documents ("
        " well_id TEXT NOT NULL, recorded_at INTEGER NOT NULL, result_json BLOB NOT NULL, card BLOB NOT NULL,"
        " PRIMARY KEY (well_id, recorded_at),"
        " FOREIGN KEY (well_id, recorded_at) REFERENCES cards (well_id, recorded_at) ON DELETE CASCADE)",
        "INSERT INTO card_documents SELECT well_id, recorded_at, result_json, card FROM cards",
        "ALTER TABLE cards DROP COLUMN result_json", "ALTER TABLE cards DROP COLUMN card",
        "ALTER TABLE cards ADD COLUMN worst_loading_pct REAL"},
       {"CREATE TABLE card_documents ("
        " well_id TEXT NOT NULL, recorded_at BIGINT NOT NULL, result_json BYTEA NOT NULL, card BYTEA NOT NULL,"
        " PRIMARY KEY (well_id, recorded_at),"
        " FOREIGN KEY (well_id, recorded_at) REFERENCES cards (well_id, recorded_at) ON DELETE CASCADE)",
        "INSERT INTO card_documents SELECT well_id, recorded_at, result_json, card FROM cards",
        "ALTER TABLE cards DROP COLUMN result_json", "ALTER TABLE cards DROP COLUMN card",
        "ALTER TABLE cards ADD COLUMN worst_loading_pct DOUBLE PRECISION"}},
      // The documents stored before stay as they are, packing 0; the server
      // is not to compress the packed ones again.
      {3,
       {"ALTER TABLE card_documents ADD COLUMN packing INTEGER NOT NULL DEFAULT 0"},
       {"ALTER TABLE card_documents ADD COLUMN packing INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE card_documents ALTER COLUMN result_json SET STORAGE EXTERNAL",
        "ALTER TABLE card_documents ALTER COLUMN card SET STORAGE EXTERNAL"}},
  };
  return steps;
}

/// The key under which PostgreSQL sessions take turns at the schema.
constexpr std::int64_t kSchemaLockKey = 0x70756d7063617264;  // "pumpcard"

/// The columns of a card's figures, in the order cardFromRow reads them.
constexpr const char* kFigureColumns =
    "well_id, recorded_at, analysed_at, program_version, well_name, pump_condition, confidence, fillage_pct,"
    " intake_pressure_psi, fluid_load_lb, peak_load_lb, production_bbl_day, worst_loading_pct, warnings";
// Also the index of the first column after the figures, where storedCard finds the documents.
constexpr std::size_t kFigureColumnCount = 14;

/// A transaction that is rolled back unless committed: a failed statement
/// leaves the database as it was.
struct Transaction {
  SqlConnection& connection;
  // True from a successful begin until a successful commit. fleetStandings sets it by hand,
  // because it starts its transaction with other statements.
  bool open = false;
  std::string begin() {
    // BEGIN IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would take it at the first
    // write, and two processes that had both read the schema version could then collide.
    const SqlAnswer answer =
        connection.run(connection.dialect() == SqlDialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    open = answer.ok();
    return answer.failure;
  }
  std::string commit() {
    const SqlAnswer answer = connection.run("COMMIT");
    // After a failed commit the flag stays set, so the destructor still sends a rollback.
    if (answer.ok()) open = false;
    return answer.failure;
  }
  ~Transaction() {
    if (open) connection.run("ROLLBACK");
  }
};

std::int64_t millisOf(UtcTime time) { return time.time_since_epoch().count(); }
UtcTime timeOfMillis(std::int64_t millis) { return UtcTime{milliseconds{millis}}; }

// A null or unreadable text gives 0, as from_chars leaves the value untouched on failure. Where
// null has to stay distinct from 0, optionalNumber is used instead.
template <typename Number>
Number numberOf(const std::optional<std::string>& text) {
  Number value{};
  if (text) std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

std::optional<double> optionalNumber(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return numberOf<double>(text);
}

// An absent figure is stored as SQL NULL, which AVG leaves out of a week's mean; a 0 would pull
// the mean down.
SqlValue optionalValue(const std::optional<double>& value) {
  return value ? SqlValue(*value) : SqlValue(std::monostate{});
}

// The counterpart of splitLines: the warnings "a" and "b" share one column as "a", a line end and
// "b".
std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += databaseText(line);
  }
  return text;
}

// An empty text gives no lines, and a line end at the close of the text adds no empty last line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Reads by position, so a SELECT that feeds it must list its first 14 columns in the order of
// kFigureColumns. That order is written out again in storedCard and fleetStandings; a new figure
// has to be added in all of these places and here. The assert checks the row's length, not its
// order.
StoredCard cardFromRow(const SqlRow& row) {
  assert(row.size() >= kFigureColumnCount);
  StoredCard card;
  card.wellId = row[0].value_or("");
  card.recordedAt = timeOfMillis(numberOf<std::int64_t>(row[1]));
  card.analysedAt = timeOfMillis(numberOf<std::int64_t>(row[2]));
  card.programVersion = row[3].value_or("");
  card.wellName = row[4].value_or("");
  card.condition = row[5].value_or("");
  card.confidence = numberOf<double>(row[6]);
  card.fillagePct = optionalNumber(row[7]);
  card.intakePressurePsi = optionalNumber(row[8]);
  card.fluidLoadLb = optionalNumber(row[9]);
  card.peakLoadLb = numberOf<double>(row[10]);
  card.productionBblDay = optionalNumber(row[11]);
  card.worstLoadingPct = optionalNumber(row[12]);
  card.warnings = splitLines(row[13].value_or(""));
  return card;
}

/// Creates the version table and brings the schema from its version to
/// `target`, all in one transaction that only one process at a time holds.
std::string migrate(SqlConnection& connection, int target, const std::string& place) {
  // Every early return below leaves the transaction open, and its destructor then undoes the steps
  // already run. Both databases can roll back changes of tables, so a failed migration leaves the
  // old schema in place.
  Transaction transaction{connection};
  std::string failure = transaction.begin();
  // A plain BEGIN in PostgreSQL keeps nobody out. The advisory lock makes a second process wait
  // here until the first commits or rolls back, which also releases the lock. It must come before
  // the version is read, or both processes could read the old version and run the same steps.
  if (failure.empty() && connection.dialect() == SqlDialect::Postgres) {
    failure = connection.run("SELECT pg_advisory_xact_lock($1)", {kSchemaLockKey}).failure;
  }
  if (failure.empty()) {
    failure = connection.run("CREATE TABLE IF NOT EXISTS pumpcard_schema (version INTEGER NOT NULL)").failure;
  }
  if (!failure.empty()) return place + ": " + failure;
  const SqlAnswer found = connection.run("SELECT version FROM pumpcard_schema");
  if (!found.ok()) return place + ": " + found.failure;
  // A version table without a row means that no step has run yet.
  const int stored = found.rows.empty() ? 0 : numberOf<int>(found.rows[0][0]);
  // Compared with the program's own version, not with `target`: a database at version 3 opened
  // with target 2 passes here and is left unchanged by the next check.
  if (stored > kCardSchemaVersion) {
    return place + ": the card history has schema version " + std::to_string(stored) +
           ", newer than this program's " + std::to_string(kCardSchemaVersion) + ": use a newer pumpcard";
  }
  if (stored >= target) return "";
  for (const SchemaStep& step : schemaSteps()) {
    // From stored version 1 to target 3 this runs steps 2 and 3; from an empty database it runs
    // all up to the target.
    if (step.version <= stored || step.version > target) continue;
    for (const char* statement : connection.dialect() == SqlDialect::Sqlite ? step.sqlite : step.postgres) {
      const SqlAnswer answer = connection.run(statement);
      if (!answer.ok()) {
        return place + ": migrating the card history to version " + std::to_string(step.version) + ": " +
               answer.failure;
      }
    }
  }
  // The table holds a single row: the first migration inserts it and later ones update it. It is
  // written in the same transaction as the steps, so the version and the tables cannot disagree.
  const SqlAnswer written =
      found.rows.empty()
          ? connection.run("INSERT INTO pumpcard_schema (version) VALUES ($1)", {std::int64_t{target}})
          : connection.run("UPDATE pumpcard_schema SET version = $1", {std::int64_t{target}});
  if (!written.ok()) return place + ": " + written.failure;
  failure = transaction.commit();
  return failure.empty() ? "" : place + ": " + failure;
}

std::string placeName(const std::string& place) {
  if (!isPostgresUrl(place)) return place;
  // A URL may hold a password: only its scheme and database are named.
  const std::size_t query = place.find('?');
  // The search runs backwards from the '?', so a slash inside a parameter is not mistaken for the
  // one before the database name. With no '?' both positions are npos, which searches the whole
  // text and keeps all after the slash.
  const std::size_t slash = place.rfind('/', query);
  return "PostgreSQL database " + place.substr(slash + 1, query == std::string::npos ? query : query - slash - 1);
}

}  // namespace

// Returns the text as valid UTF-8 without null characters, since PostgreSQL refuses both broken
// sequences and nulls in a text. Each offending byte becomes one '?'. Valid text comes back
// unchanged, and cleaning a text twice gives the same as once.
std::string databaseText(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t k = 0; k < text.size();) {
    const auto byte = static_cast<unsigned char>(text[k]);
    // The high bits of the first byte give the length of the sequence: 0xc3 starts two bytes, 0xe2
    // three, 0xf0 four. A continuation byte such as 0x80 cannot start one and gives 0.
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xe ? 3 : (byte >> 3) == 0x1e ? 4 : 0;
    // The length is checked against the end of the text before any later byte is read. First bytes
    // 0xc0 and 0xc1 could only encode ASCII in two bytes, and those above 0xf4 lie beyond the last
    // code point, U+10FFFF.
    bool valid = length > 0 && k + length <= text.size() && byte != 0 && !(length == 2 && byte < 0xc2) &&
                 !(length == 4 && byte > 0xf4);
    for (std::size_t c = 1; valid && c < length; ++c) valid = (static_cast<unsigned char>(text[k + c]) >> 6) == 0x2;
    if (valid && length == 3) {
      const auto second = static_cast<unsigned char>(text[k + 1]);
      // After 0xe0 a second byte below 0xa0 would be an overlong form of a shorter sequence. After
      // 0xed one from 0xa0 on would be a UTF-16 surrogate, which UTF-8 does not allow.
      valid = !(byte == 0xe0 && second < 0xa0) && !(byte == 0xed && second >= 0xa0);
    }
    if (valid && length == 4) {
      const auto second = static_cast<unsigned char>(text[k + 1]);
      // The same for four bytes: 0xf0 with a second byte below 0x90 is overlong, and 0xf4 with one
      // from 0x90 on passes U+10FFFF.
      valid = !(byte == 0xf0 && second < 0x90) && !(byte == 0xf4 && second >= 0x90);
    }
    // Steps on by one byte, not by the supposed length, so a broken sequence does not swallow what
    // follows: 0xc3 before "A" gives "?A".
    if (!valid) {
      clean += '?';
      ++k;
      continue;
    }
    clean.append(text, k, length);
    k += length;
  }
  return clean;
}

bool isPostgresUrl(const std::string& place) {
  return place.rfind("postgresql://", 0) == 0 || place.rfind("postgres://", 0) == 0;
}

namespace detail {

// The mode reaches SQLite alone. The store is filled in only after the migration has succeeded;
// otherwise the connection is closed on return and the caller gets the failure.
OpenedCardStore openCardStoreAtVersion(const std::string& place, OpenMode mode, int version) {
  OpenedCardStore opened;
  OpenedConnection connection = isPostgresUrl(place) ? openPostgresConnection(place) : openSqliteConnection(place, mode);
  if (!connection.connection) {
    opened.failure = connection.failure;
    return opened;
  }
  opened.failure = migrate(*connection.connection, version, placeName(place));
  if (opened.failure.empty()) opened.store = CardStore{std::move(connection.connection)};
  return opened;
}

}  // namespace detail

OpenedCardStore openCardStore(const std::string& place, OpenMode mode) {
  return detail::openCardStoreAtVersion(place, mode, kCardSchemaVersion);
}

namespace {

/// The packing of the documents this program writes (kPacked) and of those
/// written before version 3 (kAsGiven).
constexpr std::int64_t kAsGiven = 0;
constexpr std::int64_t kPacked = 1;

/// Writes one card inside the caller's transaction: its figures, then its
/// documents. The figures' row comes back when it was written, and not when
/// the stored analysis is newer, which then keeps its documents too.
std::string upsertCard(SqlConnection& connection, const PackedCard& packed) {
  const StoredCard& card = packed.figures;
  const std::string wellId = databaseText(card.wellId);
  const std::int64_t recordedAt = millisOf(card.recordedAt);
  // The WHERE of the update decides between two analyses of one card: an equal or later
  // analysed_at replaces the row, an earlier one changes nothing. RETURNING gives a row for an
  // insert and for an update but none for a refused update, which is how the code below tells them
  // apart. The figures go first because the documents' foreign key refers to them.
  const SqlAnswer written = connection.run(
      "INSERT INTO cards (well_id, recorded_at, analysed_at, program_version, well_name, pump_condition, confidence,"
      " fillage_pct, intake_pressure_psi, fluid_load_lb, peak_load_lb, production_bbl_day, worst_loading_pct,"
      " warnings) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)"
      " ON CONFLICT (well_id, recorded_at) DO UPDATE SET analysed_at = excluded.analysed_at,"
      " program_version = excluded.program_version, well_name = excluded.well_name,"
      " pump_condition = excluded.pump_condition, confidence = excluded.confidence,"
      " fillage_pct = excluded.fillage_pct, intake_pressure_psi = excluded.intake_pressure_psi,"
      " fluid_load_lb = excluded.fluid_load_lb, peak_load_lb = excluded.peak_load_lb,"
      " production_bbl_day = excluded.production_bbl_day, worst_loading_pct = excluded.worst_loading_pct,"
      " warnings = excluded.warnings WHERE cards.analysed_at <= excluded.analysed_at RETURNING recorded_at",
      {wellId, recordedAt, millisOf(card.analysedAt), databaseText(card.programVersion), databaseText(card.wellName),
       databaseText(card.condition), card.confidence, optionalValue(card.fillagePct),
       optionalValue(card.intakePressurePsi), optionalValue(card.fluidLoadLb), card.peakLoadLb,
       optionalValue(card.productionBblDay), optionalValue(card.worstLoadingPct), joinedLines(card.warnings)});
  if (!written.ok()) return written.failure;
  if (written.rows.empty()) return "";  // a newer analysis of this card is stored
  // Needs no comparison of times, as the statement above has already settled which analysis wins.
  // Packing is overwritten with the texts: a card stored before version 3 changes from 0 to 1
  // here, and a stale 0 would make documentOf return the packed bytes as plain text.
  return connection
      .run("INSERT INTO card_documents (well_id, recorded_at, result_json, card, packing) VALUES ($1, $2, $3, $4, $5)"
           " ON CONFLICT (well_id, recorded_at) DO UPDATE SET result_json = excluded.result_json,"
           " card = excluded.card, packing = excluded.packing",
           {wellId, recordedAt, SqlBytes{packed.resultJson}, SqlBytes{packed.cardText}, kPacked})
      .failure;
}

/// A stored document as it was given; nothing when its packing is unknown
/// or it does not unpack.
std::optional<std::string> documentOf(const std::optional<std::string>& stored, std::int64_t packing) {
  if (packing == kAsGiven) return stored.value_or("");
  if (packing == kPacked && stored) return unpackedDocument(*stored);
  return std::nullopt;
}

}  // namespace

// The texts are packed before the card is moved into the figures, and cleared so that a batch
// waiting to be written does not hold them twice.
PackedCard packedCard(StoredCard card) {
  PackedCard packed;
  packed.resultJson = packedDocument(card.resultJson);
  packed.cardText = packedDocument(card.cardText);
  card.resultJson.clear();
  card.cardText.clear();
  packed.figures = std::move(card);
  return packed;
}

// A return on failure leaves the transaction open, so its destructor rolls back the cards already
// written in this call. The pointers must not be null, and an empty list commits an empty
// transaction.
std::string storePackedCards(CardStore& store, const std::vector<const PackedCard*>& cards) {
  SqlConnection& connection = *store.connection;
  Transaction transaction{connection};
  if (std::string failure = transaction.begin(); !failure.empty()) return failure;
  for (const PackedCard* card : cards) {
    if (std::string failure = upsertCard(connection, *card); !failure.empty()) return failure;
  }
  return transaction.commit();
}

// The packing is finished before storePackedCards begins its transaction, so the write lock is not
// held meanwhile. The pointers are gathered in a second loop, once `packed` has stopped growing,
// because they point into it.
std::string storeCards(CardStore& store, const std::vector<const StoredCard*>& cards) {
  std::vector<PackedCard> packed;
  packed.reserve(cards.size());
  for (const StoredCard* card : cards) packed.push_back(packedCard(*card));
  std::vector<const PackedCard*> pointers;
  for (const PackedCard& card : packed) pointers.push_back(&card);
  return storePackedCards(store, pointers);
}

std::string storeCard(CardStore& store, const StoredCard& card) { return storeCards(store, {&card}); }

CardHistory cardHistory(CardStore& store, const std::string& wellId, std::optional<UtcTime> since,
                        std::optional<UtcTime> until) {
  CardHistory history;
  // A missing bound becomes the smallest or largest 64-bit integer, so one statement serves all
  // four combinations. As the end is exclusive, adjoining ranges share no card: one until noon and
  // one since noon count the noon card once, in the second.
  const SqlAnswer answer = store.connection->run(
      std::string("SELECT ") + kFigureColumns +
          " FROM cards WHERE well_id = $1 AND recorded_at >= $2 AND recorded_at < $3 ORDER BY recorded_at",
      {databaseText(wellId), since ? millisOf(*since) : std::numeric_limits<std::int64_t>::min(),
       until ? millisOf(*until) : std::numeric_limits<std::int64_t>::max()});
  history.failure = answer.failure;
  history.cards.reserve(answer.rows.size());
  for (const SqlRow& row : answer.rows) history.cards.push_back(cardFromRow(row));
  return history;
}

std::optional<StoredCard> storedCard(CardStore& store, const std::string& wellId, UtcTime recordedAt) {
  const SqlAnswer answer = store.connection->run(
      "SELECT c.well_id, c.recorded_at, c.analysed_at, c.program_version, c.well_name, c.pump_condition,"
      " c.confidence, c.fillage_pct, c.intake_pressure_psi, c.fluid_load_lb, c.peak_load_lb, c.production_bbl_day,"
      " c.worst_loading_pct, c.warnings, d.result_json, d.card, d.packing FROM cards c JOIN card_documents d"
      " ON d.well_id = c.well_id AND d.recorded_at = c.recorded_at WHERE c.well_id = $1 AND c.recorded_at = $2",
      {databaseText(wellId), millisOf(recordedAt)});
  // A failed query and a card that is not stored look the same to the caller.
  if (!answer.ok() || answer.rows.empty()) return std::nullopt;
  const SqlRow& row = answer.rows[0];
  StoredCard card = cardFromRow(row);
  // After the 14 figures come the result at index 14, the card text at 15 and their shared packing
  // at 16.
  const auto packing = numberOf<std::int64_t>(row[kFigureColumnCount + 2]);
  std::optional<std::string> result = documentOf(row[kFigureColumnCount], packing);
  std::optional<std::string> cardText = documentOf(row[kFigureColumnCount + 1], packing);
  // A document that does not unpack is a damaged history: never hand back
  // another text as the one stored.
  if (!result || !cardText) return std::nullopt;
  card.resultJson = std::move(*result);
  card.cardText = std::move(*cardText);
  return card;
}

FleetStandings fleetStandings(CardStore& store, std::optional<UtcTime> since) {
  FleetStandings fleet;
  SqlConnection& connection = *store.connection;
  const std::int64_t from = since ? millisOf(*since) : std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kWeekMs = 7LL * 24 * 3600 * 1000;
  // The three answers are read in one transaction, so that they describe
  // the same cards while analyses go on storing.
  Transaction transaction{connection};
  // By default PostgreSQL gives each statement a fresh view of the data; REPEATABLE READ holds all
  // three to the view of the first. In SQLite a plain BEGIN does this from the first read on, and
  // unlike Transaction::begin it does not ask for the write lock.
  if (connection.dialect() == SqlDialect::Postgres) {
    fleet.failure = connection.run("BEGIN ISOLATION LEVEL REPEATABLE READ").failure;
    transaction.open = fleet.failure.empty();
  } else {
    fleet.failure = connection.run("BEGIN").failure;
    transaction.open = fleet.failure.empty();
  }
  if (!fleet.failure.empty()) return fleet;
  // Shared by the three queries, so that they choose the same wells. HAVING tests a well's newest
  // card after grouping; a WHERE on recorded_at would give the same wells but also suggest that
  // older cards are cut off, while the week's cards may well lie before `since`.
  const std::string latest =
      "WITH latest AS (SELECT well_id, MAX(recorded_at) AS at FROM cards GROUP BY well_id"
      " HAVING MAX(recorded_at) >= $1) ";
  const SqlAnswer cards = connection.run(
      latest + "SELECT c.well_id, c.recorded_at, c.analysed_at, c.program_version, c.well_name, c.pump_condition,"
               " c.confidence, c.fillage_pct, c.intake_pressure_psi, c.fluid_load_lb, c.peak_load_lb,"
               " c.production_bbl_day, c.worst_loading_pct, c.warnings FROM cards c JOIN latest l"
               " ON c.well_id = l.well_id AND c.recorded_at = l.at ORDER BY c.well_id",
      {from});
  // The week is counted back from each well's own latest card, not from the present, and leaves
  // that card out: a latest card on day 10 is set against those from day 3 until just before it.
  // AVG skips null figures and is null when a week has none, which later becomes an absent mean.
  const SqlAnswer week = connection.run(
      latest + "SELECT c.well_id, COUNT(*), AVG(c.fillage_pct), AVG(c.intake_pressure_psi) FROM cards c"
               " JOIN latest l ON c.well_id = l.well_id WHERE c.recorded_at >= l.at - $2 AND c.recorded_at < l.at"
               " GROUP BY c.well_id",
      {from, kWeekMs});
  const SqlAnswer conditions = connection.run(
      latest + "SELECT c.well_id, c.pump_condition, COUNT(*) FROM cards c JOIN latest l ON c.well_id = l.well_id"
               " WHERE c.recorded_at >= l.at - $2 AND c.recorded_at < l.at GROUP BY c.well_id, c.pump_condition",
      {from, kWeekMs});
  // All three answers are needed: going on without the week's would make wells look as if they had
  // no earlier cards.
  for (const SqlAnswer* answer : {&cards, &week, &conditions}) {
    if (!answer->ok()) {
      fleet.failure = answer->failure;
      return fleet;
    }
  }
  // Points into week.rows, which must stay unchanged while the map is in use.
  std::map<std::string, const SqlRow*> weeks;
  for (const SqlRow& row : week.rows) weeks[row[0].value_or("")] = &row;
  std::map<std::string, std::pair<long long, std::string>> usual;  // the count and the condition
  for (const SqlRow& row : conditions.rows) {
    const long long count = numberOf<long long>(row[2]);
    // A new entry starts with count 0, so a well's first row is taken. With "normal" and "fluid
    // pound" at 5 each, "fluid pound" wins whichever row comes first, which keeps the answer
    // independent of the order the database returns.
    auto& [most, condition] = usual[row[0].value_or("")];
    // Of two conditions as frequent, the first in the order of their names.
    if (count > most || (count == most && row[1].value_or("") < condition)) {
      most = count;
      condition = row[1].value_or("");
    }
  }
  fleet.wells.reserve(cards.rows.size());
  for (const SqlRow& row : cards.rows) {
    WellStanding standing;
    standing.latest = cardFromRow(row);
    // A well whose latest card has none in the week before it is in neither map and keeps the
    // defaults of WellStanding.
    if (const auto found = weeks.find(standing.latest.wellId); found != weeks.end()) {
      const SqlRow& counts = *found->second;
      standing.weekCards = numberOf<int>(counts[1]);
      standing.weekFillagePct = optionalNumber(counts[2]);
      standing.weekIntakePressurePsi = optionalNumber(counts[3]);
    }
    if (const auto found = usual.find(standing.latest.wellId); found != usual.end()) {
      standing.usualCondition = found->second.second;
    }
    fleet.wells.push_back(std::move(standing));
  }
  // The database may order texts by a language's collation; the wells come
  // in the order of their bytes whichever database holds them.
  std::sort(fleet.wells.begin(), fleet.wells.end(),
            [](const WellStanding& a, const WellStanding& b) { return a.latest.wellId < b.latest.wellId; });
  // There is no commit: the transaction has only read, so the rollback at its end loses nothing.
  return fleet;
}

// A query that fails gives 0 as well.
int storedSchemaVersion(CardStore& store) {
  const SqlAnswer answer = store.connection->run("SELECT version FROM pumpcard_schema");
  return answer.ok() && !answer.rows.empty() ? numberOf<int>(answer.rows[0][0]) : 0;
}

// A count whose query fails stays 0, with no failure reported.
StoredCounts storedCounts(CardStore& store) {
  StoredCounts counts;
  const SqlAnswer cards = store.connection->run("SELECT COUNT(*) FROM cards");
  const SqlAnswer documents = store.connection->run("SELECT COUNT(*) FROM card_documents");
  if (cards.ok() && !cards.rows.empty()) counts.cards = numberOf<long long>(cards.rows[0][0]);
  if (documents.ok() && !documents.rows.empty()) counts.documents = numberOf<long long>(documents.rows[0][0]);
  return counts;
}

}  // namespace pumpcard
