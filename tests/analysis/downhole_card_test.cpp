#include "analysis/downhole_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "analysis/characteristics_solver.h"
#include "analysis/seeded_well.h"
#include "analysis/surface_card_figures.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

using testsupport::SeededWell;
using testsupport::seededState;
using testsupport::smoothCard;

/// A pumping card: the fluid load taken up over the first 0.6 rad of the
/// upstroke and let go over the first 0.6 rad of the downstroke.
float pumpingCard(int, double phase, float buoyantRodWeight) {
  auto ease = [](double x) { return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(x, 0.0, 1.0)); };
  const double fluid = 2500 * (ease(phase / 0.6) - ease((phase - std::numbers::pi) / 0.6));
  return static_cast<float>(buoyantRodWeight + 300 + fluid);
}

/// Surface figures and downhole card on the bench; returns the report.
std::string runAnalysis(AnalysisState& state, testsupport::TestDevices& bench) {
  computeSurfaceCardFigures(bench.devices, state);
  computeDownholeCard(bench.devices, state);
  return bench.report();
}

TEST(DownholeCardRun, PrintsTheReportThroughTheDownholeBlock) {
  AnalysisState state = seededState(SeededWell{}, pumpingCard);
  testsupport::TestDevices bench;
  EXPECT_EQ(runAnalysis(state, bench),
            "      Dynagraph Data\r\n"
            "\r\n"
            "          Maximum Polished Rod Load (lb) =10654 \r\n\r\n"
            "          Max Rod Stress in Top String(psi) = 17717 \r\n\r\n"
            "          Average Max Polished Rod Load (lb) =10542 \r\n\r\n"
            "          Average Min Polished Rod Load (lb) = 8133 \r\n\r\n"
            "          Ideal Counter Balance Effect (lb)= 9337 \r\n\r\n"
            "          Polished Rod Horse Power =  6.1 \r\n\r\n"
            "     *********************************\r\n\r\n\r\n"
            "     Downhole Dynagraph Data\r\n"
            "          Maximum Pumpstroke (inches)= 93\r\n\r\n"
            "          Effective Pumpstroke (inches) = 41\r\n\r\n"
            "          Theoretical Pumping Rate (BBL/day)= 108\r\n\r\n");
  EXPECT_EQ(bench.transcript(),
            " ... Data loaded and converted to time and strain ...\n"
            "\fExecuting method of characteristics\n");
  EXPECT_EQ(state.GridCount, 500);
}

TEST(DownholeCardRun, AsksForANewResUntilTheMarchConverges) {
  // An answer that is no number reads as 0, which can never be met; so can
  // -1 not; 5 inches is met at once. The screen is never cleared between.
  AnalysisState state = seededState(SeededWell{}, pumpingCard);
  state.Res = 0;
  testsupport::TestDevices bench("abc\n-1\n5\n");
  const std::string report = runAnalysis(state, bench);
  EXPECT_EQ(bench.transcript(),
            " ... Data loaded and converted to time and strain ...\n"
            "\fExecuting method of characteristics\n"
            "Convergence criteria, RES, too small.\n"
            "Currently RES in inches is   0 \n"
            "Enter new value for RES:abc\n"
            "Convergence criteria, RES, too small.\n"
            "Currently RES in inches is   0 \n"
            "Enter new value for RES:-1\n"
            "Convergence criteria, RES, too small.\n"
            "Currently RES in inches is  -1 \n"
            "Enter new value for RES:5\n");
  EXPECT_EQ(state.Res, 5.0f);
  testsupport::TestDevices first;
  AnalysisState converged = seededState(SeededWell{}, pumpingCard);
  EXPECT_EQ(report, runAnalysis(converged, first));
}

