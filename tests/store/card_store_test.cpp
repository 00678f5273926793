/*
 * Checks the card history from opening to reading back, on SQLite and on PostgreSQL alike. Cards
 * go in through storeCard and come out as single cards, as a well's history or as the standing of
 * the fleet; raw SQL on the same connection inspects or damages rows where the store's own
 * functions would hide the detail. Other tests cover migration from the first schema, refusal of a
 * newer one, how a SQLite file is created, connection failures and the cleaning of text. A history
 * must be opened before use, and its connection checked, since a failed open yields a store
 * without one.
 */
#include "store/card_store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

#include "store/document_packing.h"
#include "store/history_places.h"

namespace pumpcard {
namespace {

using namespace std::chrono;
using testsupport::freshHistoryPlace;

// The text must be a valid time, because the parsed result is dereferenced without a check.
UtcTime at(const char* text) { return *rfc3339Time(text); }

/// A card with every field set to a value of its own, the doubles ones
/// that no short decimal shows exactly.
StoredCard sampleCard(const std::string& well, UtcTime recordedAt, UtcTime analysedAt = UtcTime{}) {
  StoredCard card;
  card.wellId = well;
  card.wellName = "Name of " + well;
  card.recordedAt = recordedAt;
  // Left out, this is the clock's zero time, which is also the analysed_at that the migration test
  // writes by hand.
  card.analysedAt = analysedAt;
  card.programVersion = "0.1.0";
  card.condition = "normal";
  // In doubles the sum is 0.30000000000000004 and not 0.3, so a store that rounds to a few digits
  // fails the exact comparison.
  card.confidence = 0.1 + 0.2;
  card.fillagePct = 100.0 / 3;
  // One figure stays empty so that a null has to come back as a null and not as 0.
  card.intakePressurePsi = std::nullopt;
  card.fluidLoadLb = 4321.0625;
  card.peakLoadLb = 1e4 / 7;
  card.productionBblDay = 250.5;
  card.worstLoadingPct = 87.25;
  // The comma inside the second warning would split it in two if the list were joined by commas.
  card.warnings = {"first warning", "second, with a comma"};
  card.resultJson = "{\"name\": \"" + well + "\"}\n";
  card.cardText = "time,position,load\n0,0,9000\n";
  return card;
}

// Doubles are compared for exact equality on purpose, because a stored figure must come back bit
// for bit. EXPECT rather than ASSERT lets one run report every field that differs.
void expectSameCard(const StoredCard& stored, const StoredCard& given, bool withDocuments) {
  EXPECT_EQ(stored.wellId, given.wellId);
  EXPECT_EQ(stored.wellName, given.wellName);
  EXPECT_EQ(stored.recordedAt, given.recordedAt);
  EXPECT_EQ(stored.analysedAt, given.analysedAt);
  EXPECT_EQ(stored.programVersion, given.programVersion);
  EXPECT_EQ(stored.condition, given.condition);
  EXPECT_EQ(stored.confidence, given.confidence);
  EXPECT_EQ(stored.fillagePct, given.fillagePct);
  EXPECT_EQ(stored.intakePressurePsi, given.intakePressurePsi);
  EXPECT_EQ(stored.fluidLoadLb, given.fluidLoadLb);
  EXPECT_EQ(stored.peakLoadLb, given.peakLoadLb);
  EXPECT_EQ(stored.productionBblDay, given.productionBblDay);
  EXPECT_EQ(stored.worstLoadingPct, given.worstLoadingPct);
  EXPECT_EQ(stored.warnings, given.warnings);
  if (withDocuments) {
    EXPECT_EQ(stored.resultJson, given.resultJson);
    EXPECT_EQ(stored.cardText, given.cardText);
  }
}

// Each test runs once per kind of history, with the kind as its parameter.
class CardStoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The first call picks a fresh place and later calls return to it, so a test can reopen what it
  // wrote. ASSERT cannot be used in a function that returns a value; a failed open is reported and
  // gives an empty store, which is why tests check the connection first.
  CardStore open() {
    if (place_.empty()) place_ = freshHistoryPlace(GetParam(), folder_);
    OpenedCardStore opened = openCardStore(place_, OpenMode::CreateIfMissing);
    EXPECT_TRUE(opened.store) << opened.failure;
    return opened.store ? std::move(*opened.store) : CardStore{};
  }
  // Belongs to the fixture, so it outlives the stores that a test body opens in it.
  testsupport::TemporaryFolder folder_;
  // Empty until open() chooses a place; a test that reopens the history by hand reads it from
  // here.
  std::string place_;
};

TEST_P(CardStoreTest, ACardComesBackWholeAndExactlyAsStored) {
  CardStore store = open();
  ASSERT_TRUE(store.connection);
  EXPECT_EQ(storedSchemaVersion(store), kCardSchemaVersion);
  // The quarter second shows that recorded times keep their milliseconds.
  StoredCard card = sampleCard("smith-4", at("2026-03-01T06:15:00.250Z"), at("2026-03-02T00:00:00Z"));
  // Bytes that are no UTF-8 and a NUL stay in the card as they are.
  static constexpr char kOddBytes[] = "# \xff\xfe caf\xc3\xa9 \0 end\n";
  // The length is given because building from the bare pointer would stop at the NUL; the 1 taken
  // off is the literal's own terminator.
  card.cardText += std::string(kOddBytes, sizeof kOddBytes - 1);
  // A result's tables, so that packing has runs to pack.
  for (int k = 0; k < 200; ++k) card.resultJson += std::to_string(k / 7.0) + ", ";
  ASSERT_EQ(storeCard(store, card), "");
  const std::optional<StoredCard> stored = storedCard(store, "smith-4", card.recordedAt);
  ASSERT_TRUE(stored);
  expectSameCard(*stored, card, true);
  // A card is found by its exact recorded time, so one millisecond off finds nothing instead of
  // the nearest card.
  EXPECT_FALSE(storedCard(store, "smith-4", card.recordedAt + milliseconds{1}));
  // The row holds the documents packed, and says so.
  const SqlAnswer row = store.connection->run("SELECT packing, result_json, card FROM card_documents");
  ASSERT_EQ(row.rows.size(), 1u) << row.failure;
  EXPECT_EQ(row.rows[0][0], "1");
  // Packing the same text again must give the same bytes for this comparison to hold.
  EXPECT_EQ(row.rows[0][1], packedDocument(card.resultJson));
  EXPECT_EQ(row.rows[0][2], packedDocument(card.cardText));
  // Integer arithmetic: a result of 1000 bytes must take fewer than 600 packed.
  EXPECT_LT(row.rows[0][1]->size(), card.resultJson.size() * 6 / 10);
}

// A damaged document must make storedCard return nothing, since a wrong text would pass for a real
// result. Only the whole card is lost: the history reads the figures without the documents and
// still lists it.
TEST_P(CardStoreTest, DocumentsThatDoNotUnpackAreNeverGivenAsAnotherText) {
  CardStore store = open();
  ASSERT_TRUE(store.connection);
  const struct {
    const char* what;
    std::int64_t packing;
    std::string result;
  } cases[] = {
      {"cut short", 1, packedDocument("{\"a\": [1.25, 2.5, 3.75]}").substr(0, 5)},
      {"an unknown packing", 7, packedDocument("{}")},
  };
  const UtcTime recorded = at("2026-03-01T00:00:00Z");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases use the same well and time, so there is one row and the update below needs no
    // WHERE.
    ASSERT_EQ(storeCard(store, sampleCard("w", recorded)), "");
    ASSERT_TRUE(store.connection->run("UPDATE card_documents SET packing = $1, result_json = $2",
                                      {c.packing, SqlBytes{c.result}}).ok());
    EXPECT_FALSE(storedCard(store, "w", recorded));
    // Its figures are whole, and read as ever.
    EXPECT_EQ(cardHistory(store, "w", std::nullopt, std::nullopt).cards.size(), 1u);
  }
}

