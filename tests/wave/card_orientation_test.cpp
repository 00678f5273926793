// Which way a card runs, turning it, and times from the unit's motion.

#include "wave/card_orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "wave/card_timing.h"

namespace pumpcard::wave {
namespace {

// Checks that the sign of a card's loop area tells which way it runs, that turning a card reverses
// its samples and time gaps together, and that sample times can be recovered from positions alone.
// The orientation tests use four-sample cards small enough to work by hand. The timing tests build
// positions from a known motion and hand them back with the period and a stroke shape.
constexpr double kPi = std::numbers::pi;

TEST(CardOrientation, WorkOfARectangleByHand) {
  // Up 100 in at 10,000 lb, down at 4,000 lb: 600,000 in·lb; reversed, minus that.
  const std::vector<double> position = {0, 100, 100, 0};
  const std::vector<double> load = {10000, 10000, 4000, 4000};
  EXPECT_NEAR(loopWork(position, load), 600000, 1e-9);
  EXPECT_EQ(checkOrientation(position, load).orientation, Orientation::AsGiven);
  std::vector<double> times = {0, 1, 2, 3};
  std::vector<double> p = position, l = load;
  // The first sample stays first and the others follow in reverse; with even gaps the times come
  // out unchanged.
  reverseStroke(times, p, l, 4);
  EXPECT_EQ(p, (std::vector<double>{0, 0, 100, 100}));
  EXPECT_EQ(times, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(checkOrientation(p, l).orientation, Orientation::Reversed);
}

TEST(CardOrientation, UnevenTimesAreReversedByTheirGaps) {
  std::vector<double> times = {0, 0.5, 2, 3.5};
  std::vector<double> p = {0, 1, 2, 1};
  std::vector<double> l = {0, 1, 1, 0};
  reverseStroke(times, p, l, 4);
  EXPECT_EQ(times, (std::vector<double>{0, 0.5, 2, 3.5}));
  // With a period of 4 the gaps are 1, 0.5, 1.5 and 1, the last one closing the stroke; taken
  // backwards they put the third sample at 2.5.
  times = {0, 1, 1.5, 3};
  reverseStroke(times, p, l, 4);
  EXPECT_EQ(times, (std::vector<double>{0, 1, 2.5, 3}));
}

TEST(CardOrientation, ALineCannotBeToldEitherWay) {
  const std::vector<double> position = {0, 50, 100, 50};
  // Load is 5000 + 20 × position both up and down, so the loop encloses nothing.
  const std::vector<double> load = {5000, 6000, 7000, 6000};
  const OrientationCheck check = checkOrientation(position, load);
  EXPECT_EQ(check.orientation, Orientation::Unreadable);
  EXPECT_NE(check.reason.find("no area"), std::string::npos);
}

TEST(CardTiming, HarmonicPositionsGiveBackTheirTimes) {
  const double period = 6;
  std::vector<double> position, truth;
  for (int k = 0; k < 100; ++k) {
    const double t = period * k / 100.0;
    truth.push_back(t);
    // Each position between the ends occurs twice, 50 at both 1.5 and 4.5, so only sample order
    // separates upstroke from downstroke.
    position.push_back(50 * (1 - std::cos(2 * kPi * t / period)));
  }
  const std::vector<double> times = timesFromKinematics(position, period, harmonicStrokeShape);
  for (std::size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], truth[k], 1e-6) << k;
}

TEST(CardTiming, NoisyPositionsStillGiveIncreasingTimes) {
  const double period = 6;
  std::vector<double> position;
  // Near the top the noise outweighs the motion: samples 98 to 100 read about 99.95, 99.93 and
  // 100.
  for (int k = 0; k < 200; ++k) position.push_back(50 * (1 - std::cos(2 * kPi * k / 200.0)) + (k % 3 - 1) * 0.05);
  // Any shape that rises once and falls once plugs in: here one whose top
  // comes at 0.55 of the turn.
  auto shape = [](double share) {
    return share < 0.55 ? (1 - std::cos(kPi * share / 0.55)) / 2 : (1 + std::cos(kPi * (share - 0.55) / 0.45)) / 2;
  };
  for (const StrokeShape& s : {StrokeShape(harmonicStrokeShape), StrokeShape(shape)}) {
    const std::vector<double> times = timesFromKinematics(position, period, s);
    for (std::size_t k = 1; k < times.size(); ++k) EXPECT_GT(times[k], times[k - 1]) << k;
    EXPECT_LT(times.back(), period);
  }
}

}  // namespace
}  // namespace pumpcard::wave
