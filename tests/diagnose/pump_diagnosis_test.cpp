#include "diagnose/pump_diagnosis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "diagnose/synthetic_pump_card.h"

namespace pumpcard {
namespace {

using test::CardRecipe;
using test::syntheticCard;

TEST(Hydraulics, FollowTheFluidColumnAndThePlungerArea) {
  // A 1.5 in plunger: 1.767146 sq in.
  const double area = std::numbers::pi / 4 * 1.5 * 1.5;
  // 100 psi and 5000 ft of fluid of gravity 0.9 at 2.31 ft of water a psi: 100 + 4500 / 2.31.
  EXPECT_NEAR(dischargePressure(100, 5000, 0.9), 2048.05, 0.005);
  EXPECT_NEAR(intakePressure(2048.5, 2000, area), 916.74, 0.01);
  // 916.74 psi at the pump over 50 psi casing pressure holds 866.74 x 2.31 / 0.9
  // = 2224.6 ft of fluid: the level stands 5000 - 2224.6 ft down.
  EXPECT_NEAR(*fluidLevel(5000, 916.74, 50, 0.9), 2775.4, 0.1);
  EXPECT_FALSE(fluidLevel(5000, 916.74, 50, 0).has_value());
  // The pump constant 0.1166 bbl/day per (in^2 of diameter x in x spm).
  EXPECT_NEAR(barrelsPerDay(10, 100, area), 0.1166 * 1.5 * 1.5 * 100 * 10, 0.1);
}

TEST(Diagnosis, FiguresOfAFullPumpFollowFromItsLoadLinesAndStroke) {
  CardRecipe recipe;
  recipe.parameter = 0.01;
  DiagnosisInput input = syntheticCard(recipe);
  input.casingPressurePsi = 40;
  const PumpDiagnosis d = diagnosePump(input);
  ASSERT_TRUE(d.cardRead) << d.reason;
  const double fo = test::recipeFluidLoad(recipe);
  EXPECT_NEAR(d.upperLoadLineLb, fo, 1e-6 * fo);
  EXPECT_NEAR(d.lowerLoadLineLb, 0, 1e-6 * fo);
  EXPECT_NEAR(d.grossStrokeIn, 100, 0.05);
  EXPECT_NEAR(d.netStrokeIn, 100, 1.5);
  // Discharge 100 + 0.95 x 6000 / 2.31 = 2567.53 psi; the card was built for 500 psi at the intake.
  EXPECT_NEAR(d.dischargePressurePsi, 2567.53, 0.005);
  ASSERT_TRUE(d.pumpIntakePressurePsi.has_value()) << d.intakeNote;
  EXPECT_NEAR(*d.pumpIntakePressurePsi, 500, 0.5);
  // 460 psi above the casing pressure hold 460 x 2.31 / 0.95 = 1118.5 ft of fluid.
  ASSERT_TRUE(d.fluidLevelFt.has_value());
  EXPECT_NEAR(*d.fluidLevelFt, 6000 - 1118.5, 1.5);
  // 1.75 in plunger, 8 spm: 0.1166 x 1.75^2 x 8 = 2.857 bbl/day per inch of stroke.
  EXPECT_NEAR(d.pumpDisplacementBblDay, 2.857 * d.grossStrokeIn, 0.3);
  // A full barrel delivers its displacement: efficiency 100 %, within 1 %.
  EXPECT_NEAR(d.pumpEfficiencyPct, 100, 1);
  EXPECT_NEAR(d.productionBblDay, 2.857 * 100, 3);
  EXPECT_LE(d.productionBblDay, d.pumpDisplacementBblDay);
  EXPECT_EQ(d.condition, PumpCondition::FullPump) << d.reason;

  input.casingPressurePsi.reset();
  EXPECT_FALSE(diagnosePump(input).fluidLevelFt.has_value());
}

// The table: every condition at several strengths (a full barrel's liquid
// compresses over well under 1 % of the stroke, (Pd - Pi) / K of it, some
// 2000 psi over 300000 psi; a standing valve leak shows only from about a third of
// the plunger's peak speed, half the displacement a stroke), stroke lengths, depths and
// intake pressures, on clean 200-point cards and on 500-point cards with
// noise (2 % of the fluid load on the load, 0.1 % of the stroke on the
// position) and a ringing of 4 % of the fluid load; all start a few points
// off the bottom.
struct TableCase {
  PumpCondition condition;
  double parameter;
};

std::vector<CardRecipe> conditionTable() {
  const TableCase kinds[] = {
      {PumpCondition::FullPump, 0.005},          {PumpCondition::FullPump, 0.008},
      {PumpCondition::FluidPound, 0.3},          {PumpCondition::FluidPound, 0.55},
      {PumpCondition::FluidPound, 0.8},          {PumpCondition::GasInterference, 0.35},
      {PumpCondition::GasInterference, 0.55},    {PumpCondition::TravellingValveLeak, 0.2},
      {PumpCondition::TravellingValveLeak, 0.3}, {PumpCondition::StandingValveLeak, 0.35},
      {PumpCondition::StandingValveLeak, 0.45},   {PumpCondition::UnanchoredTubing, 0.1},
      {PumpCondition::UnanchoredTubing, 0.18},   {PumpCondition::PumpTagDown, 0.03},
      {PumpCondition::PumpTagDown, 0.06},        {PumpCondition::PumpTagUp, 0.04},
      {PumpCondition::WornBarrel, 0.4},          {PumpCondition::WornBarrel, 0.6},
      {PumpCondition::GasLock, 1.5},             {PumpCondition::GasLock, 3},
      {PumpCondition::RodPart, 0.8},
  };
  const double strokes[] = {48, 100, 168};
  const double depths[] = {4000, 6000, 8000};
  const double intakes[] = {300, 800};
  std::vector<CardRecipe> table;
  std::uint32_t seed = 1;
  for (const TableCase& kind : kinds) {
    for (std::size_t s = 0; s < 3; ++s) {
      for (int noisy = 0; noisy < 2; ++noisy) {
        CardRecipe r;
        r.condition = kind.condition;
        r.parameter = kind.parameter;
        r.strokeIn = strokes[s];
        r.pumpDepthFt = depths[(s + static_cast<std::size_t>(noisy)) % 3];
        r.intakePressurePsi = intakes[(s + table.size()) % 2];
        r.points = noisy ? 500 : 200;
        r.shift = (seed * 7) % 5;
        r.loadNoise = noisy ? 0.02 : 0;
        r.positionNoise = noisy ? 0.001 : 0;
        r.ripple = noisy ? 0.04 : 0;
        r.seed = seed++;
        table.push_back(r);
      }
    }
  }
  return table;
}

std::string caseName(const CardRecipe& r) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %.3g, %g in, %g ft, %g psi, %zu points, noise %g",
                std::string(conditionKey(r.condition)).c_str(), r.parameter, r.strokeIn, r.pumpDepthFt,
                r.intakePressurePsi, r.points, r.loadNoise);
  return text;
}