// Values must reach the database as bound parameters. The ids try an unpaired quote, a whole DROP
// statement and a text that looks like a placeholder, and each is used as the condition too.
TEST_P(CardStoreTest, TextThatLooksLikeSqlIsKeptAsText) {
  CardStore store = open();
  ASSERT_TRUE(store.connection);
  for (const std::string well : {"o'brien-2", "x'); DROP TABLE cards; --", "$1 \"quoted\" \\ back"}) {
    SCOPED_TRACE(well);
    StoredCard card = sampleCard(well, at("2026-03-01T00:00:00Z"));
    card.condition = well;
    ASSERT_EQ(storeCard(store, card), "");
    const CardHistory history = cardHistory(store, well, std::nullopt, std::nullopt);
    ASSERT_EQ(history.cards.size(), 1u) << history.failure;
    EXPECT_EQ(history.cards[0].condition, well);
  }
  // Three rows also show that the cards table survived the second id.
  EXPECT_EQ(storedCounts(store).cards, 3);
}

// Well and recorded time identify a card, and the later analysis wins whatever the order of
// storing. The analyses of 5, 6 and 4 March go in, and the one of 6 March must remain, with its
// documents and figures from the same analysis. Passing over an older one is no failure, so
// storeCard still returns an empty text.
TEST_P(CardStoreTest, TheSameCardTwiceIsOneRecordOfTheNewerAnalysis) {
  CardStore store = open();
  ASSERT_TRUE(store.connection);
  const UtcTime recorded = at("2026-03-01T06:00:00Z");
  StoredCard first = sampleCard("w", recorded, at("2026-03-05T00:00:00Z"));
  StoredCard newer = first;
  newer.analysedAt = at("2026-03-06T00:00:00Z");
  newer.condition = "fluid_pound";
  newer.fillagePct = 61.5;
  newer.resultJson = "{\"newer\": true}";
  StoredCard older = first;
  older.analysedAt = at("2026-03-04T00:00:00Z");
  older.condition = "gas_interference";
  older.resultJson = "{\"older\": true}";
  ASSERT_EQ(storeCard(store, first), "");
  ASSERT_EQ(storeCard(store, newer), "");
  ASSERT_EQ(storeCard(store, older), "");  // an older analysis leaves the newer one stored
  EXPECT_EQ(storedCounts(store).cards, 1);
  EXPECT_EQ(storedCounts(store).documents, 1);
  const std::optional<StoredCard> stored = storedCard(store, "w", recorded);
  ASSERT_TRUE(stored);
  expectSameCard(*stored, newer, true);
}

