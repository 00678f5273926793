#include "digital/card_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "app/sequence.h"
#include "emulated/simulated_tablet.h"
#include "support/temporary_drive.h"
#include "support/temporary_folder.h"
#include "support/test_devices.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PUMPCARD_SOURCE_DIR) / "examples";

/// The interactive program on an example: its tablet trace on a simulated
/// tablet, its answers typed, the file branch.
struct InteractiveRun {
  explicit InteractiveRun(const std::string& example)
      : tablet(*parseTabletScript(testsupport::readWholeFile(kExamples / example / "trace.tab"), nullptr)),
        bench(testsupport::readWholeFile(kExamples / example / "answers.txt")) {
    bench.standDriveOn(disk.root.string());
    bench.devices.channel.device = &tablet;
    status = runProgram(bench.devices, state);
  }
  SimulatedTablet tablet;
  testsupport::TemporaryDrive disk;
  testsupport::TestDevices bench;
  AnalysisState state;
  int status = -1;
};

/// Every number of the report's figure lines ("Flowing Pressure = 290 psi"),
/// in order, by the words before it.
std::vector<std::pair<std::string, double>> reportFigures(const std::string& report) {
  std::vector<std::pair<std::string, double>> figures;
  const std::regex figure(R"(^ +([A-Za-z][^=\r\n]*?) ?= *(-?[0-9.]+))");
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    std::smatch match;
    if (std::regex_search(line, match, figure)) figures.emplace_back(match[1], std::stod(match[2]));
    start = end + 1;
  }
  return figures;
}

class ExampleWell : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleWell, TheDigitalCardGivesTheInteractiveRunsCardAndFigures) {
  const std::string example = GetParam();
  InteractiveRun traced(example);
  ASSERT_EQ(traced.status, 0) << traced.bench.transcript();
  const WellOutcome outcome = analyseWellFile(kExamples / example / "well.toml", std::nullopt);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;
  const CardAnalysis& digital = *outcome.analysis;
  EXPECT_EQ(digital.motion, MotionSource::Crank);  // the examples' cards have no times

