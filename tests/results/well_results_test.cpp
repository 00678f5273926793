/*
 * Runs the analysis of one example well and checks that its results agree across the JSON text,
 * the summary row and the diagnosis text. Both tests start from analyseWellFile, stop at once when
 * it yields no analysis, and parse the output of resultJson back to use its numbers as the
 * reference. The first holds the rounded strings of the row against those numbers; the second
 * holds the report's figures inside the diagnosis against the figures section and recomputes the
 * difference flags.
 */
#include "results/well_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

namespace pumpcard {
namespace {

const std::filesystem::path kExamples = std::filesystem::path(PUMPCARD_SOURCE_DIR) / "examples";

// The summary shows each figure at the precision of its measurement, the
// same value result.json keeps in full to within half its last place.
TEST(SummaryRow, FiguresAreShownAtThePrecisionOfTheirMeasurement) {
  const WellOutcome outcome = analyseWellFile(kExamples / "steel-normal" / "well.toml", std::nullopt);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;
  const nlohmann::json result = nlohmann::json::parse(resultJson(outcome));
  const nlohmann::json& figures = result["figures"];
  const nlohmann::json& diagnosis = result["diagnosis"];
  // Each value converts from JSON to double while the table is built, so a null figure throws here
  // and fails the test before any comparison.
  const struct {
    const char* column;
    int decimals;
    double full;  ///< as result.json holds it
  } cases[] = {
      {"strokes_per_minute", 2, result["strokes_per_minute"]},
      {"stroke_length_in", 2, result["stroke_length_in"]},
      {"max_polished_rod_load_lb", 0, figures["max_polished_rod_load_lb"]},
      {"polished_rod_horsepower_hp", 2, figures["polished_rod_horsepower_hp"]},
      {"peak_torque_in_lb", 0, figures["peak_torque_in_lb"]},
      {"report_maximum_pumpstroke_in", 2, figures["maximum_pumpstroke_in"]},
      {"report_effective_pumpstroke_in", 2, figures["effective_pumpstroke_in"]},
      {"report_theoretical_pumping_rate_bbl_day", 1, figures["theoretical_pumping_rate_bbl_day"]},
      {"condition_confidence", 2, diagnosis["condition_confidence"]},
      {"diagnosis_gross_stroke_in", 2, diagnosis["gross_stroke_in"]},
      {"diagnosis_net_stroke_in", 2, diagnosis["net_stroke_in"]},
      {"fillage_pct", 1, diagnosis["fillage_pct"]},
      {"fluid_load_lb", 0, diagnosis["fluid_load_lb"]},
      {"pump_intake_pressure_psi", 1, diagnosis["pump_intake_pressure_psi"]},
      {"diagnosis_pump_displacement_bbl_day", 1, diagnosis["pump_displacement_bbl_day"]},
      {"diagnosis_production_bbl_day", 1, diagnosis["production_bbl_day"]},
      {"min_polished_rod_load_lb", 0, *std::min_element(result["surface_card"]["load_lb"].begin(),
                                                         result["surface_card"]["load_lb"].end())},
  };
  const SummaryRow row = summaryRow(outcome);
  const std::vector<std::string>& columns = summaryColumns();
  // Must stop the test on a mismatch, because the loops below index the row by column position.
  ASSERT_EQ(row.values.size(), columns.size());
  std::map<std::string, std::string> values;
  // Keyed by column name, so the cases need not follow the column order; at() then throws for a
  // name the row lacks.
  for (std::size_t k = 0; k < columns.size(); ++k) values[columns[k]] = row.values[k];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    const std::string& text = values.at(c.column);
    // Two decimals give \.[0-9]{2}, so 98.50 matches and 98.5 does not; with zero decimals even a
    // bare point is refused.
    const std::string decimals = c.decimals == 0 ? "" : "\\.[0-9]{" + std::to_string(c.decimals) + "}";
    EXPECT_TRUE(std::regex_match(text, std::regex("-?[0-9]+" + decimals))) << text;
    // Half a unit of the last place: 0.005 for two decimals, 0.5 for none. The tiny factor admits
    // a tie whose floating-point difference lands just above the half.
    EXPECT_LE(std::fabs(std::stod(text) - c.full), 0.5 * std::pow(10.0, -c.decimals) * (1 + 1e-9)) << text;
  }
  EXPECT_EQ(values.at("condition"), std::string(conditionKey(outcome.analysis->diagnosis.condition)));
  EXPECT_EQ(values.at("condition_text"), std::string(conditionText(outcome.analysis->diagnosis.condition)));
  EXPECT_EQ(values.at("pump_depth_ft"), "4600");  // the rods reach the pump: 2000 + 2600 ft
  // No figure of the row is a float's long tail.
  for (std::size_t k = 0; k < columns.size(); ++k) {
    // Only columns marked as numbers are bounded, since condition texts may be longer. An
    // unrounded 12.300000000000001 takes 18 characters and would fail.
    if (row.number[k]) {
      EXPECT_LE(row.values[k].size(), 10u) << columns[k] << " " << row.values[k];
    }
  }
}

// The valve-test report's flowing pressure and working fluid depth stand
// beside the card's intake pressure and fluid level, each named by its
// source, and a difference over 15 % of the report's figure is flagged.
TEST(DiagnosisText, ShowsTheReportsFiguresBesideTheCardsAndFlagsADifference) {
  const WellOutcome outcome = analyseWellFile(kExamples / "steel-normal" / "well.toml", std::nullopt);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;
  const nlohmann::json result = nlohmann::json::parse(resultJson(outcome));
  const nlohmann::json& report = result["diagnosis"]["report"];
  // Checked first because two nulls would also compare equal below.
  ASSERT_TRUE(report["flowing_pressure_psi"].is_number());
  EXPECT_EQ(report["flowing_pressure_psi"], result["figures"]["flowing_pressure_psi"]);
  EXPECT_EQ(report["working_fluid_depth_ft"], result["figures"]["working_fluid_depth_ft"]);
  const std::string text = diagnosisText(*outcome.analysis);
  EXPECT_NE(text.find("Flowing pressure (valve-test report): "), std::string::npos) << text;
  EXPECT_NE(text.find("Working fluid depth (valve-test report): "), std::string::npos) << text;
  const struct {
    const char* card;
    const char* reported;
    const char* flag;
  } pairs[] = {{"pump_intake_pressure_psi", "flowing_pressure_psi", "flowing_pressure_differs"},
               {"fluid_level_ft", "working_fluid_depth_ft", "working_fluid_depth_differs"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.card);
    const nlohmann::json& card = result["diagnosis"][pair.card];
    // Without a card figure there is nothing to compare, yet the flag must still be present as a
    // boolean false.
    if (!card.is_number()) {
      EXPECT_FALSE(report[pair.flag].get<bool>());
      continue;
    }
    const double reported = report[pair.reported];
    // The limit is relative to the report's figure, not the card's: for a reported 1000, a card
    // value of 1149 is not flagged and 1151 is.
    EXPECT_EQ(report[pair.flag].get<bool>(), std::fabs(card.get<double>() - reported) > 0.15 * std::fabs(reported));
  }
}

}  // namespace
}  // namespace pumpcard
