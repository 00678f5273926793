// `pumpcard analyse --db` as processes: several at once on one history, and
// batches killed at random points, then run again.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "store/card_store.h"
#include "store/history_places.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testsupport::ProgramRun;

// The recording time of card 0; card k follows 15 x k minutes later.
const UtcTime kStart = *rfc3339Time("2026-03-01T00:00:00Z");

/// Of the cards of wells 0 .. count-1, `stored` are stored (any number
/// for -1), each once and whole: its figures and its documents, the card as
/// the file holds it; and nothing else is.
void expectEachCardOnceAndWhole(const std::string& db, const fs::path& wells, int count, int stored = -1) {
  // A failed ASSERT leaves only this helper, not the test that called it, so a caller in a loop
  // goes on with its next round.
  OpenedCardStore opened = openCardStore(db, OpenMode::ExistingOnly);
  ASSERT_TRUE(opened.store) << opened.failure;
  CardStore& store = *opened.store;
  const StoredCounts counts = storedCounts(store);
  // With -1 the store's own count becomes the expected number. The check on cards then holds by
  // itself, but the documents and the cards found below must still match it.
  if (stored < 0) stored = static_cast<int>(counts.cards);
  EXPECT_EQ(counts.cards, stored);
  EXPECT_EQ(counts.documents, stored);
  int found = 0;
  for (int k = 0; k < count; ++k) {
    // Well and time together identify a card: card 5 belongs to pad-1 at 01:15. A card that is
    // absent is no failure here, since a killed batch may not have reached it.
    const std::optional<StoredCard> card = storedCard(store, "pad-" + std::to_string(k % 4), kStart + minutes{15 * k});
    if (!card) continue;
    ++found;
    SCOPED_TRACE(k);
    EXPECT_EQ(card->cardText, testsupport::readWholeFile(wells / ("card-" + std::to_string(k) + ".csv")));
    // Parsing without exceptions turns cut-off JSON into a discarded value, which the next line
    // reports as a failure of this card.
    const nlohmann::json result = nlohmann::json::parse(card->resultJson, nullptr, false);
    ASSERT_FALSE(result.is_discarded());
    EXPECT_EQ(result["status"], "ok");
    EXPECT_EQ(result["name"], "Pad " + std::to_string(k % 4));
  }
  // Each card found is one of the expected ones, so a total equal to the store's count leaves no
  // room for duplicates or strangers.
  EXPECT_EQ(found, stored);
}

// The parameter names the kind of history. GoogleTest builds a new fixture for each test, so no
// two tests share a folder.
class AnalyseIntoHistory : public ::testing::TestWithParam<std::string> {
 protected:
  testsupport::TemporaryFolder folder_;
};

TEST_P(AnalyseIntoHistory, FourProcessesAtOnceStoreEveryCardOnce) {
  const std::string db = testsupport::freshHistoryPlace(GetParam(), folder_);
  ASSERT_FALSE(db.empty());
  // 32 cards; each process takes 16 of them, a window that overlaps the
  // next process's, so that every card is analysed by two processes.
  constexpr int kCards = 32;
  const fs::path wells = folder_.root / "wells";
  testsupport::writeTimedWells(wells, 0, kCards, kStart);
  std::vector<testsupport::SpawnedProgram> programs;
  // All four are started before the first is waited for; waiting inside this loop would run them
  // one after another and they would never meet in the history. Each has its own output folder, so
  // the history is the place where they write the same cards.
  for (int p = 0; p < 4; ++p) {
    std::vector<std::string> arguments{"analyse", "--db", db, "--plots", "none", "--jobs", "2",
                                       "--out", "out-" + std::to_string(p)};
    for (int k = 0; k < 16; ++k) {
      // Process p takes wells 8p to 8p + 15, wrapping at 32: process 3 takes 24 to 31 and then 0
      // to 7. Well 10 falls to processes 0 and 1.
      arguments.push_back("wells/well-" + std::to_string((8 * p + k) % kCards) + ".toml");
    }
    programs.push_back(testsupport::startProgram(folder_.root, arguments, "run-" + std::to_string(p)));
  }
  for (int p = 0; p < 4; ++p) {
    const ProgramRun run = testsupport::finishProgram(programs[static_cast<std::size_t>(p)], folder_.root,
                                                      "run-" + std::to_string(p));
    EXPECT_EQ(run.status, 0) << run.err;
  }
  // The processes analyse 64 wells between them, yet 32 cards must remain: the second to store a
  // card may not add another.
  expectEachCardOnceAndWhole(db, wells, kCards, kCards);
}