TEST(Diagnosis, ValveEventsSitOnTheCornersOfTheCard) {
  // 200 points starting 3 past the bottom: the bottom turn is input point
  // 197, the top turn input point 97.
  CardRecipe recipe = test::recipeFor(PumpCondition::FluidPound, 0.55);
  recipe.shift = 3;
  const double fo = test::recipeFluidLoad(recipe);
  const PumpDiagnosis d = diagnosePump(syntheticCard(recipe));
  ASSERT_TRUE(d.cardRead) << d.reason;
  const ValveEvents& e = d.events;
  EXPECT_EQ(e.travellingValveCloses.index, 197u);
  // Positions are smoothed: at a turn the running median sits a point's
  // travel inside the extreme, 0.025 in here.
  EXPECT_NEAR(e.travellingValveCloses.positionIn, -4, 0.03);
  EXPECT_NEAR(e.travellingValveCloses.loadLb, 0, 0.01 * fo);
  EXPECT_NEAR(e.standingValveOpens.positionIn, -4, 1.2);  // within the liquid's 1 % of the stroke
  EXPECT_GE(e.standingValveOpens.loadLb, (1 - kEdgeFraction) * fo);
  // The standing valve shuts as the plunger turns at the top; the load stays
  // on the upper line until the plunger meets the liquid at 55 % of the stroke.
  EXPECT_EQ(e.standingValveCloses.index, 97u);
  EXPECT_NEAR(e.standingValveCloses.positionIn, 96, 0.03);
  EXPECT_NEAR(e.travellingValveOpens.positionIn, -4 + 54, 2);
  EXPECT_LE(e.travellingValveOpens.loadLb, kEdgeFraction * fo);
  EXPECT_NEAR(d.fillagePct, 55, 2);

  // A leaking travelling valve lets the load go before the top: the standing
  // valve has shut there already. At 0.3 of the peak plunger speed the load
  // leaves the upper line 0.88 x 0.3 = 0.26 rad, 8 points, before the top.
  recipe.condition = PumpCondition::TravellingValveLeak;
  recipe.parameter = 0.3;
  const PumpDiagnosis leak = diagnosePump(syntheticCard(recipe));
  EXPECT_NEAR(static_cast<double>(leak.events.standingValveCloses.index), 97 - 8.5, 1.5);
  EXPECT_GE(leak.events.standingValveCloses.loadLb, (1 - kEdgeFraction) * fo);
}

