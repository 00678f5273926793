#include "emulated/digital_card.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "card/calibration.h"
#include "card/conditioning.h"
#include "digitize/digitizer_protocol.h"
#include "digitize/digitizing_workflow.h"
#include "intake/card_file.h"
#include "support/tablet_bench.h"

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

TEST(DigitalCard, ACardThatCannotBeTracedIsNamed) {
  DigitalCard flatStroke;
  for (int i = 0; i < 20; ++i) flatStroke.points.push_back({7.5, 5000.0 + i});
  DigitalCard heavy = modelCard(20);
  heavy.points[4].load = 2e6;
  struct Case {
    const char* what;
    DigitalCard card;
    std::string problem;
  };
  const Case cases[] = {
      {"a card", modelCard(20), ""},
      {"too few points", modelCard(19), "the card has 19 points; a card needs at least 20"},
      {"no points", DigitalCard{}, "the card has 0 points; a card needs at least 20"},
      {"no stroke", flatStroke, "the card has no stroke: every point is at position 7.5 in"},
      {"a load past a million pounds", heavy, "point 5: the load 2000000 lb lies outside -1000000..1000000 lb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cardProblem(c.card), c.problem);
  }
}

TEST(DigitalCardUnits, FeetAndThousandsOfPoundsAreWarnedAbout) {
  // The model card's 100 in stroke written as 4 "units" stands for a short
  // stroke in feet; its loads / 1000 are kips.
  auto scaled = [](double positionScale, double loadScale) {
    DigitalCard card = modelCard(40);
    for (CardPoint& point : card.points) {
      point.position *= positionScale;
      point.load *= loadScale;
    }
    return card;
  };
  const DigitalCard inches = modelCard(40);
  EXPECT_GT(cardStroke(inches), 5);
  EXPECT_TRUE(cardUnitWarnings(inches).empty());
  const std::vector<std::string> feet = cardUnitWarnings(scaled(0.04, 1));
  ASSERT_EQ(feet.size(), 1u);
  EXPECT_NE(feet[0].find("look like feet"), std::string::npos);
  const std::vector<std::string> kips = cardUnitWarnings(scaled(1, 0.001));
  ASSERT_EQ(kips.size(), 1u);
  EXPECT_NE(kips[0].find("thousands of pounds"), std::string::npos);
  EXPECT_EQ(cardUnitWarnings(scaled(0.04, 0.001)).size(), 2u);
}

struct ScaleCase {
  const char* name;
  DigitalCard card;
};

std::vector<ScaleCase> scaleCases() {
  return {
      {"normal", modelCard(300)},
      {"small loads", modelCard(300, 0.01)},         // about 100 lb of range: fractions of a pound a count
      {"heavy loads", modelCard(300, 40)},           // about 400000 lb: many pounds a count
      {"negative loads", modelCard(300, 1, -9000)},  // the rods in compression at the bottom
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
      EXPECT_GE(traceColumnOf(static_cast<float>(record.x)), 0);
      EXPECT_LE(traceColumnOf(static_cast<float>(record.x)), 639);
      EXPECT_GE(traceRowOf(static_cast<float>(record.y)), 0);
      EXPECT_LE(traceRowOf(static_cast<float>(record.y)), 199);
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
    while (r < records.size() && records[r].buttonCode != "1") ++r;
    ASSERT_LT(r, 5u) << "a beginning point after at most two other records";
    const TabletRecord begin = records[r++];
    EXPECT_EQ(begin.x, kTraceBeginX);

    // Upstroke: every record moves right, from the beginning point's x; the
    // first "2" is the turn point, at the top of the stroke.
    EXPECT_EQ(records[r].x, begin.x);
    int32_t previous = 0;
    for (; r < records.size() && records[r].buttonCode != "2"; ++r) {
      EXPECT_GT(records[r].x, previous) << r;
      EXPECT_EQ(records[r].buttonCode, "0");
      EXPECT_EQ((records[r].x - kTraceBeginX) % kCountsPerThousandth, 0);
      previous = records[r].x;
    }
    ASSERT_LT(r, records.size()) << "no turn point";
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

// ---------------------------------------------------------------------------
// Round trip: a digital card traced through the simulated tablet, calibrated
// and conditioned comes back as the card itself, linearly interpolated at the
// 500 sample positions, within the resolution of the trace.

/// One half of a card in thousandths of the stroke, in tracing order.
using Half = std::vector<std::pair<double, double>>;  // thousandth, load

/// The card's upstroke (lowest position to highest) and downstroke (back to
/// the lowest, the card being closed), worked out here on their own.
std::pair<Half, Half> halvesOf(const DigitalCard& card) {
  const std::vector<CardPoint>& points = card.points;
  std::size_t start = 0;
  std::size_t top = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].position < points[start].position) start = i;
    if (points[i].position > points[top].position) top = i;
  }
  const double bottom = points[start].position;
  const double stroke = points[top].position - bottom;
  Half up;
  Half down;
  Half* half = &up;
  for (std::size_t k = 0; k <= points.size(); ++k) {
    const std::size_t i = (start + k) % points.size();
    half->push_back({1000 * (points[i].position - bottom) / stroke, points[i].load});
    if (i == top && half == &up) {
      half = &down;
      half->push_back(up.back());
    }
  }
  return {up, down};
}

