// The diagnosis of `pumpcard analyse` judged on cards whose pump condition is
// known: the forward model's surface cards, analysed by the real path from
// their companion well files, with their times and again without them, over
// depths of 2,000 to 12,000 ft, 4 to 16 strokes a minute, steel and
// fiberglass tapers, harmonic and crank motion, every condition, clean and
// with noise and friction.
//
// Two sets, drawn apart: the marks' thresholds were set on the first, and the
// second (other wells, other depths, speeds, condition sizes, frictions and
// noise draws) judges them. Each set is a table of wells; the test keeps its
// summaries, not its cards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <ostream>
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

/// How each set draws its cards besides its wells.
struct SetDraw {
  const char* name;
  std::uint64_t firstSeed;        ///< the noise's draws, one a noisy card
  double plungerFrictionLb;       ///< on every noisy card
  double rodFrictionLbPerFt;
  double poundFillage[2];
  double gasShare[2];
  double leak;                    ///< tv and sv leak, the share of the stroke's liquid lost
  double wornZone;                ///< worn barrel's zone and leak
  double partShare;               ///< the break's depth over the string's length
  double tagShare;                ///< the tags' clearance over the stroke
};

/// The wells the thresholds were set on.
const std::vector<SweepWell>& calibrationWells() {
  static const std::vector<SweepWell> wells = {
      {"steel 3000 ft 12 spm", {{1.0, 3000, kSteel}}, 12, 64, 1.5, 300, 1.0, 100, false, 0.1},
      {"taper 4600 ft 8.5 spm crank", {{0.875, 2000, kSteel}, {0.75, 2600, kSteel}}, 8.5, 86, 1.5, 400, 1.0, 100, true, 0.1},
      {"taper 5500 ft 8.5 spm", {{1.0, 1400, kSteel}, {0.875, 1600, kSteel}, {0.75, 2500, kSteel}}, 8.5, 100, 1.75, 500, 0.9, 60, false, 0.1},
      {"fiberglass 5000 ft 7 spm crank", {{1.0, 3750, kGlass}, {0.875, 1000, kSteel}, {1.5, 250, kSteel}}, 7, 144, 1.5, 600, 1.02, 80, true, 0.1},
      {"taper 7500 ft 6 spm", {{1.0, 2000, kSteel}, {0.875, 2500, kSteel}, {0.75, 3000, kSteel}}, 6, 144, 1.25, 800, 0.95, 100, false, 0.1},
      {"steel 2000 ft 16 spm crank", {{0.875, 2000, kSteel}}, 16, 54, 2.0, 250, 1.0, 50, true, 0.1},
      {"taper 6000 ft 11 spm", {{1.0, 2400, kSteel}, {0.875, 3600, kSteel}}, 11, 120, 1.5, 700, 0.95, 100, false, 0.1},
      {"taper 10000 ft 5 spm crank", {{1.0, 3000, kSteel}, {0.875, 3500, kSteel}, {0.75, 3500, kSteel}}, 5, 168, 1.25, 900, 1.0, 100, true, 0.1},
      {"fiberglass 12000 ft 4 spm", {{1.25, 7000, kGlass}, {1.0, 4000, kSteel}, {1.5, 1000, kSteel}}, 4, 192, 1.25, 1200, 1.0, 100, false, 0.1},
  };
  return wells;
}

/// The wells that judge them: none of the first set's depths, speeds,
/// strokes or plungers.
const std::vector<SweepWell>& checkWells() {
  static const std::vector<SweepWell> wells = {
      {"steel 2500 ft 14 spm crank", {{0.875, 2500, kSteel}}, 14, 74, 1.75, 200, 1.0, 70, true, 0.1},
      {"taper 3800 ft 10 spm", {{0.875, 1600, kSteel}, {0.75, 2200, kSteel}}, 10, 74, 1.5, 350, 0.98, 120, false, 0.1},
      {"fiberglass 6500 ft 8 spm crank", {{1.0, 4800, kGlass}, {1.0, 1300, kSteel}, {1.5, 400, kSteel}}, 8, 120, 1.5, 550, 1.0, 90, true, 0.1},
      {"taper 8500 ft 7 spm", {{1.0, 2600, kSteel}, {0.875, 2900, kSteel}, {0.75, 3000, kSteel}}, 7, 144, 1.25, 750, 0.93, 80, false, 0.1},
      {"taper 5200 ft 9.5 spm crank", {{1.0, 2000, kSteel}, {0.875, 3200, kSteel}}, 9.5, 100, 1.75, 450, 0.97, 100, true, 0.1},
      {"taper 11000 ft 4.5 spm crank", {{1.125, 3000, kSteel}, {1.0, 3500, kSteel}, {0.875, 4500, kSteel}}, 4.5, 192, 1.0625, 1000, 1.0, 100, true, 0.1},
      {"fiberglass 9500 ft 5.5 spm", {{1.25, 6000, kGlass}, {1.0, 2500, kSteel}, {1.5, 1000, kSteel}}, 5.5, 168, 1.25, 850, 1.01, 110, false, 0.1},
      {"steel 3400 ft 13 spm", {{0.75, 3400, kSteel}}, 13, 54, 1.25, 280, 1.0, 60, false, 0.1},
  };
  return wells;
}

