/*
 * Checks the reading of a well's stored cards, from argument parsing in this process to whole runs
 * of the built program. The run tests write timed wells into a temporary folder, let `analyse
 * --db` fill a history there, then read it back with `history` or `alerts`. Later runs depend on
 * the earlier ones, since the history and the output folders are the only state that passes
 * between the processes. Results are compared with the files that `analyse` wrote and with the
 * store opened directly.
 */
#include "app/history_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "results/trend_chart.h"
#include "store/card_store.h"
#include "store/history_places.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testsupport::ProgramRun;
using testsupport::runProgram;

// Card n of a batch is recorded 15·n minutes after this moment, so card 4 is at 01:00 and card 10
// at 02:30. The times expected below follow from that.
const UtcTime kStart = *rfc3339Time("2026-03-01T00:00:00Z");

TEST(HistoryCommand, ArgumentsAreReadOrRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  ///< empty: read
  };
  const Case cases[] = {
      {{"pad-1"}, ""},
      {{"pad-1", "--since", "2026-03-01", "--until", "2026-03-02", "--format", "csv", "--out", "plots"}, ""},
      {{}, "no well given"},
      {{"pad-1", "pad-2"}, "one well at a time: \"pad-1\" and \"pad-2\" given"},
      {{"pad-1", "--since", "March"},
       "--since takes a day (2026-03-01) or an RFC 3339 time (2026-03-01T06:00:00Z), not \"March\""},
      {{"pad-1", "--format", "xml"}, "--format takes table, csv or json, not \"xml\""},
      {{"pad-1", "--colour", "red"}, "unknown option --colour"},
      {{"pad-1", "--db"}, "--db needs a value"},
      {{"pad-1", "--html", "--out", "page"}, ""},
  };
  for (const Case& c : cases) {
    // The case without arguments needs the guard, because back() on an empty vector is undefined.
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.back());
    const HistoryCommandLine parsed = parseHistoryArguments(c.arguments);
    EXPECT_EQ(parsed.error, c.error);
    // Options and an error exclude each other: a refused command line carries no options, and one
    // that was read has an empty error.
    EXPECT_EQ(parsed.options.has_value(), c.error.empty());
  }
  const HistoryOptions options = *parseHistoryArguments({"pad-1", "--since", "2026-03-01", "--until", "2026-03-02"}).options;
  EXPECT_EQ(options.since, rfc3339Time("2026-03-01T00:00:00Z"));
  EXPECT_EQ(options.until, rfc3339Time("2026-03-03T00:00:00Z"));  // a day for --until takes in the whole day
  EXPECT_EQ(options.db, "pumpcard.db");
  // A time of day is kept exactly as given; only a bare day is moved on to the following midnight.
  EXPECT_EQ(parseHistoryArguments({"pad-1", "--until", "2026-03-02T06:00:00Z"}).options->until,
            rfc3339Time("2026-03-02T06:00:00Z"));
}

class HistoryCommandTest : public ::testing::TestWithParam<std::string> {
 protected:
  // GoogleTest builds a new fixture object for each parameter, so the runs for the different kinds
  // of history do not share a folder.
  testsupport::TemporaryFolder folder_;
};

