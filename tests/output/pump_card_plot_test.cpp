/*
 * Checks how a pump card becomes a plot page: the window around the card's extremes, the axis
 * ticks and labels, and the points of the curve. The tests fill an AnalysisState by hand and
 * derive a PlotWindow or PlotPageParameters from it; one renders the page with plotPage and
 * searches its text. No plotter is needed, and each test builds its own state, so their order does
 * not matter.
 */
#include "output/pump_card_plot.h"

#include <gtest/gtest.h>

namespace pumpcard {
namespace {

struct WindowCase {
  float minPosition, maxPosition, minLoad, maxLoad;
  PlotWindow window;
};

// Minimums round down and maximums up, so the card stays inside: -3.2 to 118.7 in gives -5 to 120,
// with the middle at (-5 + 120) / 2 = 57.5. Reversed extremes come back unswapped, with the middle
// at 0.
TEST(PumpCardWindow, WidensOutwardToMultiplesOf5InchesAnd500Pounds) {
  const WindowCase cases[] = {
      {-3.2f, 118.7f, -1234, 8700, {-5, 120, -1500, 9000, 57.5f}},
      {-5, 115, -1000, 9000, {-5, 115, -1000, 9000, 55}},  // multiples stay as they are
      {0.2f, 4.9f, 250, 499.5f, {0, 5, 0, 500, 2.5f}},
      {1.0f, 2.0f, -800, -10, {0, 5, -1000, 0, 2.5f}},     // all loads below 0: PlotYMax 0
      {1000, -1000, 1e7f, 0, {1000, -1000, 1e7f, 0, 0}},  // a card that set no extremes
  };
  for (const WindowCase& c : cases) {
    AnalysisState state;
    state.MinPumpPosition = c.minPosition;
    state.MaxPumpPosition = c.maxPosition;
    state.MinPumpLoad = c.minLoad;
    state.MaxPumpLoad = c.maxLoad;
    const PlotWindow w = pumpCardWindow(state);
    EXPECT_EQ(w.PlotXMin, c.window.PlotXMin) << c.minPosition;
    EXPECT_EQ(w.PlotXMax, c.window.PlotXMax) << c.maxPosition;
    EXPECT_EQ(w.PlotYMin, c.window.PlotYMin) << c.minLoad;
    EXPECT_EQ(w.PlotYMax, c.window.PlotYMax) << c.maxLoad;
    EXPECT_EQ(w.PlotXMid, c.window.PlotXMid) << c.minPosition;
  }
}

TEST(PumpCardPlot, LabelsAndTicksOfTheExampleWindow) {
  AnalysisState state;
  const PlotPageParameters p = pumpCardPlot(state, {-5, 120, -1500, 9000, 57.5f});
  const std::string page = plotPage(p);
  // x labels at -5, 5, ..., 115; the last tick lies below PlotXMax.
  EXPECT_NE(page.find("lb-5 \x03"), std::string::npos);
  // A number prints with a sign place before it and a space after, hence the blanks around 115.
  EXPECT_NE(page.find("lb 115 \x03"), std::string::npos);
  EXPECT_EQ(page.find("lb 125 \x03"), std::string::npos);
  // y labels every 1000 from -1500; the ticks between them carry none.
  for (const char* label : {"lb-1500 \x03", "lb-500 \x03", "lb 500 \x03", "lb 8500 \x03"}) {
    EXPECT_NE(page.find(label), std::string::npos) << label;
  }
  // The search covers the x labels too; no 0 turns up there because they run over odd multiples of
  // 5.
  for (const char* label : {"lb-1000 \x03", "lb 0 \x03", "lb 9000 \x03"}) {
    EXPECT_EQ(page.find(label), std::string::npos) << label;
  }
  EXPECT_NE(page.find("pa 57.5 " + std::string(14, ' ') + "-1500 cp-9,-2.5;\rlbPump Position - in\x03\r"),
            std::string::npos);
  EXPECT_NE(page.find("-5 " + std::string(14, ' ') + " 9000 cp-5,2;\rlbLoad - lb\x03\r"), std::string::npos);
}

TEST(PumpCardPlot, LoadLabelOffsetsMatchTheWidthOfEveryMultipleOf500) {
  AnalysisState state;
  const PlotPageParameters p = pumpCardPlot(state, {});
  struct Case {
    float label;
    const char* command;
  };
  // The pairs 9500 and 10000, or -9500 and -10000, pin where one more digit moves the label one
  // character further left.
  const Case cases[] = {
      {-100000, "cp-7,-.25;"}, {-10000, "cp-7,-.25;"}, {-9500, "cp-6,-.25;"}, {-1500, "cp-6,-.25;"},
      {-1000, "cp-6,-.25;"},   {-500, "cp-5,-.25;"},   {0, "cp-2,-.25;"},     {500, "cp-4,-.25;"},
      {1000, "cp-5,-.25;"},    {9500, "cp-5,-.25;"},   {10000, "cp-6,-.25;"}, {99500, "cp-6,-.25;"},
      {100000, "cp-7,-.25;"},
  };
  for (const Case& c : cases) EXPECT_EQ(yLabelOffset(p.yLabelOffsets, c.label), c.command) << c.label;
}

TEST(PumpCardPlot, CurveIsThePumpCardFromStep1ToGridCount) {
  AnalysisState state;
  sizeRodTables(state, 2);
  state.SectionCount = 2;
  state.GridCount = 3;
  // Step 4 is filled although GridCount is 3, so a curve that ran one step too far would show in
  // its size.
  for (int k = 1; k <= 4; ++k) {
    state.PumpPosition[static_cast<std::size_t>(k)] = 10.0f * k;
    state.PumpLoad[static_cast<std::size_t>(k)] = 100.0f * k;
    state.RodDisplacement.at(2, k) = -1;  // the solver's rows are not the card
  }
  const PlotPageParameters p = pumpCardPlot(state, {});
  ASSERT_EQ(p.curve.size(), 3u);
  EXPECT_EQ(p.curve[0].x, 10);
  EXPECT_EQ(p.curve[2].x, 30);
  EXPECT_EQ(p.curve[2].y, 300);
}

}  // namespace
}  // namespace pumpcard
