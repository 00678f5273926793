#include "diagnose/pump_card_shape.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "diagnose/running_median.h"

namespace pumpcard {
namespace {

constexpr std::size_t kMinimumPoints = 20;

std::size_t nextIndex(std::size_t k, std::size_t n) { return k + 1 == n ? 0 : k + 1; }
std::size_t previousIndex(std::size_t k, std::size_t n) { return k == 0 ? n - 1 : k - 1; }

/// The median of `values`, which it leaves reordered.
double median(std::vector<double>& values) {
  assert(!values.empty());
  const std::size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
  const double upper = values[half];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
  return (lower + upper) / 2;
}

// The cycle is closed, so the filter wraps around its ends. A running median
// takes off noise without rounding or moving a step, and a valve event is a
// step in time: a running mean would spread it and shift the ramp's ends.
std::vector<double> smoothCycle(const std::vector<double>& values) {
  const std::size_t n = values.size();
  std::size_t width = std::max<std::size_t>(3, n / 50);
  if (width % 2 == 0) ++width;
  return runningMedians(values, width, n - width / 2);
}

// A turn of the stroke lasts: the plunger creeps for several points about its
// extreme (and stands still while a pump tags). The turn is the middle of the
// run of points within a small fraction of the stroke of the extreme.
std::size_t turnIndex(const std::vector<double>& position, std::size_t extreme, double tolerance) {
  const std::size_t n = position.size();
  const double level = position[extreme];
  std::size_t before = 0;
  std::size_t k = previousIndex(extreme, n);
  while (before + 1 < n && std::abs(position[k] - level) <= tolerance) {
    ++before;
    k = previousIndex(k, n);
  }
  std::size_t after = 0;
  k = nextIndex(extreme, n);
  while (after + before + 1 < n && std::abs(position[k] - level) <= tolerance) {
    ++after;
    k = nextIndex(k, n);
  }
  // Step from the run's first point to its middle.
  const std::size_t first = (extreme + n - before) % n;
  return (first + (before + after) / 2) % n;
}

// Two load levels by alternating medians: split at the midpoint of the
// levels, take the median of each side, until the split stops moving.
bool twoLevels(const std::vector<double>& load, double& lower, double& upper) {
  std::vector<double> sorted = load;
  std::sort(sorted.begin(), sorted.end());
  lower = sorted[sorted.size() / 10];
  upper = sorted[sorted.size() - 1 - sorted.size() / 10];
  // The two sides' rooms, kept from pass to pass.
  std::vector<double> low, high;
  low.reserve(load.size());
  high.reserve(load.size());
  for (int pass = 0; pass < 20; ++pass) {
    const double middle = (lower + upper) / 2;
    low.clear();
    high.clear();
    for (double value : load) (value > middle ? high : low).push_back(value);
    if (low.empty() || high.empty()) return false;
    const double newLower = median(low);
    const double newUpper = median(high);
    if (newLower == lower && newUpper == upper) break;
    lower = newLower;
    upper = newUpper;
  }
  return upper > lower;
}

// The arc of the cycle on which the load is high: the circular run [begin, end)
// that holds the most points above the middle level and the fewest below it,
// the largest circular sum of +1 above and -1 below. A pump card is two
// levels joined by two transfers, so nearly every point lies on the side of
// the middle its arc says; when more than a tenth do not, the load is not
// a pump card's and there is no arc. The points where the plunger dwells at
// an end of its stroke (`dwelling`) are left out of that count: the valves
// change over there, and while the rods stretch or give back the load the
// plunger stands and the load may swing about the middle more than once (a
// long, deep string's plunger held at the pump's top stands a quarter of
// the cycle); they belong to neither level.
bool highArc(const std::vector<double>& load, double middle, const std::vector<bool>& dwelling, std::size_t& begin,
             std::size_t& end) {
  const std::size_t n = load.size();
  std::vector<int> sign(n);
  int total = 0;
  for (std::size_t k = 0; k < n; ++k) {
    sign[k] = load[k] > middle ? 1 : -1;
    total += sign[k];
  }
  // The best run that does not wrap, and the worst one (whose complement is
  // the best run that wraps around the end of the arrays).
  int bestSum = sign[0], bestHere = 0, worstSum = sign[0], worstHere = 0;
  std::size_t bestBegin = 0, bestEnd = 1, worstBegin = 0, worstEnd = 1, hereBest = 0, hereWorst = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (bestHere <= 0) {
      bestHere = 0;
      hereBest = k;
    }
    bestHere += sign[k];
    if (bestHere > bestSum) {
      bestSum = bestHere;
      bestBegin = hereBest;
      bestEnd = k + 1;
    }
    if (worstHere >= 0) {
      worstHere = 0;
      hereWorst = k;
    }
    worstHere += sign[k];
    if (worstHere < worstSum) {
      worstSum = worstHere;
      worstBegin = hereWorst;
      worstEnd = k + 1;
    }
  }
  if (bestSum <= 0) return false;
  const bool wrapped = worstSum < 0 && total - worstSum > bestSum && !(worstBegin == 0 && worstEnd == n);
  begin = wrapped ? worstEnd % n : bestBegin;
  end = wrapped ? worstBegin : bestEnd % n;
  if (begin == end) return false;
  // The points on the wrong side of the middle for their arc, the plunger
  // moving.
  int moving = 0;
  int astray = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (dwelling[k]) continue;
    ++moving;
    // [begin, end) on the circle, begin != end: within when it does not
    // wrap, or either side of the wrap when it does.
    const bool inArc = begin < end ? k >= begin && k < end : k >= begin || k < end;
    astray += inArc != (sign[k] > 0);
  }
  return 10 * astray <= moving;
}

