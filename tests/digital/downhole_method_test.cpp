// The digital path's pump card by either solver: the wave solver by default,
// the march on request, the report the march's either way; on clean cards
// the two solvers give one pump card; a card recorded the wrong way round
// read as the same card; a damping left out found from the card.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "digital/card_analysis.h"
#include "support/card_curves.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

const fs::path kSimulated = fs::path(PUMPCARD_SOURCE_DIR) / "examples" / "simulated";

/// The simulated full pump's well file naming `card`, with its damping or
/// without.
fs::path simulatedWell(const testsupport::TemporaryFolder& folder, const std::string& name,
                       const std::string& card, bool withDamping) {
  std::string text = testsupport::readWholeFile(kSimulated / "full" / "card.toml");
  const std::size_t cardLine = text.find("card = ");
  text.replace(cardLine, text.find('\n', cardLine) - cardLine, "card = '" + card + "'");
  if (!withDamping) {
    const std::size_t damping = text.find("damping = ");
    text.erase(damping, text.find('\n', damping) + 1 - damping);
  }
  folder.addFile(name + ".toml", text);
  return folder.root / (name + ".toml");
}

TEST(DownholeMethod, TheWaveSolverGivesTheCardAndTheMarchTheReport) {
  testsupport::TemporaryFolder folder;
  const std::string card = (kSimulated / "full" / "card.csv").string();
  const fs::path well = simulatedWell(folder, "full", card, true);
  const WellOutcome wave = analyseWellFile(well, std::nullopt);
  const WellOutcome march = analyseWellFile(well, std::nullopt, DownholeMethod::Characteristics);
  ASSERT_TRUE(wave.analysis && march.analysis) << wave.failure << march.failure;
  EXPECT_EQ(wave.analysis->method, DownholeMethod::Wave);
  ASSERT_TRUE(wave.analysis->wave.has_value());
  EXPECT_FALSE(wave.analysis->dampingEstimated);
  EXPECT_DOUBLE_EQ(wave.analysis->dampingUsed, 0.1);
  // The report and the export are the interactive program's whichever card
  // the digital path reads.
  EXPECT_EQ(wave.analysis->report, march.analysis->report);
  EXPECT_EQ(wave.analysis->exportFile, march.analysis->exportFile);
  // The wave solver's card on the card's own samples, the march's on its grid.
  EXPECT_EQ(wave.analysis->pumpPosition.size(), wave.analysis->stroke.position.size());
  EXPECT_EQ(march.analysis->pumpPosition.size(), static_cast<std::size_t>(march.analysis->state.GridCount));
  // Both read the same sound pump within the march's own resolution.
  EXPECT_EQ(wave.analysis->diagnosis.condition, march.analysis->diagnosis.condition);
  EXPECT_NEAR(wave.analysis->diagnosis.fluidLoadLb, march.analysis->diagnosis.fluidLoadLb,
              0.02 * march.analysis->diagnosis.fluidLoadLb);
}

/// A pump card with its plunger measured from the lowest point of its
/// stroke: the two solvers measure it from different origins.
testsupport::PumpCard fromTheBottom(std::vector<double> position, std::vector<double> load) {
  const double lowest = *std::min_element(position.begin(), position.end());
  for (double& p : position) p -= lowest;
  return {std::move(position), std::move(load)};
}

testsupport::PumpCard pumpCardOf(const CardAnalysis& analysis) {
  return fromTheBottom(analysis.pumpPosition, analysis.pumpLoad);
}

/// The forward model's own pump card, from the truth file beside the card.
testsupport::PumpCard trueCard(const fs::path& folder) {
  const nlohmann::json truth = nlohmann::json::parse(testsupport::readWholeFile(folder / "card.truth.json"));
  return fromTheBottom(truth["pump_card"]["plunger_position_in"].get<std::vector<double>>(),
                       truth["pump_card"]["pump_load_lb"].get<std::vector<double>>());
}

/// The RMS gap of two cards as curves, as a share of the second's load range
/// in %, an inch of position weighing as much as the second's load range over
/// its stroke (on the steep ends of the stroke, and at a pound's drop, the
/// gap is then the position's).
double curveGapPct(const testsupport::PumpCard& a, const testsupport::PumpCard& b) {
  const double range = testsupport::spanOf(b.load);
  return 100 * testsupport::rmsDistance(a, b, range / testsupport::spanOf(b.position)) / range;
}