TEST(Diagnosis, AnyPointOfTheCycleMayComeFirst) {
  // The same card started anywhere reads the same, its events moved with it.
  CardRecipe recipe = test::recipeFor(PumpCondition::FluidPound, 0.7);
  const PumpDiagnosis reference = diagnosePump(syntheticCard(recipe));
  for (std::size_t shift : {1u, 50u, 120u, 199u}) {
    SCOPED_TRACE(shift);
    recipe.shift = shift;
    const PumpDiagnosis d = diagnosePump(syntheticCard(recipe));
    EXPECT_EQ(d.condition, reference.condition);
    EXPECT_NEAR(d.fillagePct, reference.fillagePct, 1e-9);
    EXPECT_NEAR(d.fluidLoadLb, reference.fluidLoadLb, 1e-6);
    EXPECT_EQ((d.events.travellingValveOpens.index + shift) % 200, reference.events.travellingValveOpens.index);
    EXPECT_EQ((d.events.standingValveOpens.index + shift) % 200, reference.events.standingValveOpens.index);
  }
}

TEST(Diagnosis, RodWeightLeftOnMovesBothLinesAndFrictionIsTakenOut) {
  // Rod weight the analysis left on lifts both lines alike: the fluid load is
  // their distance. Coulomb friction F_f lifts the upstroke line by F_f and
  // drops the downstroke line by F_f: the downstroke line below zero is
  // taken as the friction, and the fluid load and intake pressure are the
  // card's without it.
  for (PumpCondition condition : {PumpCondition::FullPump, PumpCondition::FluidPound}) {
    SCOPED_TRACE(conditionKey(condition));
    const CardRecipe recipe = test::recipeFor(condition, condition == PumpCondition::FullPump ? 0.005 : 0.6);
    const double fo = test::recipeFluidLoad(recipe);
    const PumpDiagnosis reference = diagnosePump(syntheticCard(recipe));
    struct Case {
      const char* name;
      double offset;
      double friction;
    };
    for (const Case& c : {Case{"rod weight left on", 0.3 * fo, 0}, Case{"friction", 0, 0.2 * fo}}) {
      SCOPED_TRACE(c.name);
      DiagnosisInput input = syntheticCard(recipe);
      for (double& load : input.load) load += c.offset + (load > fo / 2 ? c.friction : -c.friction);
      const PumpDiagnosis d = diagnosePump(input);
      EXPECT_EQ(d.condition, reference.condition) << d.reason;
      EXPECT_NEAR(d.lowerLoadLineLb, c.offset - c.friction, 0.01 * fo);
      EXPECT_NEAR(d.plungerFrictionLb, c.friction, 0.01 * fo);
      EXPECT_NEAR(d.fluidLoadLb, fo, 0.01 * fo);
      ASSERT_TRUE(d.pumpIntakePressurePsi.has_value()) << d.intakeNote;
      EXPECT_NEAR(*d.pumpIntakePressurePsi, recipe.intakePressurePsi, 0.01 * fo / test::plungerArea(recipe));
      EXPECT_NEAR(d.fillagePct, reference.fillagePct, 1);
    }
  }
}

