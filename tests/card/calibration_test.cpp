/*
 * Runs small hand-made traces through the calibration step and checks what comes out. A Trace
 * becomes an AnalysisState in stateOf, which then goes either to enterCalibration with scripted
 * answers or straight to convertTraceToCard. The checks cover the prompt text, the stored test
 * values, the converted positions and loads, and the number and location of the faults thrown.
 * Expected numbers rest on the Trace defaults, so changing a default shifts them in several tests.
 */
#include "card/calibration.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

/// A traced card in tablet counts: the four marked points, the two loads and
/// the traced points 1..N.
struct Trace {
  // With the loads below, these defaults give round scales: 1000 counts of stroke make one
  // thousandth a count, and 8000 lb over 400 counts make 20 lb a count.
  float beginX = 100, turnX = 1100, topY = 500, bottomY = 100;
  float peak = 10000, minimum = 2000;
  std::vector<std::pair<float, float>> points;
};

AnalysisState stateOf(const Trace& trace) {
  AnalysisState state;
  state.BeginPoint.x = trace.beginX;
  state.TurnPoint.x = trace.turnX;
  state.TopPoint.y = trace.topY;
  state.BottomPoint.y = trace.bottomY;
  state.PeakPolishedRodLoad = trace.peak;
  state.MinimumPolishedRodLoad = trace.minimum;
  state.PointCount = static_cast<int16_t>(trace.points.size());
  // The state's tables count from 1, so the first traced point goes to entry 1 and entry 0 is not
  // filled.
  for (std::size_t k = 0; k < trace.points.size(); ++k) {
    state.DigitizedX[k + 1] = trace.points[k].first;
    state.DigitizedY[k + 1] = trace.points[k].second;
  }
  return state;
}

TEST(CalibrationEntry, FivePromptsEachWithAnEmptyLineAndTheTestValuesRoundedHalfToEven) {
  testsupport::TestDevices bench("10000\n2000\n750.5\n751.5\nabc\n");
  AnalysisState state = stateOf({.points = {{100, 300}, {600, 500}, {1100, 400}, {90, 200}}});
  enterCalibration(bench.devices, state);

  EXPECT_EQ(bench.transcript(),
            "\fEnter value for Peak Polished Rod Load? 10000\n\n"
            "Enter value for Minimum Polished Rod Load? 2000\n\n"
            "Enter Travelling Valve Test Value? 750.5\n\n"
            "Enter Standing Valve Test Value? 751.5\n\n"
            "Enter Counter Balance Effect Value? abc\n\n"
            "\nData Values Converted to Desired Load and Position Values......Wait\n\n");
  EXPECT_EQ(bench.report(), "");
  EXPECT_EQ(state.PeakPolishedRodLoad, 10000.0f);
  EXPECT_EQ(state.MinimumPolishedRodLoad, 2000.0f);
  // Both values are ties and go to the even neighbour, 750.5 down and 751.5 up; rounding halves up
  // would give 751 here.
  EXPECT_EQ(state.TravellingValveLoad, 750);
  EXPECT_EQ(state.StandingValveLoad, 752);
  // The answer "abc" is not a number and is taken as 0 without a fault.
  EXPECT_EQ(state.CounterbalanceEffect, 0);
  // Entry also runs the conversion: point 2 at (600, 500) lies 500 counts from the beginning and
  // 400 above the bottom, so 2000 + 400 x 20 = 10000 lb.
  EXPECT_EQ(state.SurfacePosition[2], 500.0f);
  EXPECT_EQ(state.SurfaceLoad[2], 10000.0f);
}

