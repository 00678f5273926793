#include "forward/rod_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "well/constants.h"
#include "well/rod_properties.h"

namespace pumpcard {
namespace {

struct Section {
  float feet;
  float diameter;
  int16_t type;  ///< 1 steel, 2 fiberglass
};

/// The rod table of the sections and its properties.
struct Rods {
  std::vector<RodEntry> entries;
  RodProperties properties;
  int count() const { return static_cast<int>(entries.size()); }
  double length(int j) const { return entries[static_cast<std::size_t>(j - 1)].lengthIn; }
  double speed(int j) const { return properties.sections[static_cast<std::size_t>(j - 1)].waveSpeed; }
  double stiffness(int j) const { return properties.sections[static_cast<std::size_t>(j - 1)].stiffness; }
};

Rods rodsOf(const std::vector<Section>& sections) {
  Rods rods;
  for (const Section& section : sections) {
    rods.entries.push_back({section.diameter, static_cast<float>(section.feet * 12), section.type});
  }
  rods.properties = rodProperties(rods.entries, kStoredPi);
  return rods;
}

/// A smooth pulse of the polished rod: one cycle of 1 - cos over `width` seconds.
double pulse(double t, double width) {
  return t <= 0 || t >= width ? 0.0 : (1 - std::cos(2 * std::numbers::pi * t / width)) / 2;
}

// A pulse put on the polished rod of an undamped string reaches a free pump
// end after the travel time sum L / c, doubled by the free end; a joint
// passes on 2 Z1 / (Z1 + Z2) of a displacement wave, Z = EA / c the
// impedance of a section.
TEST(RodWave, APulseReachesTheFreeEndAfterTheTravelTimeWithTheJointsTransmission) {
  struct Case {
    const char* name;
    std::vector<Section> sections;
  };
  const Case cases[] = {
      {"5000 ft of 7/8 steel", {{5000, 0.875f, 1}}},
      {"steel over fiberglass", {{2000, 1.0f, 1}, {3000, 1.0f, 2}}},
      {"a 1 in over a 3/4 in steel taper", {{2500, 1.0f, 1}, {2500, 0.75f, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rods rods = rodsOf(c.sections);
    double travel = 0;
    double transmitted = 1;
    for (int j = 1; j <= rods.count(); ++j) {
      travel += rods.length(j) / rods.speed(j);
      if (j > 1) {
        const double above = rods.stiffness(j - 1) / rods.speed(j - 1);
        const double below = rods.stiffness(j) / rods.speed(j);
        transmitted *= 2 * above / (above + below);
      }
    }
    const double dt = 1e-4;
    const double width = 0.05;
    const RodGrid grid = makeRodGrid(rods.entries, rods.properties, dt, 0.0);
    RodMarch march = restingMarch(grid, 0.0);
    double peak = 0;
    double peakTime = 0;
    // Until just before the reflection from the free end returns from the first joint or the top.
    const int steps = static_cast<int>((travel + width) / dt) + 200;
    for (int n = 0; n < steps; ++n) {
      const PumpNodeReach reach = advanceRod(grid, march, pulse((n + 1) * dt, width));
      finishStep(march, reach.free);
      if (march.current.back() > peak) {
        peak = march.current.back();
        peakTime = (n + 1) * dt;
      }
    }
    EXPECT_NEAR(peakTime, travel + width / 2, 5 * dt);
    EXPECT_NEAR(peak, 2 * transmitted, 0.02 * 2 * transmitted);
  }
}

// With no damping the string only stores what the polished rod puts in:
// the work of the top force equals the string's kinetic and strain energy.
TEST(RodWave, WithoutDampingThePolishedRodsWorkIsTheStringsEnergy) {
  const Rods rods = rodsOf({{3000, 0.875f, 1}, {2000, 0.75f, 1}});
  const double dt = 2e-4;
  RodGrid grid = makeRodGrid(rods.entries, rods.properties, dt, 0.0);
  grid.strainDamping = 0;
  RodMarch march = restingMarch(grid, 0.0);
  double work = 0;
  const int steps = 2000;
  for (int n = 0; n < steps; ++n) {
    const PumpNodeReach reach = advanceRod(grid, march, -3 * pulse((n + 1) * dt, 0.1));  // lifted 3 in and back
    const double force = polishedRodForce(grid, march);
    work += force * -(march.next[0] - march.previous[0]) / 2;
    finishStep(march, reach.free);
  }
  double energy = 0;
  for (int i = 0; i < grid.nodeCount(); ++i) {
    const double v = (march.current[i] - march.previous[i]) / dt;
    energy += grid.mass[i] * v * v / 2;
  }
  for (int e = 0; e + 1 < grid.nodeCount(); ++e) {
    const double stretchNow = march.current[e + 1] - march.current[e];
    const double stretchBefore = march.previous[e + 1] - march.previous[e];
    energy += grid.stiffness[e] * stretchNow * stretchBefore / 2;
  }
  EXPECT_GT(work, 0);
  EXPECT_NEAR(energy, work, 1e-3 * work);
}

TEST(RodWave, EveryElementIsCrossedInNoLessThanAStep) {
  const Rods rods = rodsOf({{3000, 1.0f, 1}, {40, 1.5f, 1}, {2000, 0.875f, 2}});
  const RodGrid grid = makeRodGrid(rods.entries, rods.properties, 1e-3, 0.1);
  for (int j = 1; j <= rods.count(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_LE(grid.courant[j], 0.9 + 1e-12);
    EXPECT_GT(grid.courant[j], 0.3);
  }
}

}  // namespace
}  // namespace pumpcard
