#include "analysis/time_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/seeded_well.h"
#include "analysis/surface_card_figures.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

using testsupport::SeededWell;
using testsupport::seededState;
using testsupport::smoothCard;

/// The well after the card pass: positions in inches, times and strains set.
AnalysisState afterCardPass(const SeededWell& well) {
  AnalysisState state = seededState(well, smoothCard(2000, 1500));
  testsupport::TestDevices bench;
  computeSurfaceCardFigures(bench.devices, state);
  return state;
}

TEST(CardPointTime, FollowsTheCrankOfAHarmonicPolishedRod) {
  // 10 strokes per minute: a cycle of 6 s; stroke 100 in.
  struct Case {
    int point;
    float inches;
    double seconds;
  };
  const Case cases[] = {
      {1, -50, 0.0},    // bottom: angle -90 without the arctangent
      {100, 0, 1.5},    // mid-stroke going up: a quarter cycle
      {120, 25, 2.0},   // half way up from the middle: 30 degrees
      {250, 50, 3.0},   // top: angle +90
      {251, 50, 3.0},   // top again, now the start of the downstroke
      {300, 0, 4.5},    // mid-stroke going down
      {320, -25, 5.0},  // -30 degrees on the way down
      {500, -50, 6.0},  // bottom at the end of the cycle
  };
  AnalysisState state = seededState(SeededWell{}, smoothCard(0, 0));
  state.StrokesPerMinute = 10;
  for (const Case& c : cases) {
    state.SurfacePosition[static_cast<std::size_t>(c.point)] = c.inches;
    convertCardPoint(state, c.point);
    EXPECT_NEAR(state.SurfaceTime[static_cast<std::size_t>(c.point)], c.seconds, 2e-6) << "point " << c.point;
  }
}

TEST(CardPointStrain, IsTheLoadAboveTheBuoyantRodWeightOverTheTopStiffness) {
  AnalysisState state = seededState(SeededWell{}, smoothCard(0, 0));
  state.SurfaceLoad[7] = state.BuoyantRodWeight + 1834.0f;
  convertCardPoint(state, 7);
  EXPECT_FLOAT_EQ(state.SurfaceStrain[7], 1834.0f / state.RodStiffness[1]);
}

/// For every grid step: the card point whose time is the first at or after
/// the step's time, so that the step lies in (SurfaceTime(i - 1), SurfaceTime(i)].
int bracketingPoint(const AnalysisState& state, float gridTime) {
  int i = 1;
  while (i < kCardPoints && state.SurfaceTime[static_cast<std::size_t>(i)] < gridTime) ++i;
  return i;
}

TEST(GridResampling, EverySpeedGivesAFullCycleOfInterpolatedSteps) {
  // Below 12 strokes per minute a grid step must not run past the card point
  // that brackets it; above 12 the grid must not stall short of the cycle.
  for (const double strokesPerMinute : {3.0, 6.0, 10.0, 12.0, 15.0, 20.0}) {
    SCOPED_TRACE(strokesPerMinute);
    SeededWell well;
    well.strokesPerMinute = strokesPerMinute;
    AnalysisState state = afterCardPass(well);
    resampleOntoGrid(state);
    ASSERT_EQ(state.GridCount, 500);
    float clock = 0;
    for (int k = 1; k <= state.GridCount; ++k) {
      const float gridTime = state.GridTime[static_cast<std::size_t>(k)];
      EXPECT_EQ(gridTime, clock) << "step " << k;  // a running single-precision sum
      clock += state.TimeStep;
      const int i = bracketingPoint(state, gridTime);
      const double before = state.SurfaceTime[static_cast<std::size_t>(i - 1)];
      const double after = state.SurfaceTime[static_cast<std::size_t>(i)];
      ASSERT_LE(gridTime, after) << "step " << k;
      if (k > 1) {
        ASSERT_LT(before, gridTime) << "step " << k;
      }
      // The displacement lies on the chord between the two card points.
      const double x0 = state.SurfacePosition[static_cast<std::size_t>(i - 1)];
      const double x1 = state.SurfacePosition[static_cast<std::size_t>(i)];
      const double chord = k == 1 ? x1 : x0 + (x1 - x0) * (gridTime - before) / (after - before);
      EXPECT_NEAR(state.RodDisplacement.at(0, k), -chord, 1e-3) << "step " << k;
    }
  }
}

