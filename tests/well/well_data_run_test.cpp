// One analysis from the traced card to the end of the pump data, as the
// sequence runs it: calibration, conditioning, report header, rod string,
// fluid and pump data, on a trace seeded as the tablet would have left it.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/sequence.h"
#include "card/calibration.h"
#include "card/conditioning.h"
#include "support/test_devices.h"
#include "well/fluid_and_pump_data.h"
#include "well/rod_string.h"

namespace pumpcard {
namespace {

/// A card traced over 1000 counts of stroke and 400 counts of load: the
/// upstroke rises to the top point and runs on to the turn point, the
/// downstroke falls to the bottom point and ends left of the beginning point.
void seedTrace(AnalysisState& state) {
  const std::pair<float, float> points[] = {
      {103, 210},  {150, 350}, {200, 480}, {300, 560}, {400, 590}, {500, 600}, {600, 595}, {700, 590},
      {800, 585},  {900, 580}, {1000, 575}, {1100, 570}, {1050, 450}, {950, 330}, {850, 260}, {750, 230},
      {650, 215},  {550, 205}, {450, 200}, {350, 205}, {250, 210}, {150, 212}, {98, 215},
  };
  state.WellName = "Test Well 7";
  state.TopPoint = {500, 600, "1"};
  state.BottomPoint = {450, 200, "1"};
  state.BeginPoint = {100, 200, "1"};
  state.TurnPoint = {1100, 570, "2"};
  state.PointCount = 0;
  for (const auto& [x, y] : points) {
    ++state.PointCount;
    state.DigitizedX[static_cast<std::size_t>(state.PointCount)] = x;
    state.DigitizedY[static_cast<std::size_t>(state.PointCount)] = y;
  }
}

TEST(WellDataRun, FromTheTracedCardToTheEndOfThePumpData) {
  testsupport::TestDevices bench(
      "12000\n4000\n11000\n8700\n6000\n"          // calibration
      "2\n.875\n3000\n1\n.75\n2000\n1\n"          // rod string
      "n\n.1\n6.25\n100\n1.75\n50\n");           // fluid, damping and pump data
  AnalysisState state;
  seedTrace(state);

  enterCalibration(bench.devices, state);
  conditionSurfaceCard(bench.devices, state);
  clearScreen(bench.screen);
  printReportHeader(bench.devices.printer, state.WellName);
  enterRodString(bench.devices, state);
  enterFluidAndPumpData(bench.devices, state);

  EXPECT_EQ(bench.report(),
            "     *********************************\r\n\r\n"
            "     Test Well 7\r\n\r\n"
            "     *********************************\r\n\r\n"
            "     Rod String Data\r\n\r\n\r\n"
            "       Rod Section Number  1 \r\n"
            "          3000  feet of  .875  inch steel rods.\r\n\r\n"
            "       Rod Section Number  2 \r\n"
            "          2000  feet of  .75  inch steel rods.\r\n\r\n"
            "     *********************************\r\n\r\n"
            "     Recorded Travelling Valve Load =  11000  pounds\r\n\r\n"
            "     Recorded Standing Valve Load =  8700  pounds\r\n\r\n"
            "     Recorded Counter Balance Effect =  6000  pounds\r\n\r\n"
            "     *********************************\r\n\r\n\r\n"
            "     Calculated Fluid Gravity =0.9823 \r\n\r\n"
            "     Damping factor (1/sec) =0.100\r\n\r\n\r\n"
            "     *********************************\r\n\r\n\r\n"
            "     Pump Data\r\n\r\n"
            "          Number of Strokes / Minute  6.25 \r\n\r\n"
            "          Stroke Length=  100  inches\r\n\r\n"
            "          Pump Plunger Diameter = 1.75 inches\r\n\r\n"
            "          Tubing Head Pressure = 50 psi\r\n\r\n"
            "          Flowing Pressure = 1391 psi\r\n\r\n"
            "          Working Fluid Depth = 1846 feet\r\n\r\n"
            "     *********************************\r\n\r\n\r\n");

  const std::string transcript = bench.transcript();
  EXPECT_NE(transcript.find("Duplicate Points Eliminated..Wait\n"), std::string::npos);
  EXPECT_NE(transcript.find("num= 2001 \nInterpolation Completed\n\n\f"
                            "Enter number of different rod sections:2\n"),
            std::string::npos);

  // The card: 250 points up, 250 down, loads between the peak and minimum
  // loads of the calibration; the closing point at 3 thousandths falls
  // towards the extra end point of load 0, which no sample reaches.
  EXPECT_EQ(state.SurfacePosition[1], 3.0f);
  EXPECT_EQ(state.SurfacePosition[250], 998.0f);
  EXPECT_EQ(state.SurfacePosition[500], 4.0f);
  for (int i = 1; i <= 500; ++i) {
    EXPECT_GE(state.SurfaceLoad[static_cast<std::size_t>(i)], 4000.0f) << i;
    EXPECT_LE(state.SurfaceLoad[static_cast<std::size_t>(i)], 12000.0f) << i;
  }
  EXPECT_NEAR(state.StaticRodStretch, 21.03799f, 1e-5);
}

}  // namespace
}  // namespace pumpcard
