#include "diagnose/running_median.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace pumpcard {

// The run is kept sorted as it slides: one value leaves and one comes in at
// each step, and the one that comes in is moved along from the leaving
// one's place to its own. A middle is the same value in whatever order the
// run holds its values, save a zero: +0 and -0 sort alike, so which of them
// the run holds at its middle, and which one leaves when the other does,
// is the sort's choice. A middle that is zero is taken again from its run
// as std::nth_element orders it, so that its sign is the one a run taken
// afresh at each point would give.
std::vector<double> runningMedians(const std::vector<double>& values, std::size_t width, std::size_t offset) {
  const std::size_t n = values.size();
  assert(width >= 1 && width <= n);
  const std::size_t half = width / 2;
  auto at = [&](std::size_t k) { return values[k % n]; };
  std::vector<double> afresh(width);
  auto middleAfresh = [&](std::size_t k) {
    for (std::size_t j = 0; j < width; ++j) afresh[j] = at(k + offset + j);
    std::nth_element(afresh.begin(), afresh.begin() + static_cast<std::ptrdiff_t>(half), afresh.end());
    return afresh[half];
  };
  std::vector<double> run(width);
  for (std::size_t j = 0; j < width; ++j) run[j] = at(offset + j);
  std::sort(run.begin(), run.end());
  std::vector<double> middles(n);
  // The indices of the value that leaves the run and the one that comes in.
  std::size_t leaves = offset % n;
  std::size_t comes = (offset + width) % n;
  auto step = [n](std::size_t& index) { index = index + 1 == n ? 0 : index + 1; };
  for (std::size_t k = 0; k < n; ++k) {
    middles[k] = run[half] == 0 ? middleAfresh(k) : run[half];
    if (k + 1 == n) break;
    const double leaving = values[leaves];
    const double coming = values[comes];
    step(leaves);
    step(comes);
    assert(std::isfinite(leaving) && std::isfinite(coming));
    std::size_t i = static_cast<std::size_t>(std::lower_bound(run.begin(), run.end(), leaving) - run.begin());
    assert(i < width && run[i] == leaving);
    if (coming > leaving) {
      for (; i + 1 < width && run[i + 1] < coming; ++i) run[i] = run[i + 1];
    } else {
      for (; i > 0 && run[i - 1] > coming; --i) run[i] = run[i - 1];
    }
    run[i] = coming;
  }
  return middles;
}

}  // namespace pumpcard
