#include "output/plot_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/number_text.h"
#include "base/prompted_input.h"

namespace pumpcard {
namespace {

const std::string kZone(14, ' ');

std::size_t countOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

TEST(PlotterNumberText, SmallFractionsArePositionalWithTheSameDigits) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.05f, " .05000000074505806 "},    // standard text: " 5.000000074505806E-002 "
      {-0.0123f, "-.01229999959468842 "},
      {0.0625f, " .0625 "},
      {1e-7f, " .0000001000000011686097 "},
      // everything else is the standard number text
      {0.1f, " .1000000014901161 "},
      {-4.5f, "-4.5 "},
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {1500.0f, " 1500 "},
      {1e20f, " 1.000000020040877E+020 "},  // whole and huge: only non-integers below .1 change
      {1e-40f, " 0 "},                      // too small to be held normally
  };
  for (const Case& c : cases) EXPECT_EQ(plotterNumberText(c.value), c.text) << c.value;
}

TEST(PlotterNumberText, NoSmallValueReachesThePlotterInExponentForm) {
  for (float v = 1e-30f; v < 0.1f; v *= 1.37f) {
    for (float signedValue : {v, -v}) {
      const std::string text = plotterNumberText(signedValue);
      EXPECT_EQ(text.find('E'), std::string::npos) << text;
      // The same number as the standard text, digit for digit.
      EXPECT_EQ(numberTextValue(text), numberTextValue(standardNumberText(signedValue))) << text;
      EXPECT_EQ(text.back(), ' ');
    }
  }
}

TEST(XLabelOffset, DependsOnTheWidthOfTheValue) {
  struct Case {
    float tickValue;
    const char* command;
  };
  const Case cases[] = {
      {-25, "cp -1.33,-1; "}, {0, "cp -1.33,-1; "},  {5, "cp -1.33,-1; "},  {9.5f, "cp -1.33,-1; "},
      {10, "cp -1.80,-1;"},   {100, "cp -1.80,-1;"}, {100.5f, "cp -2.27,-1;"}, {105, "cp -2.27,-1;"},
  };
  for (const Case& c : cases) EXPECT_EQ(xLabelOffset(c.tickValue), c.command) << c.tickValue;
}

/// A small page: x -5..20 by 10, y 0..10 by 5 with labels every 10.
PlotPageParameters smallPage() {
  static constexpr LabelOffsetRow rows[] = {{LabelOffsetRow::Test::EqualTo, 0, "cp-2,-.25;"},
                                            {LabelOffsetRow::Test::Above, 5, "cp-3,-.25;"}};
  PlotPageParameters p;
  p.window = {-5, 20, 0, 10, 7.5f};
  p.xTickStep = 10;
  p.yTickStep = 5;
  p.yLabelStep = 10;
  p.xTitleOffset = "cp-9,-2.5;";
  p.xTitleLabel = "lbX";
  p.yTitleOffset = "cp-5,2;";
  p.yTitleLabel = "lbY";
  p.yLabelOffsets = rows;
  p.wellName = "Well 7";
  p.curve = {{0, 0}, {0.05f, 2.5f}, {10, -0.0625f}};
  return p;
}

TEST(PlotPage, SendsTheThirteenStepsByteForByte) {
  const std::string expected =
      "in;sp1;ip2000,2000,8750,6250;\r"
      "sc-5 " + kZone + " 20 " + kZone + " 0 " + kZone + " 10 "
      "pu-5 " + kZone + " 0 "
      "pd 20 " + kZone + " 0 " + kZone + " 20 " + kZone + " 10 " + kZone + "-5 " + kZone + " 10 " + kZone +
      "-5 " + kZone + " 0 pu;\r"
      "si.2,.3;tl1.5,0;\r"
      "pa-5 " + kZone + " 0 ;xt;\rcp -1.33,-1; \rlb-5 \x03\r"
      "pa 5 " + kZone + " 0 ;xt;\rcp -1.33,-1; \rlb 5 \x03\r"
      "pa 15 " + kZone + " 0 ;xt;\rcp -1.80,-1;\rlb 15 \x03\r"
      "pa 7.5 " + kZone + " 0 cp-9,-2.5;\r"
      "lbX\x03\r"
      "pa-5 " + kZone + " 0 ;yt;\r"
      "pa-5 " + kZone + " 5 ;yt;\r"
      "pa-5 " + kZone + " 10 ;yt;\r"
      "pa-5 " + kZone + " 0 cp-2,-.25;\rlb 0 \x03\r"
      "pa-5 " + kZone + " 10 cp-3,-.25;\rlb 10 \x03\r"
      "pa-5 " + kZone + " 10 cp-5,2;\r"
      "lbY\x03\r"
      "sp1;pa 7.5 " + kZone + " 10 si.3,.5;cp-3 2;lbWell 7\x03\r"
      "sp1;si.2,.3;\r"
      "sp2;lt;pa 0 , 0 pdpd 0 , 0 pd .05000000074505806 , 2.5 pd 10 ,-.0625 sp0;\r";
  EXPECT_EQ(plotPage(smallPage()), expected);
}