TEST(Diagnosis, ACardThatCannotBeReadIsUnclearAndSaysWhy) {
  const DiagnosisInput good = syntheticCard(CardRecipe{});
  struct Case {
    const char* name;
    DiagnosisInput input;
    const char* because;
  };
  std::vector<Case> cases;
  const auto add = [&](const char* name, auto change, const char* because) {
    DiagnosisInput input = good;
    change(input);
    cases.push_back({name, std::move(input), because});
  };
  add("19 points", [](DiagnosisInput& in) { in.position.resize(19); in.load.resize(19); }, "fewer than 20");
  add("no points", [](DiagnosisInput& in) { in.position.clear(); in.load.clear(); }, "fewer than 20");
  add("one load short", [](DiagnosisInput& in) { in.load.pop_back(); }, "differ in number");
  add("a load not a number", [](DiagnosisInput& in) { in.load[40] = std::numeric_limits<double>::quiet_NaN(); }, "not a number");
  add("an infinite position", [](DiagnosisInput& in) { in.position[7] = std::numeric_limits<double>::infinity(); }, "not a number");
  add("zero stroke", [](DiagnosisInput& in) { std::fill(in.position.begin(), in.position.end(), 12.0); }, "does not move");
  add("stroke under 1 % of the surface stroke", [](DiagnosisInput& in) { for (double& x : in.position) x *= 0.005; },
      "under 1 %");
  add("flat load", [](DiagnosisInput& in) { std::fill(in.load.begin(), in.load.end(), 3000.0); }, "flat");
  add("flat load with noise", [](DiagnosisInput& in) {
        std::mt19937 generator(5);
        for (double& load : in.load) load = 3000 + 30 * test::normalDeviate(generator);
      }, "flat");
  add("loads shuffled against the positions", [](DiagnosisInput& in) {
        std::mt19937 generator(9);
        std::shuffle(in.load.begin(), in.load.end(), generator);
      }, "does not part");
  add("upside down", [](DiagnosisInput& in) { for (double& load : in.load) load = -load; }, "right way up");
  add("no plunger", [](DiagnosisInput& in) { in.plungerDiameterIn = 0; }, "plunger area");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PumpDiagnosis d = diagnosePump(c.input);
    EXPECT_FALSE(d.cardRead);
    EXPECT_EQ(d.condition, PumpCondition::Unclear);
    EXPECT_EQ(d.confidence, 0);
    EXPECT_NE(d.reason.find(c.because), std::string::npos) << d.reason;
  }
}

