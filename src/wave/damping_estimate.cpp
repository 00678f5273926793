#include "wave/damping_estimate.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <utility>

namespace pumpcard::wave {
namespace {

/// The load where the half stroke from sample `from` to sample `to`
/// (cyclic) first crosses `level` of position, the search begun at sample
/// `at` (moved on to the piece of the crossing); none when it does not.
/// A half that starts below every level it is asked for, in rising order
/// (or above, in falling order), meets each level first no earlier than
/// the one before: to reach a level further on it has to pass the nearer
/// one. So one walk serves every level.
std::optional<double> loadAtPosition(const std::vector<double>& position, const std::vector<double>& load,
                                     std::size_t& at, std::size_t to, double level) {
  const std::size_t count = position.size();
  for (; at != to; at = (at + 1) % count) {
    const std::size_t next = (at + 1) % count;
    const double a = position[at] - level;
    const double b = position[next] - level;
    if ((a <= 0 && b > 0) || (a >= 0 && b < 0)) {
      const double share = a / (a - b);
      return load[at] + share * (load[next] - load[at]);
    }
  }
  return std::nullopt;
}

/// The median absolute deviation from the median.
double spread(const std::vector<double>& values) {
  const double centre = median(values);
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (double v : values) deviations.push_back(std::fabs(v - centre));
  return median(deviations);
}

/// The loads below which `low` and `high` (not less) of the samples lie,
/// by nearest rank: the samples partly sorted once, the higher rank found
/// among those above the lower.
std::pair<double, double> loadQuantiles(std::vector<double> load, double low, double high) {
  assert(low <= high);
  auto rankOf = [&](double share) {
    return static_cast<std::ptrdiff_t>(share * static_cast<double>(load.size() - 1) + 0.5);
  };
  const auto lower = load.begin() + rankOf(low);
  const auto upper = load.begin() + rankOf(high);
  std::nth_element(load.begin(), lower, load.end());
  const double lowest = *lower;
  std::nth_element(lower, upper, load.end());
  return {lowest, *upper};
}

constexpr std::size_t kLeastLevels = 8;

/// The width of ln D at which the golden sections stop: D known to 1 %,
/// far inside the spread of the D found on noisy cards (tens of per cent),
/// so a narrower bracket would only spend evaluations of the card. From the
/// scan's bracket of two steps of the default range, 10 sections.
constexpr double kDampingTolerance = 0.01;

}  // namespace

double median(std::vector<double> values) {
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

LoadLines loadLines(const std::vector<double>& position, const std::vector<double>& load) {
  const auto [lowest, highest] = std::minmax_element(position.begin(), position.end());
  // The lines' levels by the 10th and 90th percentiles of the load, so that
  // the spike of a tag or a pound does not stretch the range past them.
  const auto [lightest, heaviest] = loadQuantiles(load, 0.1, 0.9);
  const double range = heaviest - lightest;
  const std::size_t bottom = static_cast<std::size_t>(lowest - position.begin());
  const std::size_t top = static_cast<std::size_t>(highest - position.begin());
  const double stroke = *highest - *lowest;
  LoadLines lines;
  if (!(stroke > 0)) return lines;
  constexpr int kLevels = 81;
  const double base = *lowest;
  auto levelOf = [base, stroke](int i) { return base + stroke * (0.1 + 0.8 * i / (kLevels - 1)); };
  // The upstroke rises from the lowest sample through the levels in order,
  // the downstroke falls from the highest through them the other way.
  std::optional<double> up[kLevels];
  std::optional<double> down[kLevels];
  std::size_t rising = bottom;
  std::size_t falling = top;
  for (int i = 0; i < kLevels; ++i) up[i] = loadAtPosition(position, load, rising, top, levelOf(i));
  for (int i = kLevels; i-- > 0;) down[i] = loadAtPosition(position, load, falling, bottom, levelOf(i));
  for (int i = 0; i < kLevels; ++i) {
    if (up[i]) lines.both.push_back(*up[i]);
    if (down[i]) lines.both.push_back(*down[i]);
    if (up[i] && down[i] && range > 0 && *up[i] >= heaviest - range / 4 && *down[i] <= lightest + range / 4) {
      lines.up.push_back(*up[i]);
      lines.down.push_back(*down[i]);
    }
  }
  return lines;
}

double loadLineBow(const std::vector<double>& position, const std::vector<double>& load) {
  const LoadLines lines = loadLines(position, load);
  if (lines.up.size() < kLeastLevels) {
    // No two lines: a pump that carries the same load whichever way its
    // plunger moves (a parted string, a locked pump) has one, flattest at
    // the right D.
    return lines.both.size() >= kLeastLevels ? spread(lines.both) : INFINITY;
  }
  std::vector<double> gaps(lines.up.size());
  for (std::size_t i = 0; i < gaps.size(); ++i) gaps[i] = lines.up[i] - lines.down[i];
  const double gap = spread(gaps);
  const double up = spread(lines.up);
  const double down = spread(lines.down);
  // Each spread over the noise's share of it: the gap holds the noise of
  // both lines, √2 that of one.
  return std::sqrt(gap * gap / 2 + up * up + down * down);
}

DampingFit fitDamping(const PumpCardOfDamping& pumpCard, double low, double high, double surfaceLoadRange) {
  assert(low > 0 && high > low && surfaceLoadRange > 0);
  auto cost = [&](double logD) {
    const PumpCardSamples card = pumpCard(std::exp(logD));
    return loadLineBow(card.position, card.load) / surfaceLoadRange;
  };
  constexpr int kScan = 12;
  const double a = std::log(low);
  const double b = std::log(high);
  const double step = (b - a) / (kScan - 1);
  int best = 0;
  double bestCost = INFINITY;
  double worstCost = 0;
  for (int i = 0; i < kScan; ++i) {
    const double c = cost(a + step * i);
    worstCost = std::max(worstCost, c);
    if (c < bestCost) {
      bestCost = c;
      best = i;
    }
  }
  DampingFit fit;
  fit.atBound = best == 0 || best == kScan - 1;
  // A card the damping hardly changes (no load lines to bow, or lines the
  // noise bows more than any D) leaves the cost within a tenth of its least
  // over a 600-fold range of D.
  fit.flat = !(worstCost > 1.1 * bestCost);
  double left = a + step * std::max(0, best - 1);
  double right = a + step * std::min(kScan - 1, best + 1);
  constexpr double kGolden = 0.6180339887498949;
  double x1 = right - kGolden * (right - left);
  double x2 = left + kGolden * (right - left);
  double c1 = cost(x1);
  double c2 = cost(x2);
  while (right - left > kDampingTolerance) {
    if (c1 < c2) {
      right = x2;
      x2 = x1;
      c2 = c1;
      x1 = right - kGolden * (right - left);
      c1 = cost(x1);
    } else {
      left = x1;
      x1 = x2;
      c1 = c2;
      x2 = left + kGolden * (right - left);
      c2 = cost(x2);
    }
  }
  const double found = c1 < c2 ? x1 : x2;
  fit.residual = std::min(c1, c2);
  fit.damping = std::exp(found);
  if (bestCost < fit.residual) {
    fit.damping = std::exp(a + step * best);
    fit.residual = bestCost;
  }
  if (!std::isfinite(fit.residual)) fit.residual = 1;
  return fit;
}

}  // namespace pumpcard::wave
