#include "diagnose/running_median.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pumpcard {
namespace {

/// The definition: each run copied out afresh and ordered by nth_element.
std::vector<double> afreshMedians(const std::vector<double>& values, std::size_t width, std::size_t offset) {
  const std::size_t n = values.size();
  std::vector<double> middles(n);
  std::vector<double> run(width);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t j = 0; j < width; ++j) run[j] = values[(k + offset + j) % n];
    std::nth_element(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(width / 2), run.end());
    middles[k] = run[width / 2];
  }
  return middles;
}

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The sliding run gives the fresh run's middle to the bit: odd and even
// widths, a width of one and of the whole cycle, runs that wrap, repeated
// values, and zeros of both signs (the one place where equal values differ
// in their bits).
TEST(RunningMedian, EveryMiddleIsTheFreshRunsToTheBit) {
  std::vector<double> ringing(97);
  for (std::size_t k = 0; k < ringing.size(); ++k) {
    ringing[k] = 1000 * std::sin(0.37 * static_cast<double>(k)) + (k % 7 == 0 ? 250.0 : 0.0);
  }
  std::vector<double> steps(60);
  for (std::size_t k = 0; k < steps.size(); ++k) steps[k] = k < 20 ? 4000 : k < 41 ? 1500 : 4000;
  std::vector<double> zeros(40);
  for (std::size_t k = 0; k < zeros.size(); ++k) zeros[k] = k % 3 == 0 ? -0.0 : k % 5 == 0 ? 2.5 : k % 4 == 0 ? -1.0 : 0.0;
  struct Case {
    const char* what;
    const std::vector<double>* values;
    std::size_t width, offset;
  };
  const Case cases[] = {
      {"ringing, 11 centred", &ringing, 11, 97 - 5},
      {"ringing, 19 ahead", &ringing, 19, 0},
      {"ringing, 2 ahead", &ringing, 2, 0},
      {"ringing, 1", &ringing, 1, 3},
      {"ringing, the whole cycle", &ringing, 97, 50},
      {"steps, 7 centred", &steps, 7, 60 - 3},
      {"steps, 20 ahead", &steps, 20, 0},
      {"zeros of both signs, 3 centred", &zeros, 3, 40 - 1},
      {"zeros of both signs, 6 ahead", &zeros, 6, 0},
      {"zeros of both signs, 9 centred", &zeros, 9, 40 - 4},
      {"the doc's example", nullptr, 3, 3},
  };
  const std::vector<double> example{5, 1, 9, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double>& values = c.values ? *c.values : example;
    const std::vector<double> sliding = runningMedians(values, c.width, c.offset);
    const std::vector<double> afresh = afreshMedians(values, c.width, c.offset);
    ASSERT_EQ(sliding.size(), values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
      SCOPED_TRACE("point " + std::to_string(k));
      EXPECT_EQ(bits(sliding[k]), bits(afresh[k]));
    }
  }
  EXPECT_EQ(runningMedians(example, 3, 3), (std::vector<double>{4, 5, 4, 5}));
}

}  // namespace
}  // namespace pumpcard
