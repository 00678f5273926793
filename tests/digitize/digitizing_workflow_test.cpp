#include "digitize/digitizing_workflow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sequence.h"
#include "base/fault.h"
#include "digitize/digitizer_protocol.h"
#include "support/tablet_bench.h"

namespace pumpcard {
namespace {

using testsupport::TabletBench;

// Top and bottom points, a record without button #0 and the beginning point at x = 3000.
constexpr std::string_view kBeforeTracing =
    "5000,5000,0\n"
    "5000,1000,0\n"
    "3000,3000,0\n"
    "3000,3000,1\n";

struct Traced {
  TraceOutcome outcome;
  AnalysisState state;
  std::string transcript;
};

Traced trace(std::string_view tracing, const std::string& answers = "y\n") {
  TabletBench t(std::string(kBeforeTracing) + std::string(tracing), answers);
  Traced result{TraceOutcome::Redo, {}, {}};
  setUpDigitizer(t.bench.devices);
  result.outcome = traceCard(t.bench.devices, result.state);
  result.transcript = t.bench.transcript();
  return result;
}

std::vector<float> tracedX(const AnalysisState& state) {
  return std::vector<float>(state.DigitizedX.begin() + 1, state.DigitizedX.begin() + 1 + state.PointCount);
}

TEST(TracingRecords, OnlyPointsMovingInTheDirectionOfTheHalfAreKept) {
  struct Case {
    const char* what;
    const char* records;
    std::vector<float> keptX;  // points 1..N; point N ends the card
    float turnX;
  };
  const Case cases[] = {
      {"a first upstroke record not right of 0 is never kept",
       "0,3000,0\n-5,3000,0\n3000,3000,0\n5000,4000,2\n3000,2000,0\n", {3000, 5000, 3000}, 5000},
      {"button #1 on a record that does not move right is not seen",
       "3000,3000,0\n4000,4000,0\n4000,4500,2\n3900,4500,2\n5000,4500,2\n3000,2000,0\n",
       {3000, 4000, 5000, 3000}, 5000},
      {"button #0 in the upstroke and any button in the downstroke change nothing",
       "3000,3000,0\n4000,4000,1\n5000,4500,2\n4500,3000,2\n4600,3000,0\n4000,2500,1\n2999,2000,2\n",
       {3000, 4000, 5000, 4500, 4000, 2999}, 5000},
      {"a downstroke record exactly at the beginning x ends the card",
       "3000,3000,0\n5000,4500,2\n3000,2000,0\n", {3000, 5000, 3000}, 5000},
  };
  for (const Case& c : cases) {
    const Traced traced = trace(c.records);
    EXPECT_EQ(traced.outcome, TraceOutcome::Accepted) << c.what;
    EXPECT_EQ(tracedX(traced.state), c.keptX) << c.what;
    EXPECT_EQ(traced.state.TurnPoint.x, c.turnX) << c.what;
    EXPECT_EQ(traced.state.TurnPoint.buttonCode, "2") << c.what;
  }
}

TEST(TracingRecords, TheLastPointIsNotListedAndTheListHasItsZones) {
  const Traced traced = trace("3000,3000,0\n5000,4500,2\n3000,2000,0\n");
  EXPECT_NE(traced.transcript.find("           x       y       \n"
                                   "i= 1           3000          3000         0\n"
                                   "i= 2           5000          4500         2\n"),
            std::string::npos)
      << traced.transcript;
  EXPECT_EQ(traced.transcript.find("i= 3"), std::string::npos);
  EXPECT_NE(traced.transcript.find("Digitizing is complete."), std::string::npos);
}

// A tablet that ends its records with a line feed after the carriage return
// gives every record a fourth, empty, item: the fields shift by one at every
// query, and the readings fall one more record behind the cursor every four
// queries. The operator sees every other listed point with y 0 and no
// button code, records whose x takes the line feed dropped without a word,
// and the downstroke ended by its first shifted record (x 0 lies left of the
// beginning point), so the card has one downstroke point. Waiting at the
// beginning point long enough fills the receive buffer with the backlog.
TEST(TracingRecords, ATabletThatEndsRecordsWithCrLfShiftsThePointsAndFallsBehind) {
  const std::string card = std::string("!crlf\n") + std::string(kBeforeTracing) +
                           "3100,3100,0\n3200,3200,0\n3300,3300,0\n3400,3400,0\n3500,3500,0\n3600,3600,2\n"
                           "3500,2500,0\n3400,2400,0\n3300,2300,0\n3000,2000,0\n";
  TabletBench t(card, "y\n");
  AnalysisState state;
  setUpDigitizer(t.bench.devices);
  EXPECT_EQ(traceCard(t.bench.devices, state), TraceOutcome::Accepted);
  EXPECT_NE(t.bench.transcript().find("           x       y       \n"
                                      "i= 1           3200          0            \n"
                                      "i= 2           3300          3300         0\n"
                                      "i= 3           3500          0            \n"
                                      "i= 4           3600          3600         2\n"
                                      "                                                      Digitizing is complete."),
            std::string::npos)
      << t.bench.transcript();
  EXPECT_EQ(state.BottomPoint.y, 5000);  // the top point's y: the bottom point's x took the line feed
  EXPECT_EQ(state.BeginPoint.x, 3000);
  EXPECT_EQ(state.PointCount, 5);
  EXPECT_EQ(state.DigitizedX[5], 0);

  std::string waiting = "!crlf\n5000,5000,0\n5000,1000,0\n";
  for (int i = 0; i < 1500; ++i) waiting += "3000,3000,0\n";
  TabletBench held(waiting, "y\n");
  setUpDigitizer(held.bench.devices);
  try {
    AnalysisState heldState;
    traceCard(held.bench.devices, heldState);
    ADD_FAILURE() << "the backlog did not overflow";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, error::kBufferOverflow);
    EXPECT_EQ(fault.location, Location::SerialReceiveFault);
  }
}

TEST(TracingRecords, AButtonCodeWithATrailingBlankIsNotButtonZero) {
  TabletBench t(std::string("5000,5000,0\n5000,1000,0\n3000,3000,1 \n3100,3000,1\n") +
                    "3200,3000,0\n5000,4500,2\n3000,2000,0\n",
                "y\n");
  AnalysisState state;
  setUpDigitizer(t.bench.devices);
  traceCard(t.bench.devices, state);
  EXPECT_EQ(state.BeginPoint.x, 3100);
}

TEST(ShapeQuestion, OnlyALoneYAccepts) {
  const std::pair<const char*, TraceOutcome> cases[] = {
      {"y\n", TraceOutcome::Accepted}, {"Y\n", TraceOutcome::Accepted},
      {" y\n", TraceOutcome::Accepted}, {"yes\n\n", TraceOutcome::Redo},
      {"y \n\n", TraceOutcome::Redo},   {"\n\n", TraceOutcome::Redo},
  };
  for (const auto& [answer, outcome] : cases) {
    const Traced traced = trace("3000,3000,0\n5000,4500,2\n3000,2000,0\n", answer);
    EXPECT_EQ(traced.outcome, outcome) << '"' << answer << '"';
    if (outcome == TraceOutcome::Redo) {
      EXPECT_NE(traced.transcript.find("Redo the digitizing. Press enter to start again.? "),
                std::string::npos);
    }
  }
}

TEST(ShapeQuestion, RejectingTwiceAsksTheWellNameThreeTimesAndTheReportHasTheLastName) {
  const std::string card = std::string(kBeforeTracing) + "3000,3000,0\n4000,4000,0\n5000,4500,2\n4000,2500,0\n3000,2000,0\n";
  TabletBench t(card + card + card,
                "first\nno\n\nsecond\nn\n\nthird\ny\n"
                "6000\n2000\n0\n0\n0\n");  // calibration; the rod string question then finds no answer
  AnalysisState state;
  EXPECT_NE(runProgram(t.bench.devices, state), 0);
  const std::string transcript = t.bench.transcript();
  std::size_t prompts = 0;
  for (std::size_t at = transcript.find("Enter Well Name: "); at != std::string::npos;
       at = transcript.find("Enter Well Name: ", at + 1)) {
    ++prompts;
  }
  EXPECT_EQ(prompts, 3u);
  EXPECT_EQ(state.WellName, "third");
  EXPECT_NE(t.bench.report().find("\r\n     third\r\n"), std::string::npos);
}

TEST(TracingRecords, MoreThan5000PointsAreRefusedWithARedo) {
  std::string records;
  for (int x = 3001; x <= 8100; ++x) records += std::to_string(x) + ",3000,0\n";
  const Traced traced = trace(records, "\n");
  EXPECT_EQ(traced.outcome, TraceOutcome::Redo);
  EXPECT_NE(traced.transcript.find("more than the card tables hold"), std::string::npos);
  EXPECT_NE(traced.transcript.find("i= 5000 "), std::string::npos);
}

TEST(TracePicture, PixelScaleInExtendedPrecision) {
  EXPECT_EQ(traceColumnOf(2000), 0);
  EXPECT_EQ(traceColumnOf(3000), 53);
  EXPECT_EQ(traceRowOf(6000), 0);
  // The double 0.025 lies a little above 0.025, so 20 counts are just over
  // half a pixel in extended precision.
  EXPECT_EQ(traceRowOf(5980), 1);
  EXPECT_EQ(traceRowOf(5981), 0);
  EXPECT_EQ(traceRowOf(2000), 100);
}

TEST(TracePicture, MarkerAndClippedLines) {
  Screen screen;
  AnalysisState state;
  // Marker at pixel (53, 100); point 1 at (106, 100); point 2 far above the
  // display at (106, -100); point 3 back on it at (212, 150).
  state.BeginPoint = {3000, 2000, "1"};
  state.PointCount = 3;
  state.DigitizedX[1] = 4000, state.DigitizedY[1] = 2000;
  state.DigitizedX[2] = 4000, state.DigitizedY[2] = 10000;
  state.DigitizedX[3] = 6000, state.DigitizedY[3] = 0;
  drawTrace(screen, state);
  const VirtualDisplay& d = screen.display;
  EXPECT_TRUE(displayPixel(d, 53, 100));   // the marker, drawn over again by the first line
  EXPECT_TRUE(displayPixel(d, 80, 100));   // first line
  EXPECT_TRUE(displayPixel(d, 106, 0));    // the line upward leaves at the top edge
  EXPECT_TRUE(displayPixel(d, 106, 50));
  EXPECT_TRUE(displayPixel(d, 212, 150));  // the line back re-enters and ends on point 3
  EXPECT_FALSE(displayPixel(d, 0, 0));
  int lit = 0;
  for (int row = 0; row < 200; ++row) lit += displayPixel(d, 106, row);
  EXPECT_GE(lit, 100);
}

TEST(TracePicture, AMarkerOffTheDisplayIsNotDrawnAndTheTraceGoesOn) {
  Screen screen;
  AnalysisState state;
  state.BeginPoint = {1000, 3000, "1"};  // column -53
  state.PointCount = 1;
  state.DigitizedX[1] = 3000, state.DigitizedY[1] = 3000;  // (53, 75)
  drawTrace(screen, state);
  EXPECT_TRUE(displayPixel(screen.display, 0, 75));
  EXPECT_TRUE(displayPixel(screen.display, 53, 75));
}

}  // namespace
}  // namespace pumpcard
