/*
 * Checks a digital card and turns it into the records a tablet would send if an operator traced
 * it. The card is first screened by cardProblem; traceDigitalCard then chooses a load scale, cuts
 * the card into an upstroke and a downstroke, brings both to thousandths of the stroke and writes
 * them out as counts with button codes. The scale has to be chosen first, because each load's
 * count depends on it. The result can be written as text with its calibration loads.
 */
#include "emulated/digital_card.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string_view>

#include "base/card_thousandths.h"

namespace pumpcard {
namespace {

bool byPosition(const CardPoint& a, const CardPoint& b) { return a.position < b.position; }
bool byLoad(const CardPoint& a, const CardPoint& b) { return a.load < b.load; }

// The limits themselves are accepted. Fifteen digits keep a load just outside them readable:
// 1000000.5 would print as 1e+06 at the default precision.
std::string loadRangeProblem(double load) {
  if (std::fabs(load) <= kLargestCardLoad) return {};
  std::ostringstream problem;
  problem << std::setprecision(15) << "the load " << load << " lb lies outside -" << kLargestCardLoad << ".."
          << kLargestCardLoad << " lb";
  return problem.str();
}

/// The card cut into its two halves: the upstroke from the lowest position to
/// the highest, the downstroke from the highest back to the lowest (the card's
/// first point after the rotation closes it).
struct StrokeHalves {
  std::vector<HalfPoint> upstroke;
  std::vector<HalfPoint> downstroke;
};

StrokeHalves strokeHalves(const DigitalCard& card) {
  const std::vector<CardPoint>& points = card.points;
  const auto [lowest, highest] = std::minmax_element(points.begin(), points.end(), byPosition);
  const double bottom = lowest->position;
  const double stroke = highest->position - bottom;
  const std::size_t count = points.size();
  const std::size_t start = static_cast<std::size_t>(lowest - points.begin());
  // Index 0 is the lowest point and the indices wrap round the closed card, so index `count` is
  // the lowest point again.
  auto rotated = [&](std::size_t i) -> const CardPoint& { return points[(start + i) % count]; };
  auto halfPoint = [&](const CardPoint& point) {
    // The division needs a stroke above 0, which cardProblem has established.
    return HalfPoint{1000.0 * (point.position - bottom) / stroke, point.load};
  };

  // With equal points minmax_element gives the first lowest but the last highest, so the turn is
  // searched for by its position, from the start onwards. The walk ends because one point holds
  // exactly that position.
  std::size_t turn = 0;
  while (rotated(turn).position != highest->position) ++turn;

  StrokeHalves halves;
  // The turn belongs to both halves, and the downstroke runs on to index `count`, so each half
  // covers the full stroke.
  for (std::size_t i = 0; i <= turn; ++i) halves.upstroke.push_back(halfPoint(rotated(i)));
  for (std::size_t i = turn; i <= count; ++i) halves.downstroke.push_back(halfPoint(rotated(i)));
  return halves;
}

/// The round calibration loads P and M just outside the card's extremes and
/// the pounds a count: the finest power of two for which the span from M to P
/// fits the working area, P and M being multiples of 100 lb and of the pounds
/// a count, so that the span is a whole number of counts.
void chooseLoadScale(const DigitalCard& card, TabletTrace& trace) {
  const auto [lowest, highest] = std::minmax_element(card.points.begin(), card.points.end(), byLoad);
  // Loads from 5230 to 14870 lb give M = 5200 and P = 14900. At 1 lb a count the span is 9700
  // counts, more than the 5200 available; at 2 lb it is 4850 and fits. For loads within the card
  // limits the search ends at 512 lb a count at the latest.
  for (int exponent = -4;; ++exponent) {
    const double poundsPerCount = std::ldexp(1.0, exponent);
    const double step = poundsPerCount < 4 ? 100 : 25 * poundsPerCount;
    // Adding or taking off a whole step keeps P and M strictly outside the card even when an
    // extreme is itself a round load: a peak of 14900 gives 15000. The span is thus never 0, even
    // for a card of constant load.
    const double peak = step * (std::floor(highest->load / step) + 1);
    const double minimum = step * (std::ceil(lowest->load / step) - 1);
    const double span = (peak - minimum) / poundsPerCount;
    if (span <= kTraceHighestY - kTraceLowestY) {
      trace.poundsPerCount = poundsPerCount;
      trace.peakLoad = static_cast<int32_t>(peak);
      trace.minimumLoad = static_cast<int32_t>(minimum);
      // The unused counts are shared between both edges: a span of 4850 leaves 350, so the bottom
      // lies at 400 + 175 = 575 and the top at 5425.
      trace.bottomY = kTraceLowestY + (kTraceHighestY - kTraceLowestY - static_cast<int32_t>(span)) / 2;
      trace.topY = trace.bottomY + static_cast<int32_t>(span);
      return;
    }
  }
}

}  // namespace

DigitalCard digitalCardOf(const std::vector<double>& position, const std::vector<double>& load) {
  assert(position.size() == load.size());
  DigitalCard card;
  for (std::size_t i = 0; i < position.size(); ++i) card.points.push_back({position[i], load[i]});
  return card;
}

double cardStroke(const DigitalCard& card) {
  if (card.points.empty()) return 0;
  const auto [lowest, highest] = std::minmax_element(card.points.begin(), card.points.end(), byPosition);
  return highest->position - lowest->position;
}

// These are only hints and do not stop a card from being traced. An empty card has stroke 0 and no
// load, so it draws both warnings.
std::vector<std::string> cardUnitWarnings(const DigitalCard& card) {
  std::vector<std::string> warnings;
  const double stroke = cardStroke(card);
  if (stroke < 5) {
    std::ostringstream text;
    text << "the stroke is " << stroke << " in: the positions look like feet, not inches";
    warnings.push_back(text.str());
  }
  double largest = 0;
  for (const CardPoint& point : card.points) largest = std::max(largest, std::abs(point.load));
  if (largest <= 100) {
    std::ostringstream text;
    text << "no load is above " << largest << " lb: the loads look like thousands of pounds, not pounds";
    warnings.push_back(text.str());
  }
  return warnings;
}

// The order of the checks matters: the count comes first so that the extremes exist, and the
// finite test comes before the positions are compared, since a NaN has no place in an ordering.
// Only the first problem is reported, with points numbered from 1.
std::string cardProblem(const DigitalCard& card) {
  const std::vector<CardPoint>& points = card.points;
  std::ostringstream problem;
  if (points.size() < kMinimumCardPoints) {
    problem << "the card has " << points.size() << " points; a card needs at least " << kMinimumCardPoints;
    return problem.str();
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!std::isfinite(points[i].position) || !std::isfinite(points[i].load)) {
      problem << "point " << i + 1 << " is not a finite number";
      return problem.str();
    }
    if (const std::string range = loadRangeProblem(points[i].load); !range.empty()) {
      problem << "point " << i + 1 << ": " << range;
      return problem.str();
    }
  }
  const auto [lowest, highest] = std::minmax_element(points.begin(), points.end(), byPosition);
  if (!(highest->position > lowest->position)) {
    problem << "the card has no stroke: every point is at position " << lowest->position << " in";
    return problem.str();
  }
  return {};
}