TEST(Diagnosis, TellsEveryConditionOfTheTableAndReadsItsFigures) {
  std::map<std::pair<int, int>, int> confusion;
  for (const CardRecipe& r : conditionTable()) {
    SCOPED_TRACE(caseName(r));
    const PumpDiagnosis d = diagnosePump(syntheticCard(r));
    ++confusion[{static_cast<int>(r.condition), static_cast<int>(d.condition)}];
    EXPECT_EQ(conditionKey(d.condition), conditionKey(r.condition)) << d.reason;
    const double fo = test::recipeFluidLoad(r);
    EXPECT_LE(d.productionBblDay, d.pumpDisplacementBblDay);
    EXPECT_LE(d.fillagePct, 100);
    if (r.condition == PumpCondition::GasLock || r.condition == PumpCondition::RodPart) {
      EXPECT_FALSE(d.pumpIntakePressurePsi.has_value());
      EXPECT_NE(d.intakeNote.find("not determinable from this card"), std::string::npos) << d.intakeNote;
      continue;
    }
    EXPECT_NEAR(d.fluidLoadLb, fo, 0.03 * fo);
    ASSERT_TRUE(d.pumpIntakePressurePsi.has_value()) << d.intakeNote;
    EXPECT_NEAR(*d.pumpIntakePressurePsi, r.intakePressurePsi, 0.03 * fo / test::plungerArea(r));
    if (r.condition == PumpCondition::FullPump || r.condition == PumpCondition::FluidPound ||
        r.condition == PumpCondition::UnanchoredTubing || r.condition == PumpCondition::PumpTagDown) {
      EXPECT_NEAR(d.fillagePct, 100 * test::recipeFillage(r), 5);
    }
  }
  // The confusion table, true conditions down, calls across.
  std::printf("%-18s", "true \\ called");
  for (int c = 0; c <= static_cast<int>(PumpCondition::Unclear); ++c)
    std::printf(" %5.5s", std::string(conditionKey(static_cast<PumpCondition>(c))).c_str());
  std::printf("\n");
  for (int t = 0; t < static_cast<int>(PumpCondition::Unclear); ++t) {
    std::printf("%-18s", std::string(conditionKey(static_cast<PumpCondition>(t))).c_str());
    for (int c = 0; c <= static_cast<int>(PumpCondition::Unclear); ++c) std::printf(" %5d", confusion[{t, c}]);
    std::printf("\n");
  }
}

}  // namespace
}  // namespace pumpcard

namespace pumpcard {
namespace {

// A leak's flow grows with the pressure across it. Where the plunger is
// slower than the leak at the full fluid load, r of its peak speed, the
// leak matches the plunger; elsewhere it flows at r: over a harmonic
// stroke the barrel loses the integral of min(sin θ, r) over the half turn,
// (2 (1 - cos θ1) + r (π - 2 θ1)) / 2 of the stroke with sin θ1 = r. The
// efficiency read off the card stands within 6 points of 1 less that.
TEST(Diagnosis, ALeaksLossIsMeasuredFromTheCard) {
  for (const PumpCondition condition : {PumpCondition::TravellingValveLeak, PumpCondition::StandingValveLeak}) {
    for (const double r : {0.3, 0.5}) {
      for (const std::size_t points : {200u, 500u}) {
        SCOPED_TRACE(std::string(conditionKey(condition)) + " " + std::to_string(r) + ", " + std::to_string(points) +
                     " points");
        const PumpDiagnosis d = diagnosePump(test::syntheticCard(test::recipeFor(condition, r, points)));
        ASSERT_EQ(d.condition, condition) << d.reason;
        const double turn = std::asin(r);
        const double lost = (2 * (1 - std::cos(turn)) + r * (std::numbers::pi - 2 * turn)) / 2;
        EXPECT_NEAR(d.pumpEfficiencyPct, 100 * (1 - lost), 6);
        EXPECT_NEAR(d.productionBblDay, d.pumpDisplacementBblDay * d.pumpEfficiencyPct / 100, 1e-9);
      }
    }
  }
}

}  // namespace
}  // namespace pumpcard

