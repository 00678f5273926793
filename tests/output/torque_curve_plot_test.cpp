/*
 * Checks the torque curve's sheet: its window, its tick and label commands, and its points. Torque
 * is held in inch-pounds in the AnalysisState but plotted in thousands, so the expected y values
 * are a thousandth of the inputs, while x is the crank angle from 0 to 360. The page text is
 * compared byte for byte, blanks and carriage returns included.
 */
#include "output/torque_curve_plot.h"

#include <gtest/gtest.h>

namespace pumpcard {
namespace {

TEST(TorqueCurveWindow, WidensOutwardToMultiplesOf5ThousandInchPounds) {
  struct Case {
    float peak, min;
    float yMin, yMax;
  };
  // Inputs are in inch-pounds, edges in thousands: 123456 is 123.456 and widens up to 125, -23000
  // is -23 and widens down to -25.
  const Case cases[] = {
      {123456, -23000, -25, 125},
      {50000, 0, 0, 50},        // exactly a multiple: 50, not 55
      {0, -7000, -10, 0},       // no torque above 0: the curve stays under the top edge
      {4999.5f, -5000, -5, 5},
  };
  for (const Case& c : cases) {
    AnalysisState state;
    state.PeakTorque = c.peak;
    state.MinTorque = c.min;
    const PlotWindow w = torqueCurveWindow(state);
    EXPECT_EQ(w.PlotYMin, c.yMin) << c.min;
    EXPECT_EQ(w.PlotYMax, c.yMax) << c.peak;
    EXPECT_EQ(w.PlotXMin, 0);
    EXPECT_EQ(w.PlotXMax, 360);
    EXPECT_EQ(w.PlotXMid, 180);
  }
}

TEST(TorqueCurvePlot, TicksEvery2Point5LabelsEvery5) {
  AnalysisState state;
  const std::string page = plotPage(torqueCurvePlot(state, {0, 360, -25, 125, 180}));
  const std::string zone(14, ' ');
  // The zone is the gap of 14 blanks between x and y. -22.5 is the first tick above the lower edge
  // and falls between labels, so it must be drawn yet carry no text.
  EXPECT_NE(page.find("pa 0 " + zone + "-22.5 ;yt;\r"), std::string::npos);
  EXPECT_NE(page.find("pa 0 " + zone + " 125 ;yt;\r"), std::string::npos);
  EXPECT_EQ(page.find("lb-22.5 \x03"), std::string::npos);
  EXPECT_EQ(page.find("lb 2.5 \x03"), std::string::npos);
  EXPECT_NE(page.find("pa 0 " + zone + "-25 cp-3,-.25;\rlb-25 \x03\r"), std::string::npos);
  EXPECT_NE(page.find("pa 0 " + zone + " 125 cp-4,-.25;\rlb 125 \x03\r"), std::string::npos);
  // Nine x ticks, 0 and 360 included, with the offsets of one-, two- and three-digit labels.
  EXPECT_NE(page.find("pa 0 " + zone + "-25 ;xt;\rcp -1.33,-1; \rlb 0 \x03\r"), std::string::npos);
  // The x ticks stand 45 degrees apart, and each further digit shifts the label another .47 of a
  // character left: 1.33, 1.80, 2.27.
  EXPECT_NE(page.find("pa 90 " + zone + "-25 ;xt;\rcp -1.80,-1;\rlb 90 \x03\r"), std::string::npos);
  EXPECT_NE(page.find("pa 135 " + zone + "-25 ;xt;\rcp -2.27,-1;\rlb 135 \x03\r"), std::string::npos);
  EXPECT_NE(page.find("pa 360 " + zone + "-25 ;xt;\r"), std::string::npos);
  EXPECT_NE(page.find("pa 180 " + zone + "-25 cp-7,-2.5;\rlbAngle - degrees\x03\r"), std::string::npos);
  EXPECT_NE(page.find("pa 0 " + zone + " 125 cp-7.5,2;\rlbTorque - ( M in-lb)\x03\r"), std::string::npos);
}

TEST(TorqueCurvePlot, TorqueLabelOffsets) {
  AnalysisState state;
  const PlotPageParameters p = torqueCurvePlot(state, {});
  struct Case {
    float label;
    const char* command;
  };
  // The shift equals the sign place plus the digits, so -5 and 5 share cp-2, and 100 needs cp-4.
  const Case cases[] = {
      {-25, "cp-3,-.25;"}, {-10, "cp-3,-.25;"}, {-5, "cp-2,-.25;"}, {0, "cp-2,-.25;"},
      {5, "cp-2,-.25;"},   {10, "cp-3,-.25;"},  {95, "cp-3,-.25;"}, {100, "cp-4,-.25;"},
      {125, "cp-4,-.25;"},
  };
  for (const Case& c : cases) EXPECT_EQ(yLabelOffset(p.yLabelOffsets, c.label), c.command) << c.label;
}

TEST(TorqueCurvePlot, CurveIsAll500PointsInThousands) {
  AnalysisState state;
  state.GridCount = 7;  // the downhole grid does not bound the torque curve
  state.CrankAngle[2] = 0.72f;
  state.Torque[2] = 50;  // 50 inch-pounds: .05 thousand
  state.CrankAngle[500] = 360;
  state.Torque[500] = -1234;
  const PlotPageParameters p = torqueCurvePlot(state, {});
  ASSERT_EQ(p.curve.size(), 500u);
  // The state's tables count from 1 and the curve from 0, so curve[0] is the untouched element 1
  // and curve[499] is element 500.
  EXPECT_EQ(p.curve[0].x, 0);
  EXPECT_EQ(p.curve[0].y, 0);
  EXPECT_EQ(p.curve[1].y, 0.05f);
  EXPECT_EQ(p.curve[499].y, -1.234f);
  // Single-precision values print with their double-precision digits and no zero before the point,
  // so .72 shows its rounding error.
  EXPECT_NE(plotPage(p).find("pd .7200000286102295 , .05000000074505806 pd"), std::string::npos);
}

}  // namespace
}  // namespace pumpcard