  // The trace resolves the card to one tablet count: a count of stroke in
  // position, a count of the calibration's load span in load. The perfect
  // trace of the digital card may fall anywhere within it, twice over (the
  // trace's points and the card's samples are not the same).
  const AnalysisState& t = traced.state;
  const double positionCount = t.StrokeLength / (t.TurnPoint.x - t.BeginPoint.x);
  const double loadCount = (t.PeakPolishedRodLoad - t.MinimumPolishedRodLoad) / (t.TopPoint.y - t.BottomPoint.y);
  // Each point of the digital card lies on the traced card, within the
  // trace's resolution: its distance, in tablet counts, to the polyline of
  // the traced card's points on the same half of the stroke. (Point by point
  // the two differ more where the card is steep: a part of a count of
  // position there is many pounds.)
  double worstPosition = 0;
  double worstDistance = 0;
  for (int i = 1; i <= kCardPoints; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    worstPosition = std::max(worstPosition, std::fabs(double{digital.state.SurfacePosition[n]} - t.SurfacePosition[n]));
    const int first = i <= kCardPoints / 2 ? 1 : kCardPoints / 2;
    const int last = i <= kCardPoints / 2 ? kCardPoints / 2 + 1 : kCardPoints;
    double nearest = 1e300;
    for (int j = first; j < last; ++j) {
      const std::size_t a = static_cast<std::size_t>(j);
      const double ax = t.SurfacePosition[a] / positionCount, ay = t.SurfaceLoad[a] / loadCount;
      const double bx = t.SurfacePosition[a + 1] / positionCount, by = t.SurfaceLoad[a + 1] / loadCount;
      const double px = digital.state.SurfacePosition[n] / positionCount, py = digital.state.SurfaceLoad[n] / loadCount;
      const double dx = bx - ax, dy = by - ay;
      const double along = dx * dx + dy * dy > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0) : 0.0;
      nearest = std::min(nearest, std::hypot(px - ax - along * dx, py - ay - along * dy));
    }
    worstDistance = std::max(worstDistance, nearest);
  }
  EXPECT_LE(worstPosition, 2 * positionCount + 0.5);
  EXPECT_LE(worstDistance, 2.0);
  RecordProperty("worst_position_in", std::to_string(worstPosition));
  RecordProperty("worst_distance_counts", std::to_string(worstDistance));

  // Every figure the report prints, within 0.5 % (or the last printed digit).
  const auto tracedFigures = reportFigures(traced.bench.report());
  const auto digitalFigures = reportFigures(digital.report);
  ASSERT_EQ(tracedFigures.size(), digitalFigures.size()) << digital.report;
  ASSERT_GE(tracedFigures.size(), 20u);
  for (std::size_t k = 0; k < tracedFigures.size(); ++k) {
    SCOPED_TRACE(tracedFigures[k].first);
    EXPECT_EQ(tracedFigures[k].first, digitalFigures[k].first);
    const double expected = tracedFigures[k].second;
    EXPECT_NEAR(digitalFigures[k].second, expected, std::max(0.005 * std::fabs(expected), 1.0));
  }
  EXPECT_NE(digital.report.find("      Data saved under:     export.prn\r\n"), std::string::npos);
  EXPECT_EQ(std::count(digital.exportFile.begin(), digital.exportFile.end(), '\n'), digital.state.GridCount);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleWell,
                         ::testing::Values("steel-normal", "tapered-fiberglass", "fluid-pound"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(CardAnalysis, ACardWithTimesIsAnalysedOnItsOwnMotionAndAFaultIsTheWellsFailure) {
  testsupport::TemporaryFolder folder;
  // A harmonic card at 10 strokes a minute with a constant load: all times known.
  std::string card = "time,position,load\n";
  for (int k = 0; k < 200; ++k) {
    const double phase = 2 * M_PI * k / 200;
    card += std::to_string(0.03 * k) + "," + std::to_string(50 - 50 * std::cos(phase)) + "," +
            std::to_string(9000 + 2000 * std::sin(phase)) + "\n";
  }
  testsupport::writeWholeFile(folder.root / "card.csv", card);
  const std::string well =
      "name = \"Timed\"\ncard = \"card.csv\"\ndamping = 0.1\nplunger_diameter_in = 1.5\n"
      "tubing_head_pressure_psi = 100\nfluid_gravity = 1\n[[rods]]\ndiameter_in = 0.875\nlength_ft = 4000\n"
      "material = \"steel\"\n";
  testsupport::writeWholeFile(folder.root / "timed.toml", well);
  const WellOutcome timed = analyseWellFile(folder.root / "timed.toml", std::nullopt);
  ASSERT_TRUE(timed.analysis) << timed.failure;
  EXPECT_EQ(timed.analysis->motion, MotionSource::Card);
  EXPECT_NEAR(timed.analysis->strokesPerMinute, 10, 1e-9);
  const WellOutcome crank = analyseWellFile(folder.root / "timed.toml", MotionSource::Crank);
  ASSERT_TRUE(crank.analysis) << crank.failure;
  // A harmonic card: the measured motion is the crank model's, so both
  // grids carry the same times. They differ by the loads around the bottom
  // of the stroke: the card by position has its first and last points 3 and
  // 4 thousandths of the stroke up (about 0.1 s either side of the bottom
  // here) and the crank grid puts their loads, 9219 and 8747 lb, at the
  // bottom, where the card's samples, on which the measured motion lays its
  // grid, say 9000 lb. The pump rows that the bottom reaches, within a wave's return
  // travel (0.49 s, 41 steps) after it, are left out.
  for (int k = 51; k <= 401; k += 50) {
    EXPECT_NEAR(timed.analysis->state.PumpLoad[static_cast<std::size_t>(k)],
                crank.analysis->state.PumpLoad[static_cast<std::size_t>(k)], 40)
        << "step " << k;
  }

  testsupport::writeWholeFile(folder.root / "zero.toml",
                              std::regex_replace(well, std::regex("fluid_gravity = 1"),
                                                 "fluid_gravity = 1e-50\ntravelling_valve_lb = 9000\n"
                                                 "standing_valve_lb = 8000"));
  const WellOutcome faulted = analyseWellFile(folder.root / "zero.toml", std::nullopt);
  EXPECT_FALSE(faulted.analysis);
  // A gravity no fluid has is the well's failure before the analysis
  // divides by it.
  EXPECT_NE(faulted.failure.find("fluid_gravity: must be at least 0.1, found 1e-50"), std::string::npos)
      << faulted.failure;
}

// A standing valve test no rod string can give makes the calculated fluid
// gravity too wide for its field: the report prints it in the overflow form
// and the well is warned of, naming the line. (The card's header names its
// loads' unit, so the card is not taken for one in kN against the test.)
TEST(CardAnalysis, AFigureInItsOverflowFormIsWarnedOf) {
  const testsupport::TemporaryFolder folder;
  const std::string well = testsupport::readWholeFile(kExamples / "steel-normal" / "well.toml");
  std::string card = testsupport::readWholeFile(kExamples / "steel-normal" / "card.csv");
  card = std::regex_replace(card, std::regex("position,load"), "position,Load (lb)");
  folder.addFile("card.csv", card);
  // The gravity is left to be calculated from the test.
  const std::string calculated = std::regex_replace(well, std::regex("fluid_gravity = 1\n"), "");
  ASSERT_NE(calculated, well);
  folder.addFile("well.toml", std::regex_replace(calculated, std::regex("standing_valve_lb = 7678"), "standing_valve_lb = 32767"));
  // The gravity calculated from such a test is below 0, which no fluid has:
  // the wave solver refuses the well, the march's report still comes out.
  EXPECT_NE(analyseWellFile(folder.root / "well.toml", std::nullopt).failure.find("fluid gravity"), std::string::npos);
  const WellOutcome outcome =
      analyseWellFile(folder.root / "well.toml", std::nullopt, DownholeMethod::Characteristics);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_EQ(outcome.warnings[0], (folder.root / "well.toml").string() +
                                     ": the report prints a figure too wide for its field, in the overflow form "
                                     "\"Calculated Fluid Gravity =%-21.79429244995117\": check the well's values "
                                     "behind it");

  // The example itself prints none (its one warning says its card has no times).
  for (const std::string& warning : analyseWellFile(kExamples / "steel-normal" / "well.toml", std::nullopt).warnings) {
    EXPECT_EQ(warning.find("overflow form"), std::string::npos) << warning;
  }
}

}  // namespace
}  // namespace pumpcard
