#include "forward/polished_rod_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/fault.h"

namespace pumpcard {
namespace {

/// A conventional unit of the usual proportions, inches.
constexpr PumpingUnit kConventionalUnit{111.0, 96.05, 96.0, 151.34, 114.0, 37.0, CrankRotation::Clockwise};

TEST(PolishedRodMotion, HarmonicRunsFromTheBottomToTheTopInHalfTheStroke) {
  const PolishedRodMotion motion = makePolishedRodMotion(100, 10, std::nullopt);
  EXPECT_DOUBLE_EQ(motion.period, 6);
  EXPECT_NEAR(polishedRodPosition(motion, 0), 0, 1e-12);
  EXPECT_NEAR(polishedRodPosition(motion, 1.5), 50, 1e-9);
  EXPECT_NEAR(polishedRodPosition(motion, 3), 100, 1e-12);
  EXPECT_NEAR(polishedRodPosition(motion, 4.2), polishedRodPosition(motion, 1.8), 1e-9);
  EXPECT_DOUBLE_EQ(upstrokeDuration(motion), 3);
}

// A crank-balanced unit's strokes differ in time; the stroke still starts
// at the bottom, tops out at the stroke length and takes the period.
TEST(PolishedRodMotion, AConventionalUnitsUpAndDownstrokesDiffer) {
  for (CrankRotation rotation : {CrankRotation::Clockwise, CrankRotation::Counterclockwise}) {
    SCOPED_TRACE(rotation == CrankRotation::Clockwise);
    PumpingUnit unit = kConventionalUnit;
    unit.rotation = rotation;
    const PolishedRodMotion motion = makePolishedRodMotion(86, 8, unit);
    const double up = upstrokeDuration(motion);
    EXPECT_NEAR(polishedRodPosition(motion, 0), 0, 1e-9);
    EXPECT_NEAR(polishedRodPosition(motion, up), 86, 1e-9);
    double lowest = 1e9;
    double highest = -1e9;
    for (int i = 0; i <= 1000; ++i) {
      const double x = polishedRodPosition(motion, motion.period * i / 1000);
      lowest = std::min(lowest, x);
      highest = std::max(highest, x);
    }
    EXPECT_GE(lowest, -1e-9);
    EXPECT_LE(highest, 86 + 1e-9);
    EXPECT_GT(std::fabs(up - motion.period / 2), 0.005 * motion.period);
  }
  // The two directions of rotation mirror each other's timing.
  PumpingUnit reverse = kConventionalUnit;
  reverse.rotation = CrankRotation::Counterclockwise;
  EXPECT_NEAR(upstrokeDuration(makePolishedRodMotion(86, 8, kConventionalUnit)),
              7.5 - upstrokeDuration(makePolishedRodMotion(86, 8, reverse)), 1e-6);
}

// A short crank under the saddle bearing, on a long pitman, moves the beam
// all but harmonically.
TEST(PolishedRodMotion, AShortCrankOnALongPitmanIsNearlyHarmonic) {
  const PumpingUnit unit{100, 100, 0, 5000, 5000 - 1e-3, 2, CrankRotation::Clockwise};
  const PolishedRodMotion crank = makePolishedRodMotion(100, 10, unit);
  const PolishedRodMotion harmonic = makePolishedRodMotion(100, 10, std::nullopt);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const double t = 0.1 * i;
    EXPECT_NEAR(polishedRodPosition(crank, t), polishedRodPosition(harmonic, t), 0.1);
  }
}

TEST(PolishedRodMotion, ALinkageThatCannotCloseIsRefused) {
  PumpingUnit unit = kConventionalUnit;
  unit.pitmanIn = 20;  // far too short to reach the beam
  try {
    makePolishedRodMotion(86, 8, unit);
    FAIL() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, error::kInvalidOperation);
    EXPECT_EQ(fault.location, Location::SimulatedUnitGeometry);
  }
}

}  // namespace
}  // namespace pumpcard
