/*
 * Integrates load over position around the closed stroke, reads the card's direction from the sign
 * of that work, and can turn the samples and their times around in place. checkOrientation only
 * judges; reversing is left to its caller.
 */
#include "wave/card_orientation.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace pumpcard::wave {

double loopWork(const std::vector<double>& position, const std::vector<double>& load) {
  assert(position.size() == load.size());
  double work = 0;
  const std::size_t count = position.size();
  for (std::size_t k = 0; k < count; ++k) {
    // The last sample pairs with the first, closing the loop. Positions 0, 10, 10, 0 with loads 5,
    // 5, 1, 1 give 50 + 0 - 10 + 0 = 40.
    const std::size_t next = (k + 1) % count;
    work += (load[k] + load[next]) / 2 * (position[next] - position[k]);
  }
  return work;
}

OrientationCheck checkOrientation(const std::vector<double>& position, const std::vector<double>& load) {
  OrientationCheck check;
  check.workInLb = loopWork(position, load);
  // Needs at least one sample, as the iterators are dereferenced.
  const auto [lowP, highP] = std::minmax_element(position.begin(), position.end());
  const auto [lowL, highL] = std::minmax_element(load.begin(), load.end());
  const double box = (*highP - *lowP) * (*highL - *lowL);
  // Negated so that a NaN, or a flat card's 0 > 0, also counts as unreadable.
  if (!(std::fabs(check.workInLb) > 1e-3 * box)) {
    check.orientation = Orientation::Unreadable;
    check.reason = "the card encloses no area (polished-rod work " + std::to_string(check.workInLb) +
                   " in-lb), so it cannot be told which way it runs";
  } else if (check.workInLb < 0) {
    check.orientation = Orientation::Reversed;
  }
  return check;
}

void reverseStroke(std::vector<double>& times, std::vector<double>& position, std::vector<double>& load,
                   double period) {
  const std::size_t count = position.size();
  std::reverse(position.begin() + 1, position.end());
  std::reverse(load.begin() + 1, load.end());
  if (times.empty()) return;
  assert(times.size() == count);
  std::vector<double> turned(count);
  // Times 0, 1, 2 with period 4 become 0, 2, 3: gaps 1, 1, 2 turn into 2, 1, 1.
  turned[0] = times[0];
  // Sample k of the reversed stroke was sample count - k, which lay
  // times[count - k] - times[0] after the start: it now lies that much
  // before the end of the period.
  for (std::size_t k = 1; k < count; ++k) turned[k] = times[0] + period - (times[count - k] - times[0]);
  times = std::move(turned);
}

}  // namespace pumpcard::wave