constexpr SetDraw kCalibration{"calibration", 1, 150, 0.2, {0.5, 0.75}, {0.3, 0.6}, 0.3, 0.5, 0.6, 0.03};
constexpr SetDraw kCheck{"check", 500, 250, 0.1, {0.6, 0.85}, {0.4, 0.5}, 0.4, 0.4, 0.45, 0.025};

/// Every condition of a set for a well, as the simulate command writes them.
std::vector<std::string> setConditions(const SweepWell& well, const SetDraw& draw) {
  double rodLength = 0;
  for (const RodSection& rod : well.rods) rodLength += rod.lengthFt;
  const auto text = [](double value) { return shortestDecimalText(value); };
  const std::string tag = text(std::max(1.0, std::round(draw.tagShare * well.strokeLengthIn)));
  return {"full",
          "fluid_pound:" + text(draw.poundFillage[0]),
          "fluid_pound:" + text(draw.poundFillage[1]),
          "gas:" + text(draw.gasShare[0]),
          "gas:" + text(draw.gasShare[1]),
          "tv_leak:" + text(draw.leak),
          "sv_leak:" + text(draw.leak),
          "unanchored",
          "tag_down:" + tag,
          "worn_barrel:" + text(draw.wornZone),
          "gas_lock",
          "rod_part:" + text(std::round(draw.partShare * rodLength)),
          "pump_tag_up:" + tag};
}

struct SetCase {
  std::string name;
  bool crank = false;
  SimulatedDiagnosis result;
};

/// The figures the acceptance is judged on, over one reading of a set.
struct SetSummary {
  int cards = 0;
  int right = 0;
  int crankCards = 0;
  int crankRight = 0;
  int fillageJudged = 0;
  int fillageWithin = 0;
  int intakeDeterminable = 0;
  int intakeWithin = 0;
  int fluidLoadJudged = 0;
  int fluidLoadWithin = 0;
  int impossible = 0;
  int leakJudged = 0;      ///< leaking and worn pumps called so
  int leakWithin = 0;      ///< their efficiency within 10 points of the liquid delivered
  int confident = 0;       ///< calls at 0.9 or more
  int confidentRight = 0;
  std::map<std::pair<int, int>, int> confusion;  ///< (true, called) -> cards
  int bandCalls[5] = {};
  int bandRight[5] = {};
};

constexpr double kBands[] = {0, 0.45, 0.6, 0.75, 0.9, 1.01};

/// Whether a diagnosis prints a figure that cannot be: a fillage or an
/// efficiency outside 0..100 %, a production above the displacement, an
/// intake pressure below zero, a fluid level below the pump or above the
/// surface.
bool impossibleFigure(const PumpDiagnosis& d, double pumpDepthFt) {
  return d.fillagePct < 0 || d.fillagePct > 100 || d.pumpEfficiencyPct < 0 || d.pumpEfficiencyPct > 100 ||
         d.productionBblDay > d.pumpDisplacementBblDay + 1e-9 || d.productionBblDay < 0 ||
         (d.pumpIntakePressurePsi && !(*d.pumpIntakePressurePsi >= 0)) ||
         (d.fluidLevelFt && !(*d.fluidLevelFt >= 0 && *d.fluidLevelFt <= pumpDepthFt));
}