TEST(DownholeMethod, OnCleanCardsTheWaveSolverAndTheMarchGiveOnePumpCard) {
  // The simulated wells' clean cards of every condition: the two solvers
  // differ in method (the card's harmonics carried down the string against
  // a march of characteristics on a regular grid), not in the physics, so
  // their pump cards agree as curves within 1 %, and the wave solver's
  // stands within the acceptance's p90 (1.5 %) of the model's.
  for (const char* condition : {"full", "fluid_pound", "gas", "tv_leak", "sv_leak", "unanchored", "tag_down"}) {
    SCOPED_TRACE(condition);
    const fs::path well = kSimulated / condition / "card.toml";
    const WellOutcome wave = analyseWellFile(well, std::nullopt);
    const WellOutcome march = analyseWellFile(well, std::nullopt, DownholeMethod::Characteristics);
    ASSERT_TRUE(wave.analysis && march.analysis) << wave.failure << march.failure;
    const testsupport::PumpCard truth = trueCard(kSimulated / condition);
    const double gapPct = curveGapPct(pumpCardOf(*wave.analysis), pumpCardOf(*march.analysis));
    const double waveErrorPct = curveGapPct(pumpCardOf(*wave.analysis), truth);
    const double marchErrorPct = curveGapPct(pumpCardOf(*march.analysis), truth);
    std::printf("  %-12s wave against march: RMS %.3f %% of the load range; against the model's card: wave %.3f %%, march %.3f %%\n",
                condition, gapPct, waveErrorPct, marchErrorPct);
    EXPECT_LE(gapPct, 1.0);
    EXPECT_LE(waveErrorPct, 1.5);
  }
}

TEST(DownholeMethod, ACardRecordedTheWrongWayRoundIsTurnedAndReadAsTheSameCard) {
  testsupport::TemporaryFolder folder;
  const std::string text = testsupport::readWholeFile(kSimulated / "full" / "card.csv");
  // The samples after the first in reverse order, their times kept: the
  // same stroke traced the other way round.
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  ASSERT_GT(lines.size(), 3u);
  std::string reversed = lines[0] + "\n" + lines[1] + "\n";
  for (std::size_t k = lines.size() - 1; k >= 2; --k) {
    const std::string& line = lines[k];
    const std::string& timeLine = lines[lines.size() + 1 - k];
    reversed += timeLine.substr(0, timeLine.find(',')) + line.substr(line.find(',')) + "\n";
  }
  folder.addFile("reversed.csv", reversed);
  const WellOutcome right =
      analyseWellFile(simulatedWell(folder, "right", (kSimulated / "full" / "card.csv").string(), true), std::nullopt);
  const WellOutcome turned =
      analyseWellFile(simulatedWell(folder, "turned", (folder.root / "reversed.csv").string(), true), std::nullopt);
  ASSERT_TRUE(right.analysis && turned.analysis) << right.failure << turned.failure;
  EXPECT_TRUE(std::any_of(turned.warnings.begin(), turned.warnings.end(),
                          [](const std::string& w) { return w.find("wrong way round") != std::string::npos; }));
  EXPECT_EQ(turned.analysis->report, right.analysis->report);
  EXPECT_EQ(turned.analysis->diagnosis.condition, right.analysis->diagnosis.condition);
  EXPECT_NEAR(turned.analysis->diagnosis.fluidLoadLb, right.analysis->diagnosis.fluidLoadLb, 1.0);
  EXPECT_GT(turned.analysis->state.PolishedRodHorsepower, 0);
}

TEST(DownholeMethod, ADampingLeftOutIsFoundFromTheCardAndUsedByTheReportToo) {
  testsupport::TemporaryFolder folder;
  const WellOutcome outcome = analyseWellFile(
      simulatedWell(folder, "auto", (kSimulated / "full" / "card.csv").string(), false), std::nullopt);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;
  const CardAnalysis& a = *outcome.analysis;
  EXPECT_TRUE(a.dampingEstimated);
  ASSERT_TRUE(a.wave && a.wave->dampingFit);
  // The report's damping line is the damping found, as the march used it.
  EXPECT_FLOAT_EQ(a.state.DampingFactor, static_cast<float>(a.dampingUsed));
  // The card was made with 0.1 1/s.
  EXPECT_NEAR(a.dampingUsed, 0.1, 0.025);
}

}  // namespace
}  // namespace pumpcard
