// The loading of an analysed card against what is known of it: the top
// taper's stress is the report's top-rod stress, and the lower tapers' loads
// are the forward model's own rod tension at their tops, on the model's cards
// analysed as `pumpcard analyse` analyses them.

#include "digital/card_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/simulated_card_files.h"
#include "digital/card_analysis.h"
#include "support/source_well.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using testsupport::writeWholeFile;

// One forward-model run to be analysed back. The name goes into the well file, the failure trace
// and the recorded property keys, so it must differ between cases or a later case's figures
// replace an earlier one's.
struct LoadingCase {
  const char* name;
  std::vector<testsupport::SourceRod> rods;
  double strokesPerMinute;
  double strokeLengthIn;
  double plungerDiameterIn;
  const char* condition;
};

// The condition is left out of the well file; the test hands it to the simulation separately.
std::string wellFileText(const LoadingCase& c) {
  return testsupport::sourceWellText(c.name, c.rods, c.strokesPerMinute, c.strokeLengthIn, c.plungerDiameterIn);
}

// Each case goes round a loop: simulate the well, write the resulting card and well file, analyse
// them, then compare each lower taper's loads with the tension the model itself had there.
TEST(CardLoading, LowerTapersCarryTheForwardModelsRodTension) {
  const LoadingCase cases[] = {
      {"6000 ft taper, 6 spm, full", testsupport::kMiddleTaper, 6, 100, 1.5, "full"},
      {"6000 ft taper, 10 spm, full", testsupport::kMiddleTaper, 10, 100, 1.5, "full"},
      {"6000 ft taper, 10 spm, fluid pound", testsupport::kMiddleTaper, 10, 100, 1.5, "fluid_pound:0.6"},
      {"9000 ft taper, 6 spm, full", testsupport::kDeepTaper, 6, 144, 1.25, "full"},
      {"6000 ft fiberglass over steel, 10 spm", testsupport::kFiberglassOverSteel, 10, 100, 1.5, "full"},
  };
  const testsupport::TemporaryFolder folder;
  int index = 0;
  for (const LoadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases write files of the same names, so each gets its own numbered folder, starting at
    // 1.
    const fs::path dir = folder.root / std::to_string(++index);
    fs::create_directories(dir);
    writeWholeFile(dir / "source.toml", wellFileText(c));
    const InputReading<SimulatedCondition> condition = readPumpCondition(c.condition);
    ASSERT_TRUE(condition.ok()) << inputErrorText(condition.error);
    SimulationOptions options;
    options.points = 500;
    options.leastStepsPerStroke = 1000;
    options.stepsPerWaveTravel = 50;
    options.repeatLb = 2;
    // The card name passed here must stay the one the card is written under below, beside
    // card.toml.
    const WellSimulation simulation = simulateWellFile(dir / "source.toml", *condition.record, options, "card.csv");
    ASSERT_TRUE(simulation.files) << simulation.failure;
    writeWholeFile(dir / "card.csv", simulation.files->card);
    writeWholeFile(dir / "card.toml", simulation.files->wellFile);
    // The motion is forced to the card's own times, because the comparison further down matches
    // loads by time.
    const WellOutcome outcome = analyseWellFile(dir / "card.toml", MotionSource::Card);
    ASSERT_TRUE(outcome.analysis) << outcome.failure;
    const EquipmentLoading& loading = outcome.analysis->loading;
    const SimulatedCard& card = *simulation.card;
    ASSERT_EQ(loading.tapers.size(), card.taperTopLoad.size());
    // Starts at the second taper, as the top one is checked by the test below. A string of one
    // taper would compare nothing here.
    for (std::size_t j = 1; j < loading.tapers.size(); ++j) {
      SCOPED_TRACE("taper " + std::to_string(j + 1));
      const auto [low, high] = std::minmax_element(card.taperTopLoad[j].begin(), card.taperTopLoad[j].end());
      // Errors are taken as a share of the model's load range, so one limit suits all wells: with
      // a range of 5000 lb, 0.02 allows 100 lb. The range must not be zero.
      const double range = *high - *low;
      const double highError = (loading.tapers[j].maxLoadLb - *high) / range;
      const double lowError = (loading.tapers[j].minLoadLb - *low) / range;
      EXPECT_LT(std::fabs(highError), 0.02) << loading.tapers[j].maxLoadLb << " lb against " << *high;
      EXPECT_LT(std::fabs(lowError), 0.02) << loading.tapers[j].minLoadLb << " lb against " << *low;
      ::testing::Test::RecordProperty(std::string(c.name) + ", taper " + std::to_string(j + 1) + " % of range",
                                      std::to_string(100 * std::max(std::fabs(highError), std::fabs(lowError))));
      // Point by point at the times the analysis gives its rows: the
      // model's tension at the same time, between its samples in a straight
      // line, the stroke closing on itself.
      const TaperLoading& taper = loading.tapers[j];
      ASSERT_EQ(taper.timeS.size(), taper.loadLb.size());
      const double period = 60.0 / c.strokesPerMinute;
      const std::size_t samples = card.time.size();
      double squares = 0;
      for (std::size_t k = 0; k < taper.timeS.size(); ++k) {
        // Turns a time into a fractional sample index, taking the samples as evenly spaced over
        // one stroke from time 0. At 10 strokes a minute the period is 6 s; with 500 samples,
        // 3.003 s gives 250.25, so the truth is 0.75 of sample 250 plus 0.25 of sample 251.
        const double at = taper.timeS[k] / period * samples;
        // A time of exactly one period wraps to sample 0. Times must not be negative, since the
        // floor is cast to an unsigned index.
        const std::size_t before = static_cast<std::size_t>(std::floor(at)) % samples;
        const double share = at - std::floor(at);
        const double truth = card.taperTopLoad[j][before] * (1 - share) + card.taperTopLoad[j][(before + 1) % samples] * share;
        squares += (taper.loadLb[k] - truth) * (taper.loadLb[k] - truth);
      }
      const double rms = std::sqrt(squares / static_cast<double>(taper.timeS.size())) / range;
      // Catches a load curve shifted in time or wrong in shape even though its extremes agree.
      EXPECT_LT(rms, 0.02);
      ::testing::Test::RecordProperty(std::string(c.name) + ", taper " + std::to_string(j + 1) + " rms % of range",
                                      std::to_string(100 * rms));
    }
  }
}

