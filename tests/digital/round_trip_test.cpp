// The round trip of a simulated card: the forward model's surface card of a
// known pump, written as `pumpcard simulate` writes it and analysed as
// `pumpcard analyse --method characteristics` analyses it (the card's own
// times, the same damping), must give back the pump card the model says the
// pump made. The wave solver's round trips are its own tests'.
//
// Both cards give the plunger's position as the analysis does, the static
// rod stretch less the rod's displacement at the pump, so positions compare
// as they are. Their times do not: the analysis stores each row of its march
// under its time less a wave's travel from the surface, the truth under the
// time from the bottom of the polished rod's stroke. So the cards are compared
// as curves in the position-load plane, each half of the stroke with the
// same half of the other card.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "digital/card_analysis.h"
#include "app/simulated_card_files.h"
#include "support/card_curves.h"
#include "support/source_well.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using testsupport::largestDistance;
using testsupport::PumpCard;
using testsupport::spanOf;
using testsupport::writeWholeFile;

struct RoundTripCase {
  const char* name;
  std::vector<testsupport::SourceRod> rods;
  double strokesPerMinute;
  double strokeLengthIn;
  double plungerDiameterIn;
  const char* condition;
  double loadTolerance = 0.05;  ///< share of the true card's load range
};

std::string wellFileText(const RoundTripCase& c) {
  return testsupport::sourceWellText(c.name, c.rods, c.strokesPerMinute, c.strokeLengthIn, c.plungerDiameterIn);
}

/// Simulates the case's well for its condition, writes the card and its
/// well file as `pumpcard simulate` does, analyses them as `pumpcard analyse`
/// does on the card's own motion, and compares the pump cards.
void expectRoundTrip(const RoundTripCase& c, const fs::path& folder) {
  SCOPED_TRACE(c.name);
  writeWholeFile(folder / "source.toml", wellFileText(c));
  const InputReading<SimulatedCondition> condition = readPumpCondition(c.condition);
  ASSERT_TRUE(condition.ok()) << inputErrorText(condition.error);
  // A coarser march than the command's (half its steps and half its nodes,
  // the card repeating within 2 lb) keeps the test quick; the truth is the
  // coarser model's own, and the analysis must find it all the same.
  SimulationOptions options;
  options.points = 500;
  options.leastStepsPerStroke = 1000;
  options.stepsPerWaveTravel = 50;
  options.repeatLb = 2;
  const WellSimulation simulation = simulateWellFile(folder / "source.toml", *condition.record, options, "card.csv");
  ASSERT_TRUE(simulation.files) << simulation.failure;
  ASSERT_TRUE(simulation.card->repeated);
  writeWholeFile(folder / "card.csv", simulation.files->card);
  writeWholeFile(folder / "card.toml", simulation.files->wellFile);
  const WellOutcome outcome = analyseWellFile(folder / "card.toml", MotionSource::Card, DownholeMethod::Characteristics);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;

  const SimulatedCard& card = *simulation.card;
  const PumpCard truth{card.pumpPosition, card.pumpLoad};
  const AnalysisState& state = outcome.analysis->state;
  PumpCard analysed;
  for (int k = 1; k <= state.GridCount; ++k) {
    analysed.position.push_back(state.PumpPosition[static_cast<std::size_t>(k)]);
    analysed.load.push_back(state.PumpLoad[static_cast<std::size_t>(k)]);
  }
  const double trueStroke = spanOf(truth.position);
  const double loadRange = spanOf(truth.load);
  ASSERT_GT(trueStroke, 0);
  ASSERT_GT(loadRange, 0);
  const double strokeError = std::fabs(spanOf(analysed.position) - trueStroke) / trueStroke;
  const double loadError = largestDistance(truth, analysed, loadRange / trueStroke) / loadRange;
  EXPECT_LT(strokeError, 0.02) << spanOf(analysed.position) << " in against " << trueStroke << " in";
  EXPECT_LT(loadError, c.loadTolerance) << loadError * loadRange << " lb of a range of " << loadRange << " lb";
  ::testing::Test::RecordProperty(std::string(c.name) + " stroke error %", std::to_string(100 * strokeError));
  ::testing::Test::RecordProperty(std::string(c.name) + " load error % of range", std::to_string(100 * loadError));
}

