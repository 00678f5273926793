#include "forward/forward_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "base/fault.h"

namespace pumpcard {
namespace {

constexpr double kPi = std::numbers::pi;

/// 4000 ft of a 7/8 over 3/4 steel taper, 10 strokes of 100 in, a 1.5 in
/// plunger, water with the fluid level 500 ft above the pump.
Well taperedWell() {
  Well well;
  well.rods = {{0.875, 2000, RodMaterial::Steel}, {0.75, 2000, RodMaterial::Steel}};
  well.damping = 0.1;
  well.strokesPerMinute = 10;
  well.strokeLengthIn = 100;
  well.plungerDiameterIn = 1.5;
  well.tubingHeadPressurePsi = 100;
  well.fluidGravity = 1.0;
  well.fluidLevelFt = 3500;
  return well;
}

/// A well with its pump in a condition, as the model is run on it.
struct ConditionedWell {
  Well well;
  SimulatedCondition condition;
};

ConditionedWell withCondition(Well well, PumpConditionKind kind, double value = 0) {
  return {std::move(well), {kind, value}};
}

SimulatedCard simulateWell(const ConditionedWell& conditioned, const SimulationOptions& options = {}) {
  return pumpcard::simulateWell(conditioned.well, conditioned.condition, options);
}

SimulatedCard simulateWell(const Well& well, const SimulationOptions& options = {}) {
  return pumpcard::simulateWell(well, SimulatedCondition{}, options);
}

/// ∮ load d(position) by trapezoids around the closed card.
double cardArea(const std::vector<double>& position, const std::vector<double>& load) {
  double area = 0;
  for (std::size_t i = 0; i < position.size(); ++i) {
    const std::size_t j = (i + 1) % position.size();
    area += (load[i] + load[j]) / 2 * (position[j] - position[i]);
  }
  return area;
}

/// The card point nearest a time.
std::size_t at(const SimulatedCard& card, double t) {
  const auto it = std::lower_bound(card.time.begin(), card.time.end(), t);
  return std::min<std::size_t>(static_cast<std::size_t>(it - card.time.begin()), card.time.size() - 1);
}

/// 1000 ft of 1 in steel, undamped, 0.2 strokes of 60 in a minute, a 1.75 in
/// plunger lifting water from 30 psi against 50 psi at the tubing head.
Well slowStiffWell() {
  Well well;
  well.rods = {{1.0, 1000, RodMaterial::Steel}};
  well.damping = 0;
  well.strokesPerMinute = 0.2;
  well.strokeLengthIn = 60;
  well.plungerDiameterIn = 1.75;
  well.tubingHeadPressurePsi = 50;
  well.fluidGravity = 1.0;
  well.pumpIntakePressurePsi = 30;
  return well;
}

// A slow, stiff, undamped well is a static one: the polished rod carries
// the rods in the fluid plus the fluid on the plunger going up, the rods
// alone coming down, and the plunger travels the stroke less the stretch
// of the rods (and of free tubing) under the fluid load. All from first
// principles: 2.904 lb/ft for 1 in steel, 62.4 lb/ft³ water, 0.433 psi/ft.
TEST(ForwardModel, ASlowStiffUndampedWellIsStatic) {
  for (bool anchored : {true, false}) {
    SCOPED_TRACE(anchored ? "anchored" : "free tubing");
    Well well = slowStiffWell();
    well.tubingAnchored = anchored;
    SimulationOptions options;
    options.maxStrokes = 2;
    options.stepsPerWaveTravel = 20;
    const SimulatedCard card = simulateWell(well, options);

    const double rodWeight = 2.904 * 1000;
    const double buoyancy = 62.4 * (kPi / 4 / 144) * 1000;
    const double buoyantWeight = rodWeight - buoyancy;
    const double plungerArea = kPi / 4 * 1.75 * 1.75;
    const double fluidLoad = (50 + 0.433 * 1000 - 30) * plungerArea;
    const double rodStretch = fluidLoad * 12000 / (kPi / 4 * 30.5e6);
    const double tubingStretch = anchored ? 0 : fluidLoad * 12000 / (30.5e6 * kPi / 4 * (2.875 * 2.875 - 2.441 * 2.441));

    EXPECT_NEAR(card.buoyantRodWeightLb, buoyantWeight, 0.002 * buoyantWeight);
    EXPECT_NEAR(card.fluidLoadLb, fluidLoad, 0.002 * fluidLoad);
    const double period = 300;
    for (double share : {0.15, 0.25, 0.4}) {
      SCOPED_TRACE(share);
      EXPECT_NEAR(card.surfaceLoad[at(card, share * period)], buoyantWeight + fluidLoad, 0.01 * fluidLoad);
      EXPECT_NEAR(card.surfaceLoad[at(card, (share + 0.5) * period)], buoyantWeight, 0.01 * fluidLoad);
      EXPECT_NEAR(card.pumpLoad[at(card, share * period)], fluidLoad, 0.01 * fluidLoad);
      EXPECT_NEAR(card.pumpLoad[at(card, (share + 0.5) * period)], 0, 0.01 * fluidLoad);
    }
    EXPECT_NEAR(card.grossPlungerStrokeIn, 60 - rodStretch, 0.01 * rodStretch);
    // As the analysis reports it: the static stretch less the displacement
    // from the rest position, the plunger at the bottom of the stroke unloaded.
    const auto [low, high] = std::minmax_element(card.pumpPosition.begin(), card.pumpPosition.end());
    EXPECT_NEAR(*low, card.staticRodStretchIn - 30, 0.01 * rodStretch);
    EXPECT_NEAR(*high, card.staticRodStretchIn + 30 - rodStretch, 0.01 * rodStretch);
    EXPECT_NEAR(card.plungerStrokeInBarrelIn, 60 - rodStretch - tubingStretch, 0.01 * (rodStretch + tubingStretch));
    EXPECT_NEAR(card.netPlungerStrokeIn, card.plungerStrokeInBarrelIn, 0.01);
  }
}

// Over a steady stroke the polished rod's work (the surface card's area)
// goes into the pump (its card's area, which holds the plunger's friction),
// the damping and the rods' friction on the tubing, nothing else.
TEST(ForwardModel, ThePolishedRodsWorkIsThePumpsWorkTheDampingAndTheFriction) {
  struct Case {
    const char* name;
    PumpConditionKind kind;
    double value;
    double plungerFrictionLb = 0;
    double rodFrictionLbPerFt = 0;
  };
  const Case cases[] = {
      {"full", PumpConditionKind::Full, 0},
      {"fluid pound", PumpConditionKind::FluidPound, 0.6},
      {"gas", PumpConditionKind::Gas, 0.4},
      {"travelling valve leak", PumpConditionKind::TravellingValveLeak, 0.2},
      {"free tubing", PumpConditionKind::Unanchored, 0},
      {"tag", PumpConditionKind::TagDown, 3},
      {"full with friction", PumpConditionKind::Full, 0, 200, 0.3},
      {"fluid pound with friction", PumpConditionKind::FluidPound, 0.6, 200, 0.3},
      {"worn barrel with friction", PumpConditionKind::WornBarrel, 0.5, 200, 0.3},
      {"gas lock with friction", PumpConditionKind::GasLock, 0, 200, 0.3},
      {"rod part with friction", PumpConditionKind::RodPart, 3000, 0, 0.3},
      {"tag up with friction", PumpConditionKind::TagUp, 3, 200, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulationOptions options;
    options.points = 2000;
    options.plungerFrictionLb = c.plungerFrictionLb;
    options.rodFrictionLbPerFt = c.rodFrictionLbPerFt;
    const SimulatedCard card = simulateWell(withCondition(taperedWell(), c.kind, c.value), options);
    EXPECT_TRUE(card.repeated);
    const double surfaceWork = cardArea(card.surfacePosition, card.surfaceLoad);
    std::vector<double> plungerRise(card.pumpPosition);
    const double pumpWork = cardArea(plungerRise, card.pumpLoad);
    const double losses = card.dampingLossInLb + card.rodFrictionLossInLb;
    EXPECT_GT(card.dampingLossInLb, 0.02 * surfaceWork);
    if (c.rodFrictionLbPerFt > 0) {
      EXPECT_GT(card.rodFrictionLossInLb, 0.02 * surfaceWork);
    }
    EXPECT_NEAR(surfaceWork, pumpWork + losses, 0.01 * surfaceWork);
    EXPECT_NEAR(card.polishedRodWorkInLb, card.pumpWorkInLb + losses, 0.005 * card.polishedRodWorkInLb);
  }
}

/// The share of the plunger's travel down over which the pump load lies
/// between 10 % and 90 % of the fluid load: a load that goes gradually.
double gradualShareOfDownstroke(const SimulatedCard& card) {
  double gradual = 0;
  double travel = 0;
  for (std::size_t i = 0; i + 1 < card.time.size(); ++i) {
    const double fall = card.pumpPosition[i] - card.pumpPosition[i + 1];
    if (fall <= 0) continue;
    travel += fall;
    const double load = card.pumpLoad[i];
    if (load > 0.1 * card.fluidLoadLb && load < 0.9 * card.fluidLoadLb) gradual += fall;
  }
  return gradual / travel;
}

/// The plunger's rise above its lowest point where the load first falls below
/// half the fluid load on the way down, as a share of its stroke.
double releaseHeight(const SimulatedCard& card) {
  const auto [low, high] = std::minmax_element(card.pumpPosition.begin(), card.pumpPosition.end());
  const std::size_t top = static_cast<std::size_t>(high - card.pumpPosition.begin());
  for (std::size_t k = 0; k < card.time.size(); ++k) {
    const std::size_t i = (top + k) % card.time.size();
    if (card.pumpLoad[i] < card.fluidLoadLb / 2) return (card.pumpPosition[i] - *low) / (*high - *low);
  }
  return -1;
}

// Each condition leaves its mark on the true pump card: a full pump lets
// its load go at the top; a pound holds it until the plunger meets the
// liquid; gas lets it go gradually; leaks cost their share of the stroke;
// free tubing costs its stretch; a tag pushes the rod up at the bottom.
TEST(ForwardModel, EachConditionLeavesItsSignatureOnThePumpCard) {
  const Well well = taperedWell();
  const SimulatedCard full = simulateWell(well);
  EXPECT_GT(releaseHeight(full), 0.95);
  EXPECT_LT(gradualShareOfDownstroke(full), 0.05);
  EXPECT_NEAR(full.fillage, 1, 0.01);
  EXPECT_GT(*std::min_element(full.pumpLoad.begin(), full.pumpLoad.end()), -0.01 * full.fluidLoadLb);

  for (double fillage : {0.4, 0.7}) {
    SCOPED_TRACE(fillage);
    const SimulatedCard pound = simulateWell(withCondition(well, PumpConditionKind::FluidPound, fillage));
    EXPECT_NEAR(pound.fillage, fillage, 0.02);
    EXPECT_NEAR(releaseHeight(pound), fillage, 0.05);
    EXPECT_NEAR(pound.netPlungerStrokeIn, fillage * pound.plungerStrokeInBarrelIn, 0.02 * pound.plungerStrokeInBarrelIn);
  }

  const SimulatedCard gas = simulateWell(withCondition(well, PumpConditionKind::Gas, 0.4));
  EXPECT_GT(gradualShareOfDownstroke(gas), 0.15);
  EXPECT_LT(gas.fillage, 0.65);

  for (PumpConditionKind leak : {PumpConditionKind::TravellingValveLeak, PumpConditionKind::StandingValveLeak}) {
    SCOPED_TRACE(static_cast<int>(leak));
    const SimulatedCard leaking = simulateWell(withCondition(well, leak, 0.2));
    // The leak's share of the polished rod's stroke is lost from what the pump delivers.
    EXPECT_NEAR(full.netPlungerStrokeIn - leaking.netPlungerStrokeIn, 0.2 * 100, 0.1 * 0.2 * 100);
  }

  const SimulatedCard freeTubing = simulateWell(withCondition(well, PumpConditionKind::Unanchored));
  EXPECT_GT(freeTubing.tubingStretchIn, 1);
  EXPECT_NEAR(freeTubing.grossPlungerStrokeIn - freeTubing.plungerStrokeInBarrelIn, freeTubing.tubingStretchIn,
              0.05 * freeTubing.tubingStretchIn);
  EXPECT_NEAR(full.grossPlungerStrokeIn - freeTubing.plungerStrokeInBarrelIn, freeTubing.tubingStretchIn,
              0.25 * freeTubing.tubingStretchIn);

  const SimulatedCard tagged = simulateWell(withCondition(well, PumpConditionKind::TagDown, 4));
  EXPECT_LT(*std::min_element(tagged.pumpLoad.begin(), tagged.pumpLoad.end()), -0.1 * tagged.fluidLoadLb);
  EXPECT_NEAR(tagged.plungerStrokeInBarrelIn, full.plungerStrokeInBarrelIn - 4, 1.5);
}

// Coulomb friction on a slow, stiff, undamped well is statics again: going
// up the polished rod carries the rods in the fluid, the fluid load, the
// plunger's friction Ff and the rods' friction f L; coming down the rods
// less both frictions. The pump card shows Fo + Ff and -Ff, and the rods'
// friction over the half element the pump's node stands for. The rods'
// friction stretches them by f L² / (2 EA) one way and back, so the plunger
// loses (Fo + 2 Ff + f L) L / EA of the stroke.
TEST(ForwardModel, CoulombFrictionIsCarriedAgainstTheMotion) {
  SimulationOptions options;
  options.maxStrokes = 3;
  options.stepsPerWaveTravel = 20;
  options.plungerFrictionLb = 300;
  options.rodFrictionLbPerFt = 0.5;
  const SimulatedCard card = simulateWell(slowStiffWell(), options);

  const double buoyantWeight = 2.904 * 1000 - 62.4 * (kPi / 4 / 144) * 1000;
  const double fluidLoad = (50 + 0.433 * 1000 - 30) * kPi / 4 * 1.75 * 1.75;
  const double rodFriction = 0.5 * 1000;
  const double pumpNodeFriction = rodFriction / (card.nodes - 1) / 2;
  const double compliance = 12000 / (kPi / 4 * 30.5e6);
  const double period = 300;
  for (double share : {0.15, 0.25, 0.4}) {
    SCOPED_TRACE(share);
    EXPECT_NEAR(card.surfaceLoad[at(card, share * period)], buoyantWeight + fluidLoad + 300 + rodFriction,
                0.01 * fluidLoad);
    EXPECT_NEAR(card.surfaceLoad[at(card, (share + 0.5) * period)], buoyantWeight - 300 - rodFriction,
                0.01 * fluidLoad);
    EXPECT_NEAR(card.pumpLoad[at(card, share * period)], fluidLoad + 300 + pumpNodeFriction, 0.01 * fluidLoad);
    EXPECT_NEAR(card.pumpLoad[at(card, (share + 0.5) * period)], -300 - pumpNodeFriction, 0.01 * fluidLoad);
  }
  const double lost = (fluidLoad + 600 + rodFriction) * compliance;
  EXPECT_NEAR(card.plungerStrokeInBarrelIn, 60 - lost, 0.02 * lost);
  // The frictions' work: each force times the path it slides, both ways.
  EXPECT_NEAR(card.plungerFrictionLossInLb, 2 * (300 + pumpNodeFriction) * card.plungerStrokeInBarrelIn,
              0.01 * 600 * 60);
  EXPECT_NEAR(card.rodFrictionLossInLb, 2 * (rodFriction - pumpNodeFriction) * (60 - lost / 2),
              0.03 * rodFriction * 120);
}

// A string parted at a depth hangs the rods above the break and nothing
// else: over a steady stroke the polished rod's load averages their weight
// in the fluid (the wave's forces, springs and damping average to nothing
// over a period), the pump carries no load and delivers nothing.
TEST(ForwardModel, APartedStringHangsTheRodsAboveTheBreak) {
  const SimulatedCard card = simulateWell(withCondition(taperedWell(), PumpConditionKind::RodPart, 3000));
  // 2000 ft of 7/8 in and 1000 ft of 3/4 in steel at 2.224 and 1.634 lb/ft,
  // less the water they displace.
  const double weight = 2.224 * 2000 + 1.634 * 1000;
  const double displaced = 62.4 * kPi / 4 * (0.875 * 0.875 * 2000 + 0.75 * 0.75 * 1000) / 144;
  EXPECT_NEAR(card.rodsAboveBreakLb, weight - displaced, 0.01 * weight);
  double mean = 0;
  for (double load : card.surfaceLoad) mean += load / static_cast<double>(card.surfaceLoad.size());
  EXPECT_NEAR(mean, card.rodsAboveBreakLb, 0.005 * weight);
  for (double load : card.pumpLoad) EXPECT_EQ(load, 0);
  EXPECT_EQ(card.fillage, 0);
}

// A gas-locked barrel holds one charge of gas: at the top it has expanded
// to the intake pressure (the pump carries the whole fluid load), at the
// bottom it is squeezed polytropically by ((s + c) / c)^1.2 over the
// plunger's travel s and the gap c, and no valve opens, so no liquid comes
// in and the load never falls to the travelling valve's zero.
TEST(ForwardModel, AGasLockedBarrelSqueezesOneChargeOfGas) {
  const Well well = taperedWell();
  const SimulatedCard card = simulateWell(withCondition(well, PumpConditionKind::GasLock));
  const auto [low, high] = std::minmax_element(card.pumpLoad.begin(), card.pumpLoad.end());
  EXPECT_NEAR(*high, card.fluidLoadLb, 0.02 * card.fluidLoadLb);
  EXPECT_GT(*low, 0.05 * card.fluidLoadLb);
  EXPECT_NEAR(card.netPlungerStrokeIn, 0, 0.01);
  const double intake = card.pumpIntakePressurePsi + 14.7;
  const double discharge = card.pumpDischargePressurePsi + 14.7;
  const double gap = 2 * 100 / (std::pow(discharge / intake, 1 / 1.2) - 1);
  const double area = kPi / 4 * 1.5 * 1.5;
  const double squeezed = discharge - *low / area;
  EXPECT_NEAR(squeezed / intake, std::pow((card.plungerStrokeInBarrelIn + gap) / gap, 1.2), 0.02 * squeezed / intake);
}

// A plunger that meets the pump's top is pulled back by it: the rod's load
// spikes above the fluid load at the top, and the plunger's travel is cut
// by the clearance. A worn zone in mid-barrel lets the liquid slip past a
// plunger faster than it sweeps: the load sags there to the share left at
// the peak speed, and the pump delivers less.
TEST(ForwardModel, ATagUpAndAWornBarrelShowOnThePumpCard) {
  const Well well = taperedWell();
  const SimulatedCard full = simulateWell(well);
  const SimulatedCard tagged = simulateWell(withCondition(well, PumpConditionKind::TagUp, 4));
  EXPECT_GT(*std::max_element(tagged.pumpLoad.begin(), tagged.pumpLoad.end()), 1.1 * tagged.fluidLoadLb);
  EXPECT_NEAR(tagged.plungerStrokeInBarrelIn, full.plungerStrokeInBarrelIn - 4, 1.5);

  const SimulatedCard worn = simulateWell(withCondition(well, PumpConditionKind::WornBarrel, 0.5));
  const double period = 6;
  EXPECT_NEAR(worn.pumpLoad[at(worn, period / 4)], 0.5 * worn.fluidLoadLb, 0.15 * worn.fluidLoadLb);
  EXPECT_NEAR(worn.pumpLoad[at(worn, period / 10)], worn.fluidLoadLb, 0.1 * worn.fluidLoadLb);
  EXPECT_LT(worn.netPlungerStrokeIn, full.netPlungerStrokeIn - 5);
}

// The march runs until no load of the card changes by more than the limit
// from one stroke to the next; a card run to a tighter limit then differs
// from it by little more than that limit.
TEST(ForwardModel, TheCardIsRunUntilItRepeats) {
  for (PumpConditionKind kind : {PumpConditionKind::Full, PumpConditionKind::FluidPound}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const ConditionedWell well = withCondition(taperedWell(), kind, 0.6);
    const SimulatedCard card = simulateWell(well);
    EXPECT_TRUE(card.repeated);
    EXPECT_LT(card.finalChangeLb, 0.5);
    EXPECT_GT(card.strokesRun, 3);
    SimulationOptions tight;
    tight.repeatLb = 0.01;
    const SimulatedCard tighter = simulateWell(well, tight);
    EXPECT_GT(tighter.strokesRun, card.strokesRun);
    for (std::size_t i = 0; i < card.time.size(); ++i) EXPECT_NEAR(card.surfaceLoad[i], tighter.surfaceLoad[i], 3.0);
  }
}

// The surface card a dynamometer would record: a stroke from the bottom, at
// the points asked, the pump's card beside it in the analysis's terms.
TEST(ForwardModel, TheCardIsOneStrokeFromTheBottomAtThePointsAsked) {
  SimulationOptions options;
  options.points = 250;
  const SimulatedCard card = simulateWell(taperedWell(), options);
  ASSERT_EQ(card.time.size(), 250u);
  EXPECT_DOUBLE_EQ(card.time[0], 0);
  EXPECT_NEAR(card.time[249], 6.0 * 249 / 250, 1e-9);
  EXPECT_NEAR(card.surfacePosition[0], 0, 1e-9);
  EXPECT_NEAR(card.surfacePosition[125], 100, 1e-9);
  const auto [low, high] = std::minmax_element(card.pumpPosition.begin(), card.pumpPosition.end());
  EXPECT_NEAR(*high - *low, card.grossPlungerStrokeIn, 0.2);
}

// A crank-balanced unit's motion makes the stroke lopsided in time.
TEST(ForwardModel, AConventionalUnitTopsOutAtItsOwnTime) {
  Well well = taperedWell();
  well.pumpingUnit = PumpingUnit{111.0, 96.05, 96.0, 151.34, 114.0, 37.0, CrankRotation::Clockwise};
  SimulationOptions options;
  options.points = 1000;
  const SimulatedCard card = simulateWell(well, options);
  const std::size_t top =
      static_cast<std::size_t>(std::max_element(card.surfacePosition.begin(), card.surfacePosition.end()) -
                               card.surfacePosition.begin());
  const double up = upstrokeDuration(makePolishedRodMotion(100, 10, well.pumpingUnit));
  EXPECT_NEAR(card.time[top], up, 0.01);
  EXPECT_GT(std::fabs(up - 3.0), 0.03);
  EXPECT_TRUE(card.repeated);
}

// Noise only when asked, the same for a seed, within its amplitudes.
TEST(ForwardModel, NoiseIsDeterministicForASeedAndBounded) {
  const Well well = taperedWell();
  const SimulatedCard clean = simulateWell(well);
  EXPECT_EQ(clean.surfaceLoad, simulateWell(well).surfaceLoad);
  SimulationOptions noisy;
  noisy.noise = CardNoise{25, 0.1, 42};
  const SimulatedCard first = simulateWell(well, noisy);
  const SimulatedCard second = simulateWell(well, noisy);
  EXPECT_EQ(first.surfaceLoad, second.surfaceLoad);
  EXPECT_EQ(first.surfacePosition, second.surfacePosition);
  noisy.noise->seed = 43;
  EXPECT_NE(simulateWell(well, noisy).surfaceLoad, first.surfaceLoad);
  double sum = 0;
  double largest = 0;
  for (std::size_t i = 0; i < clean.time.size(); ++i) {
    const double load = first.surfaceLoad[i] - clean.surfaceLoad[i];
    EXPECT_LE(std::fabs(load), 25);
    EXPECT_LE(std::fabs(first.surfacePosition[i] - clean.surfacePosition[i]), 0.1);
    EXPECT_EQ(first.pumpLoad[i], clean.pumpLoad[i]);
    sum += load;
    largest = std::max(largest, std::fabs(load));
  }
  EXPECT_GT(largest, 20);                   // spread over the range
  EXPECT_LT(std::fabs(sum / 200), 25 / 4.0);  // and centred
}

// The first draws of the 64-bit Mersenne twister of seed 5489 are fixed by
// its definition; the noise maps each to its top 53 bits over 2^53.
TEST(ForwardModel, NoiseDrawsFollowTheTwistersDefinition) {
  SimulatedCard card;
  card.surfacePosition.assign(1, 0.0);
  card.surfaceLoad.assign(1, 0.0);
  addCardNoise(card, CardNoise{1, 1, 5489});
  // The first output of mt19937_64 with the default seed is 14514284786278117030.
  const double first = static_cast<double>(14514284786278117030ull >> 11) / 9007199254740992.0;
  EXPECT_DOUBLE_EQ(card.surfacePosition[0], 2 * first - 1);
}

TEST(ForwardModel, AWellItCannotSimulateIsRefused) {
  struct Case {
    const char* name;
    void (*spoil)(ConditionedWell&);
  };
  const Case cases[] = {
      {"no rods", [](ConditionedWell& w) { w.well.rods.clear(); }},
      {"negative length", [](ConditionedWell& w) { w.well.rods[0].lengthFt = -10; }},
      {"a rod of no diameter", [](ConditionedWell& w) { w.well.rods[0].diameterIn = 0; }},
      {"no speed", [](ConditionedWell& w) { w.well.strokesPerMinute = 0; }},
      {"fillage above 1", [](ConditionedWell& w) { w.condition = {PumpConditionKind::FluidPound, 1.5}; }},
      {"tag beyond the stroke", [](ConditionedWell& w) { w.condition = {PumpConditionKind::TagDown, 150}; }},
      {"intake above discharge", [](ConditionedWell& w) { w.well.pumpIntakePressurePsi = 5000; }},
      {"tubing inside its bore", [](ConditionedWell& w) { w.well.tubingOdIn = 2; }},
      {"a break below the pump", [](ConditionedWell& w) { w.condition = {PumpConditionKind::RodPart, 4000}; }},
      {"a tag up beyond the stroke", [](ConditionedWell& w) { w.condition = {PumpConditionKind::TagUp, 100}; }},
      {"a worn zone upside down",
       [](ConditionedWell& w) { w.condition = {PumpConditionKind::WornBarrel, 0.3, 0.8, 0.2}; }},
      {"a barrel that loses all its load", [](ConditionedWell& w) { w.condition = {PumpConditionKind::WornBarrel, 1}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConditionedWell well = withCondition(taperedWell(), PumpConditionKind::Full);
    c.spoil(well);
    try {
      simulateWell(well);
      ADD_FAILURE() << "no fault";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.errorNumber, error::kInvalidOperation);
    }
  }
  for (const auto& [plunger, rods] : {std::pair{-1.0, 0.0}, std::pair{0.0, -0.1}, std::pair{std::nan(""), 0.0}}) {
    SimulationOptions options;
    options.plungerFrictionLb = plunger;
    options.rodFrictionLbPerFt = rods;
    try {
      simulateWell(taperedWell(), options);
      ADD_FAILURE() << "no fault";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.errorNumber, error::kInvalidOperation);
    }
  }
}

TEST(ForwardModel, PumpPressuresFromTheFluidColumns) {
  Well well = taperedWell();
  PumpPressures pressures = pumpPressures(well);
  EXPECT_DOUBLE_EQ(pressures.depthFt, 4000);
  EXPECT_NEAR(pressures.dischargePsi, 100 + 0.433 * 4000, 0.002 * 1832);
  EXPECT_NEAR(pressures.intakePsi, 100 + 0.433 * 500, 0.002 * 317);  // casing at the tubing head's pressure
  well.casingPressurePsi = 20;
  well.fluidLevelFt = 4500;  // below the pump
  EXPECT_DOUBLE_EQ(pumpPressures(well).intakePsi, 20);
  well.pumpIntakePressurePsi = 250;
  well.pumpDepthFt = 3900;
  pressures = pumpPressures(well);
  EXPECT_DOUBLE_EQ(pressures.intakePsi, 250);
  EXPECT_NEAR(pressures.dischargePsi, 100 + 0.433 * 3900, 0.002 * 1790);
}

}  // namespace
}  // namespace pumpcard

namespace pumpcard {
namespace {

// A pony rod of the top section's size is that much more of the top
// section: the card with a pony of 2 to 10 ft above it is the card of the
// well whose top section is that much longer, to within what the grid's
// lumping of a short section costs (the pony's mass at one node).
TEST(ForwardModel, APonyRodIsMoreOfTheRodItJoins) {
  for (const double pony : {2.0, 5.0, 10.0}) {
    for (const bool atTheTop : {true, false}) {
      SCOPED_TRACE(std::to_string(pony) + (atTheTop ? " ft at the top" : " ft at the bottom"));
      Well withPony = taperedWell();
      Well longer = taperedWell();
      if (atTheTop) {
        withPony.rods.insert(withPony.rods.begin(), RodSection{0.875, pony, RodMaterial::Steel});
        longer.rods.front().lengthFt += pony;
      } else {
        withPony.rods.push_back(RodSection{0.75, pony, RodMaterial::Steel});
        longer.rods.back().lengthFt += pony;
      }
      const SimulatedCard a = simulateWell(withPony);
      const SimulatedCard b = simulateWell(longer);
      ASSERT_TRUE(a.repeated);
      EXPECT_EQ(a.stepsPerStroke, b.stepsPerStroke);  // the pony does not shorten the step
      EXPECT_EQ(a.taperTopLoad.size(), withPony.rods.size());  // its top tension recorded too
      ASSERT_EQ(a.surfaceLoad.size(), b.surfaceLoad.size());
      double largest = 0;
      for (std::size_t i = 0; i < a.surfaceLoad.size(); ++i) {
        largest = std::max(largest, std::fabs(a.surfaceLoad[i] - b.surfaceLoad[i]));
      }
      EXPECT_LT(largest, 5) << "lb";  // 0.9 to 2.5 lb measured
      EXPECT_NEAR(a.buoyantRodWeightLb, b.buoyantRodWeightLb, 1e-6 * b.buoyantRodWeightLb);
    }
  }
}

// A slow stroke on a short string takes no more steps a stroke than the
// bound; a march past the bound of work is refused before it starts.
TEST(ForwardModel, TheMarchIsBoundedInStepsAndWork) {
  Well shallow = taperedWell();
  shallow.rods = {{0.875, 120, RodMaterial::Steel}};
  shallow.strokesPerMinute = 0.5;
  shallow.fluidLevelFt = 60;
  SimulationOptions quick;
  quick.maxStrokes = 4;
  const SimulatedCard card = simulateWell(shallow, quick);
  EXPECT_LE(card.stepsPerStroke, kMostStepsPerStroke);
  EXPECT_GE(card.nodes, 3);

  Well deep = taperedWell();
  deep.rods.assign(100, RodSection{0.875, 100000, RodMaterial::Steel});
  deep.strokesPerMinute = 40;
  try {
    simulateWell(deep);
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_NE(fault.detail.find("node steps"), std::string::npos) << fault.detail;
  }
}

}  // namespace
}  // namespace pumpcard
