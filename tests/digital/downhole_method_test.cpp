// The digital path's pump card by either solver: the wave solver by default,
// the march on request, and every output of a well (report, export file,
// loading, diagnosis) reading the one card chosen; on clean cards the two
// solvers give one pump card; a card recorded the wrong way round read as
// the same card; a damping left out found from the card.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "digital/card_analysis.h"
#include "support/card_curves.h"
#include "support/simulated_diagnosis.h"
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

/// The rows of an export file: step, time, pump position, pump load, crank
/// angle, torque.
std::vector<std::vector<double>> exportRows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    std::vector<double> row;
    const std::string line = text.substr(from, end - from);
    for (std::size_t at = 0; at <= line.size();) {
      const std::size_t comma = std::min(line.find(',', at), line.size());
      row.push_back(std::strtod(line.substr(at, comma - at).c_str(), nullptr));
      at = comma + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

/// `values` sampled at `times` within one period, read at `t` as a straight
/// line between the samples around it, the last followed by the first.
double periodicAt(const std::vector<double>& times, const std::vector<double>& values, double period, double t) {
  t = std::fmod(t, period);
  const std::size_t after = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  const std::size_t before = after == 0 ? times.size() - 1 : after - 1;
  const double from = after == 0 ? times[before] - period : times[before];
  const double to = after == times.size() ? times.front() + period : times[after];
  const double share = (t - from) / (to - from);
  return values[before] + share * (values[after % times.size()] - values[before]);
}

TEST(DownholeMethod, EveryOutputOfAWellReadsTheWaveSolversCard) {
  // The forward model's full pump: the report's downhole figures, the export
  // file's card and the lower taper's loads all come from the wave solver's
  // solution, and stand where the model's pump stood.
  const fs::path well = kSimulated / "full" / "card.toml";
  const WellOutcome outcome = analyseWellFile(well, std::nullopt);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;
  const CardAnalysis& a = *outcome.analysis;
  ASSERT_EQ(a.method, DownholeMethod::Wave);
  ASSERT_TRUE(a.wave.has_value());
  EXPECT_EQ(a.resRetries, 0);
  const nlohmann::json truth =
      nlohmann::json::parse(testsupport::readWholeFile(kSimulated / "full" / "card.truth.json"));
  const std::vector<double> trueTime = truth["pump_card"]["time_s"].get<std::vector<double>>();
  const std::vector<double> truePosition = truth["pump_card"]["plunger_position_in"].get<std::vector<double>>();
  const std::vector<double> trueLoad = truth["pump_card"]["pump_load_lb"].get<std::vector<double>>();
  const double trueStroke = testsupport::spanOf(truePosition);
  const double trueRange = testsupport::spanOf(trueLoad);

  // The report's maximum pumpstroke is the span of the solver's card (its
  // own samples against the grid's 500 steps), and the model's stroke.
  const double reportStroke = a.state.MaxPumpPosition - a.state.MinPumpPosition;
  EXPECT_NEAR(reportStroke, testsupport::spanOf(a.pumpPosition), 1e-3 * reportStroke);
  EXPECT_NEAR(reportStroke, trueStroke, 3e-3 * trueStroke);
  char printed[64];
  std::snprintf(printed, sizeof printed, "Maximum Pumpstroke (inches)= %.0f\r\n", std::round(trueStroke));
  EXPECT_NE(a.report.find(printed), std::string::npos) << a.report;

  // The export file's card at its own times against the model's at the same
  // times: the grid's times are the pump's, not a wave's travel late.
  const std::vector<std::vector<double>> rows = exportRows(a.exportFile);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(a.state.GridCount));
  const double period = 60.0 / truth["strokes_per_minute"].get<double>();
  double squares = 0;
  testsupport::PumpCard exported;
  for (const std::vector<double>& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    const double gap = row[3] - periodicAt(trueTime, trueLoad, period, row[1]);
    squares += gap * gap;
    exported.position.push_back(row[2]);
    exported.load.push_back(row[3]);
  }
  const double rmsPct = 100 * std::sqrt(squares / static_cast<double>(rows.size())) / trueRange;
  EXPECT_LT(rmsPct, 1.0);
  EXPECT_NEAR(testsupport::spanOf(exported.position), trueStroke, 3e-3 * trueStroke);
  EXPECT_LT(curveGapPct(fromTheBottom(exported.position, exported.load), trueCard(kSimulated / "full")), 1.0);

  // The lower taper's loads: over a whole stroke the rod's velocity averages
  // to nothing, and so does its damping force, so the mean dynamic force is
  // the same at every depth; the mean loads of the polished rod and of the
  // second taper's top differ by the first taper's weight in the fluid.
  const AnalysisState& s = a.state;
  ASSERT_EQ(s.SectionCount, 2);
  ASSERT_EQ(a.loading.tapers.size(), 2u);
  const std::vector<double>& lower = a.loading.tapers[1].loadLb;
  ASSERT_EQ(lower.size(), static_cast<std::size_t>(s.GridCount));
  double lowerMean = 0;
  for (const double load : lower) lowerMean += load;
  lowerMean /= static_cast<double>(lower.size());
  double surfaceMean = 0;
  for (const double load : a.stroke.load) surfaceMean += load;
  surfaceMean /= static_cast<double>(a.stroke.load.size());
  const double volume = [&] {
    double v = 0;
    for (int i = 1; i <= 2; ++i) v += s.RodLength[i] * std::pow(s.RodDiameter[i], 2) * std::numbers::pi / 4;
    return v;
  }();
  const double firstVolume = s.RodLength[1] * std::pow(s.RodDiameter[1], 2) * std::numbers::pi / 4;
  const double firstInFluid = s.SectionWeight[1] - s.BuoyancyForce * firstVolume / volume;
  EXPECT_NEAR(surfaceMean - lowerMean, firstInFluid, 0.005 * firstInFluid);
  // Its extremes as the march, the other solver, finds them at the joint.
  const WellOutcome march = analyseWellFile(well, std::nullopt, DownholeMethod::Characteristics);
  ASSERT_TRUE(march.analysis) << march.failure;
  const TaperLoading& marched = march.analysis->loading.tapers[1];
  const double swing = marched.maxLoadLb - marched.minLoadLb;
  EXPECT_NEAR(a.loading.tapers[1].maxLoadLb, marched.maxLoadLb, 0.02 * swing);
  EXPECT_NEAR(a.loading.tapers[1].minLoadLb, marched.minLoadLb, 0.02 * swing);
  std::printf("  export load RMS %.3f %% of the model's range; report stroke %.3f in, model %.3f in; "
              "mean load gap %.1f lb, first taper in fluid %.1f lb; taper 2 %.0f to %.0f lb, march %.0f to %.0f lb\n",
              rmsPct, reportStroke, trueStroke, surfaceMean - lowerMean, firstInFluid, a.loading.tapers[1].minLoadLb,
              a.loading.tapers[1].maxLoadLb, marched.minLoadLb, marched.maxLoadLb);
}