// The top taper's stresses are the card's: its peak is the report's top-rod
// stress, its least the least load over the top rod's area.
TEST(CardLoading, TheTopTapersStressIsTheTopRodStress) {
  const fs::path example = fs::path(PUMPCARD_SOURCE_DIR) / "examples";
  for (const char* well : {"steel-normal", "tapered-fiberglass", "fluid-pound"}) {
    SCOPED_TRACE(well);
    const WellOutcome outcome = analyseWellFile(example / well / "well.toml", std::nullopt);
    ASSERT_TRUE(outcome.analysis) << outcome.failure;
    const AnalysisState& state = outcome.analysis->state;
    const TaperLoading& top = outcome.analysis->loading.tapers.front();
    EXPECT_NEAR(top.maxStressPsi, state.MaxRodStress, 1e-6 * state.MaxRodStress);
    // The state's arrays count from 1, so index 1 is the top rod that tapers.front() describes. A
    // 0.875 in rod gives about 0.601 square inches.
    const double area = state.RodDiameter[1] * state.RodDiameter[1] * static_cast<double>(state.Pi) / 4;
    // The end of the range is exclusive: this covers points 2 to kCardPoints - 1, leaving the
    // card's first and last points out of the least.
    const float least = *std::min_element(state.SurfaceLoad.begin() + 2, state.SurfaceLoad.begin() + kCardPoints);
    EXPECT_NEAR(top.minStressPsi, least / area, 1e-9);
  }
}

}  // namespace
}  // namespace pumpcard
