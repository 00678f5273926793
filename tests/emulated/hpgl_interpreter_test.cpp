/*
 * Feeds short plotter streams to an HpglInterpreter and checks the strokes, labels, complaints and
 * settings it is left with. Each stream runs through plotted() on a new interpreter, so nothing
 * carries over from one to the next. Expected coordinates are plotter units, 400 to the
 * centimetre, even where the stream draws in user units of its own. Unreadable instructions are
 * expected as complaints that name their sheet.
 */
#include "emulated/hpgl_interpreter.h"

#include <gtest/gtest.h>

namespace pumpcard {
namespace {

// The flush marks the end of the input. One stream below stops at 200.0 with no terminator, and
// its last pen move must still be drawn.
HpglInterpreter plotted(std::string_view bytes) {
  HpglInterpreter plotter;
  feedPlotter(plotter, bytes);
  flushPlotter(plotter);
  return plotter;
}

void expectPoint(const PlotterPoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

// IP gives two corners as x,y pairs, but SC gives both x limits and then both y limits. Here 125
// user units span 6750 plotter units, 54 each, so user x 0 would fall at 2270.
TEST(HpglInterpreter, UserUnitsMapTheWindowOntoTheScalingPoints) {
  // The frame of a window -5..120 by -1500..9000, as the program draws it.
  const HpglInterpreter p = plotted(
      "in;sp1;ip2000,2000,8750,6250;\r"
      "sc-5  120  -1500  9000 pu-5  -1500 pd 120  -1500  120  9000  -5  9000  -5  -1500 pu;\r");
  // The message is evaluated only when the assertion fails, so front() is never called on an empty
  // list.
  ASSERT_TRUE(p.complaints.empty()) << p.complaints.front();
  ASSERT_EQ(p.sheets.size(), 1u);
  ASSERT_EQ(p.sheets[0].strokes.size(), 1u);
  const PlotterStroke& frame = p.sheets[0].strokes[0];
  EXPECT_EQ(frame.pen, 1);
  // The pen-up move supplies the first point and the four pairs after PD the rest.
  ASSERT_EQ(frame.points.size(), 5u);
  expectPoint(frame.points[0], 2000, 2000);
  expectPoint(frame.points[1], 8750, 2000);
  expectPoint(frame.points[2], 8750, 6250);
  expectPoint(frame.points[3], 2000, 6250);
  expectPoint(frame.points[4], 2000, 2000);
  EXPECT_FALSE(p.settings.penDown);
}

TEST(HpglInterpreter, MnemonicsInEitherCaseAndParametersByBlanksOrCommas) {
  for (const char* stream : {"IN;SP2;PU0,0;PD100,200;", "in;sp2;pu 0 0 pd 100 , 200;",
                             "In;Sp 2;pU0 ,0Pd+100,200.0"}) {
    const HpglInterpreter p = plotted(stream);
    EXPECT_TRUE(p.complaints.empty()) << stream << ": " << p.complaints.front();
    ASSERT_EQ(p.sheets.size(), 1u) << stream;
    ASSERT_EQ(p.sheets[0].strokes.size(), 1u) << stream;
    EXPECT_EQ(p.sheets[0].strokes[0].pen, 2);
    expectPoint(p.sheets[0].strokes[0].points[1], 100, 200);
  }
}

TEST(HpglInterpreter, ExponentNumbersAreReportedAndTheInstructionIsNotCarriedOut) {
  const HpglInterpreter p = plotted("in;sp2;pa 1 , 1 pdpd 1 , 1 pd 2 , 5E-002 pd 3 , 3 sp0;");
  ASSERT_EQ(p.complaints.size(), 1u);
  EXPECT_EQ(p.complaints[0], "sheet 1: exponent number not read: PD 2 , 5E-002 ");
  // The curve goes from (1, 1) straight on to (3, 3), missing the point it could not read.
  ASSERT_EQ(p.sheets[0].strokes.size(), 1u);
  // The bare PD starts the stroke at (1, 1) and the next PD repeats that point, which is kept as a
  // second one.
  ASSERT_EQ(p.sheets[0].strokes[0].points.size(), 3u);
  expectPoint(p.sheets[0].strokes[0].points[2], 3, 3);
}

TEST(HpglInterpreter, AnEAfterANumberThatStartsAMnemonicIsNoExponent) {
  const HpglInterpreter p = plotted("in;sp1;pa 10,10EA;");
  ASSERT_EQ(p.complaints.size(), 1u);
  EXPECT_EQ(p.complaints[0], "sheet 1: instruction not known: EA");
  // PA was carried out before EA was refused, so the digits ahead of the E still count as a
  // complete number.
  expectPoint(p.settings.position, 10, 10);
}

TEST(HpglInterpreter, ReportsWhatItCannotRead) {
  struct Case {
    const char* stream;
    const char* complaint;
  };
  const Case cases[] = {
      {"in;zz 1;", "sheet 1: instruction not known: ZZ 1"},
      {"in;pd 1;", "sheet 1: wrong number of parameters: PD 1"},
      {"in;sc 0 0 0 1;", "sheet 1: scaling window without width or height: SC 0 0 0 1"},
      {"in;pa 1.2.3 4;", "sheet 1: parameter 1.2.3 not read: PA 1.2.3 4"},
      {"in;pa 1 , 40000000000;", "sheet 1: parameter 40000000000 not read: PA 1 , 40000000000"},
      {"in;in;sp 9;", "sheet 2: no such pen: SP 9"},
  };
  for (const Case& c : cases) {
    const HpglInterpreter p = plotted(c.stream);
    ASSERT_FALSE(p.complaints.empty()) << c.stream;
    EXPECT_EQ(p.complaints[0], c.complaint) << c.stream;
  }
}

// An x tick takes its length from the height, 1.5% of 4250 = 63.75, and a y tick from the width,
// 1.5% of 6750 = 101.25. Both are drawn although the stream never lowers the pen, and neither
// moves the current position.
TEST(HpglInterpreter, TicksAreDrawnInsideByTheirPercentOfTheScalingPoints) {
  const HpglInterpreter p = plotted("in;sp1;ip2000,2000,8750,6250;tl1.5,0;pa 3000,2000;xt;pa 2000,3000;yt;");
  ASSERT_EQ(p.sheets[0].strokes.size(), 2u);
  const PlotterStroke& xTick = p.sheets[0].strokes[0];
  expectPoint(xTick.points[0], 3000, 2000);
  expectPoint(xTick.points[1], 3000, 2000 + 0.015 * 4250);
  const PlotterStroke& yTick = p.sheets[0].strokes[1];
  expectPoint(yTick.points[0], 2000, 3000);
  expectPoint(yTick.points[1], 2000 + 0.015 * 6750, 3000);
  expectPoint(p.settings.position, 2000, 3000);
}

TEST(HpglInterpreter, LabelsStartAtThePenAfterCharacterMoves) {
  // Characters .2 cm wide and .3 cm high: a cell is .3 cm (120 units) wide and
  // a line .6 cm (240 units) high.
  const HpglInterpreter p = plotted("in;sp1;si.2,.3;pa 1000,1000;cp -1.33,-1; \rlb-5 \x03\rlbAB\x03");
  ASSERT_TRUE(p.complaints.empty()) << p.complaints.front();
  ASSERT_EQ(p.sheets[0].labels.size(), 2u);
  const PlotterLabel& first = p.sheets[0].labels[0];
  // The closing blank belongs to the text, so it counts as the third cell when the next label is
  // placed at x 1200.4.
  EXPECT_EQ(first.text, "-5 ");
  expectPoint(first.origin, 1000 - 1.33 * 120, 1000 - 240);
  EXPECT_DOUBLE_EQ(first.characterWidth, 80);
  EXPECT_DOUBLE_EQ(first.characterHeight, 120);
  // The second label follows the three cells of the first.
  expectPoint(p.sheets[0].labels[1].origin, 1000 - 1.33 * 120 + 3 * 120, 1000 - 240);
}

TEST(HpglInterpreter, EveryInitialisationBeginsASheetWithFreshSettings) {
  const HpglInterpreter p = plotted("in;sp2;si.3,.5;pu0,0;pd10,10;in;pu0,0;pd5,5;");
  ASSERT_EQ(p.sheets.size(), 2u);
  EXPECT_EQ(p.sheets[0].strokes.size(), 1u);
  EXPECT_TRUE(p.sheets[1].strokes.empty());  // no pen after IN: nothing drawn
  EXPECT_EQ(p.settings.pen, 0);
  EXPECT_DOUBLE_EQ(p.settings.characterHeightCm, PlotterSettings{}.characterHeightCm);
}

TEST(HpglInterpreter, PenZeroAndPenUpDrawNothing) {
  const HpglInterpreter p = plotted("in;sp1;pu 5,5;pa 10,10;sp0;pd 20,20;xt;lbX\x03");
  EXPECT_TRUE(p.sheets[0].strokes.empty());
  EXPECT_TRUE(p.sheets[0].labels.empty());
  // A label moves the position even with no pen: one cell at the default width is 1.5 * 0.187 *
  // 400 = 112.2 units. The tick before it adds nothing.
  expectPoint(p.settings.position, 20 + 1.5 * 0.187 * 400, 20);
}

}  // namespace
}  // namespace pumpcard