/// The half's load at thousandth s, on the first segment that spans s.
double loadOn(const Half& half, double s) {
  for (std::size_t j = 0; j + 1 < half.size(); ++j) {
    const auto [q0, l0] = half[j];
    const auto [q1, l1] = half[j + 1];
    if (q0 != q1 && (q0 - s) * (q1 - s) <= 0) return l0 + (l1 - l0) * (s - q0) / (q1 - q0);
  }
  ADD_FAILURE() << "no segment spans " << s;
  return 0;
}

/// How far the conditioned load at sample s may lie from the card's load
/// there, from the resolution of the trace:
/// - e0, one traced point's load: half a count of pounds, plus the rounding
///   up of the conversion when a count is a fraction of a pound (the loads
///   then step by poundsPerCount, so rounding up adds at most 1 - that);
///   positions add nothing, every record lying on its exact thousandth;
/// - at a thousandth the card has a point in, the traced point itself is the
///   sample: e0;
/// - elsewhere the sample lies in the gap g between the traced thousandths
///   n1 and n2 around it, which the midpoint passes fill in ceil(log2 g)
///   passes. Each pass rounds a midpoint's load up by at most half a pound
///   and its position by at most half a thousandth, which on the gap's chord
///   (slope m, the traced loads' error included) is m/2 pounds; a midpoint's
///   error is the mean of its two parents' plus these, so at most
///   e0 + passes (1/2 + m/2);
/// - and the chord from n1 to n2 leaves the card: the card's own points in
///   the gap lie within half a thousandth of n1 or n2, so the card departs
///   from the chord by at most half a thousandth times the spread of the
///   card's slopes over the gap.
double tolerance(const Half& half, double s, double e0) {
  std::set<long> traced;
  for (const auto& [q, load] : half) traced.insert(std::lround(q));
  if (traced.count(std::lround(s))) return e0;
  const auto above = traced.upper_bound(std::lround(s));
  const double n2 = static_cast<double>(*above);
  const double n1 = static_cast<double>(*std::prev(above));
  const double gap = n2 - n1;
  const double slope = (std::fabs(loadOn(half, n2) - loadOn(half, n1)) + 2 * e0) / gap;
  double steepest = -HUGE_VAL;
  double shallowest = HUGE_VAL;
  for (std::size_t j = 0; j + 1 < half.size(); ++j) {
    const auto [q0, l0] = half[j];
    const auto [q1, l1] = half[j + 1];
    if (q0 == q1 || std::max(q0, q1) <= n1 || std::min(q0, q1) >= n2) continue;
    const double cardSlope = (l1 - l0) / (q1 - q0);
    steepest = std::max(steepest, cardSlope);
    shallowest = std::min(shallowest, cardSlope);
  }
  const double passes = std::ceil(std::log2(gap));
  return e0 + passes * (0.5 + slope / 2) + 0.5 * (steepest - shallowest);
}