TEST(GridResampling, StartsAtTheBottomAndClosesTheCycleAtTheBottom) {
  AnalysisState state = afterCardPass(SeededWell{});
  resampleOntoGrid(state);
  EXPECT_EQ(state.SurfaceTime[1], 0.0f);
  EXPECT_EQ(state.SurfaceTime[500], 6.0f);
  EXPECT_EQ(state.SurfacePosition[1], -50.0f);
  EXPECT_EQ(state.SurfacePosition[500], -50.0f);
  EXPECT_EQ(state.GridTime[1], 0.0f);
  EXPECT_EQ(state.RodDisplacement.at(0, 1), 50.0f);  // positive downward: the bottom is +S/2
  EXPECT_EQ(state.RodStrain.at(0, 1), state.SurfaceStrain[1]);
}

TEST(GridResampling, TheTimesAloneAreTheFullResamplingsTimes) {
  // Over every speed, and a point placed on the clock (the exact-hit branch):
  // the same steps, times and closed row, and no surface row stored.
  for (const double strokesPerMinute : {3.0, 10.0, 12.0, 20.0}) {
    SCOPED_TRACE(strokesPerMinute);
    SeededWell well;
    well.strokesPerMinute = strokesPerMinute;
    AnalysisState full = afterCardPass(well);
    full.SurfaceTime[2] = full.TimeStep + 0.0000005f;
    AnalysisState timesOnly = full;
    resampleOntoGrid(full);
    layGridTimes(timesOnly, timesOnly.SurfaceTime, timesOnly.SurfacePosition);
    EXPECT_EQ(timesOnly.GridCount, full.GridCount);
    EXPECT_EQ(timesOnly.NextGridStep, full.NextGridStep);
    EXPECT_EQ(timesOnly.GridClock, full.GridClock);
    EXPECT_EQ(timesOnly.GridTime, full.GridTime);
    EXPECT_EQ(timesOnly.SurfaceTime, full.SurfaceTime);
    EXPECT_EQ(timesOnly.SurfacePosition, full.SurfacePosition);
    EXPECT_EQ(timesOnly.RodDisplacement.at(0, 2), 0.0f);
    EXPECT_EQ(timesOnly.RodStrain.at(0, 2), 0.0f);
  }
}

TEST(GridResampling, APointWithinAMicrosecondOfTheClockGivesItsStepAlone) {
  AnalysisState state = afterCardPass(SeededWell{});
  // Point 2 placed half a microsecond after the second grid time.
  state.SurfaceTime[2] = state.TimeStep + 0.0000005f;
  state.SurfacePosition[2] = -44.0f;
  state.SurfaceStrain[2] = 0.25f;
  resampleOntoGrid(state);
  EXPECT_EQ(state.GridTime[2], state.TimeStep);
  EXPECT_EQ(state.RodDisplacement.at(0, 2), 44.0f);
  EXPECT_EQ(state.RodStrain.at(0, 2), 0.25f);
}

TEST(SurfaceVelocity, IsTheRateOfTheDownwardDisplacement) {
  // U = (S/2) cos(w t) for the harmonic rod, so V = -(S/2) w sin(w t):
  // negative on the upstroke, positive on the downstroke. Away from the ends
  // of the stroke the card points are close in time and the differences of
  // the grid follow the derivative closely.
  AnalysisState state = afterCardPass(SeededWell{});
  resampleOntoGrid(state);
  computeSurfaceVelocity(state);
  const double omega = 2 * std::numbers::pi / 6.0;
  for (int k = 60; k <= 440; ++k) {
    if (k > 190 && k < 310) continue;  // the top of the stroke
    const double t = state.GridTime[static_cast<std::size_t>(k)];
    EXPECT_NEAR(state.RodVelocity.at(0, k), -50 * omega * std::sin(omega * t), 0.5) << "step " << k;
  }
  EXPECT_EQ(state.RodDisplacement.at(0, 501), state.RodDisplacement.at(0, 1));
}

TEST(SurfaceVelocity, AOneStepGridStandsStill) {
  AnalysisState state = afterCardPass(SeededWell{});
  state.GridCount = 1;
  state.RodDisplacement.at(0, 1) = 50;
  computeSurfaceVelocity(state);
  EXPECT_EQ(state.SurfaceStepVelocity[1], 0.0f);
  EXPECT_EQ(state.RodVelocity.at(0, 1), 0.0f);
}

TEST(GridPreparation, OpensTheDownholeStageOnPaperAndScreen) {
  AnalysisState state = afterCardPass(SeededWell{});
  testsupport::TestDevices bench;
  prepareTimeGrid(bench.devices, state);
  EXPECT_EQ(bench.report(), "     *********************************\r\n\r\n\r\n");
  EXPECT_EQ(bench.transcript(),
            " ... Data loaded and converted to time and strain ...\n\fExecuting method of characteristics\n");
}

}  // namespace
}  // namespace pumpcard
