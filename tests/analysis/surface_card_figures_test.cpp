/*
 * Runs the surface card pass on seeded wells and checks what it leaves behind: the printed
 * figures, and the state that the later time grid starts from. Most tests use a rectangular card,
 * whose work is load times distance and can be worked out by hand. The pass changes the state in
 * place, so every case seeds a new one.
 */
#include "analysis/surface_card_figures.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/seeded_well.h"
#include "base/fault.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

using testsupport::SeededWell;
using testsupport::seededState;

/// A rectangular card: `up` pounds on the whole upstroke, `down` on the whole downstroke.
testsupport::CardLoad rectangularCard(float up, float down) {
  // The halves are told apart by point number alone; phase and rod weight are ignored, so the
  // loads are exact round figures.
  return [=](int point, double, float) { return point <= 250 ? up : down; };
}

std::string runPass(AnalysisState& state) {
  testsupport::TestDevices bench;
  computeSurfaceCardFigures(bench.devices, state);
  EXPECT_EQ(bench.transcript(), "");  // the pass writes the report only
  return bench.report();
}

TEST(DynagraphData, ARectangularCardPrintsItsFiguresByTheBlock) {
  // Stroke 100 in, the samples run from 3 to 998 thousandths up and from 999
  // to 4 down. Upstroke work: 10000 lb over 99.5 in. Downstroke work: 4100 lb
  // over 99.1 in, less the interval 998 -> 999 at the mean load 7050 lb over
  // 0.1 in. Horsepower: 10 x (995000 - 405605) / 396000. Stress: 10000 lb on
  // a 7/8 inch rod.
  AnalysisState state = seededState(SeededWell{}, rectangularCard(10000, 4100));
  // The averages are work over stroke: 995000 / 100 = 9950 and 405605 / 100 = 4056.05, and the
  // ideal counterbalance is the mean of the two. The downstroke covers 99.1 in because the sums
  // end at point 499, which lies at 8 thousandths: 999 - 8 = 991.
  EXPECT_EQ(runPass(state),
            "      Dynagraph Data\r\n"
            "\r\n"
            "          Maximum Polished Rod Load (lb) =10000 \r\n\r\n"
            "          Max Rod Stress in Top String(psi) = 16630 \r\n\r\n"
            "          Average Max Polished Rod Load (lb) = 9950 \r\n\r\n"
            "          Average Min Polished Rod Load (lb) = 4056 \r\n\r\n"
            "          Ideal Counter Balance Effect (lb)= 7003 \r\n\r\n"
            "          Polished Rod Horse Power = 14.9 \r\n\r\n");
  EXPECT_NEAR(state.AverageMaxLoad, 9950, 0.05);
  EXPECT_NEAR(state.AverageMinLoad, 4056.05, 0.05);
  EXPECT_NEAR(state.IdealCounterbalance, 7003.025, 0.05);
}

TEST(DynagraphData, EdgesOfThePeakAndTheSums) {
  struct Case {
    const char* name;
    testsupport::CardLoad load;
    bool reversed;  ///< falling positions on the upstroke points
    std::string expectedLine;
  };
  // The peak starts at 0 and is sought over points 2 to 499. Its field holds five characters, so
  // the six digits of 123456 overflow it.
  const Case cases[] = {
      {"all loads negative leave the peak at 0", rectangularCard(-300, -500), false,
       "          Maximum Polished Rod Load (lb) =    0 \r\n"},
      {"points 1 and 500 never become the peak",
       [](int point, double, float) { return point == 1 || point == 500 ? 99999.0f : 5000.0f; }, false,
       "          Maximum Polished Rod Load (lb) = 5000 \r\n"},
      {"a peak too wide for its field takes the % form", rectangularCard(123456, 1000), false,
       "          Maximum Polished Rod Load (lb) =%123456  \r\n"},
      {"a card traced backwards has negative horsepower", rectangularCard(10000, 4100), true,
       "          Polished Rod Horse Power =-14.9 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisState state = seededState(SeededWell{}, c.load);
    if (c.reversed) {
      // Mirroring changes the sign of each position difference and keeps its size, so the work and
      // the horsepower only change sign. It has to come before the pass, while positions are still
      // in thousandths of the stroke.
      for (int i = 1; i <= kCardPoints; ++i) {
        state.SurfacePosition[static_cast<std::size_t>(i)] = 1000 - testsupport::conditionedPosition(i);
      }
    }
    EXPECT_NE(runPass(state).find(c.expectedLine), std::string::npos);
  }
}

TEST(CardPass, LeavesPositionsInInchesAndEveryPointWithItsTime) {
  AnalysisState state = seededState(SeededWell{}, rectangularCard(10000, 4100));
  runPass(state);
  EXPECT_EQ(state.HalfStroke, 50.0f);
  EXPECT_EQ(state.HalfCycleFlag, 1.0f);
  // Inches are counted from mid-stroke: point 1 at 3 thousandths of 100 in gives 0.3 - 50 = -49.7,
  // and point 250 at 998 gives 99.8 - 50 = 49.8.
  EXPECT_FLOAT_EQ(state.SurfacePosition[1], -49.7f);
  EXPECT_FLOAT_EQ(state.SurfacePosition[250], 49.8f);
  EXPECT_FLOAT_EQ(state.SurfacePosition[500], -49.6f);
  // Ten strokes a minute make a cycle of 6 s, and 6 / 500 steps is 0.012 s. The clock at 0 and the
  // next step at 1 are where the grid begins.
  EXPECT_EQ(state.TimeStep, 0.012f);
  EXPECT_EQ(state.GridClock, 0.0f);
  EXPECT_EQ(state.NextGridStep, 1);
  for (int i = 2; i <= kCardPoints; ++i) {
    EXPECT_LE(state.SurfaceTime[static_cast<std::size_t>(i - 1)], state.SurfaceTime[static_cast<std::size_t>(i)]);
  }
}

TEST(CardPass, DivisionsByZeroEndTheRun) {
  struct Case {
    const char* name;
    void (*spoil)(AnalysisState&);
    Location location;
  };
  const Case cases[] = {
      {"no strokes per minute: the time step", [](AnalysisState& s) { s.StrokesPerMinute = 0; },
       Location::TimeStepDivision},
      {"no stroke length: 0 / 0 in the normalised position", [](AnalysisState& s) { s.StrokeLength = 0; },
       Location::NormalisedPosition},
      {"no stiffness of the top rod: the strain", [](AnalysisState& s) { s.RodStiffness[1] = 0; },
       Location::SurfaceStrainOfPoint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisState state = seededState(SeededWell{}, rectangularCard(10000, 4100));
    // Spoiled only after seeding, because seeding derives the stiffness from the section and would
    // overwrite a 0 put there earlier.
    c.spoil(state);
    testsupport::TestDevices bench;
    try {
      computeSurfaceCardFigures(bench.devices, state);
      ADD_FAILURE() << "no fault";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.errorNumber, error::kDivisionByZero);
      EXPECT_EQ(fault.location, c.location);
    }
    // The figures are printed only after these divisions, so a run that ends in a fault leaves no
    // partial block on paper. The bench is declared outside the try block to be readable here.
    EXPECT_EQ(bench.report(), "");
  }
}

}  // namespace
}  // namespace pumpcard