TabletTrace traceDigitalCard(const DigitalCard& card) {
  assert(cardProblem(card).empty());
  TabletTrace trace;
  chooseLoadScale(card, trace);
  const StrokeHalves halves = strokeHalves(card);

  auto x = [](double thousandth) {
    return kTraceBeginX + kCountsPerThousandth * static_cast<int32_t>(std::lround(thousandth));
  };
  auto y = [&](double load) {
    // With M = 5200 at row count 575 and 2 lb a count, 10000 lb becomes 575 + 2400 = 2975.
    return trace.bottomY + static_cast<int32_t>(std::lround((load - trace.minimumLoad) / trace.poundsPerCount));
  };
  // Only the column of the extreme is taken from the card. Its record carries topY or bottomY, the
  // counts of the round loads P and M, so the calibration stays exact. Among equal loads the first
  // one found wins, the upstroke being searched first.
  auto extremeX = [&](bool highest) {
    const HalfPoint* best = &halves.upstroke.front();
    for (const std::vector<HalfPoint>* half : {&halves.upstroke, &halves.downstroke}) {
      for (const HalfPoint& point : *half) {
        if (highest ? point.load > best->load : point.load < best->load) best = &point;
      }
    }
    return x(best->thousandth);
  };

  const std::vector<HalfPoint> upstroke = thousandthsAlong(halves.upstroke, -1, 1000);
  const std::vector<HalfPoint> downstroke = thousandthsAlong(halves.downstroke, 1000, 0);
  const int32_t beginY = y(upstroke.front().load);

  // The operator marks the top and the bottom of the card, then brings the
  // cursor to the beginning point and presses button #0 there.
  trace.records.push_back({extremeX(true), trace.topY, "1"});
  trace.records.push_back({extremeX(false), trace.bottomY, "1"});
  // This point lies two thousandths left of the beginning with button code "0"; traceCard passes
  // over it while it waits for "1".
  trace.records.push_back({kTraceBeginX - 2 * kCountsPerThousandth, beginY, "0"});
  trace.records.push_back({kTraceBeginX, beginY, "1"});
  for (const HalfPoint& point : upstroke) {
    // Code "2" on the record at thousandth 1000 is what makes traceCard end the upstroke and take
    // its turn point.
    trace.records.push_back({x(point.thousandth), y(point.load), point.thousandth == 1000 ? "2" : "0"});
  }
  for (const HalfPoint& point : downstroke) trace.records.push_back({x(point.thousandth), y(point.load), "0"});
  return trace;
}

// The source name goes into a "#" line, so it must itself be a single line.
std::string tabletTraceText(const TabletTrace& trace, const std::string& source) {
  std::ostringstream text;
  text << "# Tablet trace of the digital card " << source << ", made by pumpcard-trace.\n"
       << "# Calibration: peak polished rod load " << trace.peakLoad << " lb (top point), minimum polished rod load "
       << trace.minimumLoad << " lb (bottom point).\n"
       << "# Scales: " << kCountsPerThousandth << " counts a thousandth of the stroke, " << trace.poundsPerCount
       << " lb a count.\n";
  for (const TabletRecord& record : trace.records) {
    text << record.x << ',' << record.y << ',' << record.buttonCode << '\n';
  }
  return text.str();
}

}  // namespace pumpcard
