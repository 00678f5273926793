#include "sim/digital_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace pumpcard {
namespace {

constexpr double kPi = 3.14159265358979323846;

/// A card of a beam-pumped well over one stroke, `count` points evenly spaced
/// in time from the bottom of the stroke: harmonic rod motion over 100 in, the
/// buoyant rod weight, a fluid load picked up over 20 in of rod stretch and
/// released over 20 in at the top, the rods' inertia and a decaying vibration.
DigitalCard modelCard(int count, double loadScale = 1, double loadOffset = 0) {
  DigitalCard card;
  for (int i = 0; i < count; ++i) {
    const double angle = 2 * kPi * i / count;
    const double position = 50 * (1 - std::cos(angle));
    const bool upstroke = angle < kPi;
    const double travel = upstroke ? position : 100 - position;
    const double fluid = 3000 * std::min(1.0, travel / 20);
    const double load = 6000 + (upstroke ? fluid : 3000 - fluid) + 700 * std::cos(angle) +
                        400 * std::exp(-0.8 * angle) * std::sin(7 * angle);
    card.points.push_back({position, loadScale * load + loadOffset});
  }
  return card;
}

std::string cardText(const DigitalCard& card) {
  std::ostringstream text;
  for (const CardPoint& point : card.points) text << point.position << ',' << point.load << '\n';
  return text.str();
}

CardReading readText(const std::string& text) {
  std::istringstream stream(text);
  return readDigitalCard(stream);
}

TEST(DigitalCardFile, HeaderCommentsBlanksAndLineEndsAreAccepted) {
  std::string text = "# a card from the controller\r\nposition,load\r\n\n";
  for (int i = 0; i < 20; ++i) text += " " + std::to_string(i) + " , " + std::to_string(1000 + i) + ".5\r\n";
  text += "  # trailing comment\n+20,1.25e3\n";
  const CardReading reading = readText(text);
  ASSERT_EQ(reading.error, "");
  ASSERT_EQ(reading.card.points.size(), 21u);
  EXPECT_EQ(reading.card.points[0].position, 0);
  EXPECT_EQ(reading.card.points[0].load, 1000.5);
  EXPECT_EQ(reading.card.points[20].position, 20);
  EXPECT_EQ(reading.card.points[20].load, 1250);
}

TEST(DigitalCardFile, BadLinesAreRefusedWithTheirLineNumber) {
  const std::string goodPoints = cardText(modelCard(20));
  std::string flatStroke;
  for (int i = 0; i < 20; ++i) flatStroke += "7.5," + std::to_string(5000 + i) + "\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"position,load\n" + goodPoints + "12.5;3000\n",
       "line 22: expected \"position,load\" (inches, pounds: two numbers and one comma), found \"12.5;3000\""},
      {"1,2,3\n" + goodPoints, "line 1: expected \"position,load\" (inches, pounds: two numbers and one comma), found \"1,2,3\""},
      {"position,load\nin,lb\n" + goodPoints,
       "line 2: expected \"position,load\" (inches, pounds: two numbers and one comma), found \"in,lb\""},
      {goodPoints + "inf,3000\n", "line 21: expected \"position,load\" (inches, pounds: two numbers and one comma), found \"inf,3000\""},
      {goodPoints + "0x10,3000\n",
       "line 21: expected \"position,load\" (inches, pounds: two numbers and one comma), found \"0x10,3000\""},
      {goodPoints + "5,\n", "line 21: expected \"position,load\" (inches, pounds: two numbers and one comma), found \"5,\""},
      {goodPoints + "5\n", "line 21: expected \"position,load\" (inches, pounds: two numbers and one comma), found \"5\""},
      {goodPoints + "5,2e6\n", "line 21: the load 2e+06 lb lies outside -1e+06 .. 1e+06 lb"},
      {cardText(modelCard(19)), "the card has 19 points; a card needs at least 20"},
      {"", "the card has 0 points; a card needs at least 20"},
      {flatStroke,
       "the card has no stroke: every point is at position 7.5 in"},
  };
  for (const Case& c : cases) EXPECT_EQ(readText(c.text).error, c.error) << c.text.substr(0, 40);
}

/// The screen pixel a count is drawn at, as the trace display computes it.
long screenColumn(int32_t x) { return std::lround(0.053L * (x - 2000.0L)); }
long screenRow(int32_t y) { return std::lround(-0.025L * (y - 6000.0L)); }

struct ScaleCase {
  const char* name;
  DigitalCard card;
};

std::vector<ScaleCase> scaleCases() {
  return {
      {"normal", modelCard(300)},
      {"small loads", modelCard(300, 0.01)},        // about 100 lb of range: fractions of a pound a count
      {"heavy loads", modelCard(300, 40)},          // about 400000 lb: many pounds a count
      {"negative loads", modelCard(300, 1, -9000)}, // the rods in compression at the bottom
      {"sparse", modelCard(24)},
  };
}

