/*
 * Checks that a CardWriter stores the cards handed to it by several threads and reports those it
 * could not store. The writer takes over opened stores, add() passes it a card with the name of
 * its source, and finish() returns the failures as texts. The tests let the writer go out of scope
 * and then reopen the history to count what really arrived.
 */
#include "store/card_writer.h"

#include <gtest/gtest.h>

#include <thread>

#include "store/history_places.h"

namespace pumpcard {
namespace {

using namespace std::chrono;

StoredCard cardOf(const std::string& well, int k) {
  StoredCard card;
  card.wellId = well;
  // A different k gives a different recorded time, so cards of one well do not replace each other.
  card.recordedAt = *rfc3339Time("2026-03-01T00:00:00Z") + minutes{15 * k};
  card.condition = "normal";
  card.resultJson = "{\"k\": " + std::to_string(k) + "}";
  card.cardText = std::string(50000, 'c');
  return card;
}

class CardWriterTest : public ::testing::TestWithParam<std::string> {
 protected:
  testsupport::TemporaryFolder folder_;
};

TEST_P(CardWriterTest, CardsFromManyThreadsAreAllStored) {
  const std::string place = testsupport::freshHistoryPlace(GetParam(), folder_);
  std::vector<CardStore> stores;
  // SQLite lets one connection write at a time, so it gets a single store, while PostgreSQL gets
  // three to the same history.
  for (int k = 0; k < (GetParam() == testsupport::kSqlite ? 1 : 3); ++k) {
    OpenedCardStore opened = openCardStore(place, OpenMode::CreateIfMissing);
    ASSERT_TRUE(opened.store) << opened.failure;
    stores.push_back(std::move(*opened.store));
  }
  {
    // The stores are moved in and belong to the writer from here on.
    CardWriter writer(std::move(stores));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // The thread's number is captured by value because the loop goes on changing it; the writer
      // is shared by reference and has to outlive the threads.
      threads.emplace_back([&writer, t] {
        for (int k = 0; k < 100; ++k) writer.add(cardOf("well-" + std::to_string(t), k), "source");
      });
    }
    // All adding must be over before finish() is called, so the threads are joined first.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(writer.finish(), std::vector<std::string>{});
  }
  OpenedCardStore reopened = openCardStore(place, OpenMode::ExistingOnly);
  ASSERT_TRUE(reopened.store) << reopened.failure;
  // Four threads with a well each and 100 times each make 400 different keys; a smaller count
  // means lost cards.
  EXPECT_EQ(storedCounts(*reopened.store).cards, 400);
  EXPECT_EQ(storedCounts(*reopened.store).documents, 400);
}

INSTANTIATE_TEST_SUITE_P(Histories, CardWriterTest, ::testing::Values(testsupport::kSqlite, testsupport::kPostgres),
                         testsupport::historyKindName);

TEST(CardWriter, ACardTheDatabaseRefusesFailsAloneAndIsNamed) {
  testsupport::TemporaryFolder folder;
  const std::string place = (folder.root / "history.db").string();
  OpenedCardStore opened = openCardStore(place, OpenMode::CreateIfMissing);
  ASSERT_TRUE(opened.store) << opened.failure;
  // The trigger is kept in the database, so it applies to whatever the writer inserts.
  // RAISE(ABORT) fails that insert with the given message.
  ASSERT_TRUE(opened.store->connection
                  ->run("CREATE TRIGGER refuse BEFORE INSERT ON cards WHEN NEW.well_id = 'bad'"
                        " BEGIN SELECT RAISE(ABORT, 'refused here'); END")
                  .ok());
  // Declared outside the block so that the failures can be checked after the writer is gone.
  std::vector<std::string> failures;
  {
    std::vector<CardStore> stores;
    stores.push_back(std::move(*opened.store));
    CardWriter writer(std::move(stores));
    writer.add(cardOf("good", 0), "wells/good-0.toml");
    writer.add(cardOf("bad", 1), "wells/bad.toml");
    writer.add(cardOf("good", 2), "wells/good-2.toml");
    failures = writer.finish();
  }
  // One entry: the source given to add(), then the reason from the database. The cards before and
  // after the refused one are not blamed.
  EXPECT_EQ(failures, std::vector<std::string>{"wells/bad.toml: cannot store the card in the card history: refused here"});
  OpenedCardStore reopened = openCardStore(place, OpenMode::ExistingOnly);
  ASSERT_TRUE(reopened.store) << reopened.failure;
  EXPECT_EQ(storedCounts(*reopened.store).cards, 2);
  // Two and not three: the refused card must leave no documents without a card.
  EXPECT_EQ(storedCounts(*reopened.store).documents, 2);
}

}  // namespace
}  // namespace pumpcard