/// A batch of twelve cards of three wells, analysed into the history and
/// read back by `history` and `alerts` as a person and a tool would.
TEST_P(HistoryCommandTest, AnalysedCardsAreReadBackInTimeOrderWithTheirTrend) {
  const std::string db = testsupport::freshHistoryPlace(GetParam(), folder_);
  ASSERT_FALSE(db.empty());
  const fs::path wells = folder_.root / "wells";
  // Card n goes to well pad-(n mod 3), which gives each of the three wells four cards: pad-0 has
  // 0, 3, 6 and 9.
  testsupport::writeTimedWells(wells, 0, 12, kStart, 3);
  for (int run = 0; run < 2; ++run) {  // analysed twice: still each card once
    const ProgramRun analysed = runProgram(folder_.root, {"analyse", "--db", db, "--plots", "none", "wells"});
    ASSERT_EQ(analysed.status, 0) << analysed.err;
  }
  {
    // The enclosing block ends the life of this store before the program is started again on the
    // same history.
    OpenedCardStore opened = openCardStore(db, OpenMode::ExistingOnly);
    ASSERT_TRUE(opened.store) << opened.failure;
    // Two runs over 12 cards must leave 12 records, not 24.
    EXPECT_EQ(storedCounts(*opened.store).cards, 12);
    EXPECT_EQ(storedCounts(*opened.store).documents, 12);
    // The record holds what the well's result.json says.
    const std::optional<StoredCard> card = storedCard(*opened.store, "pad-1", kStart + minutes{15 * 4});
    ASSERT_TRUE(card);
    const nlohmann::json result = nlohmann::json::parse(card->resultJson);
    // Compared as text, so the stored document has to match the file byte for byte, not just hold
    // equal JSON values.
    EXPECT_EQ(card->resultJson, testsupport::readWholeFile(folder_.root / "pumpcard-out" / "well-4" / "result.json"));
    EXPECT_EQ(card->cardText, testsupport::readWholeFile(wells / "card-4.csv"));
    EXPECT_EQ(card->wellName, "Pad 1");
    EXPECT_EQ(card->condition, result["diagnosis"]["condition"]);
    // Exact equality of doubles: the figure must come back from the database without any rounding.
    EXPECT_EQ(card->fillagePct, result["diagnosis"]["fillage_pct"].get<double>());
    EXPECT_EQ(card->peakLoadLb, result["figures"]["max_polished_rod_load_lb"].get<double>());
    EXPECT_EQ(card->programVersion, "0.1.0");
  }

  // pad-1 has the cards 1, 4, 7 and 10; from 01:00 to 02:00 only card 4.
  const ProgramRun csv = runProgram(folder_.root, {"history", "pad-1", "--db", db, "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves the later
  // columns open.
  EXPECT_EQ(line.rfind("recorded_at,condition,", 0), 0u) << line;
  std::vector<std::string> times;
  while (std::getline(lines, line)) times.push_back(line.substr(0, line.find(',')));
  // Comparing whole vectors checks the order as well as the content: cards 1, 4, 7 and 10 at 15
  // minutes a card.
  EXPECT_EQ(times, (std::vector<std::string>{"2026-03-01T00:15:00Z", "2026-03-01T01:00:00Z", "2026-03-01T01:45:00Z",
                                             "2026-03-01T02:30:00Z"}));
  // Both bounds fall exactly on a card. Card 4 at 01:00 is included by --since, while card 7 at
  // 01:45 is left out by --until, so the range is half open.
  const ProgramRun json = runProgram(folder_.root, {"history", "pad-1", "--db", db, "--format", "json", "--since",
                                                    "2026-03-01T01:00:00Z", "--until", "2026-03-01T01:45:00Z"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json rows = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["recorded_at"], "2026-03-01T01:00:00Z");

  const ProgramRun table = runProgram(folder_.root, {"history", "pad-1", "--db", db, "--out", "plots"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("recorded (UTC)"), std::string::npos);
  EXPECT_NE(table.out.find("2026-03-01 02:30"), std::string::npos);
  const fs::path trend = folder_.root / "plots" / "trend.svg";
  ASSERT_TRUE(fs::exists(trend));
  // Checked first because a missing xmllint would also make the next call return non-zero, and
  // that would look like a malformed drawing.
  ASSERT_EQ(std::system("command -v xmllint >/dev/null 2>&1"), 0) << "xmllint (Debian libxml2-utils) is needed";
  EXPECT_EQ(std::system(("xmllint --noout '" + trend.string() + "'").c_str()), 0);
  const std::string svg = testsupport::readWholeFile(trend);
  for (const char* title : {"pump fillage (%)", "pump intake pressure (psi)", "production at the measured fillage (bbl/day)",
                            "peak polished-rod load (lb)"}) {
    EXPECT_NE(svg.find(title), std::string::npos) << title;
  }

  // A history that exists but has no card of the well gives status 1; a history that does not
  // exist gives 2, as the last test shows.
  const ProgramRun none = runProgram(folder_.root, {"history", "pad-9", "--db", db});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no card of the well \"pad-9\""), std::string::npos) << none.err;

  // The cards are long past: every well has been silent for more than a day.
  const ProgramRun alerts = runProgram(folder_.root, {"alerts", "--db", db});
  EXPECT_EQ(alerts.status, 1) << alerts.err;
  for (const char* well : {"pad-0", "pad-1", "pad-2"}) {
    EXPECT_NE(alerts.out.find(std::string(well) + "  "), std::string::npos) << alerts.out;
  }
  // 02:30 is card 10, the latest of pad-1; the last cards of pad-0 and pad-2 are at 02:15 and
  // 02:45.
  EXPECT_NE(alerts.out.find("no card: latest 2026-03-01T02:30:00Z"), std::string::npos) << alerts.out;
  // With a start later than all the cards there is nothing to report, which means status 0 and an
  // empty output.
  const ProgramRun quiet = runProgram(folder_.root, {"alerts", "--db", db, "--since", "2100-01-01"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
}

INSTANTIATE_TEST_SUITE_P(Histories, HistoryCommandTest,
                         ::testing::Values(testsupport::kSqlite, testsupport::kPostgres),
                         testsupport::historyKindName);

// Counts occurrences, overlapping ones included, since the search resumes one character after each
// match: "aa" is found twice in "aaa". An empty part matches at each position and at the end,
// giving size + 1.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

/// The pages to look at: each well's page of `analyse --html --db` shows the
/// trend of all its cards, those of the batch too, and `history --html`
/// writes a page of a well's cards with their drawings beside its trend.
TEST(HistoryCommand, TheHistoryIsShownAsPagesWithTheTrend) {
  testsupport::TemporaryFolder folder;
  const std::string db = (folder.root / "fleet.db").string();
  testsupport::writeTimedWells(folder.root / "wells", 0, 12, kStart, 3);
  const ProgramRun analysed = runProgram(folder.root, {"analyse", "--html", "--db", db, "wells"});
  ASSERT_EQ(analysed.status, 0) << analysed.err;
  const fs::path out = folder.root / "pumpcard-out";
  ASSERT_EQ(std::system("command -v xmllint >/dev/null 2>&1"), 0) << "xmllint (Debian libxml2-utils) is needed";
  // The output folders are numbered by card, not by well: well-1 and well-4 both belong to pad-1,
  // and well-0 to pad-0.
  for (const char* well : {"well-0", "well-1", "well-4"}) {
    SCOPED_TRACE(well);
    const fs::path trend = out / well / "trend.svg";
    ASSERT_TRUE(fs::exists(trend));
    EXPECT_EQ(std::system(("xmllint --noout '" + trend.string() + "'").c_str()), 0);
    EXPECT_NE(testsupport::readWholeFile(out / well / "well.html").find("<img src=\"trend.svg\""), std::string::npos);
  }
  // pad-1's cards 1, 4, 7 and 10 have one trend, of all four.
  const std::string padOne = testsupport::readWholeFile(out / "well-1" / "trend.svg");
  // The two can be equal only if the trend beside card 1 already takes in the later cards 4, 7 and
  // 10, so it cannot be drawn from the cards stored up to that point.
  EXPECT_EQ(padOne, testsupport::readWholeFile(out / "well-4" / "trend.svg"));
  EXPECT_NE(padOne, testsupport::readWholeFile(out / "well-0" / "trend.svg"));
  OpenedCardStore opened = openCardStore(db, OpenMode::ExistingOnly);
  ASSERT_TRUE(opened.store) << opened.failure;
  const CardHistory history = cardHistory(*opened.store, "pad-1", std::nullopt, std::nullopt);
  ASSERT_EQ(history.cards.size(), 4u);
  // Drawing the stored cards in this process must give the same bytes as the program's file, which
  // ties the page to the contents of the history.
  EXPECT_EQ(padOne, trendSvg(history.cards, "Pad 1"));
  // Without the history, or without plots, no trend.
  ASSERT_EQ(runProgram(folder.root, {"analyse", "--html", "--out", "plain", "wells"}).status, 0);
  // The separate output folder matters here: pumpcard-out still holds the trends of the first run.
  EXPECT_FALSE(fs::exists(folder.root / "plain" / "well-1" / "trend.svg"));
  EXPECT_EQ(testsupport::readWholeFile(folder.root / "plain" / "well-1" / "well.html").find("trend.svg"),
            std::string::npos);

  const ProgramRun page = runProgram(folder.root, {"history", "pad-1", "--db", db, "--html", "--out", "page"});
  ASSERT_EQ(page.status, 0) << page.err;
  // With --html and no --format, the output is just the path of the page, relative as --out was
  // given.
  EXPECT_EQ(page.out, (fs::path("page") / "history.html").string() + "\n");
  const std::string html = testsupport::readWholeFile(folder.root / "page" / "history.html");
  EXPECT_EQ(count(html, "<tr data-condition="), 4u);
  EXPECT_EQ(count(html, "<svg class=\"minicard\""), 4u);
  EXPECT_NE(html.find("<img src=\"trend.svg\""), std::string::npos);
  EXPECT_EQ(testsupport::readWholeFile(folder.root / "page" / "trend.svg"), padOne);
  // With --format the cards go to the standard output as well.
  const ProgramRun both =
      runProgram(folder.root, {"history", "pad-1", "--db", db, "--html", "--out", "page", "--format", "csv"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out.rfind("recorded_at,condition,", 0), 0u) << both.out;
}

TEST(HistoryCommand, AHistoryThatIsNotThereIsNotMade) {
  testsupport::TemporaryFolder folder;
  const ProgramRun run = runProgram(folder.root, {"history", "pad-1", "--db", "none.db"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no card history at none.db"), std::string::npos) << run.err;
  // A mistyped path must not leave a new, empty database behind.
  EXPECT_FALSE(fs::exists(folder.root / "none.db"));
}

}  // namespace
}  // namespace pumpcard