TEST(DownholeCardPhysics, RodsPulledSlowlyMoveAsOneBody) {
  // At one stroke a minute the cycle is 240 times the travel time of a wave
  // down 4000 ft, so the tapered string stretches statically: the pump load is
  // the polished-rod load less the buoyant rod weight, and the pump follows
  // the polished rod less the stretch of every section under that load, so
  // its stroke is the surface stroke less the stretch under the swing of the
  // load. The
  // march reports each step at its time less the travel time of a wave to the
  // end of the last whole step: 4 whole steps of half a time step each.
  SeededWell well;
  well.sections = {{2000, 1.0f}, {2000, 0.75f}};
  well.strokesPerMinute = 1;
  const float mean = 1500, swing = 1500;
  AnalysisState state = seededState(well, smoothCard(mean, swing));
  testsupport::TestDevices bench;
  runAnalysis(state, bench);
  ASSERT_EQ(state.GridCount, 500);

  const double cycle = 60, omega = 2 * std::numbers::pi / cycle;
  const double compliance = state.RodLength[1] / state.RodStiffness[1] + state.RodLength[2] / state.RodStiffness[2];
  const double late = 4 * state.TimeStep / 2.0;
  auto expectedLoad = [&](double t) { return mean - swing * std::cos(omega * t); };
  auto expectedPosition = [&](double t) {
    return state.StaticRodStretch - (50 * std::cos(omega * t) + expectedLoad(t) * compliance);
  };
  double lowest = 1e9, highest = -1e9;
  for (int k = 1; k <= state.GridCount; ++k) {
    const double t = state.GridTime[static_cast<std::size_t>(k)] + late;
    EXPECT_NEAR(state.PumpLoad[static_cast<std::size_t>(k)], expectedLoad(t), 0.03 * swing) << "step " << k;
    EXPECT_NEAR(state.PumpPosition[static_cast<std::size_t>(k)], expectedPosition(t), 0.3) << "step " << k;
    lowest = std::min(lowest, expectedPosition(t));
    highest = std::max(highest, expectedPosition(t));
  }
  EXPECT_NEAR(highest - lowest, well.strokeLength - 2 * swing * compliance, 0.01);
  EXPECT_NEAR(state.MaxPumpPosition - state.MinPumpPosition, highest - lowest, 0.3);
}

TEST(DownholeCardPhysics, TheCardClosesOnItself) {
  // Step GridCount + 1 is step 1 on every row, so stepping from the last step
  // of the pump card back to the first is no larger a move than any other.
  struct Case {
    const char* name;
    SeededWell well;
  };
  SeededWell tapered;
  tapered.sections = {{1500, 1.0f}, {1500, 0.875f}, {2500, 0.75f}, {2500, 0.75f}, {2000, 0.75f, 2}};
  tapered.strokesPerMinute = 15;
  const Case cases[] = {{"4000 ft of steel at 10 strokes", SeededWell{}}, {"five sections at 15 strokes", tapered}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisState state = seededState(c.well, pumpingCard);
    testsupport::TestDevices bench;
    runAnalysis(state, bench);
    const int count = state.GridCount;
    ASSERT_EQ(count, 500);
    float largestPositionMove = 0, largestLoadMove = 0;
    for (int k = 1; k < count; ++k) {
      largestPositionMove = std::max(largestPositionMove, std::fabs(state.PumpPosition[static_cast<std::size_t>(k + 1)] - state.PumpPosition[static_cast<std::size_t>(k)]));
      largestLoadMove = std::max(largestLoadMove, std::fabs(state.PumpLoad[static_cast<std::size_t>(k + 1)] - state.PumpLoad[static_cast<std::size_t>(k)]));
    }
    EXPECT_LE(std::fabs(state.PumpPosition[1] - state.PumpPosition[static_cast<std::size_t>(count)]), largestPositionMove);
    EXPECT_LE(std::fabs(state.PumpLoad[1] - state.PumpLoad[static_cast<std::size_t>(count)]), largestLoadMove);
  }
}

}  // namespace
}  // namespace pumpcard