TEST_P(CardStoreTest, AHistoryIsTheWellsCardsInTheSpanInTimeOrder) {
  CardStore store = open();
  ASSERT_TRUE(store.connection);
  const UtcTime start = at("2026-03-01T00:00:00Z");
  // Stored out of order, with another well's cards between.
  for (int k : {5, 1, 4, 0, 3, 2}) {
    // Step k lies 6 * k hours after the start, so step 4 is at 24 h.
    ASSERT_EQ(storeCard(store, sampleCard("a", start + hours{6 * k})), "");
    // One minute off, these fall inside most of the same spans and would show up if the query
    // forgot the well.
    ASSERT_EQ(storeCard(store, sampleCard("b", start + hours{6 * k} + minutes{1})), "");
  }
  struct Case {
    const char* name;
    // An empty bound leaves that side open. With 12 h as the bound, step 2 is in when it is the
    // start and out when it is the end; a span from 6 h to 25 h takes steps 1 to 4.
    std::optional<UtcTime> since, until;
    std::vector<int> steps;
  };
  const Case cases[] = {
      {"all", std::nullopt, std::nullopt, {0, 1, 2, 3, 4, 5}},
      {"since, inclusive", start + hours{12}, std::nullopt, {2, 3, 4, 5}},
      {"until, exclusive", std::nullopt, start + hours{12}, {0, 1}},
      {"between", start + hours{6}, start + hours{25}, {1, 2, 3, 4}},
      {"none", start + hours{100}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CardHistory history = cardHistory(store, "a", c.since, c.until);
    EXPECT_EQ(history.failure, "");
    std::vector<int> steps;
    for (const StoredCard& card : history.cards) {
      // Turns a recorded time back into its step: 18 h after the start gives 3.
      steps.push_back(static_cast<int>(duration_cast<hours>(card.recordedAt - start).count() / 6));
      // A history leaves the result document out; storedCard is the way to get it.
      EXPECT_TRUE(card.resultJson.empty());
      EXPECT_EQ(card.wellId, "a");
    }
    EXPECT_EQ(steps, c.steps);
  }
}

// The week runs back from the well's own latest card, not from today, and leaves that card out so
// that it is compared with what came before it.
TEST_P(CardStoreTest, AWellStandsAtItsLatestCardAgainstTheWeekBefore) {
  CardStore store = open();
  ASSERT_TRUE(store.connection);
  const UtcTime latest = at("2026-03-10T12:00:00Z");
  // Well "a": three cards in the week before the latest, one older than the
  // week that must not count.
  const struct {
    UtcTime time;
    const char* condition;
    double fillage;
    std::optional<double> intake;
  } cards[] = {
      {latest - days{8}, "tv_leak", 10, 1000},
      {latest - days{6}, "normal", 90, 400},
      {latest - days{3}, "normal", 80, std::nullopt},
      {latest - hours{1}, "fluid_pound", 70, 500},
      {latest, "fluid_pound", 50, 700},
  };
  for (const auto& c : cards) {
    StoredCard card = sampleCard("a", c.time);
    card.condition = c.condition;
    card.fillagePct = c.fillage;
    card.intakePressurePsi = c.intake;
    ASSERT_EQ(storeCard(store, card), "");
  }
  // This well's only card is from February, so it has no week before it and drops out once a start
  // in March is given.
  ASSERT_EQ(storeCard(store, sampleCard("b", at("2026-02-01T00:00:00Z"))), "");
  ASSERT_EQ(storeCard(store, sampleCard("c", at("2026-03-09T00:00:00Z"))), "");

  // No start is given, so wells count however long ago their latest card was.
  const FleetStandings all = fleetStandings(store, std::nullopt);
  ASSERT_EQ(all.failure, "");
  ASSERT_EQ(all.wells.size(), 3u);
  const WellStanding& a = all.wells[0];
  EXPECT_EQ(a.latest.wellId, "a");
  EXPECT_EQ(a.latest.recordedAt, latest);
  EXPECT_EQ(a.latest.fillagePct, 50);
  // The cards 6 days, 3 days and 1 hour before count. The one 8 days before is too old, and the
  // latest is not part of its own week.
  EXPECT_EQ(a.weekCards, 3);
  ASSERT_TRUE(a.weekFillagePct);
  // This is 80. Counting the latest card as well would give 72.5, and counting the one of 8 days
  // before instead would give 62.5.
  EXPECT_DOUBLE_EQ(*a.weekFillagePct, (90.0 + 80 + 70) / 3);
  ASSERT_TRUE(a.weekIntakePressurePsi);
  EXPECT_DOUBLE_EQ(*a.weekIntakePressurePsi, (400.0 + 500) / 2);  // the card without one does not count
  // Two of the week's three cards are normal, so the fluid_pound of the last hour is not yet the
  // usual condition.
  EXPECT_EQ(a.usualCondition, "normal");
  EXPECT_EQ(all.wells[1].latest.wellId, "b");
  // With no earlier cards the count is 0 and the usual condition is empty, the state in which a
  // first card raises no alert of change.
  EXPECT_EQ(all.wells[1].weekCards, 0);
  EXPECT_EQ(all.wells[1].usualCondition, "");

  // The start is measured against a well's latest card: the one of 1 February falls away, and the
  // other two stay in order of their ids.
  const FleetStandings recent = fleetStandings(store, at("2026-03-01T00:00:00Z"));
  ASSERT_EQ(recent.wells.size(), 2u);
  EXPECT_EQ(recent.wells[0].latest.wellId, "a");
  EXPECT_EQ(recent.wells[1].latest.wellId, "c");
}

TEST_P(CardStoreTest, AMigrationFromTheFirstVersionKeepsEveryRecord) {
  const std::string place = freshHistoryPlace(GetParam(), folder_);
  // The first version's history, written as that version's program wrote it.
  const UtcTime start = at("2026-01-01T00:00:00Z");
  constexpr int kCards = 50;
  {
    // Stops at schema version 1 instead of migrating on. The enclosing block closes this
    // connection before the history is opened again.
    OpenedCardStore old = detail::openCardStoreAtVersion(place, OpenMode::CreateIfMissing, 1);
    ASSERT_TRUE(old.store) << old.failure;
    EXPECT_EQ(storedSchemaVersion(*old.store), 1);
    for (int k = 0; k < kCards; ++k) {
      // Fifty cards go round five wells, ten for each, at times 15 minutes apart, so no two share
      // a key.
      const StoredCard card = sampleCard("well-" + std::to_string(k % 5), start + minutes{15 * k});
      // Written by hand because the first version kept both documents in the cards table itself.
      // The empty intake pressure is bound as a null, and the warnings are one text with a newline
      // between them.
      const SqlAnswer written = old.store->connection->run(
          "INSERT INTO cards (well_id, recorded_at, analysed_at, program_version, well_name, pump_condition,"
          " confidence, fillage_pct, intake_pressure_psi, fluid_load_lb, peak_load_lb, production_bbl_day,"
          " warnings, result_json, card) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15)",
          {card.wellId, std::int64_t{card.recordedAt.time_since_epoch().count()}, std::int64_t{0},
           card.programVersion, card.wellName, card.condition, card.confidence, *card.fillagePct,
           std::monostate{}, *card.fluidLoadLb, card.peakLoadLb, *card.productionBblDay,
           std::string("first warning\nsecond, with a comma"), SqlBytes{card.resultJson}, SqlBytes{card.cardText}});
      ASSERT_TRUE(written.ok()) << written.failure;
    }
  }
  // Opening is what migrates; even a history that may not be created is brought up to the current
  // version.
  OpenedCardStore opened = openCardStore(place, OpenMode::ExistingOnly);
  ASSERT_TRUE(opened.store) << opened.failure;
  CardStore& store = *opened.store;
  EXPECT_EQ(storedSchemaVersion(store), kCardSchemaVersion);
  EXPECT_EQ(storedCounts(store).cards, kCards);
  // Each old row must have become one card and one row of documents.
  EXPECT_EQ(storedCounts(store).documents, kCards);
  for (int k = 0; k < kCards; ++k) {
    SCOPED_TRACE(k);
    StoredCard expected = sampleCard("well-" + std::to_string(k % 5), start + minutes{15 * k});
    expected.worstLoadingPct = std::nullopt;  // the first version had none
    const std::optional<StoredCard> stored = storedCard(store, expected.wellId, expected.recordedAt);
    ASSERT_TRUE(stored);
    expectSameCard(*stored, expected, true);
  }
  // Their documents stay as they were given; the migrated history takes
  // new cards, packed, as any other, and gives both back.
  const SqlAnswer packings =
      store.connection->run("SELECT packing, COUNT(*) FROM card_documents GROUP BY packing ORDER BY packing");
  ASSERT_TRUE(packings.ok()) << packings.failure;
  // One group with packing 0 and a count of 50: the migration moved the old documents without
  // packing them.
  EXPECT_EQ(packings.rows, (std::vector<SqlRow>{{"0", std::to_string(kCards)}}));
  // Earlier than every migrated card, so it is a new key and not a replacement. The well had ten
  // cards, which makes eleven below.
  const StoredCard added = sampleCard("well-0", start - minutes{15});
  ASSERT_EQ(storeCard(store, added), "");
  EXPECT_EQ(cardHistory(store, "well-0", std::nullopt, std::nullopt).cards.size(), 11u);
  const std::optional<StoredCard> stored = storedCard(store, added.wellId, added.recordedAt);
  ASSERT_TRUE(stored);
  expectSameCard(*stored, added, true);
}

// A program that does not know a schema must not read or write it. The first store is closed at
// the end of the inner block, and the second open, though allowed to create, has to fail and name
// both versions.
TEST_P(CardStoreTest, AHistoryOfANewerSchemaIsRefused) {
  {
    CardStore store = open();
    ASSERT_TRUE(store.connection);
    ASSERT_TRUE(store.connection->run("UPDATE pumpcard_schema SET version = 99").ok());
  }
  const OpenedCardStore opened = openCardStore(place_, OpenMode::CreateIfMissing);
  EXPECT_FALSE(opened.store);
  EXPECT_NE(opened.failure.find("schema version 99, newer than this program's " + std::to_string(kCardSchemaVersion)), std::string::npos)
      << opened.failure;
}

// Runs each TEST_P above once for SQLite and once for PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Histories, CardStoreTest, ::testing::Values(testsupport::kSqlite, testsupport::kPostgres),
                         testsupport::historyKindName);

