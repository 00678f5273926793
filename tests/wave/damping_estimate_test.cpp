// The damping fit on cards of known shape: a full pump's card, whose load
// lines are flat, with the velocity-shaped bow a wrong damping leaves.

#include "wave/damping_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace pumpcard::wave {
namespace {

constexpr int kSamples = 400;

/// A full pump's card over harmonic motion of 100 in: the fluid load of
/// 3000 lb picked up over the first and dropped over the last 5 % of each
/// half, plus `bow` lb × the plunger's velocity over its peak (up on the
/// upstroke, down on the downstroke, as an excess of damping leaves it),
/// and a spike of `spike` lb at one sample.
PumpCardSamples fullPumpCard(double bow, double spike = 0) {
  PumpCardSamples card;
  for (int k = 0; k < kSamples; ++k) {
    const double phase = 2 * std::numbers::pi * k / kSamples;
    const double share = static_cast<double>(k) / kSamples;
    card.position.push_back(50 * (1 - std::cos(phase)));
    double fluid = 0;
    if (share < 0.5) fluid = std::min(1.0, share / 0.05);
    else fluid = std::max(0.0, 1 - (share - 0.5) / 0.05);
    card.load.push_back(3000 * fluid + bow * std::sin(phase) + (k == 300 ? spike : 0));
  }
  return card;
}

TEST(DampingEstimate, FlatLinesHaveNoBowAndAVelocityBowIsMeasuredInPounds) {
  EXPECT_NEAR(loadLineBow(fullPumpCard(0).position, fullPumpCard(0).load), 0, 1e-9);
  // b sin φ is of one sign on each half, so the gap carries 2b sin φ and
  // each line b sin φ: the bow grows in proportion to b.
  const double small = loadLineBow(fullPumpCard(50).position, fullPumpCard(50).load);
  const double large = loadLineBow(fullPumpCard(100).position, fullPumpCard(100).load);
  EXPECT_GT(small, 5);
  EXPECT_NEAR(large / small, 2, 0.02);
  // A tag's spike of 20,000 lb at one sample leaves the lines where they were.
  const PumpCardSamples spiked = fullPumpCard(50, -20000);
  EXPECT_NEAR(loadLineBow(spiked.position, spiked.load), small, 0.05 * small);
}

TEST(DampingEstimate, ALineIsReadWhereThePlungerFirstReachesEachLevel) {
  // An upstroke that rises to 60 in at 1000 lb, falls back to 40 in and
  // rises on to 100 in at 2000 lb; the downstroke falls at 0 lb. The lines'
  // levels run from 10 to 90 in: those below 60 in are first reached on the
  // first rise, those above it on the second.
  PumpCardSamples card;
  auto add = [&card](double position, double load) {
    card.position.push_back(position);
    card.load.push_back(load);
  };
  for (int p = 0; p <= 60; ++p) add(p, 1000);
  for (int p = 59; p >= 40; --p) add(p, 2000);
  for (int p = 41; p <= 100; ++p) add(p, 2000);
  for (int p = 99; p >= 1; --p) add(p, 0);
  const LoadLines lines = loadLines(card.position, card.load);
  ASSERT_EQ(lines.both.size(), 2u * 81);
  for (int i = 0; i < 81; ++i) {
    SCOPED_TRACE(i);
    const double level = 10 + i;
    if (level == 60) continue;  // the turn itself
    EXPECT_DOUBLE_EQ(lines.both[2 * i], level < 60 ? 1000 : 2000);
    EXPECT_DOUBLE_EQ(lines.both[2 * i + 1], 0);
  }
}

TEST(DampingEstimate, TheFitFindsTheDampingThatTakesTheBowAwayOrSaysItCannot) {
  struct Case {
    const char* name;
    PumpCardOfDamping card;
    double damping;  ///< expected; 0: none
    bool atBound;
    bool flat;
  };
  const std::vector<Case> cases = {
      // The bow goes with the error of D: the card of D = 0.2 is flat.
      {"bow of D - 0.2", [](double d) { return fullPumpCard(2000 * (d - 0.2)); }, 0.2, false, false},
      {"bow of D - 0.05", [](double d) { return fullPumpCard(2000 * (d - 0.05)); }, 0.05, false, false},
      // Flattest beyond the range searched (0.005 to 3 1/s).
      {"bow of D - 5", [](double d) { return fullPumpCard(2000 * (d - 5)); }, 3, true, false},
      // A card that no D changes: flat, and its first D the least.
      {"no bow", [](double) { return fullPumpCard(40); }, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DampingFit fit = fitDamping(c.card, 0.005, 3, 3000);
    if (c.damping > 0) {
      EXPECT_NEAR(fit.damping, c.damping, 0.01 * c.damping);
    }
    EXPECT_EQ(fit.atBound, c.atBound);
    EXPECT_EQ(fit.flat, c.flat);
    EXPECT_GE(fit.residual, 0);
  }
}

}  // namespace
}  // namespace pumpcard::wave
