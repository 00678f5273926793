/*
 * Holds the demo's built-in wells to the example files on disk, then holds the diagnosis of those
 * examples to the truth files beside them. The first test makes the built-in text and the files
 * equal, which is why the second can analyse the files and still speak for the demo. The last test
 * needs no analysis: it feeds handmade summaries to the text that sets each stated condition
 * beside the program's call.
 */
#include "app/demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "diagnose/pump_condition.h"
#include "digital/card_analysis.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PUMPCARD_SOURCE_DIR) / "examples";

/// The atmosphere's pressure, psi: a gauge intake pressure below its
/// negative is below a vacuum.
constexpr double kAtmospherePsi = 14.7;

TEST(DemoExamples, TheBuiltInWellsAreTheExamplesAsTheyAreNow) {
  // Without the count, an empty list would pass the loop below unchecked.
  ASSERT_EQ(bundledDigitalWells().size(), 3u);
  for (const DemoDigitalWell& well : bundledDigitalWells()) {
    SCOPED_TRACE(well.name);
    // Compared byte for byte, so an edit to an example fails here until the built-in copy matches
    // it again.
    EXPECT_EQ(well.wellFile, testsupport::readWholeFile(kExamples / well.name / "well.toml"));
    EXPECT_EQ(well.card, testsupport::readWholeFile(kExamples / well.name / "card.csv"));
  }
}

// Each example's card is the forward model's for the condition the demo
// states, and the diagnosis of the card calls that condition with figures a
// pump can have, close to the forward model's own.
TEST(DemoExamples, EachExampleIsCalledItsStatedConditionWithPossibleFigures) {
  // The forward model's condition names beside the diagnosis's.
  const std::map<std::string, std::string> diagnosisKey = {{"full", "full_pump"}, {"fluid_pound", "fluid_pound"}};
  for (const DemoDigitalWell& well : bundledDigitalWells()) {
    SCOPED_TRACE(well.name);
    const nlohmann::json truth =
        nlohmann::json::parse(testsupport::readWholeFile(kExamples / well.name / "card.truth.json"));
    const std::string simulated = truth.at("condition").at("name");
    // Stops with the unknown name in the message; the lookup on the next line would throw instead.
    // A new simulated condition needs an entry in the map above.
    ASSERT_EQ(diagnosisKey.count(simulated), 1u) << simulated;
    EXPECT_EQ(diagnosisKey.at(simulated), well.statedCondition);

    const WellOutcome outcome = analyseWellFile(kExamples / well.name / "well.toml", std::nullopt);
    ASSERT_TRUE(outcome.analysis) << outcome.failure;
    const PumpDiagnosis& d = outcome.analysis->diagnosis;
    // The condition and figures below are compared only once the card counts as read; otherwise
    // the reason is shown.
    ASSERT_TRUE(d.cardRead) << d.reason;
    EXPECT_EQ(conditionKey(d.condition), well.statedCondition) << d.reason;

    const double pumpDepthFt = truth.at("pump_depth_ft");
    ASSERT_TRUE(d.pumpIntakePressurePsi) << d.intakeNote;
    // The intake pressure is a gauge figure, so it may be negative, but not below -14.7 psi.
    EXPECT_GE(*d.pumpIntakePressurePsi, -kAtmospherePsi);
    ASSERT_TRUE(d.fluidLevelFt) << d.fluidLevelNote;
    EXPECT_GE(*d.fluidLevelFt, 0.0);
    EXPECT_LE(*d.fluidLevelFt, pumpDepthFt);
    EXPECT_GE(d.fillagePct, 0.0);
    EXPECT_LE(d.fillagePct, 100.0);
    // A pump cannot produce more than it displaces.
    EXPECT_LE(d.productionBblDay, d.pumpDisplacementBblDay);

    // Against the forward model's truth: intake within 10 % or 30 psi,
    // fillage within 5 points, fluid load within 3 %.
    const double intake = truth.at("pump_intake_pressure_psi");
    // The wider of the two limits holds: an intake of 200 psi allows 30 psi either way, one of 500
    // psi allows 50, and they meet at 300.
    EXPECT_NEAR(*d.pumpIntakePressurePsi, intake, std::max(0.1 * intake, 30.0));
    // The truth gives fillage as a fraction and the diagnosis as a percentage: 0.85 becomes 85 and
    // allows 80 to 90.
    EXPECT_NEAR(d.fillagePct, 100 * truth.at("fillage").get<double>(), 5.0);
    const double fluidLoad = truth.at("fluid_load_lb");
    // The limit grows with the load: 4000 lb allows 120 lb either way.
    EXPECT_NEAR(d.fluidLoadLb, fluidLoad, 0.03 * fluidLoad);
  }
}

TEST(DemoExamples, TheStatedConditionStandsBesidePumpcardsCall) {
  const std::vector<DemoDigitalWell> wells = {
      {"steel-normal", "", "", "full_pump"}, {"fluid-pound", "", "", "fluid_pound"}, {"bad", "", "", "full_pump"}};
  // Summary entries carry no well names, so they are matched to the wells by position. In the
  // first case 0.996 is rounded to 1.00, a differing call is shown as it is, and the failed entry
  // gives its error in place of its null condition. A summary of one entry leaves the second and
  // third wells not analysed.
  const struct {
    const char* what;
    std::string summary;
    std::string text;
  } cases[] = {
      {"every well read",
       R"([{"status": "ok", "condition": "full_pump", "condition_confidence": 0.996},
           {"status": "ok", "condition": "gas_interference", "condition_confidence": 0.5},
           {"status": "failed", "error": "well.toml:3: no card", "condition": null}])",
       "  steel-normal        stated full_pump, pumpcard says full_pump (confidence 1.00)\n"
       "  fluid-pound         stated fluid_pound, pumpcard says gas_interference (confidence 0.50)\n"
       "  bad                 stated full_pump, pumpcard could not read it: well.toml:3: no card\n"},
      {"a short summary", R"([{"status": "ok", "condition": "full_pump", "condition_confidence": 1}])",
       "  steel-normal        stated full_pump, pumpcard says full_pump (confidence 1.00)\n"
       "  fluid-pound         stated fluid_pound, not analysed\n"
       "  bad                 stated full_pump, not analysed\n"},
      {"no summary", "",
       "  steel-normal        stated full_pump, not analysed\n"
       "  fluid-pound         stated fluid_pound, not analysed\n"
       "  bad                 stated full_pump, not analysed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole text is compared, so column widths and line ends count too.
    EXPECT_EQ(statedAndCalledText(wells, c.summary), c.text);
  }
}

}  // namespace
}  // namespace pumpcard
