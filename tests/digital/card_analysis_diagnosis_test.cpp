// The diagnosis of `pumpcard analyse` judged on cards whose pump condition is
// known: the forward model's surface cards, analysed by the real path from
// their companion well files, over depths, speeds, tapers, motions, every
// condition, with and without noise on the surface card.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/simulated_diagnosis.h"
#include "support/temporary_folder.h"

namespace pumpcard {
namespace {

using testsupport::diagnoseSimulated;
using testsupport::expectedCondition;
using testsupport::SimulatedDiagnosis;
using testsupport::SweepWell;

constexpr RodMaterial kSteel = RodMaterial::Steel;
constexpr RodMaterial kGlass = RodMaterial::Fiberglass;

/// The wells of the set: shallow to deep, slow to fast, one to three
/// tapers, steel and fiberglass, harmonic and crank motion.
const std::vector<SweepWell>& sweepWells() {
  static const std::vector<SweepWell> wells = {
      {"steel 3000 ft 12 spm", {{1.0, 3000, kSteel}}, 12, 64, 1.5, 300, 1.0, 100, false, 0.1},
      {"taper 4600 ft 8.5 spm crank", {{0.875, 2000, kSteel}, {0.75, 2600, kSteel}}, 8.5, 86, 1.5, 400, 1.0, 100, true, 0.1},
      {"taper 5500 ft 8.5 spm", {{1.0, 1400, kSteel}, {0.875, 1600, kSteel}, {0.75, 2500, kSteel}}, 8.5, 100, 1.75, 500, 0.9, 60, false, 0.1},
      {"fiberglass 5000 ft 7 spm crank", {{1.0, 3750, kGlass}, {0.875, 1000, kSteel}, {1.5, 250, kSteel}}, 7, 144, 1.5, 600, 1.02, 80, true, 0.1},
      {"taper 7500 ft 6 spm", {{1.0, 2000, kSteel}, {0.875, 2500, kSteel}, {0.75, 3000, kSteel}}, 6, 144, 1.25, 800, 0.95, 100, false, 0.1},
      {"steel 2000 ft 16 spm crank", {{0.875, 2000, kSteel}}, 16, 54, 2.0, 250, 1.0, 50, true, 0.1},
      {"taper 6000 ft 11 spm", {{1.0, 2400, kSteel}, {0.875, 3600, kSteel}}, 11, 120, 1.5, 700, 0.95, 100, false, 0.1},
  };
  return wells;
}

/// The conditions of the set for a well, as the simulate command writes them.
std::vector<std::string> sweepConditions(const SweepWell& well) {
  return {"full",        "fluid_pound:0.5", "fluid_pound:0.75", "gas:0.3",    "gas:0.6", "tv_leak:0.3",
          "sv_leak:0.3", "unanchored",      "tag_down:" + shortestDecimalText(std::round(0.03 * well.strokeLengthIn))};
}

/// The noise of a noisy card: a dynamometer's few tens of pounds and a
/// tenth of an inch on the position.
CardNoise sweepNoise(std::uint64_t seed) { return CardNoise{50, 0.1, seed}; }

struct SweepCase {
  const SweepWell* well;
  std::string condition;
  bool noisy;
  SimulatedDiagnosis result;
};

std::string caseName(const SweepCase& c) {
  return std::string(c.well->name) + " / " + c.condition + (c.noisy ? " / noisy" : "");
}

void printConfusion(const std::vector<SweepCase>& cases) {
  const PumpCondition called[] = {PumpCondition::FullPump,          PumpCondition::FluidPound,
                                  PumpCondition::GasInterference,   PumpCondition::TravellingValveLeak,
                                  PumpCondition::StandingValveLeak, PumpCondition::UnanchoredTubing,
                                  PumpCondition::PumpTagDown,       PumpCondition::WornBarrel,
                                  PumpCondition::GasLock,           PumpCondition::RodPart,
                                  PumpCondition::PumpTagUp,         PumpCondition::Unclear};
  std::map<std::pair<int, int>, int> table;
  for (const SweepCase& c : cases) {
    table[{static_cast<int>(expectedCondition(c.result.condition.kind)), static_cast<int>(c.result.diagnosis.condition)}]++;
  }
  std::printf("%-18s", "true \\ called");
  for (PumpCondition k : called) std::printf(" %8.8s", std::string(conditionKey(k)).c_str());
  std::printf("\n");
  for (PumpCondition t : called) {
    if (t == PumpCondition::Unclear) continue;
    std::printf("%-18s", std::string(conditionKey(t)).c_str());
    for (PumpCondition k : called) std::printf(" %8d", table[{static_cast<int>(t), static_cast<int>(k)}]);
    std::printf("\n");
  }
}

/// Judges one case against the acceptance: the condition called as
/// simulated, the fillage of a full or pounding pump within 5 points of the
/// truth, the intake pressure within 10 % of it. Returns whether the call
/// was right.
bool judge(const SweepCase& c) {
  SCOPED_TRACE(caseName(c));
  const PumpDiagnosis& d = c.result.diagnosis;
  EXPECT_TRUE(d.cardRead) << d.reason;
  const PumpConditionKind kind = c.result.condition.kind;
  if (kind == PumpConditionKind::Full || kind == PumpConditionKind::FluidPound) {
    EXPECT_NEAR(d.fillagePct, 100 * c.result.trueFillage, 5);
  }
  EXPECT_NEAR(d.pumpIntakePressurePsi.value_or(NAN), c.result.trueIntakePsi, 0.1 * c.result.trueIntakePsi) << d.intakeNote;
  // The intake pressure stands on the fluid load, which the lines give.
  EXPECT_NEAR(d.fluidLoadLb, c.result.trueFluidLoadLb, 0.02 * c.result.trueFluidLoadLb);
  return d.condition == expectedCondition(kind);
}

/// Four wells of the set, each with every condition, every other card noisy.
class ForwardModelCards : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ForwardModelCards, CallsTheSimulatedConditionAndReadsFillageAndIntakePressure) {
  const SweepWell& well = sweepWells()[GetParam()];
  testsupport::TemporaryFolder folder;
  int right = 0;
  int cases = 0;
  std::string missed;
  std::uint64_t seed = 100 + GetParam();
  for (const std::string& condition : sweepConditions(well)) {
    const bool noisy = cases % 2 == 1;
    SweepCase c{&well, condition, noisy, {}};
    c.result = diagnoseSimulated(folder.root, well, condition, noisy ? std::optional<CardNoise>(sweepNoise(seed++)) : std::nullopt);
    ASSERT_EQ(c.result.failure, "") << caseName(c);
    ++cases;
    if (judge(c)) {
      ++right;
    } else {
      missed += "\n  " + caseName(c) + ": " + std::string(conditionKey(c.result.diagnosis.condition)) + ", " +
                c.result.diagnosis.reason;
    }
  }
  // Nine conditions a well: at most one call of the nine may miss, and the
  // whole set's share stays at 90 % or more.
  EXPECT_GE(right, cases - 1) << "missed:" << missed;
}

INSTANTIATE_TEST_SUITE_P(FourWells, ForwardModelCards, ::testing::Values(0u, 1u, 3u, 6u));

/// The conditions of the sweep: the set's, or those listed (comma between)
/// in PUMPCARD_SWEEP_CONDITIONS, to find where a mark fades.
std::vector<std::string> conditionsToSweep(const SweepWell& well) {
  const char* listed = std::getenv("PUMPCARD_SWEEP_CONDITIONS");
  if (!listed) {
    std::vector<std::string> conditions = sweepConditions(well);
    double rodLength = 0;
    for (const RodSection& rod : well.rods) rodLength += rod.lengthFt;
    for (std::string added : {std::string("worn_barrel:0.5"), std::string("gas_lock"),
                              "rod_part:" + shortestDecimalText(std::round(0.6 * rodLength)),
                              "pump_tag_up:" + shortestDecimalText(std::round(0.03 * well.strokeLengthIn))}) {
      conditions.push_back(added);
    }
    return conditions;
  }
  std::vector<std::string> conditions;
  std::string text = listed;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    if (comma > at) conditions.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  return conditions;
}

// The whole set, run by hand (--gtest_also_run_disabled_tests): every case
// one line with its marks, then the confusion table and the errors of the
// fillage and the intake pressure. PUMPCARD_SWEEP_DUMP=FOLDER writes each
// case's downhole card and the model's pump card there.
TEST(SimulatedDiagnosisSweep, DISABLED_TheWholeSet) {
  testsupport::TemporaryFolder folder;
  std::vector<SweepCase> cases;
  // PUMPCARD_SWEEP_SEED gives the noise other draws, for a check set.
  std::uint64_t seed = std::getenv("PUMPCARD_SWEEP_SEED") ? std::stoull(std::getenv("PUMPCARD_SWEEP_SEED")) : 1;
  for (const SweepWell& well : sweepWells()) {
    for (const std::string& condition : conditionsToSweep(well)) {
      for (bool noisy : {false, true}) {
        SweepCase c{&well, condition, noisy, {}};
        // A noisy card's pump also rubs: 150 lb at the plunger, 0.2 lb a
        // foot of rod on the tubing.
        SweepWell rubbing = well;
        if (noisy) {
          rubbing.plungerFrictionLb = 150;
          rubbing.rodFrictionLbPerFt = 0.2;
          // PUMPCARD_SWEEP_FRICTION=LB,LB_PER_FT runs the check set on other frictions.
          if (const char* friction = std::getenv("PUMPCARD_SWEEP_FRICTION")) {
            const std::string text = friction;
            rubbing.plungerFrictionLb = std::stod(text.substr(0, text.find(',')));
            rubbing.rodFrictionLbPerFt = std::stod(text.substr(text.find(',') + 1));
          }
        }
        c.result = diagnoseSimulated(folder.root, rubbing, condition,
                                     noisy ? std::optional<CardNoise>(sweepNoise(seed++)) : std::nullopt);
        if (!c.result.failure.empty()) {
          // The card's reader refuses a card whose peak lies under the rods'
          // weight (its check for loads in kN), which a parted string's is.
          std::printf("REFUSED %s: %s\n", caseName(c).c_str(), c.result.failure.c_str());
          continue;
        }
        cases.push_back(std::move(c));
      }
    }
  }
  int right = 0;
  int intakeGiven = 0;
  int intakeWithin = 0;
  int fluidLoadsRead = 0;
  int fluidLoadWithin = 0;
  int impossible = 0;
  std::vector<double> fillageErrors, intakeErrors;
  for (const SweepCase& c : cases) {
    const PumpDiagnosis& d = c.result.diagnosis;
    const ShapeFeatures& f = d.features;
    const bool ok = d.condition == expectedCondition(c.result.condition.kind);
    right += ok;
    const double intakeError = (d.pumpIntakePressurePsi.value_or(NAN) - c.result.trueIntakePsi) / c.result.trueIntakePsi;
    if (d.pumpIntakePressurePsi) {
      intakeErrors.push_back(std::abs(intakeError));
      ++intakeGiven;
      const double miss = std::abs(*d.pumpIntakePressurePsi - c.result.trueIntakePsi);
      intakeWithin += miss <= 30 || miss <= 0.1 * c.result.trueIntakePsi;
    }
    if (d.cardRead && c.result.trueFillage > 0) {
      ++fluidLoadsRead;
      fluidLoadWithin += std::abs(d.fluidLoadLb - c.result.trueFluidLoadLb) <= 0.03 * c.result.trueFluidLoadLb;
    }
    impossible += d.fillagePct > 100 || d.fillagePct < 0 || d.productionBblDay > d.pumpDisplacementBblDay + 1e-9 ||
                  (d.pumpIntakePressurePsi && *d.pumpIntakePressurePsi < 0);
    const bool fillageJudged = c.result.condition.kind == PumpConditionKind::Full ||
                               c.result.condition.kind == PumpConditionKind::FluidPound;
    const double fillageError = d.fillagePct - 100 * c.result.trueFillage;
    if (fillageJudged) fillageErrors.push_back(std::abs(fillageError));
    std::printf(
        "%s %-50s %-18s %.2f fill %5.1f/%5.1f pip %6.1f/%6.1f (%+5.1f%%) lo %6.0f up %6.0f | pu %.3f dr %.3f pl %.3f "
        "dc %.2f pc %.2f eu %.3f ep %.3f tag %.2f up %.2f sag %.2f work %.2f line %.2f\n",
        ok ? "  " : "XX", caseName(c).c_str(), std::string(conditionKey(d.condition)).c_str(), d.confidence,
        d.fillagePct, 100 * c.result.trueFillage, d.pumpIntakePressurePsi.value_or(NAN), c.result.trueIntakePsi, 100 * intakeError,
        d.lowerLoadLineLb, d.upperLoadLineLb, f.pickupSpan, f.dropSpan, f.plateau, f.dropCurvature,
        f.pickupCurvature, f.earlyUnload, f.earlyPickup, f.tagDepth, f.tagHeight, f.upstrokeSag, f.workFraction,
        f.upperLineFraction);
  }
  if (const char* dump = std::getenv("PUMPCARD_SWEEP_DUMP")) {
    // Each case's downhole card and the model's, for a look at the shapes.
    int index = 0;
    for (const SweepCase& c : cases) {
      std::string text = "# " + caseName(c) + "\n";
      for (std::size_t k = 0; k < c.result.pumpPosition.size(); ++k) {
        text += shortestDecimalText(c.result.pumpPosition[k]) + "," + shortestDecimalText(c.result.pumpLoad[k]) + "\n";
      }
      testsupport::writeWholeFile(std::filesystem::path(dump) / ("case" + std::to_string(index) + ".csv"), text);
      text = "# " + caseName(c) + " truth\n";
      for (std::size_t k = 0; k < c.result.truePosition.size(); ++k) {
        text += shortestDecimalText(c.result.truePosition[k]) + "," + shortestDecimalText(c.result.trueLoad[k]) + "\n";
      }
      testsupport::writeWholeFile(std::filesystem::path(dump) / ("case" + std::to_string(index++) + ".truth.csv"), text);
    }
  }
  printConfusion(cases);
  auto report = [](const char* what, std::vector<double> errors, const char* unit) {
    std::sort(errors.begin(), errors.end());
    std::printf("%s: median %.2f %s, worst %.2f %s over %zu cases\n", what, errors[errors.size() / 2], unit,
                errors.back(), unit, errors.size());
  };
  std::printf("condition right on %d of %zu (%.1f %%)\n", right, cases.size(), 100.0 * right / cases.size());
  if (!fillageErrors.empty()) report("fillage error (full and pound)", fillageErrors, "points");
  for (double& e : intakeErrors) e *= 100;
  report("intake pressure error", intakeErrors, "% of the truth");
  std::printf("intake pressure given on %d, within 10 %% or 30 psi on %d; fluid load within 3 %% on %d of %d read "
              "cards that lift fluid; impossible figures %d\n",
              intakeGiven, intakeWithin, fluidLoadWithin, fluidLoadsRead, impossible);
  const double bands[] = {0, 0.45, 0.6, 0.75, 0.9, 1.01};
  std::printf("confidence band: calls, right\n");
  for (std::size_t b = 0; b + 1 < std::size(bands); ++b) {
    int calls = 0;
    int good = 0;
    for (const SweepCase& c : cases) {
      const double confidence = c.result.diagnosis.confidence;
      if (confidence < bands[b] || confidence >= bands[b + 1]) continue;
      ++calls;
      good += c.result.diagnosis.condition == expectedCondition(c.result.condition.kind);
    }
    std::printf("  %.2f-%.2f: %d, %d\n", bands[b], bands[b + 1], calls, good);
  }
}

}  // namespace
}  // namespace pumpcard