// The plunger keeps the whole fluid load on the upstroke and none on the
// downstroke; the fluid load reaches the surface a wave's travel after the
// plunger turns, and at these depths and speeds that is while the polished
// rod itself turns at the bottom.
TEST(RoundTrip, AFullPumpsCardComesBack) {
  const RoundTripCase cases[] = {
      {"3000 ft, 6 spm", testsupport::kShallowString, 6, 64, 1.75, "full"},
      {"3000 ft, 10 spm", testsupport::kShallowString, 10, 64, 1.75, "full"},
      {"3000 ft, 14 spm", testsupport::kShallowString, 14, 64, 1.75, "full"},
      {"6000 ft taper, 6 spm", testsupport::kMiddleTaper, 6, 100, 1.5, "full"},
      {"6000 ft taper, 10 spm", testsupport::kMiddleTaper, 10, 100, 1.5, "full"},
      {"6000 ft taper, 14 spm", testsupport::kMiddleTaper, 14, 100, 1.5, "full"},
      {"6000 ft fiberglass over steel, 10 spm", testsupport::kFiberglassOverSteel, 10, 100, 1.5, "full"},
      {"9000 ft taper, 6 spm", testsupport::kDeepTaper, 6, 144, 1.25, "full"},
      {"9000 ft taper, 10 spm", testsupport::kDeepTaper, 10, 144, 1.25, "full"},
      // Past half the string's natural frequency the plunger overtravels the
      // polished rod by a quarter and the valves shut within a step of the
      // model: the analysis's 500 steps a stroke ring beside each such front
      // for two or three steps, by up to a tenth of the load range.
      {"9000 ft taper, 14 spm", testsupport::kDeepTaper, 14, 144, 1.25, "full", 0.10},
  };
  const testsupport::TemporaryFolder folder;
  int index = 0;
  for (const RoundTripCase& c : cases) expectRoundTrip(c, folder.root / std::to_string(++index));
}

// A barrel 60 % full: the plunger carries the fluid load down until it meets
// the liquid, and the load falls within a step of the model.
TEST(RoundTrip, AFluidPoundsCardComesBack) {
  const RoundTripCase cases[] = {
      {"3000 ft, 6 spm", testsupport::kShallowString, 6, 64, 1.75, "fluid_pound:0.6"},
      {"3000 ft, 10 spm", testsupport::kShallowString, 10, 64, 1.75, "fluid_pound:0.6"},
      {"3000 ft, 14 spm", testsupport::kShallowString, 14, 64, 1.75, "fluid_pound:0.6", 0.06},
      {"6000 ft taper, 6 spm", testsupport::kMiddleTaper, 6, 100, 1.5, "fluid_pound:0.6"},
      {"6000 ft taper, 10 spm", testsupport::kMiddleTaper, 10, 100, 1.5, "fluid_pound:0.6"},
      {"6000 ft taper, 14 spm", testsupport::kMiddleTaper, 14, 100, 1.5, "fluid_pound:0.6", 0.10},
      {"9000 ft taper, 6 spm", testsupport::kDeepTaper, 6, 144, 1.25, "fluid_pound:0.6"},
      {"9000 ft taper, 10 spm", testsupport::kDeepTaper, 10, 144, 1.25, "fluid_pound:0.6"},
  };
  const testsupport::TemporaryFolder folder;
  int index = 0;
  for (const RoundTripCase& c : cases) expectRoundTrip(c, folder.root / std::to_string(++index));
}

}  // namespace
}  // namespace pumpcard
