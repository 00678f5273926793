/*
 * Runs the analysis on real well files and checks the stored card that storedCardOf builds from
 * the outcome, the result text and the card text. The first test takes example wells and compares
 * the record with the result text parsed independently. The other two analyse one generated well,
 * then alter its outcome by hand to see which source the record draws on and when the caller is
 * warned.
 */
#include "app/card_record.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "results/well_results.h"

#include "store/history_places.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

/// An analysed well of the generated set, and its result.json.
struct AnalysedWell {
  testsupport::TemporaryFolder folder;
  WellOutcome outcome;
  AnalysedWell() {
    // The wells must be on disk before the analysis below reads one. Well 5 gets a recorded time
    // of its own, 01:15, 75 minutes after the time passed here; the last test relies on that
    // value.
    testsupport::writeTimedWells(folder.root, 5, 1, *rfc3339Time("2026-03-01T00:00:00Z"));
    outcome = analyseWellFile(folder.root / "well-5.toml", std::nullopt);
  }
};

/// A figure of result.json: its number, or nothing for null or a missing key.
std::optional<double> jsonFigure(const nlohmann::json& object, const char* key) {
  // The key is looked up before it is read, because [] on a const JSON object must not be given a
  // missing key.
  if (!object.is_object() || !object.contains(key) || !object[key].is_number()) return std::nullopt;
  return object[key].get<double>();
}

TEST(CardRecord, TheRecordHoldsTheFiguresOfTheResultFile) {
  // Wells of every kind the examples have: a normal steel string, fluid
  // pound, a tapered fiberglass string, a unit with its ratings (loadings
  // over and under 100 %), and simulated conditions; each record is read
  // against result.json parsed here.
  const fs::path examples = fs::path(PUMPCARD_SOURCE_DIR) / "examples";
  const std::vector<fs::path> wells = {
      examples / "steel-normal" / "well.toml",       examples / "fluid-pound" / "well.toml",
      examples / "tapered-fiberglass" / "well.toml", examples / "equipment-loading" / "well.toml",
      examples / "simulated" / "gas" / "card.toml",  examples / "simulated" / "tv_leak" / "card.toml"};
  // Counts the wells with at least one loading, so that the worst-loading check cannot pass merely
  // because both sides were empty for every well.
  int loadings = 0;
  for (const fs::path& file : wells) {
    SCOPED_TRACE(file.string());
    WellOutcome outcome = analyseWellFile(file, std::nullopt);
    ASSERT_TRUE(outcome.analysis) << outcome.failure;
    // Added before the result text is written, so the JSON and the record must both carry it and
    // the lists compared below are not both empty.
    outcome.warnings.push_back("a warning of the batch");
    const std::string result = resultJson(outcome);
    std::vector<std::string> warnings;
    const StoredCard card = storedCardOf(outcome, result, "card text", UtcTime{}, warnings);
    const nlohmann::json json = nlohmann::json::parse(result);
    const nlohmann::json& diagnosis = json["diagnosis"];
    const nlohmann::json& loading = json["loading"];
    EXPECT_EQ(card.wellName, json["name"].get<std::string>());
    EXPECT_EQ(card.condition, diagnosis["condition"].get<std::string>());
    // Compared without a tolerance: the record must hold exactly the number that the result text
    // parses to.
    EXPECT_EQ(card.confidence, diagnosis["condition_confidence"].get<double>());
    // A null in the JSON becomes an empty optional, which no stored number equals, so a missing
    // figure cannot pass as 0.
    EXPECT_EQ(card.fillagePct, jsonFigure(diagnosis, "fillage_pct"));
    EXPECT_EQ(card.intakePressurePsi, jsonFigure(diagnosis, "pump_intake_pressure_psi"));
    EXPECT_EQ(card.fluidLoadLb, jsonFigure(diagnosis, "fluid_load_lb"));
    EXPECT_EQ(card.productionBblDay, jsonFigure(diagnosis, "production_bbl_day"));
    // Unlike the optional figures, this one must be a number for each well: get throws on null.
    EXPECT_EQ(card.peakLoadLb, json["figures"]["max_polished_rod_load_lb"].get<double>());
    std::optional<double> worst;
    for (const char* key : {"max_rod_loading_pct", "gearbox_loading_pct", "structure_loading_pct"}) {
      const std::optional<double> value = jsonFigure(loading, key);
      // Keeps the largest loading present: 80, null and 112 give 112, and three nulls leave it
      // empty.
      if (value && (!worst || *value > *worst)) worst = value;
    }
    EXPECT_EQ(card.worstLoadingPct, worst);
    loadings += worst.has_value();
    EXPECT_EQ(card.warnings, json["warnings"].get<std::vector<std::string>>());
    EXPECT_EQ(card.resultJson, result);
    EXPECT_EQ(card.cardText, "card text");
    EXPECT_EQ(card.programVersion, kProgramVersion);
  }
  EXPECT_GT(loadings, 0) << "no well of the set has a loading to compare";
}

TEST(CardRecord, TheRecordTakesTheWellIdAndTheWarningsBeforeItsOwn) {
  AnalysedWell well;
  ASSERT_TRUE(well.outcome.analysis) << well.outcome.failure;
  // With no time in the well file and none in the card text below, the record falls back to the
  // run's time, which is what adds the second warning.
  well.outcome.analysis->well.recordedAt.reset();
  well.outcome.warnings = {"w1"};
  // The same list is both the outcome's warnings and the place for new ones, so the record must
  // take its copy before the call appends to it.
  std::vector<std::string>& warnings = well.outcome.warnings;
  const StoredCard card = storedCardOf(well.outcome, "{}", "0,1\n", UtcTime{}, warnings);
  // The result text passed in is a bare {}, so the id has to come from the outcome.
  EXPECT_EQ(card.wellId, "pad-1");
  EXPECT_EQ(card.warnings, (std::vector<std::string>{"w1"}));
  EXPECT_EQ(warnings.size(), 2u);  // the run's time is named to the engineer, not stored as the card's warning
}

TEST(CardRecord, TheRecordedTimeComesFromTheWellFileThenTheCardThenTheRun) {
  AnalysedWell well;
  ASSERT_TRUE(well.outcome.analysis) << well.outcome.failure;
  const UtcTime run = *rfc3339Time("2026-12-21T02:00:00Z");
  const std::string card = "# recorded_at: 2026-04-01T00:00:00Z\n0,1\n";
  struct Case {
    const char* what;
    bool wellTime;
    std::string cardText;
    const char* recorded;
    bool warned;
  };
  // Each row takes away the source that won the row before. In the first, the card's time of 1
  // April is present too and must lose to the well file's.
  const Case cases[] = {
      {"well file", true, card, "2026-03-01T01:15:00Z", false},
      {"card", false, card, "2026-04-01T00:00:00Z", false},
      {"run", false, "0,1\n", "2026-12-21T02:00:00Z", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WellOutcome outcome = well.outcome;
    if (!c.wellTime) outcome.analysis->well.recordedAt.reset();
    std::vector<std::string> warnings;
    const StoredCard stored = storedCardOf(outcome, "{}", c.cardText, run, warnings);
    EXPECT_EQ(rfc3339Text(stored.recordedAt), c.recorded);
    // The time of analysis is the run's in each case, whichever source gave the recorded time.
    EXPECT_EQ(stored.analysedAt, run);
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
  }
}

}  // namespace
}  // namespace pumpcard
