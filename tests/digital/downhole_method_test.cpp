// The digital path's pump card by either solver: the wave solver by default,
// the march on request, the report the march's either way; on clean cards
// the two solvers give one pump card; a card recorded the wrong way round
// read as the same card; a damping left out found from the card.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "digital/card_analysis.h"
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

/// The load where the half stroke from sample `from` to sample `to`
/// (around the cycle) first passes `level` of position.
double loadAtPosition(const std::vector<double>& position, const std::vector<double>& load, std::size_t from,
                      std::size_t to, double level) {
  const std::size_t count = position.size();
  for (std::size_t k = from; k != to; k = (k + 1) % count) {
    const std::size_t next = (k + 1) % count;
    const double a = position[k] - level;
    const double b = position[next] - level;
    if ((a <= 0 && b > 0) || (a >= 0 && b < 0)) return load[k] + a / (a - b) * (load[next] - load[k]);
  }
  return NAN;
}

/// The RMS gap between two pump cards compared as curves: the upstroke's
/// load against the upstroke's and the downstroke's against the
/// downstroke's, at the same share of each card's plunger travel (the two
/// solvers measure the plunger from different origins), as a share of the
/// second card's load range, in %.
struct Curve {
  std::vector<double> position;
  std::vector<double> load;
};

Curve curveOf(const CardAnalysis& c) { return {c.pumpPosition, c.pumpLoad}; }

/// The forward model's own pump card, from the truth file beside the card.
Curve trueCurve(const fs::path& folder) {
  const nlohmann::json truth = nlohmann::json::parse(testsupport::readWholeFile(folder / "card.truth.json"));
  return {truth["pump_card"]["plunger_position_in"].get<std::vector<double>>(),
          truth["pump_card"]["pump_load_lb"].get<std::vector<double>>()};
}

double curveGapPct(const Curve& a, const Curve& b) {
  auto halves = [](const Curve& c) {
    const auto [lowest, highest] = std::minmax_element(c.position.begin(), c.position.end());
    return std::array<std::size_t, 2>{static_cast<std::size_t>(lowest - c.position.begin()),
                                      static_cast<std::size_t>(highest - c.position.begin())};
  };
  const auto ends = [](const std::vector<double>& v) { return std::minmax_element(v.begin(), v.end()); };
  const auto [aLow, aHigh] = ends(a.position);
  const auto [bLow, bHigh] = ends(b.position);
  const auto [lightest, heaviest] = ends(b.load);
  const std::array<std::size_t, 2> aEnds = halves(a);
  const std::array<std::size_t, 2> bEnds = halves(b);
  double square = 0;
  int count = 0;
  for (int i = 1; i < 100; ++i) {
    const double share = i / 100.0;
    const double aLevel = *aLow + share * (*aHigh - *aLow);
    const double bLevel = *bLow + share * (*bHigh - *bLow);
    for (int half = 0; half < 2; ++half) {
      const double gap = loadAtPosition(a.position, a.load, aEnds[half], aEnds[1 - half], aLevel) -
                         loadAtPosition(b.position, b.load, bEnds[half], bEnds[1 - half], bLevel);
      square += gap * gap;
      ++count;
    }
  }
  return 100 * std::sqrt(square / count) / (*heaviest - *lightest);
}

TEST(DownholeMethod, OnCleanCardsTheWaveSolverAndTheMarchGiveOnePumpCard) {
  // The simulated wells' clean cards of every condition: the two solvers
  // differ in method (the card's harmonics carried down the string against
  // a march of characteristics on a regular grid), not in the physics, so
  // their pump cards agree as curves.
  for (const char* condition : {"full", "fluid_pound", "gas", "tv_leak", "sv_leak", "unanchored", "tag_down"}) {
    SCOPED_TRACE(condition);
    const fs::path well = kSimulated / condition / "card.toml";
    const WellOutcome wave = analyseWellFile(well, std::nullopt);
    const WellOutcome march = analyseWellFile(well, std::nullopt, DownholeMethod::Characteristics);
    ASSERT_TRUE(wave.analysis && march.analysis) << wave.failure << march.failure;
    const Curve truth = trueCurve(kSimulated / condition);
    const double gapPct = curveGapPct(curveOf(*wave.analysis), curveOf(*march.analysis));
    const double marchErrorPct = curveGapPct(curveOf(*march.analysis), truth);
    std::printf("  %-12s wave against march: RMS %.3f %% of the load range; against the model's card: wave %.3f %%, march %.3f %%\n",
                condition, gapPct, curveGapPct(curveOf(*wave.analysis), truth), marchErrorPct);
    if (std::string(condition) == "fluid_pound") {
      // A pound drops the load at one plunger position: compared at the same
      // position, a fraction of an inch between where two cards place the
      // drop is a large load gap, and the march, which spreads the drop,
      // stands that far from the model's card itself. The solvers may differ
      // by that much and a point more.
      EXPECT_LE(gapPct, marchErrorPct + 1.0);
    } else {
      EXPECT_LE(gapPct, 1.0);
    }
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