TEST(CalibrationEntry, ATestValueOutsideSixteenBitsIsError6AtItsPrompt) {
  // Each script ends at the offending answer. The limits apply after rounding: 32767.5 goes to
  // 32768 and -32768.6 to -32769, both just out of range.
  const std::pair<std::string, Location> cases[] = {
      {"1\n1\n32767.5\n", Location::CalibrationTravellingValve},
      {"1\n1\n0\n-32768.6\n", Location::CalibrationStandingValve},
      {"1\n1\n0\n0\n40000\n", Location::CalibrationCounterbalance},
  };
  for (const auto& [answers, location] : cases) {
    testsupport::TestDevices bench(answers);
    AnalysisState state = stateOf({.points = {{100, 300}, {90, 300}}});
    try {
      enterCalibration(bench.devices, state);
      ADD_FAILURE() << "no fault for " << answers;
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.errorNumber, error::kOverflow);
      EXPECT_EQ(fault.location, location);
    }
  }
}

struct ConversionCase {
  const char* name;
  Trace trace;
  std::vector<std::pair<float, float>> card;  ///< position and load of points 1..N
};

// In the first case y = 300.01 gives 6000.2 lb, stored as 6001. The last point (85, 450) would
// convert to -15 and 9000 but takes point 1's 0 and 6000, which closes the card. Points outside
// the marks are not clamped: (1200, 550) gives 1100 and 11000.
TEST(CardConversion, PositionsAndLoadsAreRoundedUpAndTheLastPointTakesPointOne) {
  // Each trace is named by its type: built from a bare brace list, GCC 12 at
  // -O3 warns (wrongly) that a partly built table may free its vectors
  // uninitialised.
  const ConversionCase cases[] = {
      {"scales of 1 thousandth and 20 lb a count",
       Trace{.points = {{100, 300}, {100.5f, 300.01f}, {1100, 500}, {50, 100}, {1200, 550}, {85, 450}}},
       {{0, 6000}, {1, 6001}, {1000, 10000}, {-50, 2000}, {1100, 11000}, {0, 6000}}},
      // 1000/13 is rounded up in extended precision, so 13 counts give a
      // little more than 1000 thousandths.
      {"a stroke of 13 counts puts the turn point at 1001",
       Trace{.beginX = 0, .turnX = 13, .points = {{0, 300}, {13, 300}, {-1, 300}}},
       {{0, 6000}, {1001, 6000}, {0, 6000}}},
      {"the top point's y gives the peak load rounded up",
       Trace{.peak = 999.2f, .minimum = 199.2f, .points = {{100, 500}, {600, 100}, {90, 100}}},
       {{0, 1000}, {500, 200}, {0, 1000}}},
      {"a minimum above the peak turns the load scale around",
       Trace{.peak = 2000, .minimum = 10000, .points = {{100, 500}, {600, 100}, {90, 0}}},
       {{0, 2000}, {500, 10000}, {0, 2000}}},
  };
  for (const ConversionCase& c : cases) {
    AnalysisState state = stateOf(c.trace);
    convertTraceToCard(state);
    for (std::size_t k = 0; k < c.card.size(); ++k) {
      EXPECT_EQ(state.SurfacePosition[k + 1], c.card[k].first) << c.name << ", point " << k + 1;
      EXPECT_EQ(state.SurfaceLoad[k + 1], c.card[k].second) << c.name << ", point " << k + 1;
    }
    // Conversion must not write past the last point.
    EXPECT_EQ(state.SurfacePosition[c.card.size() + 1], 0.0f) << c.name;
  }
}

TEST(CardConversion, AStrokeOrALoadSpanOfZeroCountsIsError11) {
  // Each case makes just one span zero, turnX equal to beginX or bottomY equal to topY, so the
  // location shows which division failed.
  const std::pair<Trace, Location> cases[] = {
      {{.turnX = 100, .points = {{100, 300}, {90, 300}}}, Location::CalibrationPosition},
      {{.bottomY = 500, .points = {{100, 300}, {90, 300}}}, Location::CalibrationLoad},
  };
  for (const auto& [trace, location] : cases) {
    AnalysisState state = stateOf(trace);
    try {
      convertTraceToCard(state);
      ADD_FAILURE() << "no fault";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.errorNumber, error::kDivisionByZero);
      EXPECT_EQ(fault.location, location);
    }
  }
}

}  // namespace
}  // namespace pumpcard
