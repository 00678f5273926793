// The rods' Coulomb friction carried down the string: against a hand
// calculation of a string too slow for its inertia to matter, and against
// the forward model's own pump card and energy on strings that rub.

#include "wave/rod_friction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "forward/forward_model.h"
#include "wave/forward_cards.h"
#include "wave/wave_solver.h"
#include "well/well.h"

namespace pumpcard::wave {
namespace {

using testsupport::rmsLoadErrorPct;

/// A string so slow and stiff that every rod moves with the polished rod
/// (its stretch as the friction turns over moves the rods far slower than
/// the slip speed): the force
/// at the top is the pump's less the friction of the whole string against
/// the motion, F(0) = F(L) − f L sat(u̇ / v_slip), so carried down it gives
/// the pump's force back at every time.
TEST(RodFriction, ASlowStringCarriesThePumpLoadPlusItsFriction) {
  const double modulus = 30.5e9;
  TaperedString string;
  string.tapers = {{1000, 0.6013, modulus, 2.22}, {500, 0.4418, modulus, 1.63}};
  const double period = 600;
  const double pumpForce = 1000;
  const double friction = 0.1;  // lb/ft: 150 lb over the string
  const std::size_t samples = 512;
  const double omega = 2 * std::numbers::pi / period;
  const double fastest = 30 * omega;
  std::vector<double> time(samples), down(samples), force(samples);
  for (std::size_t k = 0; k < samples; ++k) {
    time[k] = period * static_cast<double>(k) / samples;
    down[k] = 30 * std::cos(omega * time[k]);
    const double velocity = -30 * omega * std::sin(omega * time[k]);
    force[k] = pumpForce - friction * 1500 * std::clamp(velocity / (kFrictionSlipShare * fastest), -1.0, 1.0);
  }
  const std::size_t harmonics = highestHarmonic(samples);
  const std::vector<Spectrum> top = cardSpectra(time, {&down, &force}, period, harmonics);
  const CarriedStroke carried = carryStrokeDown(string, top[0], top[1], 0, friction);
  const std::vector<std::vector<double>> pump = evaluateSeries({&carried.pumpForce, &carried.pumpDisplacement}, time);
  // The stretch under the mean force moves the pump by a constant.
  const double stretch = pumpForce * (12 * 1000 / (0.6013 * modulus) + 12 * 500 / (0.4418 * modulus));
  // Within 2 % of the friction: the card's 512 samples of the turn-over
  // against the finer times the carry reads the rods' velocity on.
  for (std::size_t k = 0; k < samples; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(pump[0][k], pumpForce, 0.02 * friction * 1500);
    EXPECT_NEAR(pump[1][k], down[k] + stretch, 1e-3);
  }
  EXPECT_EQ(carried.reversals, 2);
  // Without friction the same surface card puts the friction at the pump.
  const CarriedStroke bare = carryStrokeDown(string, top[0], top[1], 0, 0);
  const std::vector<std::vector<double>> wrong = evaluateSeries({&bare.pumpForce}, time);
  EXPECT_NEAR(*std::max_element(wrong[0].begin(), wrong[0].end()) - *std::min_element(wrong[0].begin(), wrong[0].end()),
              2 * friction * 1500, 2);
}

struct RubbingCase {
  const char* name;
  std::vector<RodSection> rods;
  double strokesPerMinute;
  double strokeIn;
  double plungerIn;
  SimulatedCondition condition;
};

/// On the forward model's cards of strings that rub (0.2 lb/ft, no plunger
/// friction, no noise): with the friction given the pump card and its work
/// are the model's; without it the card carries the friction, ten times the
/// error; and the friction found from the card is the model's.
TEST(RodFriction, TheForwardModelsRubbingStringsGiveItsPumpCardBack) {
  const std::vector<RubbingCase> cases = {
      {"steel 3000 ft 12 spm tag down", {{1.0, 3000, RodMaterial::Steel}}, 12, 64, 1.5, {PumpConditionKind::TagDown, 2}},
      {"three tapers 5500 ft 8.5 spm full",
       {{1.0, 1400, RodMaterial::Steel}, {0.875, 1600, RodMaterial::Steel}, {0.75, 2500, RodMaterial::Steel}},
       8.5, 100, 1.75, {PumpConditionKind::Full, 0}},
      {"three tapers 8000 ft 6 spm tag up",
       {{1.0, 2200, RodMaterial::Steel}, {0.875, 2600, RodMaterial::Steel}, {0.75, 3200, RodMaterial::Steel}},
       6, 144, 1.5, {PumpConditionKind::TagUp, 3}},
  };
  const double friction = 0.2;
  for (const RubbingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Well well;
    well.rods = c.rods;
    well.strokesPerMinute = c.strokesPerMinute;
    well.strokeLengthIn = c.strokeIn;
    well.plungerDiameterIn = c.plungerIn;
    well.damping = 0.1;
    well.fluidGravity = 1.0;
    well.tubingHeadPressurePsi = 100;
    well.pumpIntakePressurePsi = 400;
    SimulationOptions options;
    options.points = 500;
    options.rodFrictionLbPerFt = friction;
    const SimulatedCard card = simulateWell(well, c.condition, options);
    ASSERT_TRUE(card.repeated);
    const TaperedString string = testsupport::analysisString(well, card);
    WaveOptions given;
    given.damping = 0.1;
    given.rodFrictionLbPerFt = friction;
    const WaveResult rubbing = solveWave(string, testsupport::surfaceCard(well, card), given);
    ASSERT_EQ(rubbing.refusal, "");
    WaveOptions bare;
    bare.damping = 0.1;
    const WaveResult frictionless = solveWave(string, testsupport::surfaceCard(well, card), bare);
    const double error = rmsLoadErrorPct(rubbing.pumpLoad, card.pumpLoad);
    const double without = rmsLoadErrorPct(frictionless.pumpLoad, card.pumpLoad);
    std::printf("  %-36s RMS %.2f %% with the friction, %.2f %% without; pump work %.0f of the model's %.0f in lb\n", c.name,
                error, without, rubbing.pumpWorkInLb, card.pumpWorkInLb);
    EXPECT_LT(error, 3.0);
    EXPECT_LT(error, without / 5);
    EXPECT_NEAR(rubbing.pumpWorkInLb, card.pumpWorkInLb, 0.03 * card.pumpWorkInLb);

    WaveOptions find;
    find.damping = 0.1;
    find.findRodFriction = true;
    const WaveResult found = solveWave(string, testsupport::surfaceCard(well, card), find);
    EXPECT_TRUE(found.rodFrictionEstimated);
    EXPECT_NEAR(found.rodFrictionLbPerFt, friction, 0.1 * friction);
  }
}

}  // namespace
}  // namespace pumpcard::wave