TEST(PlotPage, TitleMovesBackHalfTheNameLength) {
  struct Case {
    const char* name;
    const char* title;
  };
  const Case cases[] = {
      {"", "si.3,.5;cp 0 2;lb\x03\r"},
      {"A", "si.3,.5;cp-.5 2;lbA\x03\r"},
      {"Smith #12", "si.3,.5;cp-4.5 2;lbSmith #12\x03\r"},
  };
  for (const Case& c : cases) {
    PlotPageParameters p = smallPage();
    p.wellName = c.name;
    EXPECT_NE(plotPage(p).find(c.title), std::string::npos) << c.name;
  }
}

TEST(PlotPage, LoopsIncludeTheirEndAndSkipWhenTheStartIsAbove) {
  struct Case {
    PlotWindow window;
    float xStep;
    std::size_t xTicks;
    std::size_t yTicks;
  };
  const Case cases[] = {
      {{0, 360, -25, 125, 180}, 45, 9, 61},    // 0..360 with 360 itself; -25, -22.5, ..., 125
      {{-5, 120, 0, 0, 57.5f}, 10, 13, 1},     // -5..115: the width is no multiple of the step
      {{1000, -1000, 0, -500, 0}, 10, 0, 0},   // start above end: no pass at all
  };
  for (const Case& c : cases) {
    PlotPageParameters p = smallPage();
    p.window = c.window;
    p.xTickStep = c.xStep;
    p.yTickStep = 2.5f;
    const std::string page = plotPage(p);
    EXPECT_EQ(countOf(page, ";xt;"), c.xTicks) << c.window.PlotXMin;
    EXPECT_EQ(countOf(page, ";yt;"), c.yTicks) << c.window.PlotXMin;
  }
}

TEST(PlotPage, CountsTheTicksOfItsBusiestAxisAsItDrawsThemUpToOnePastTheMost) {
  struct Case {
    PlotWindow window;
    float xStep;
    long most;  ///< ticks of the busiest axis, as the page draws them
  };
  const Case cases[] = {
      {{0, 360, -25, 125, 180}, 45, 61},           // the y ticks
      {{0, 9990, 0, 10, 0}, 10, 1000},             // the x ticks, right at the most
      {{0, 10000, 0, 10, 0}, 10, 1001},            // one past it
      {{0, 15898180, 0, 10, 0}, 10, 1001},         // counting stops there
      {{1000, -1000, 0, -500, 0}, 10, 0},          // no pass at all
      {{0, 10, 4e10f, 5e10f, 5}, 10, 2},           // a step lost in the rounding: one y tick
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.PlotXMax);
    PlotPageParameters p = smallPage();
    p.window = c.window;
    p.xTickStep = c.xStep;
    p.yTickStep = 2.5f;
    EXPECT_EQ(mostTicksOnAnAxis(p), c.most);
    if (c.most <= kMostTicksOnAnAxis) {
      const std::string page = plotPage(p);
      EXPECT_EQ(static_cast<long>(std::max(countOf(page, ";xt;"), countOf(page, ";yt;"))), c.most);
    }
  }
}

TEST(PlotPage, IsSentInPiecesOfAFewLinesEach) {
  // The sheet is never held whole: every piece but the curve is a tick or a
  // section of a few lines (the frame, its longest, is about 270 bytes).
  PlotPageParameters p = smallPage();
  p.window = {0, 9990, 0, 10000, 0};
  std::size_t pieces = 0;
  std::size_t longest = 0;
  sendPlotPage(p, [&](std::string_view piece) {
    ++pieces;
    if (piece.find("sp2;lt;") == std::string_view::npos) longest = std::max(longest, piece.size());
  });
  EXPECT_GT(pieces, 1000u);
  EXPECT_LT(longest, 400u);
}

TEST(PlotPage, StopsALoopWhoseStepIsLostInTheRounding) {
  PlotPageParameters p = smallPage();
  p.window = {0, 10, 4e10f, 5e10f, 5};  // adding 5 to 4E10 in single precision changes nothing
  const std::string page = plotPage(p);
  EXPECT_EQ(countOf(page, ";yt;"), 1u);
}

TEST(PlotPage, AnEmptyCurveStartsAtTheOrigin) {
  PlotPageParameters p = smallPage();
  p.curve.clear();
  EXPECT_NE(plotPage(p).find("sp2;lt;pa 0 , 0 pdsp0;\r"), std::string::npos);
}

}  // namespace
}  // namespace pumpcard