TEST_P(AnalyseIntoHistory, ABatchKilledAtAnyPointAndRunAgainHoldsEachCardOnceAndWhole) {
  const std::string db = testsupport::freshHistoryPlace(GetParam(), folder_);
  ASSERT_FALSE(db.empty());
  constexpr int kCards = 40;
  const fs::path wells = folder_.root / "wells";
  testsupport::writeTimedWells(wells, 0, kCards, kStart);
  const std::vector<std::string> batch{"analyse", "--db", db, "--plots", "none", "--jobs", "2", "wells"};
  // How long a whole batch takes here, into a history of its own, so that
  // the kills fall anywhere in a batch.
  const auto begun = steady_clock::now();
  // The timing run has a separate history, so the one under test is still untouched when the first
  // killed batch starts.
  const ProgramRun timing = testsupport::runProgram(
      folder_.root, {"analyse", "--db", (folder_.root / "timing.db").string(), "--plots", "none", "--jobs", "2",
                     "--out", "timing", "wells"});
  ASSERT_EQ(timing.status, 0) << timing.err;
  const auto whole = duration_cast<milliseconds>(steady_clock::now() - begun);
  // The fixed seed repeats the same sequence of random numbers, but where a kill lands still
  // depends on how fast the machine runs. The delay may be 0, just after the start, or the whole
  // measured time, when the batch may already be done.
  std::mt19937 random(28);
  std::uniform_int_distribution<long> delay(0, whole.count());
  // The rounds share one history, so from the second on a batch meets the cards that earlier ones
  // left and is killed while replacing them as well as while adding.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    testsupport::SpawnedProgram program = testsupport::startProgram(folder_.root, batch);
    std::this_thread::sleep_for(milliseconds{delay(random)});
    ::kill(program.pid, SIGKILL);
    // The kill only sends the signal. Waiting makes sure the process is gone before the history is
    // read, and coming after the kill it keeps the process number from being reused too soon.
    program.wait();
    // Whatever was stored or replaced before the kill is whole.
    expectEachCardOnceAndWhole(db, wells, kCards);
  }
  // The last run is left to finish: it must cope with whatever six kills left behind and bring the
  // history to all 40 cards.
  const ProgramRun again = testsupport::runProgram(folder_.root, batch);
  ASSERT_EQ(again.status, 0) << again.err;
  expectEachCardOnceAndWhole(db, wells, kCards, kCards);
}

// Each TEST_P above runs once per kind of history. They are registered under the prefix
// Histories/, which lets the plain tests below use the same suite name without a clash of
// fixtures.
INSTANTIATE_TEST_SUITE_P(Histories, AnalyseIntoHistory,
                         ::testing::Values(testsupport::kSqlite, testsupport::kPostgres),
                         testsupport::historyKindName);

TEST(AnalyseIntoHistory, ACardWithoutItsTimeIsStoredUnderTheRunsTimeWithAWarning) {
  testsupport::TemporaryFolder folder;
  testsupport::writeTimedWells(folder.root, 0, 1, kStart);
  std::string well = testsupport::readWholeFile(folder.root / "well-0.toml");
  // Removes the whole line from the key to its line break, the + 1 taking in the break itself. If
  // the key were absent, erase would throw and the test would fail.
  well.erase(well.find("recorded_at"), well.find('\n', well.find("recorded_at")) + 1 - well.find("recorded_at"));
  testsupport::writeWholeFile(folder.root / "well-0.toml", well);
  // The exact time the run will store cannot be known here, so it is bounded by clock readings
  // before and after.
  const UtcTime before = utcNow();
  const ProgramRun run = testsupport::runProgram(folder.root, {"analyse", "--db", "h.db", "well-0.toml"});
  const UtcTime after = utcNow();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("neither the well file nor its card says when the card was recorded (recorded_at): "
                         "stored under the time of this run"),
            std::string::npos)
      << run.err;
  OpenedCardStore opened = openCardStore((folder.root / "h.db").string(), OpenMode::ExistingOnly);
  ASSERT_TRUE(opened.store) << opened.failure;
  const CardHistory history = cardHistory(*opened.store, "pad-0", std::nullopt, std::nullopt);
  ASSERT_EQ(history.cards.size(), 1u);
  EXPECT_GE(history.cards[0].recordedAt, before);
  EXPECT_LE(history.cards[0].recordedAt, after);

  // The card's own line gives the time when the well file does not.
  testsupport::writeWholeFile(folder.root / "card-0.csv", "# recorded_at: 2026-05-01T10:00:00-05:00\n" +
                                                              testsupport::readWholeFile(folder.root / "card-0.csv"));
  const ProgramRun stamped = testsupport::runProgram(folder.root, {"analyse", "--db", "h.db", "well-0.toml"});
  ASSERT_EQ(stamped.status, 0) << stamped.err;
  EXPECT_EQ(stamped.err.find("recorded_at"), std::string::npos) << stamped.err;
  // 10:00 at five hours behind UTC is 15:00 UTC. The store opened before this second run also sees
  // the card it added.
  EXPECT_TRUE(storedCard(*opened.store, "pad-0", *rfc3339Time("2026-05-01T15:00:00Z")));
}

TEST(AnalyseIntoHistory, AHistoryThatCannotBeOpenedStopsTheBatchBeforeAnyWell) {
  testsupport::TemporaryFolder folder;
  testsupport::writeTimedWells(folder.root, 0, 1, kStart);
  const ProgramRun run =
      testsupport::runProgram(folder.root, {"analyse", "--db", "no-such-folder/h.db", "well-0.toml"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot open the card history"), std::string::npos) << run.err;
  // The absence of the output folder shows that the batch stopped before writing results for the
  // well.
  EXPECT_FALSE(fs::exists(folder.root / "pumpcard-out"));
}

}  // namespace
}  // namespace pumpcard