void count(SetSummary& s, const SetCase& c, const PumpDiagnosis& d, bool print) {
  const SimulatedDiagnosis& r = c.result;
  const PumpConditionKind kind = r.condition.kind;
  const bool ok = d.condition == expectedCondition(kind);
  ++s.cards;
  s.right += ok;
  s.crankCards += c.crank;
  s.crankRight += c.crank && ok;
  s.confusion[{static_cast<int>(expectedCondition(kind)), static_cast<int>(d.condition)}]++;
  for (std::size_t b = 0; b + 1 < std::size(kBands); ++b) {
    if (d.confidence >= kBands[b] && d.confidence < kBands[b + 1]) {
      ++s.bandCalls[b];
      s.bandRight[b] += ok;
    }
  }
  if (d.confidence >= 0.9) {
    ++s.confident;
    s.confidentRight += ok;
  }
  // The barrel fillage of a full or pounding pump is the liquid's; of a
  // gassy one the liquid's share is what the pump delivers, its efficiency.
  const double liquid = kind == PumpConditionKind::Gas ? d.pumpEfficiencyPct : d.fillagePct;
  const bool fillageJudged = kind == PumpConditionKind::Full || kind == PumpConditionKind::FluidPound ||
                             kind == PumpConditionKind::Gas;
  if (fillageJudged) {
    ++s.fillageJudged;
    s.fillageWithin += std::abs(liquid - 100 * r.trueFillage) <= 5;
  }
  // A leaking or worn pump's efficiency is the liquid it delivers, measured
  // off the card where the leak takes it back.
  const bool leaks = kind == PumpConditionKind::TravellingValveLeak || kind == PumpConditionKind::StandingValveLeak ||
                     kind == PumpConditionKind::WornBarrel;
  if (leaks && ok) {
    ++s.leakJudged;
    s.leakWithin += std::abs(d.pumpEfficiencyPct - 100 * r.trueFillage) <= 10;
  }
  // A gas lock's and a parted string's cards carry no intake pressure.
  const bool determinable = kind != PumpConditionKind::GasLock && kind != PumpConditionKind::RodPart;
  if (determinable) {
    ++s.intakeDeterminable;
    const double miss = std::abs(d.pumpIntakePressurePsi.value_or(-1e9) - r.trueIntakePsi);
    s.intakeWithin += miss <= 30 || miss <= 0.1 * r.trueIntakePsi;
    ++s.fluidLoadJudged;
    s.fluidLoadWithin += std::abs(d.fluidLoadLb - r.trueFluidLoadLb) <= 0.03 * r.trueFluidLoadLb;
  }
  s.impossible += impossibleFigure(d, r.pumpDepthFt);
  if (print) {
    const ShapeFeatures& f = d.features;
    std::printf("%s %-58s %-17s %.2f fill %5.1f eff %5.1f/%5.1f pip %6.1f/%6.1f fo %6.0f/%6.0f | pu %.3f dr %.3f pl %.3f "
                "dc %.2f eu %.3f ep %.3f tag %.2f up %.2f ti %.4f ui %.4f ring %.2f sag %.2f work %.2f br %.2f "
                "fr %.2f lines %.0f %.0f\n",
                ok ? "  " : "XX", c.name.c_str(), std::string(conditionKey(d.condition)).c_str(), d.confidence,
                d.fillagePct, d.pumpEfficiencyPct, 100 * r.trueFillage, d.pumpIntakePressurePsi.value_or(NAN),
                r.trueIntakePsi, d.fluidLoadLb, r.trueFluidLoadLb, f.pickupSpan, f.dropSpan, f.plateau, f.dropCurvature,
                f.earlyUnload, f.earlyPickup, f.tagDepth, f.tagHeight, f.tagImpulse, f.tagUpImpulse, f.ringing,
                f.upstrokeSag, f.workFraction, f.branchRise, f.frictionFraction, d.upperLoadLineLb, d.lowerLoadLineLb);
    if (!ok) std::printf("   %s\n", d.reason.c_str());
  }
}

void printSummary(const char* title, const SetSummary& s) {
  const PumpCondition all[] = {PumpCondition::FullPump,          PumpCondition::FluidPound,
                               PumpCondition::GasInterference,   PumpCondition::TravellingValveLeak,
                               PumpCondition::StandingValveLeak, PumpCondition::UnanchoredTubing,
                               PumpCondition::PumpTagDown,       PumpCondition::WornBarrel,
                               PumpCondition::GasLock,           PumpCondition::RodPart,
                               PumpCondition::PumpTagUp,         PumpCondition::Unclear};
  std::printf("%s: condition right on %d of %d (%.1f %%), crank wells %d of %d\n", title, s.right, s.cards,
              100.0 * s.right / s.cards, s.crankRight, s.crankCards);
  std::printf("%-17s", "true \\ called");
  for (PumpCondition k : all) std::printf(" %5.5s", std::string(conditionKey(k)).c_str());
  std::printf("\n");
  for (PumpCondition t : all) {
    if (t == PumpCondition::Unclear) continue;
    std::printf("%-17s", std::string(conditionKey(t)).c_str());
    for (PumpCondition k : all) {
      const auto found = s.confusion.find({static_cast<int>(t), static_cast<int>(k)});
      std::printf(" %5d", found == s.confusion.end() ? 0 : found->second);
    }
    std::printf("\n");
  }
  std::printf("confidence band: calls, right\n");
  for (std::size_t b = 0; b + 1 < std::size(kBands); ++b) {
    std::printf("  %.2f-%.2f: %3d, %3d\n", kBands[b], std::min(1.0, kBands[b + 1]), s.bandCalls[b], s.bandRight[b]);
  }
  std::printf("leaking and worn pumps' efficiency within 10 points on %d of %d\n", s.leakWithin, s.leakJudged);
  std::printf("fillage within 5 points on %d of %d; intake pressure within 10 %% or 30 psi on %d of %d; fluid load "
              "within 3 %% on %d of %d; impossible figures %d\n",
              s.fillageWithin, s.fillageJudged, s.intakeWithin, s.intakeDeterminable, s.fluidLoadWithin,
              s.fluidLoadJudged, s.impossible);
}

