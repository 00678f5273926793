#include "analysis/torque_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/file_printer.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

constexpr float kHalfStroke = 50;
constexpr int16_t kCounterbalance = 10000;

/// A card of a crank turning at constant speed: point 1 and point 500 at the
/// bottom, the top between points 250 and 251; the load 2000 lb above the
/// counterbalance on the upstroke and 2000 lb below it on the downstroke.
AnalysisState crankCard() {
  AnalysisState state;
  state.Pi = 3.1415926f;
  state.HalfStroke = kHalfStroke;
  state.CounterbalanceEffect = kCounterbalance;
  for (int i = 1; i <= kCardPoints; ++i) {
    const double angle = 2 * M_PI * (i - 1) / (kCardPoints - 1);
    state.SurfacePosition[i] = static_cast<float>(-kHalfStroke * std::cos(angle));
    state.SurfaceLoad[i] = i <= 250 ? kCounterbalance + 2000.0f : kCounterbalance - 2000.0f;
  }
  state.SurfacePosition[1] = -kHalfStroke;
  state.SurfacePosition[kCardPoints] = -kHalfStroke;
  return state;
}

TEST(CrankAngle, FollowsThePointNumberAndThePosition) {
  const struct {
    int point;
    float position;
    float angle;
  } cases[] = {
      {1, 0.0f, 0.0f},                // point 1 is the bottom, wherever it lies
      {500, 0.0f, 360.0f},            // and point 500 the end of the turn
      {2, -kHalfStroke, 0.0f},        // the bottom on the upstroke half
      {499, -kHalfStroke, 360.0f},    // and on the downstroke half
      {120, kHalfStroke, 180.0f},     // the top on either half
      {380, kHalfStroke, 180.0f},
      {250, 0.0f, 90.0f},             // 250 is an upstroke point
      {251, 0.0f, 270.0f},            // 251 a downstroke point, by number alone
      {100, kHalfStroke / 2, 120.0f},
      {400, kHalfStroke / 2, 240.0f},
  };
  for (const auto& c : cases) {
    AnalysisState state = crankCard();
    state.SurfacePosition[c.point] = c.position;
    computeTorque(state);
    EXPECT_NEAR(state.CrankAngle[c.point], c.angle, 1e-4f) << "point " << c.point;
    if (c.angle == 0 || c.angle == 180 || c.angle == 360) {
      EXPECT_EQ(state.CrankAngle[c.point], c.angle) << "point " << c.point;  // exactly, not nearly
    }
  }
}

TEST(Torque, IsTheNetLoadOnTheCrankArm) {
  AnalysisState state = crankCard();
  state.SurfacePosition[250] = 0;  // mid-stroke going up: the whole half stroke is the arm
  state.SurfaceLoad[300] = kCounterbalance;
  computeTorque(state);
  EXPECT_EQ(state.Torque[1], 0.0f);
  EXPECT_LE(state.MinTorque, 0.0f);
  EXPECT_EQ(state.Torque[250], kHalfStroke * 2000);
  EXPECT_EQ(state.Torque[300], 0.0f);  // a load equal to the counterbalance turns nothing
  EXPECT_GT(state.Torque[10], 0.0f);
  EXPECT_GT(state.Torque[400], 0.0f);  // below the counterbalance on the way down
}

std::string torqueReport(const AnalysisState& state) {
  MemoryPrinter device;
  ReportPrinter printer{&device, 0};
  printTorqueData(printer, state);
  return device.printed;
}

std::string torqueBlock(const std::string& peak, const std::string& angle) {
  return "     *********************************\r\n\r\n"
         "     Torque Data\r\n"
         "          Peak Torque (inch lb) = " + peak + "\r\n\r\n"
         "          Peak Torque Angle (degrees) =" + angle + "\r\n\r\n"
         "     *********************************\r\n\r\n";
}

TEST(PeakTorque, StrictComparisonsAndTheReportBlock) {
  const struct {
    const char* what;
    void (*shape)(AnalysisState&);
    float peak;
    float angle;
    std::string report;
  } cases[] = {
      {"the largest torque, first reached at mid-stroke going up",
       [](AnalysisState& s) {
         s.SurfacePosition[200] = 0;   // 90 degrees, 2000 lb above the counterbalance
         s.SurfacePosition[300] = 0;   // 270 degrees, 2000 lb below it: the same torque
       },
       100000, 90, torqueBlock("  100000", " 90")},
      {"no torque above 0",
       [](AnalysisState& s) {
         for (int i = 1; i <= kCardPoints; ++i) s.SurfaceLoad[i] = i <= 250 ? 9000.0f : 11000.0f;
       },
       0, -1, torqueBlock("       0", " -1")},
      {"a peak too wide for its field",
       [](AnalysisState& s) {
         s.SurfacePosition[200] = 0;
         s.SurfaceLoad[200] = 3e7f;
       },
       1.4995e9f, 90, torqueBlock("%1499500032 ", " 90")},
  };
  for (const auto& c : cases) {
    AnalysisState state = crankCard();
    c.shape(state);
    computeTorque(state);
    EXPECT_EQ(state.PeakTorque, c.peak) << c.what;
    EXPECT_EQ(state.PeakTorqueAngle, c.angle) << c.what;
    EXPECT_EQ(torqueReport(state), c.report) << c.what;
  }
}

TEST(TorquePhase, PrintsOnlyTheReportBlock) {
  testsupport::TestDevices bench;
  AnalysisState state = crankCard();
  analyseTorque(bench.devices, state);
  EXPECT_EQ(bench.report().rfind("     *********************************\r\n\r\n     Torque Data\r\n", 0), 0u);
  EXPECT_EQ(bench.transcript(), "");
  EXPECT_EQ(state.HalfCycleFlag, 1.0f);
}

}  // namespace
}  // namespace pumpcard