TEST(DownholeMethod, TheMarchGivesTheCardOnRequest) {
  const fs::path well = kSimulated / "full" / "card.toml";
  const WellOutcome march = analyseWellFile(well, std::nullopt, DownholeMethod::Characteristics);
  ASSERT_TRUE(march.analysis) << march.failure;
  const CardAnalysis& a = *march.analysis;
  EXPECT_EQ(a.method, DownholeMethod::Characteristics);
  EXPECT_FALSE(a.wave.has_value());
  // The march's card on its grid, in the export file as in the state.
  ASSERT_EQ(a.pumpPosition.size(), static_cast<std::size_t>(a.state.GridCount));
  const std::vector<std::vector<double>> rows = exportRows(a.exportFile);
  ASSERT_EQ(rows.size(), a.pumpPosition.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_FLOAT_EQ(static_cast<float>(rows[k][2]), static_cast<float>(a.pumpPosition[k])) << k;
    EXPECT_FLOAT_EQ(static_cast<float>(rows[k][3]), static_cast<float>(a.pumpLoad[k])) << k;
  }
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

/// The rods' friction on the tubing: a well file that gives it, or asks for
/// it to be found from the card, has the wave solver carry it down the
/// string, and the pump card comes out nearer the forward model's own than
/// with the friction left out (which puts about f L on the card's lines).
TEST(DownholeMethod, TheRodsFrictionGivenOrFoundBringsThePumpCardToTheModels) {
  const testsupport::SweepWell well{"taper 6000 ft 8 spm", {{0.875, 2500, RodMaterial::Steel}, {0.75, 3500, RodMaterial::Steel}},
                                    8, 100, 1.5, 400, 0.95, 100, false, 0.1, 0, 0.2};
  struct Read {
    testsupport::RodFrictionRead how;
    double gapPct = 0;
    double frictionLbPerFt = 0;
  };
  Read reads[] = {{testsupport::RodFrictionRead::AsSimulated}, {testsupport::RodFrictionRead::Given},
                  {testsupport::RodFrictionRead::FromCard}};
  const testsupport::TemporaryFolder folder;
  for (Read& read : reads) {
    const testsupport::SimulatedDiagnosis d =
        testsupport::diagnoseSimulated(folder.root / std::to_string(static_cast<int>(read.how)), well, "full",
                                       std::nullopt, false, read.how);
    ASSERT_EQ(d.failure, "");
    read.gapPct = curveGapPct(fromTheBottom(d.pumpPosition, d.pumpLoad), fromTheBottom(d.truePosition, d.trueLoad));
    read.frictionLbPerFt = d.rodFrictionUsedLbPerFt;
  }
  // f L = 0.2 x 6,000 = 1,200 lb against a fluid load of about 3,700 lb.
  EXPECT_EQ(reads[0].frictionLbPerFt, 0);
  EXPECT_EQ(reads[1].frictionLbPerFt, 0.2);
  EXPECT_NEAR(reads[2].frictionLbPerFt, 0.2, 0.02);
  EXPECT_GT(reads[0].gapPct, 10);
  EXPECT_LT(reads[1].gapPct, 2);
  EXPECT_LT(reads[2].gapPct, 2);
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