DigitalCard exampleCard(const std::string& well) {
  const InputReading<CardSamples> reading = readCardFile(PUMPCARD_SOURCE_DIR "/examples/" + well + "/card.csv");
  EXPECT_TRUE(reading.ok()) << inputErrorText(reading.error);
  EXPECT_TRUE(reading.warnings.empty()) << well;
  return reading.ok() ? digitalCardOf(reading.record->position, reading.record->load) : DigitalCard{};
}

std::string fileText(const std::string& path) { return testsupport::readWholeFile(path); }

TEST(ExampleWells, TracesAndCalibrationAnswersAreWhatTheToolMakesOfTheirCards) {
  for (const std::string well : {"steel-normal", "tapered-fiberglass", "fluid-pound"}) {
    SCOPED_TRACE(well);
    const std::string folder = PUMPCARD_SOURCE_DIR "/examples/" + well + "/";
    const TabletTrace trace = traceDigitalCard(exampleCard(well));
    EXPECT_EQ(fileText(folder + "trace.tab"), tabletTraceText(trace, "card.csv"));
    // Well name, the shape question, then the peak and minimum loads.
    std::istringstream answers(fileText(folder + "answers.txt"));
    std::string name, shape, peak, minimum;
    std::getline(answers, name);
    std::getline(answers, shape);
    std::getline(answers, peak);
    std::getline(answers, minimum);
    EXPECT_EQ(shape, "y");
    EXPECT_EQ(peak, std::to_string(trace.peakLoad));
    EXPECT_EQ(minimum, std::to_string(trace.minimumLoad));
  }
}

TEST(DigitalCardRoundTrip, TheConditionedCardIsTheDigitalCardWithinTheTraceResolution) {
  std::vector<ScaleCase> cases = scaleCases();
  for (const char* well : {"steel-normal", "tapered-fiberglass", "fluid-pound"})
    cases.push_back({well, exampleCard(well)});
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TabletTrace trace = traceDigitalCard(c.card);
    std::ostringstream answers;
    answers << "y\n" << trace.peakLoad << '\n' << trace.minimumLoad << "\n0\n0\n0\n";
    testsupport::TabletBench t(tabletTraceText(trace, c.name), answers.str());
    AnalysisState state;
    setUpDigitizer(t.bench.devices);
    ASSERT_EQ(traceCard(t.bench.devices, state), TraceOutcome::Accepted);
    // Every upstroke and downstroke record is a card point.
    ASSERT_EQ(static_cast<std::size_t>(state.PointCount), trace.records.size() - 4);

    // The calibration puts every point at its exact thousandth and load.
    enterCalibration(t.bench.devices, state);
    for (int k = 1; k < state.PointCount; ++k) {
      const TabletRecord& record = trace.records[static_cast<std::size_t>(k) + 3];
      ASSERT_EQ(state.SurfacePosition[k], (record.x - kTraceBeginX) / kCountsPerThousandth) << k;
      const double load = trace.minimumLoad + trace.poundsPerCount * (record.y - trace.bottomY);
      ASSERT_EQ(state.SurfaceLoad[k], std::ceil(load)) << k;
    }

    conditionSurfaceCard(t.bench.devices, state);
    const auto [up, down] = halvesOf(c.card);
    const double e0 = trace.poundsPerCount / 2 + std::max(0.0, 1 - trace.poundsPerCount);
    for (int j = 1; j <= kCardPoints; ++j) {
      const bool upstroke = j <= 250;
      const double s = state.SurfacePosition[j];
      const long sample = std::lround(j * 2001.0 / 501);
      ASSERT_EQ(s, upstroke ? sample - 1 : 2001 - sample) << j;
      const Half& half = upstroke ? up : down;
      const double expected = loadOn(half, s);
      // (plus the rounding of this test's own double arithmetic)
      EXPECT_NEAR(state.SurfaceLoad[j], expected, tolerance(half, s, e0) + 1e-9 * std::fabs(expected))
          << "point " << j << " at " << s;
    }
  }
}

}  // namespace
}  // namespace pumpcard