std::size_t arcLength(std::size_t begin, std::size_t end, std::size_t n) { return (end + n - begin) % n; }

// The median load of the run first..last (circular), leaving out the points
// in the bottom tenth of the stroke when enough others remain: a tagging
// pump's spike sits there and would pull the lower line down.
double lineOver(const CardShape& shape, std::size_t first, std::size_t last, double from = 0.1, double to = 1) {
  const std::size_t n = shape.count;
  std::vector<double> run, clear;
  run.reserve((last + n - first) % n + 1);
  clear.reserve(run.capacity());
  for (std::size_t k = first;; k = nextIndex(k, n)) {
    run.push_back(shape.rawLoad[k]);
    const double at = strokeFraction(shape, shape.position[k]);
    if (at >= from && at <= to) clear.push_back(shape.rawLoad[k]);
    if (k == last) break;
  }
  return median(clear.size() >= 5 ? clear : run);
}

// The ramps about the two crossings of the middle level, walked out from each
// crossing until the load lies on a line. A walk goes at most half way to the
// other crossing, so a load that never settles cannot carry a ramp across it.
//
// Coulomb friction F (the plunger's, and the rods' on the tubing, which an
// analysis without friction lays on the pump) turns over with the rods
// before the valves change over: at the top the load falls by 2 F from the
// upper line first, while the fluid is still on the plunger, and at the
// bottom it rises by 2 F off the lower line before the travelling valve
// shuts. So the fluid load leaves the upper line on the downstroke from
// 2 F below it, and reaches the upper line on the upstroke from 2 F above
// the lower: the ramps are walked to those shifted lines, and the friction's
// own turnover is no part of a valve's transfer.
void findTransfers(CardShape& shape, std::size_t begin, std::size_t end) {
  const std::size_t n = shape.count;
  // The edge is a share of the load the valves move, friction aside: a
  // gradual compression curve nears the lower line slowly, and an edge
  // widened by the friction would end it early.
  const double fo = valveLoad(shape);
  const double onLower = shape.lowerLine + kEdgeFraction * fo;
  const double onUpper = shape.upperLine - kEdgeFraction * fo;
  const double turnover = 2 * shape.friction;
  const std::size_t highHalf = arcLength(begin, end, n) / 2;
  const std::size_t lowHalf = (n - arcLength(begin, end, n)) / 2;
  const std::vector<double>& load = shape.load;

  std::size_t k = begin;
  for (std::size_t steps = 0; steps < highHalf && load[k] < onUpper; ++steps) k = nextIndex(k, n);
  shape.pickupEnd = k;
  k = previousIndex(begin, n);
  for (std::size_t steps = 0; steps < lowHalf && load[k] > onLower + turnover; ++steps) k = previousIndex(k, n);
  shape.pickupStart = k;
  k = previousIndex(end, n);
  for (std::size_t steps = 0; steps < highHalf && load[k] < onUpper - turnover; ++steps) k = previousIndex(k, n);
  shape.dropStart = k;
  k = end;
  for (std::size_t steps = 0; steps < lowHalf && load[k] > onLower; ++steps) k = nextIndex(k, n);
  shape.dropEnd = k;
}

