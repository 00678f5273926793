#include "wave/card_timing.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace pumpcard::wave {
namespace {

/// The share of a turn in [from, to] where the shape, monotone there, takes
/// `height`: bisection to well below a microsecond of any stroke.
double turnShareAt(const StrokeShape& shape, double height, double from, double to) {
  const bool rising = shape(to) > shape(from);
  double low = from;
  double high = to;
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2;
    if ((shape(middle) < height) == rising) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return (low + high) / 2;
}

/// Pool adjacent violators: the nearest nondecreasing sequence, then each
/// pooled run spread evenly from its value toward the next run's.
void makeIncreasing(std::vector<double>& values, double end) {
  struct Block {
    double sum;
    std::size_t count;
  };
  std::vector<Block> blocks;
  for (double v : values) {
    blocks.push_back({v, 1});
    while (blocks.size() > 1 && blocks[blocks.size() - 2].sum / static_cast<double>(blocks[blocks.size() - 2].count) >=
                                    blocks.back().sum / static_cast<double>(blocks.back().count)) {
      blocks[blocks.size() - 2].sum += blocks.back().sum;
      blocks[blocks.size() - 2].count += blocks.back().count;
      blocks.pop_back();
    }
  }
  std::size_t k = 0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const double mean = blocks[b].sum / static_cast<double>(blocks[b].count);
    const double next = b + 1 < blocks.size() ? blocks[b + 1].sum / static_cast<double>(blocks[b + 1].count) : end;
    const double step = (next - mean) / static_cast<double>(blocks[b].count);
    for (std::size_t i = 0; i < blocks[b].count; ++i) values[k++] = mean + step * static_cast<double>(i);
  }
}

}  // namespace

double harmonicStrokeShape(double turnShare) { return (1 - std::cos(2 * std::numbers::pi * turnShare)) / 2; }

std::vector<double> timesFromKinematics(const std::vector<double>& position, double period, const StrokeShape& shape) {
  const std::size_t count = position.size();
  assert(count >= 2 && period > 0);
  // The top of the stroke: the highest of a fine scan of the turn, refined
  // by golden sections.
  constexpr int kScan = 2000;
  int best = 0;
  for (int i = 1; i < kScan; ++i) {
    if (shape(static_cast<double>(i) / kScan) > shape(static_cast<double>(best) / kScan)) best = i;
  }
  double low = std::max(0.0, (best - 1.0) / kScan);
  double high = std::min(1.0, (best + 1.0) / kScan);
  for (int i = 0; i < 60; ++i) {
    const double a = low + (high - low) * 0.382;
    const double b = low + (high - low) * 0.618;
    if (shape(a) < shape(b)) {
      low = a;
    } else {
      high = b;
    }
  }
  const double top = (low + high) / 2;

  const auto [lowest, highest] = std::minmax_element(position.begin(), position.end());
  const double stroke = *highest - *lowest;
  const std::size_t topSample = static_cast<std::size_t>(highest - position.begin());
  std::vector<double> share(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double height = stroke > 0 ? (position[k] - *lowest) / stroke : 0;
    share[k] = k <= topSample ? turnShareAt(shape, height, 0, top) : turnShareAt(shape, height, top, 1);
  }
  share[0] = 0;
  makeIncreasing(share, 1);
  // A last sample read at the very bottom would fall on the next stroke's
  // first: every sample keeps a quarter of an even spacing from its
  // neighbours and the last that much before the period ends.
  const double least = 0.25 / static_cast<double>(count);
  for (std::size_t k = count - 1; k >= 1; --k) share[k] = std::min(share[k], (k + 1 == count ? 1 : share[k + 1]) - least);
  for (std::size_t k = 1; k < count; ++k) share[k] = std::max(share[k], share[k - 1] + least);
  std::vector<double> times(count);
  for (std::size_t k = 0; k < count; ++k) times[k] = share[k] * period;
  return times;
}

}  // namespace pumpcard::wave
