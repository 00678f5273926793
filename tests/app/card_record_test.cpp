#include "app/card_record.h"

#include <gtest/gtest.h>

#include "store/history_places.h"

namespace pumpcard {
namespace {

/// An analysed well of the generated set, and its result.json.
struct AnalysedWell {
  testsupport::TemporaryFolder folder;
  WellOutcome outcome;
  AnalysedWell() {
    testsupport::writeTimedWells(folder.root, 5, 1, *rfc3339Time("2026-03-01T00:00:00Z"));
    outcome = analyseWellFile(folder.root / "well-5.toml", std::nullopt);
  }
};

TEST(CardRecord, TheRecordHoldsTheFiguresOfTheResultFile) {
  AnalysedWell well;
  ASSERT_TRUE(well.outcome.analysis) << well.outcome.failure;
  const std::string result =
      "{\"name\": \"Pad 1\", \"warnings\": [\"w1\", \"w2\"], \"figures\": {\"max_polished_rod_load_lb\": 10520.5},"
      " \"diagnosis\": {\"condition\": \"fluid_pound\", \"condition_confidence\": 0.75, \"fillage_pct\": 61.25,"
      " \"fluid_load_lb\": 3400, \"pump_intake_pressure_psi\": null, \"production_bbl_day\": 120.5},"
      " \"loading\": {\"max_rod_loading_pct\": 92.5, \"gearbox_loading_pct\": 104.25}, \"structure_loading_pct\": 80}";
  std::vector<std::string> warnings;
  const StoredCard card = storedCardOf(well.outcome, result, "card text", UtcTime{}, warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(card.wellId, "pad-1");
  EXPECT_EQ(rfc3339Text(card.recordedAt), "2026-03-01T01:15:00Z");
  EXPECT_EQ(card.wellName, "Pad 1");
  EXPECT_EQ(card.condition, "fluid_pound");
  EXPECT_EQ(card.confidence, 0.75);
  EXPECT_EQ(card.fillagePct, 61.25);
  EXPECT_EQ(card.fluidLoadLb, 3400);
  EXPECT_FALSE(card.intakePressurePsi);  // not determinable
  EXPECT_EQ(card.peakLoadLb, 10520.5);
  EXPECT_EQ(card.productionBblDay, 120.5);
  EXPECT_EQ(card.worstLoadingPct, 104.25);
  EXPECT_EQ(card.warnings, (std::vector<std::string>{"w1", "w2"}));
  EXPECT_EQ(card.resultJson, result);
  EXPECT_EQ(card.cardText, "card text");
  EXPECT_EQ(card.programVersion, kProgramVersion);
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
    EXPECT_EQ(stored.analysedAt, run);
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
  }
}

}  // namespace
}  // namespace pumpcard