// Where the valves' transfers cross the middles of the lines friction
// shifts: the drop the middle of the downstroke's lines (the upper shifted
// down by 2 F, and the lower), met first from the middle of the upstroke on
// (a leaking travelling valve lets the load go before the top); the pickup
// the middle of the upstroke's lines, met first after the drop. False when
// either is never met.
bool valveCrossings(const CardShape& shape, std::size_t& begin, std::size_t& end) {
  const std::size_t n = shape.count;
  const double middleDown = shape.lowerLine + valveLoad(shape) / 2;
  const double middleUp = shape.upperLine - valveLoad(shape) / 2;
  bool dropFound = false;
  for (std::size_t step = 0, k = shape.top / 2; step < n; ++step, k = nextIndex(k, n)) {
    if (shape.load[k] < middleDown) {
      end = k;
      dropFound = true;
      break;
    }
  }
  if (!dropFound) return false;
  for (std::size_t step = 0, k = end; step < n; ++step, k = nextIndex(k, n)) {
    if (shape.load[k] > middleUp) {
      begin = k;
      return begin != end;
    }
  }
  return false;
}

template <typename T>
std::vector<T> turned(const std::vector<T>& values, std::size_t start) {
  std::vector<T> out(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) out[k] = values[(k + start) % values.size()];
  return out;
}

}  // namespace

double cardArea(const std::vector<double>& position, const std::vector<double>& load) {
  assert(position.size() == load.size());
  const std::size_t n = position.size();
  double area = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t next = (k + 1) % n;
    area += (load[k] + load[next]) / 2 * (position[next] - position[k]);
  }
  return area;
}

std::size_t inputIndex(const CardShape& shape, std::size_t turnedIndex) {
  return (turnedIndex + shape.start) % shape.count;
}

bool onUpstroke(const CardShape& shape, std::size_t turnedIndex) { return turnedIndex <= shape.top; }

double fluidLoad(const CardShape& shape) { return shape.upperLine - shape.lowerLine; }

double valveLoad(const CardShape& shape) { return fluidLoad(shape) - 2 * shape.friction; }

double valveFraction(const CardShape& shape, double load, bool downstroke) {
  const double valve = valveLoad(shape);
  if (!(valve > 0)) return 0;
  return (load - shape.lowerLine - (downstroke ? 0 : 2 * shape.friction)) / valve;
}

double grossStroke(const CardShape& shape) { return shape.topPosition - shape.bottomPosition; }

double strokeFraction(const CardShape& shape, double position) {
  const double stroke = grossStroke(shape);
  return stroke > 0 ? (position - shape.bottomPosition) / stroke : 0;
}

double loadFraction(const CardShape& shape, double load) {
  const double fo = fluidLoad(shape);
  return fo > 0 ? (load - shape.lowerLine) / fo : 0;
}