TEST(TabletTraceOfCard, CountsLieInTheWorkingAreaAndTheCalibrationIsExact) {
  for (const ScaleCase& c : scaleCases()) {
    SCOPED_TRACE(c.name);
    const TabletTrace trace = traceDigitalCard(c.card);
    for (const TabletRecord& record : trace.records) {
      EXPECT_GE(record.x, 0);
      EXPECT_GE(record.y, 0);
      EXPECT_GE(screenColumn(record.x), 0);
      EXPECT_LE(screenColumn(record.x), 639);
      EXPECT_GE(screenRow(record.y), 0);
      EXPECT_LE(screenRow(record.y), 199);
    }

    // The calibration's two quotients, formed as the conversion forms them.
    const long double positionFactor = 1000.0L / (kTraceTurnX - kTraceBeginX);
    EXPECT_EQ(positionFactor, 0.125L);
    const long double loadFactor =
        (static_cast<long double>(trace.peakLoad) - trace.minimumLoad) / (trace.topY - trace.bottomY);
    EXPECT_EQ(loadFactor, static_cast<long double>(trace.poundsPerCount));
    int exponent = 0;
    EXPECT_EQ(std::frexp(trace.poundsPerCount, &exponent), 0.5) << "a power of two";

    // P and M are round loads just outside the card, named by the top and bottom points.
    double highest = c.card.points[0].load;
    double lowest = highest;
    for (const CardPoint& point : c.card.points) {
      highest = std::max(highest, point.load);
      lowest = std::min(lowest, point.load);
    }
    EXPECT_GT(trace.peakLoad, highest);
    EXPECT_LT(trace.minimumLoad, lowest);
    EXPECT_EQ(trace.peakLoad % 100, 0);
    EXPECT_EQ(trace.minimumLoad % 100, 0);
    EXPECT_LE(trace.peakLoad - highest, 100 + 25 * trace.poundsPerCount);
    EXPECT_LE(lowest - trace.minimumLoad, 100 + 25 * trace.poundsPerCount);
    EXPECT_EQ(trace.records[0].y, trace.topY);
    EXPECT_EQ(trace.records[1].y, trace.bottomY);
  }
}

TEST(TabletTraceOfCard, RecordsFollowTheTracingRules) {
  for (const ScaleCase& c : scaleCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<TabletRecord> records = traceDigitalCard(c.card).records;
    ASSERT_GE(records.size(), 8u);
    // Top and bottom, then records until the first button "1": the beginning point.
    std::size_t r = 2;
    while (records[r].buttonCode != "1") ++r;
    EXPECT_LE(r, 4u) << "at most two records before the beginning point";
    const TabletRecord begin = records[r++];
    EXPECT_EQ(begin.x, kTraceBeginX);

    // Upstroke: every record moves right, from the beginning point's x; the
    // first "2" is the turn point, at the top of the stroke.
    EXPECT_EQ(records[r].x, begin.x);
    int32_t previous = 0;
    for (; records[r].buttonCode != "2"; ++r) {
      EXPECT_GT(records[r].x, previous) << r;
      EXPECT_EQ(records[r].buttonCode, "0");
      EXPECT_EQ((records[r].x - kTraceBeginX) % kCountsPerThousandth, 0);
      previous = records[r].x;
    }
    EXPECT_GT(records[r].x, previous);
    EXPECT_EQ(records[r].x, kTraceTurnX);

    // Downstroke: every record moves left, staying right of the beginning
    // point until the last, which is exactly at its x.
    for (previous = records[r++].x; r + 1 < records.size(); ++r) {
      EXPECT_LT(records[r].x, previous) << r;
      EXPECT_GT(records[r].x, begin.x) << r;
      EXPECT_EQ((records[r].x - kTraceBeginX) % kCountsPerThousandth, 0);
      previous = records[r].x;
    }
    EXPECT_LT(records.back().x, previous);
    EXPECT_EQ(records.back().x, begin.x);
  }
}

TEST(TabletTraceOfCard, TheCardMayStartAnywhereInTheStroke) {
  const DigitalCard card = modelCard(300);
  DigitalCard rotated;
  rotated.points.assign(card.points.begin() + 211, card.points.end());
  rotated.points.insert(rotated.points.end(), card.points.begin(), card.points.begin() + 211);
  const TabletTrace fromBottom = traceDigitalCard(card);
  const TabletTrace fromMidDownstroke = traceDigitalCard(rotated);
  ASSERT_EQ(fromBottom.records.size(), fromMidDownstroke.records.size());
  for (std::size_t r = 0; r < fromBottom.records.size(); ++r) {
    EXPECT_EQ(fromBottom.records[r].x, fromMidDownstroke.records[r].x) << r;
    EXPECT_EQ(fromBottom.records[r].y, fromMidDownstroke.records[r].y) << r;
  }
}

TEST(TabletTraceOfCard, TraceTextIsOneRecordALineAfterComments) {
  const TabletTrace trace = traceDigitalCard(modelCard(40));
  std::istringstream text(tabletTraceText(trace, "card.csv"));
  std::string line;
  std::size_t records = 0;
  while (std::getline(text, line)) {
    if (line.rfind('#', 0) == 0) {
      EXPECT_EQ(records, 0u) << "comments come first";
      continue;
    }
    const TabletRecord& record = trace.records.at(records++);
    EXPECT_EQ(line, std::to_string(record.x) + "," + std::to_string(record.y) + "," + record.buttonCode);
  }
  EXPECT_EQ(records, trace.records.size());
}

}  // namespace
}  // namespace pumpcard