namespace pumpcard {
namespace {

/// A card as an analysis that knows only viscous damping lays it down from
/// a string that rubs with Coulomb friction F: the upstroke at Fo + F, the
/// downstroke at -F (a pound's void at Fo - F), and its downstroke branch
/// `turnover` in higher than the plunger's, the rods' friction stretch, so
/// that at each end its plunger travels that far while the friction turns
/// over and the true plunger would stand. Harmonic in time over the stroke
/// plus the turnover; the liquid compresses over 1 % of the true stroke.
DiagnosisInput rubbedCard(double fillage, double friction, double turnover) {
  const test::CardRecipe recipe = test::recipeFor(PumpCondition::FluidPound, fillage);
  const double fo = test::recipeFluidLoad(recipe);
  const double stroke = recipe.strokeIn;
  const double span = 0.01 * stroke;
  const auto ramp = [](double x, double from, double to) {
    return to > from ? std::clamp((x - from) / (to - from), 0.0, 1.0) : (x >= to ? 1.0 : 0.0);
  };
  DiagnosisInput in = test::syntheticCard(recipe);
  const std::size_t n = in.position.size();
  for (std::size_t k = 0; k < n; ++k) {
    const double theta = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    const double x = (stroke + turnover) * (1 - std::cos(theta)) / 2;
    double load = 0;
    if (theta <= std::numbers::pi) {
      // The pickup at the bottom, then the friction turning over at the top.
      load = friction + fo * ramp(x, 0, span) - 2 * friction * ramp(x, stroke, stroke + turnover);
    } else {
      // The void until the plunger meets the liquid, then the friction
      // turning over as the analysis's plunger runs its last `turnover` in.
      const double liquid = fillage * stroke + turnover;
      load = -friction + fo * ramp(x, liquid - span, liquid) + 2 * friction * (1 - ramp(x, 0, turnover));
    }
    in.position[k] = x;
    in.load[k] = load;
  }
  return in;
}

TEST(Diagnosis, TheFrictionsTurnoverTravelIsNoLiquid) {
  // 6,000 ft of rods rubbing 0.2 lb/ft stretch a few inches less going up
  // and more coming down than an analysis without the friction reckons: its
  // downstroke runs higher than the plunger's by that twice, and the
  // fillage point with it. The travel while the friction turns over is
  // taken off both the stroke and the net stroke.
  struct Case {
    double fillage;
    double turnover;  ///< in, on a 100 in stroke
  };
  for (const Case c : {Case{0.6, 0}, Case{0.6, 8}, Case{0.8, 12}, Case{0.45, 8}}) {
    SCOPED_TRACE(std::to_string(c.fillage) + " full, turnover " + std::to_string(c.turnover) + " in");
    const double fo = test::recipeFluidLoad(test::recipeFor(PumpCondition::FluidPound, c.fillage));
    const PumpDiagnosis d = diagnosePump(rubbedCard(c.fillage, 0.2 * fo, c.turnover));
    EXPECT_EQ(d.condition, PumpCondition::FluidPound) << d.reason;
    EXPECT_NEAR(d.plungerFrictionLb, 0.2 * fo, 0.01 * fo);
    EXPECT_NEAR(d.fluidLoadLb, fo, 0.01 * fo);
    // Without the correction the fillage would read (f S + t) / (S + t):
    // 63 % for 60 % full and 8 in.
    EXPECT_NEAR(d.fillagePct, 100 * c.fillage, 1.5);
    // Counted from the lines' edges, 0.12 of the valves' 0.6 Fo inside the
    // 0.4 Fo the friction turns over, and after the running median: at
    // least two thirds of it, never more than it.
    EXPECT_GE(d.features.turnoverTravel, 0.67 * c.turnover);
    EXPECT_LE(d.features.turnoverTravel, c.turnover + 0.5);
  }
}

}  // namespace
}  // namespace pumpcard

namespace pumpcard {
namespace {

TEST(Diagnosis, AGassyBarrelsValveOpensAtTheFootOfItsCurve) {
  // Gas a share g of the barrel at the intake pressure, squeezed as
  // P V^1.2 from the top on: it reaches the discharge pressure, a ratio R of
  // the intake's, at a volume R^(-1 / 1.2) of its own, and the travelling
  // valve opens there, 1 - g + g R^(-1 / 1.2) of the stroke up. The curve is
  // steepest at its foot: read where it crosses the lower line's edge, the
  // opening would come 1.2-1.8 % of the stroke too high.
  for (const double gas : {0.3, 0.4, 0.6}) {
    SCOPED_TRACE(gas);
    const CardRecipe recipe = test::recipeFor(PumpCondition::GasInterference, gas, 300);
    const PumpDiagnosis d = diagnosePump(syntheticCard(recipe));
    ASSERT_EQ(d.condition, PumpCondition::GasInterference) << d.reason;
    const double ratio = test::recipeDischargePressure(recipe) / recipe.intakePressurePsi;
    EXPECT_NEAR(d.features.netFraction, 1 - gas + gas * std::pow(ratio, -1 / 1.2), 0.005);
  }
}

}  // namespace
}  // namespace pumpcard