TEST(CardStore, AMissingSqliteFileIsNotMadeWhenOnlyAnExistingHistoryWillDo) {
  testsupport::TemporaryFolder folder;
  const std::string path = (folder.root / "none.db").string();
  const OpenedCardStore opened = openCardStore(path, OpenMode::ExistingOnly);
  EXPECT_FALSE(opened.store);
  EXPECT_NE(opened.failure.find("no card history at"), std::string::npos) << opened.failure;
  // SQLite makes a file as a side effect of an ordinary open, so a refusal alone would not prove
  // that nothing was left behind.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CardStore, ANewSqliteHistoryHasPagesOf16KiBAndAnOlderFileKeepsItsOwn) {
  testsupport::TemporaryFolder folder;
  const std::string older = (folder.root / "older.db").string();
  {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(older.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, "PRAGMA page_size = 4096; CREATE TABLE other (x INTEGER)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(database);
  }
  // The new file gets 16384 bytes a page; the existing one stays at 4096 and must still take and
  // return a card.
  for (const auto& [path, pageSize] : {std::pair{(folder.root / "new.db").string(), "16384"}, {older, "4096"}}) {
    SCOPED_TRACE(path);
    OpenedCardStore opened = openCardStore(path, OpenMode::CreateIfMissing);
    ASSERT_TRUE(opened.store) << opened.failure;
    ASSERT_EQ(storeCard(*opened.store, sampleCard("w", at("2026-03-01T00:00:00Z"))), "");
    const SqlAnswer answer = opened.store->connection->run("PRAGMA page_size");
    ASSERT_EQ(answer.rows.size(), 1u) << answer.failure;
    EXPECT_EQ(answer.rows[0][0], pageSize);
    EXPECT_TRUE(storedCard(*opened.store, "w", at("2026-03-01T00:00:00Z")));
  }
}

// A host that begins with a slash is a folder of Unix sockets to PostgreSQL's client library. This
// one does not exist, so connecting fails without any network, and the message must leave the
// password out.
TEST(CardStore, AnUnreachableServerIsNamedWithoutItsPassword) {
  const OpenedCardStore opened =
      openCardStore("postgresql://fleet:secret@/pumpcard?host=/nonexistent-socket-folder", OpenMode::CreateIfMissing);
  EXPECT_FALSE(opened.store);
  EXPECT_NE(opened.failure.find("cannot connect to PostgreSQL"), std::string::npos) << opened.failure;
  EXPECT_EQ(opened.failure.find("secret"), std::string::npos) << opened.failure;
}

// Each bad byte becomes one question mark, so three bytes of an encoded surrogate give three. A
// NUL is valid UTF-8 but is marked as well, because PostgreSQL text cannot hold it.
TEST(DatabaseText, KeepsUtf8AndMarksEveryMalformedByte) {
  const struct {
    std::string given, kept;
  } cases[] = {
      {"Smith 4", "Smith 4"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xa2", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xa2"},
      {std::string("a\0b", 3), "a?b"},
      {"\xff\xfe", "??"},
      {"\xc3", "?"},                  // cut short
      {"\xc0\xaf", "??"},             // overlong
      {"\xed\xa0\x80", "???"},        // a surrogate
      {"\xf4\x90\x80\x80", "????"},   // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(databaseText(c.given), c.kept);
  }
}

}  // namespace
}  // namespace pumpcard
