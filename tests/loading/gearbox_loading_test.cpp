#include "loading/gearbox_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <numbers>
#include <vector>

#include "well/pumping_unit.h"

namespace pumpcard {
namespace {

constexpr double kPi = std::numbers::pi;

/// A card's rod torque on a conventional unit: the unit's torque factors
/// at 500 steady crank angles from the bottom, times a load that carries the
/// fluid on the upstroke and rings on both halves.
struct RodTorqueCase {
  std::vector<double> angle;
  std::vector<double> rodTorque;
};
RodTorqueCase conventionalCard(double fluidLoadLb, double unbalanceLb) {
  const PumpingUnit unit{111.0, 96.05, 96.0, 151.34, 114.0, 37.0, CrankRotation::Counterclockwise};
  const StrokeEnds ends = strokeEnds(unit);
  RodTorqueCase c;
  std::vector<double> factors;
  std::vector<double> loads;
  for (int i = 0; i < 500; ++i) {
    const double angle = ends.bottomCrankAngle + 2 * kPi * i / 500;
    const double fraction = polishedRodFraction(unit, ends, angle);
    const bool up = torqueFactor(unit, angle) >= 0;
    c.angle.push_back(angle);
    factors.push_back(torqueFactor(unit, angle));
    loads.push_back(4000 + (up ? fluidLoadLb : 0) + 800 * std::sin(6 * kPi * fraction));
  }
  c.rodTorque = rodLoadTorque(factors, loads, unbalanceLb);
  return c;
}

double sweptPeak(const RodTorqueCase& c, double moment, double phase) {
  double peak = 0;
  for (std::size_t i = 0; i < c.angle.size(); ++i) {
    peak = std::max(peak, std::fabs(c.rodTorque[i] - moment * std::sin(c.angle[i] + phase)));
  }
  return peak;
}

// The advised counterbalance against a brute-force sweep of M in steps of
// 300 in-lb: the advised peak is never above the sweep's least
// and the moment lies within 0.5 % of the sweep's.
TEST(GearboxLoading, TheAdvisedCounterbalanceIsTheSweepsMinimum) {
  struct Case {
    const char* what;
    double fluidLoadLb, unbalanceLb, phaseDeg;
  };
  const Case cases[] = {
      {"3000 lb fluid load", 3000, 0, 0},
      {"6000 lb, 500 lb unbalance", 6000, 500, 0},
      {"4500 lb, -300 lb unbalance, phase 10 degrees", 4500, -300, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const RodTorqueCase c = conventionalCard(k.fluidLoadLb, k.unbalanceLb);
    const double phase = k.phaseDeg * kPi / 180;
    const CounterbalanceAdvice advice = bestCounterbalance(c.rodTorque, counterbalanceSines(c.angle, phase));
    double bestMoment = 0;
    double bestPeak = INFINITY;
    for (int step = 0; step <= 10000; ++step) {
      const double moment = 3e6 * step / 10000;
      const double peak = sweptPeak(c, moment, phase);
      if (peak < bestPeak) {
        bestPeak = peak;
        bestMoment = moment;
      }
    }
    EXPECT_LE(advice.peakTorqueInLb, bestPeak * (1 + 1e-12));
    EXPECT_NEAR(advice.momentInLb, bestMoment, 0.005 * bestMoment);
    EXPECT_NEAR(advice.peakTorqueInLb, sweptPeak(c, advice.momentInLb, phase), 1e-6);
    ::testing::Test::RecordProperty(std::string(k.what) + ": advised vs swept moment %",
                                    std::to_string(100 * (advice.momentInLb - bestMoment) / bestMoment));
  }
}

// The advised peak is the plain loop's max |a_i - M s_i| at the advised
// moment to the last bit, whatever the number of points (the search takes
// the points several at a time and the last few one by one), and wherever
// the largest lies, the first point or the last.
TEST(GearboxLoading, TheAdvisedPeakIsThePlainLoopsToTheBit) {
  for (std::size_t count = 1; count <= 19; ++count) {
    for (const bool atEnd : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (atEnd ? " points, largest last" : " points, largest first"));
      std::vector<double> rod(count);
      std::vector<double> angles(count);
      for (std::size_t i = 0; i < count; ++i) {
        angles[i] = 2 * kPi * (static_cast<double>(i) + 0.5) / static_cast<double>(count);
        rod[i] = 1000 * std::sin(angles[i]) + 137 * std::cos(3 * angles[i]);
      }
      rod[atEnd ? count - 1 : 0] += 5000;
      const std::vector<double> sines = counterbalanceSines(angles, 0.1);
      const CounterbalanceAdvice advice = bestCounterbalance(rod, sines);
      double plain = 0;
      for (std::size_t i = 0; i < count; ++i) plain = std::max(plain, std::fabs(rod[i] - advice.momentInLb * sines[i]));
      EXPECT_EQ(advice.peakTorqueInLb, plain);
    }
  }
}

// T = TF (W - SU) - M sin(theta + tau) at hand-picked points.
TEST(GearboxLoading, TheNetTorqueByHand) {
  const std::vector<double> rod = rodLoadTorque({40, -30, 10}, {10000, 6000, 8000}, 1000);
  EXPECT_EQ(rod, (std::vector<double>{360000, -150000, 70000}));
  const std::vector<double> angles{kPi / 2, 3 * kPi / 2, kPi};
  const std::vector<double> counterweights = counterbalanceTorque(counterbalanceSines(angles, 0), 200000);
  EXPECT_NEAR(counterweights[0], 200000, 1e-9);
  EXPECT_NEAR(counterweights[1], -200000, 1e-9);
  EXPECT_NEAR(counterweights[2], 0, 1e-9);
  std::vector<double> net(rod.size());
  for (std::size_t i = 0; i < rod.size(); ++i) net[i] = rod[i] - counterweights[i];
  const PeakTorque peak = peakNetTorque(net);  // 160000, 50000, 70000
  EXPECT_NEAR(peak.torqueInLb, 160000, 1e-9);
  EXPECT_EQ(peak.index, 0u);
  EXPECT_DOUBLE_EQ(ratingLoadingPct(-160000, 320000), 50);
}

}  // namespace
}  // namespace pumpcard