/// The cases of one well: every condition, clean and noisy (a noisy card's
/// pump also rubs), each read with the card's times and without.
std::vector<SetCase> wellCases(std::filesystem::path folder, const SweepWell& well, const SetDraw& draw,
                               std::uint64_t seed, testsupport::RodFrictionRead friction) {
  std::filesystem::create_directories(folder);
  std::vector<SetCase> cases;
  for (const std::string& condition : setConditions(well, draw)) {
    for (const bool noisy : {false, true}) {
      SweepWell rubbing = well;
      if (noisy) {
        rubbing.plungerFrictionLb = draw.plungerFrictionLb;
        rubbing.rodFrictionLbPerFt = draw.rodFrictionLbPerFt;
      }
      // The dynamometer's few tens of pounds and a tenth of an inch.
      const std::optional<CardNoise> noise = noisy ? std::optional<CardNoise>(CardNoise{50, 0.1, seed++}) : std::nullopt;
      SetCase c{std::string(well.name) + " / " + condition + (noisy ? " / noisy" : ""), well.crank, {}};
      c.result = diagnoseSimulated(folder, rubbing, condition, noise, true, friction);
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

/// Runs a set, its wells three at a time, and counts every reading.
void runSet(const std::vector<SweepWell>& wells, const SetDraw& draw, testsupport::RodFrictionRead friction,
            SetSummary& timed, SetSummary& untimed, SetSummary& reversed) {
  const bool print = std::getenv("PUMPCARD_SET_CASES") != nullptr;
  testsupport::TemporaryFolder folder;
  std::vector<std::future<std::vector<SetCase>>> running;
  std::vector<std::vector<SetCase>> done;
  for (std::size_t w = 0; w < wells.size(); ++w) {
    if (running.size() == 3) {
      done.push_back(running.front().get());
      running.erase(running.begin());
    }
    // Each well's noise has its own draws: 2 a condition.
    running.push_back(std::async(std::launch::async, wellCases, folder.root / std::to_string(w), std::cref(wells[w]), std::cref(draw),
                                 draw.firstSeed + 100 * w, friction));
  }
  for (auto& r : running) done.push_back(r.get());
  int unsettled = 0;
  // PUMPCARD_SET_DUMP=FOLDER writes each card's analysed pump card and the
  // model's, for a look at the shapes.
  const char* dump = std::getenv("PUMPCARD_SET_DUMP");
  int dumped = 0;
  for (const std::vector<SetCase>& cases : done) {
    for (const SetCase& c : cases) {
      if (!dump) break;
      const auto write = [&](const char* suffix, const std::vector<double>& x, const std::vector<double>& y) {
        std::string text = "# " + c.name + "\n";
        for (std::size_t k = 0; k < x.size(); ++k) text += shortestDecimalText(x[k]) + "," + shortestDecimalText(y[k]) + "\n";
        testsupport::writeWholeFile(std::filesystem::path(dump) / ("case" + std::to_string(dumped) + suffix), text);
      };
      write(".csv", c.result.pumpPosition, c.result.pumpLoad);
      write(".truth.csv", c.result.truePosition, c.result.trueLoad);
      ++dumped;
    }
  }
  for (const std::vector<SetCase>& cases : done) {
    for (const SetCase& c : cases) {
      SCOPED_TRACE(c.name);
      // A card the forward model could not bring to repeat has no truth to
      // judge by (a pounding fiberglass string may ring on for good).
      if (c.result.failure.find("did not repeat") != std::string::npos) {
        ++unsettled;
        continue;
      }
      EXPECT_EQ(c.result.failure, "");
      EXPECT_EQ(c.result.untimedFailure, "");
      EXPECT_EQ(c.result.reversedFailure, "");
      if (!c.result.failure.empty() || !c.result.untimedFailure.empty() || !c.result.reversedFailure.empty()) continue;
      count(timed, c, c.result.diagnosis, print);
      count(untimed, c, c.result.untimedDiagnosis, print);
      count(reversed, c, c.result.reversedDiagnosis, false);
    }
  }
  std::printf("%s set: %d cards the forward model did not settle, left out\n", draw.name, unsettled);
  EXPECT_LE(unsettled, 5);
  printSummary((std::string(draw.name) + " set, timed").c_str(), timed);
  printSummary((std::string(draw.name) + " set, untimed").c_str(), untimed);
  std::printf("%s set, read the wrong way round: condition right on %d of %d, impossible figures %d\n", draw.name,
              reversed.right, reversed.cards, reversed.impossible);
}

/// The floors a set's readings stand on, which differ by how the rods'
/// friction on the tubing is read.
struct SetFloors {
  double timedRight = 0;
  double untimedRight = 0;
  double fluidLoad = 0;
};

/// With the rods' friction left out of the solver (the default), the calls'
/// floor is under what the marks reach on both sets (94.4 % and 96.1 %
/// timed, 94.4 % and 94.6 % untimed): past the goal untimed (92 %), short of
/// the goal of 95 % timed. The fluid load's (98.0-98.5 % and 100 %) stands
/// just under every card.
constexpr SetFloors kFrictionLeftOut{0.94, 0.94, 0.97};

/// With the rods' friction found from the card ("auto"), both sets reach the
/// goal timed (97.4 % and 96.1 %) and pass it untimed (94.0 % and 96.1 %);
/// the fluid load is within 3 % on 96.9-100 % of the cards.
constexpr SetFloors kFrictionFromCard{0.95, 0.93, 0.96};

/// The rest are the same either way. The fillage's floor (every card of the
/// first set but one untimed, 97-100 % of the second) stands just under every
/// card; the leaks' measured efficiency (66-88 % of the cards) has a floor
/// under all; the intake pressure's (97-100 %) is past its goal of 90 %; the
/// confidence's and the impossible figures' are the goals.
void expectAccepted(const SetSummary& timed, const SetSummary& untimed, const SetSummary& reversed,
                    const SetFloors& floors) {
  // Cards read the wrong way round are turned by the analysis: the same
  // calls, and never a figure that cannot be.
  EXPECT_EQ(reversed.impossible, 0);
  EXPECT_GE(reversed.right, timed.right - 0.02 * timed.cards);
  EXPECT_GE(timed.right, floors.timedRight * timed.cards);
  EXPECT_GE(untimed.right, floors.untimedRight * untimed.cards);
  for (const SetSummary* s : {&timed, &untimed}) {
    EXPECT_GE(s->confidentRight, 0.97 * s->confident);
    EXPECT_GE(s->fillageWithin, 0.98 * s->fillageJudged);
    EXPECT_GE(s->intakeWithin, 0.95 * s->intakeDeterminable);
    EXPECT_GE(s->fluidLoadWithin, floors.fluidLoad * s->fluidLoadJudged);
    EXPECT_EQ(s->impossible, 0);
    EXPECT_GE(s->leakWithin, 0.65 * s->leakJudged);
  }
}

struct SetRun {
  const char* name;
  bool check;
  testsupport::RodFrictionRead friction;
  SetFloors floors;
};

void PrintTo(const SetRun& run, std::ostream* out) { *out << run.name; }

class SimulatedDiagnosisSet : public testing::TestWithParam<SetRun> {};

TEST_P(SimulatedDiagnosisSet, StandsOnItsFloors) {
  const SetRun& run = GetParam();
  SetSummary timed, untimed, reversed;
  if (run.check) {
    runSet(checkWells(), kCheck, run.friction, timed, untimed, reversed);
  } else {
    runSet(calibrationWells(), kCalibration, run.friction, timed, untimed, reversed);
  }
  expectAccepted(timed, untimed, reversed, run.floors);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, SimulatedDiagnosisSet,
    testing::Values(SetRun{"Calibration", false, testsupport::RodFrictionRead::AsSimulated, kFrictionLeftOut},
                    SetRun{"Check", true, testsupport::RodFrictionRead::AsSimulated, kFrictionLeftOut},
                    SetRun{"CalibrationRodFrictionFromCard", false, testsupport::RodFrictionRead::FromCard,
                           kFrictionFromCard},
                    SetRun{"CheckRodFrictionFromCard", true, testsupport::RodFrictionRead::FromCard,
                           kFrictionFromCard}),
    [](const testing::TestParamInfo<SetRun>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pumpcard