ShapeTrace traceCardShape(const std::vector<double>& position, const std::vector<double>& load) {
  ShapeTrace trace;
  CardShape& shape = trace.shape;
  if (position.size() != load.size()) {
    trace.fault = "the card's positions and loads differ in number";
    return trace;
  }
  if (position.size() < kMinimumPoints) {
    trace.fault = "the card has fewer than 20 points";
    return trace;
  }
  for (std::size_t k = 0; k < position.size(); ++k) {
    if (!std::isfinite(position[k]) || !std::isfinite(load[k])) {
      trace.fault = "the card holds a value that is not a number";
      return trace;
    }
  }
  const std::size_t n = position.size();
  shape.count = n;

  const std::vector<double> smoothPosition = smoothCycle(position);
  const auto [lowest, highest] = std::minmax_element(smoothPosition.begin(), smoothPosition.end());
  const double span = *highest - *lowest;
  if (!(span > 0.01)) {
    trace.fault = "the plunger does not move: no stroke to read";
    return trace;
  }
  const double turnTolerance = kArrivalFraction * span;
  shape.start = turnIndex(smoothPosition, static_cast<std::size_t>(lowest - smoothPosition.begin()), turnTolerance);
  shape.position = turned(smoothPosition, shape.start);
  shape.rawLoad = turned(load, shape.start);
  shape.load = smoothCycle(shape.rawLoad);
  shape.bottomPosition = *lowest;
  shape.topPosition = *highest;
  const auto top = std::max_element(shape.position.begin(), shape.position.end());
  shape.top = turnIndex(shape.position, static_cast<std::size_t>(top - shape.position.begin()), turnTolerance);
  shape.topArrival = shape.top;
  for (std::size_t k = 0; k <= shape.top; ++k) {
    if (shape.position[k] >= shape.topPosition - turnTolerance) {
      shape.topArrival = k;
      break;
    }
  }
  shape.bottomArrival = n;
  for (std::size_t k = shape.top; k < n; ++k) {
    if (shape.position[k] <= shape.bottomPosition + turnTolerance) {
      shape.bottomArrival = k;
      break;
    }
  }

  std::vector<double> residual(n);
  for (std::size_t k = 0; k < n; ++k) residual[k] = std::abs(shape.rawLoad[k] - shape.load[k]);
  shape.loadNoise = 1.4826 * median(residual);

  if (!twoLevels(shape.load, shape.lowerLine, shape.upperLine) ||
      !(fluidLoad(shape) > 6 * shape.loadNoise) ||
      !(fluidLoad(shape) > 1e-6 * std::max(std::abs(shape.upperLine), std::abs(shape.lowerLine)))) {
    trace.fault = "the load is flat: no fluid load stands out of the noise";
    return trace;
  }
  // Where the plunger stands: it moves under the arrival's share of the
  // stroke a point, a fifth of its mean speed on a card of 200 points.
  std::vector<bool> dwelling(n);
  for (std::size_t k = 0; k < n; ++k) {
    dwelling[k] = std::abs(shape.position[nextIndex(k, n)] - shape.position[previousIndex(k, n)]) <= 2 * turnTolerance;
  }
  // The lines from all points first, then from the points between the ramps
  // only, and the ramps found again about the better lines.
  for (int pass = 0; pass < 3; ++pass) {
    std::size_t begin = 0, end = 0;
    if (!highArc(shape.load, (shape.lowerLine + shape.upperLine) / 2, dwelling, begin, end)) {
      trace.fault = "the load does not part into an upstroke and a downstroke level";
      return trace;
    }
    findTransfers(shape, begin, end);
    if (pass == 2) break;
    const double upper = lineOver(shape, shape.pickupEnd, shape.dropStart);
    const double lower = lineOver(shape, shape.dropEnd, shape.pickupStart);
    if (!(upper - lower > 6 * shape.loadNoise) || !(upper > lower)) break;
    shape.upperLine = upper;
    shape.lowerLine = lower;
  }
  // The friction is read off the lines once they stand: a downstroke line
  // below zero, when it is beyond the lines' edge. The valves' transfers
  // then cross the middles of the shifted lines, which the middle of the
  // two lines need not lie between (a friction over half the fluid load
  // leaves a pounding barrel's plateau, Fo - F, below it).
  const double friction = std::max(0.0, -shape.lowerLine);
  if (friction > kEdgeFraction * fluidLoad(shape) && friction < 0.4 * fluidLoad(shape)) {
    shape.friction = friction;
    std::size_t begin = 0, end = 0;
    if (valveCrossings(shape, begin, end)) findTransfers(shape, begin, end);
  }
  // The plunger carries the fluid on the upstroke: the high arc must hold
  // most of it, or the card is upside down or not a pump card.
  std::size_t highOnUpstroke = 0;
  for (std::size_t k = 0; k <= shape.top; ++k) {
    if (loadFraction(shape, shape.load[k]) > 0.5) ++highOnUpstroke;
  }
  if (2 * highOnUpstroke < shape.top + 1) {
    trace.fault = "the load is not high on the upstroke: not a pump card the right way up";
    return trace;
  }
  // The line the plunger lifts the fluid on: the upstroke's part of the
  // upper line alone, for a barrel that holds the load into the downstroke
  // holds it at its void's or its gas's pressure, not the intake's; and its
  // middle, from a fifth to four fifths of the stroke, clear of the pickup,
  // a tag's blow at the top, a leak's early unload and the friction's
  // turnover, which an analysis without Coulomb friction lets begin while
  // its plunger still rises the last 6-12 % of the stroke.
  const std::size_t upEnd = std::min(shape.dropStart, shape.top);
  shape.upstrokeLine = shape.pickupEnd < upEnd ? lineOver(shape, shape.pickupEnd, upEnd, 0.2, 0.8) : shape.upperLine;
  return trace;
}

}  // namespace pumpcard
