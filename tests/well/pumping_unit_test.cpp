#include "well/pumping_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace pumpcard {
namespace {

constexpr double kPi = std::numbers::pi;

/// Two conventional units of different proportions, inches.
struct NamedUnit {
  const char* name;
  PumpingUnit unit;
};
const NamedUnit kUnits[] = {
    {"228-size unit, 86 in", {111.0, 96.05, 96.0, 151.34, 114.0, 37.0, CrankRotation::Clockwise}},
    {"640-size unit, 168 in", {210.0, 120.03, 120.0, 179.5, 180.0, 47.0, CrankRotation::Clockwise}},
};

template <typename Check>
void forEachUnitAndRotation(Check check) {
  for (const NamedUnit& named : kUnits) {
    for (const CrankRotation rotation : {CrankRotation::Clockwise, CrankRotation::Counterclockwise}) {
      SCOPED_TRACE(std::string(named.name) + (rotation == CrankRotation::Clockwise ? ", clockwise" : ", counterclockwise"));
      PumpingUnit unit = named.unit;
      unit.rotation = rotation;
      ASSERT_EQ(linkageFault(unit), "");
      check(unit);
    }
  }
}

// The beam angle closes the linkage: the equalizer bearing, C behind the
// saddle bearing, lies the pitman's length from the crank pin and above it.
TEST(PumpingUnit, TheBeamAngleClosesTheLinkage) {
  forEachUnitAndRotation([](const PumpingUnit& unit) {
    const double drop = std::sqrt(unit.crankToSaddleIn * unit.crankToSaddleIn - unit.crankOffsetIn * unit.crankOffsetIn);
    const double turn = unit.rotation == CrankRotation::Clockwise ? 1 : -1;
    for (int degrees = 0; degrees < 360; degrees += 15) {
      SCOPED_TRACE(degrees);
      const double crank = degrees * kPi / 180;
      const double beam = beamAngle(unit, crank);
      const double equalizerX = -unit.beamBackIn * std::cos(beam);
      const double equalizerY = -unit.beamBackIn * std::sin(beam);
      const double pinX = -unit.crankOffsetIn + turn * unit.crankRadiusIn * std::sin(crank);
      const double pinY = -drop + unit.crankRadiusIn * std::cos(crank);
      EXPECT_NEAR(std::hypot(equalizerX - pinX, equalizerY - pinY), unit.pitmanIn, 1e-9);
      EXPECT_GT(equalizerY, pinY);
    }
  });
}

// Virtual work: the torque factor is the rod's travel per radian of crank,
// here against the central difference of the position itself, at every
// degree of the turn.
TEST(PumpingUnit, TheTorqueFactorIsThePositionsDerivativeByTheCrankAngle) {
  forEachUnitAndRotation([](const PumpingUnit& unit) {
    const StrokeEnds ends = strokeEnds(unit);
    const double stroke = unitStrokeIn(unit, ends);
    const double h = 1e-5;
    double worst = 0;
    for (int degrees = 0; degrees < 360; ++degrees) {
      const double crank = degrees * kPi / 180;
      const double numeric =
          (polishedRodPositionIn(unit, ends, crank + h) - polishedRodPositionIn(unit, ends, crank - h)) / (2 * h);
      worst = std::max(worst, std::fabs(torqueFactor(unit, crank) - numeric) / stroke);
    }
    EXPECT_LT(worst, 1e-6) << "of the stroke per radian";
    char worstText[32];
    std::snprintf(worstText, sizeof worstText, "%.3g", worst);
    ::testing::Test::RecordProperty("largest torque factor error, stroke per radian", worstText);
  });
}

// The stroke's ends are the beam's extremes over the turn (a sweep by a
// hundredth of a degree does not pass them), the torque factor is 0 there,
// and the upstroke is the arc from the bottom to the top in the direction of
// rotation, on which the torque factor is positive.
TEST(PumpingUnit, TheStrokesEndsAreTheBeamsExtremes) {
  forEachUnitAndRotation([](const PumpingUnit& unit) {
    const StrokeEnds ends = strokeEnds(unit);
    EXPECT_NEAR(beamAngle(unit, ends.bottomCrankAngle), ends.lowestBeamAngle, 1e-12);
    EXPECT_NEAR(beamAngle(unit, ends.topCrankAngle), ends.highestBeamAngle, 1e-12);
    for (int i = 0; i < 36000; ++i) {
      const double beam = beamAngle(unit, 2 * kPi * i / 36000);
      ASSERT_GE(beam, ends.lowestBeamAngle - 1e-12);
      ASSERT_LE(beam, ends.highestBeamAngle + 1e-12);
    }
    EXPECT_NEAR(torqueFactor(unit, ends.bottomCrankAngle), 0, 1e-9);
    EXPECT_NEAR(torqueFactor(unit, ends.topCrankAngle), 0, 1e-9);
    const double upstroke = std::fmod(ends.topCrankAngle - ends.bottomCrankAngle + 4 * kPi, 2 * kPi);
    EXPECT_GT(torqueFactor(unit, ends.bottomCrankAngle + upstroke / 2), 0);
    EXPECT_LT(torqueFactor(unit, ends.topCrankAngle + (2 * kPi - upstroke) / 2), 0);
    EXPECT_NEAR(polishedRodFraction(unit, ends, ends.topCrankAngle), 1, 1e-12);
  });
}

// The crank angle of a position, on either half of the stroke, gives that
// position back, on the arc of that half.
TEST(PumpingUnit, TheCrankAngleOfAPositionGivesThePositionBack) {
  forEachUnitAndRotation([](const PumpingUnit& unit) {
    const StrokeEnds ends = strokeEnds(unit);
    const double upstroke = std::fmod(ends.topCrankAngle - ends.bottomCrankAngle + 4 * kPi, 2 * kPi);
    for (const bool up : {true, false}) {
      for (int percent = 0; percent <= 100; percent += 5) {
        SCOPED_TRACE(std::to_string(percent) + (up ? " % up" : " % down"));
        const double crank = crankAngleAt(unit, ends, percent / 100.0, up);
        EXPECT_NEAR(polishedRodFraction(unit, ends, crank), percent / 100.0, 1e-9);
        const double along = std::fmod(crank - ends.bottomCrankAngle + 4 * kPi, 2 * kPi);
        if (percent > 0 && percent < 100) {
          EXPECT_EQ(along < upstroke, up);
        }
      }
    }
  });
}

// A crank of a few inches under the saddle bearing on a long pitman moves
// the rod all but harmonically: TF = (S/2) sin(theta), the bottom at 12 o'clock.
TEST(PumpingUnit, AShortCrankOnALongPitmanIsNearlyHarmonic) {
  const PumpingUnit unit{100, 100, 0, 5000, 5000 - 1e-3, 2, CrankRotation::Clockwise};
  const StrokeEnds ends = strokeEnds(unit);
  const double stroke = unitStrokeIn(unit, ends);
  EXPECT_NEAR(stroke, 4, 1e-3);
  for (int degrees = 0; degrees < 360; degrees += 30) {
    SCOPED_TRACE(degrees);
    const double crank = ends.bottomCrankAngle + degrees * kPi / 180;
    EXPECT_NEAR(torqueFactor(unit, crank), stroke / 2 * std::sin(degrees * kPi / 180), 2e-3);
  }
}

TEST(PumpingUnit, ALinkageThatCannotTurnIsNamed) {
  struct Case {
    const char* what;
    PumpingUnit unit;
    const char* fault;
  };
  const PumpingUnit good = kUnits[0].unit;
  PumpingUnit shortPitman = good;
  shortPitman.pitmanIn = 20;
  PumpingUnit longCrank = good;
  longCrank.crankRadiusIn = 200;
  PumpingUnit wideOffset = good;
  wideOffset.crankOffsetIn = 200;
  const Case cases[] = {
      {"a pitman too short", shortPitman, "the pitman cannot reach the beam at every crank angle"},
      {"a crank longer than K", longCrank, "the crank radius R shorter than K"},
      {"I longer than K", wideOffset, "the horizontal distance I shorter than the straight distance K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(linkageFault(c.unit), c.fault);
  }
}

}  // namespace
}  // namespace pumpcard
