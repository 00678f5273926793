#include "forward/rod_wave.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "base/fault.h"

namespace pumpcard {
namespace {

/// The strain-rate (internal) damping time, in time steps. It takes the
/// waves a step or two long out within tens of steps and leaves the waves
/// of the stroke all but untouched: its damping ratio goes with the
/// frequency, omega tau / 2.
constexpr double kStrainDampingSteps = 0.05;

[[noreturn]] void refuse(const char* what) { raiseFault(error::kInvalidOperation, Location::SimulatedRodGrid, what); }

}  // namespace

RodGrid makeRodGrid(const std::vector<RodEntry>& entries, const RodProperties& properties, double timeStep,
                    double damping) {
  const std::size_t sections = entries.size();
  if (!(timeStep > 0) || sections < 1 || properties.sections.size() != sections) {
    refuse("a rod string and a time step above 0");
  }
  RodGrid grid;
  grid.timeStep = timeStep;
  grid.damping = damping;
  grid.strainDamping = kStrainDampingSteps * timeStep;
  grid.courant.assign(sections + 1, 0.0);
  grid.mass.assign(1, 0.0);
  grid.nodeLength.assign(1, 0.0);
  // The compliance (in/lb) of short sections above the first element, to
  // be put in series with it.
  double heldCompliance = 0;
  for (std::size_t n = 1; n <= sections; ++n) {
    const double length = entries[n - 1].lengthIn;
    const double speed = properties.sections[n - 1].waveSpeed;
    const double ea = properties.sections[n - 1].stiffness;
    if (!(length > 0 && speed > 0 && ea > 0)) {
      refuse("rod section length, wave speed and stiffness above 0");
    }
    const int elements = static_cast<int>(std::floor(kCourantLimit * length / (speed * timeStep)));
    const double sectionMass = ea * length / (speed * speed);
    if (elements < 1) {
      // A section a wave crosses in less than a step (a pony rod) is a
      // spring in series with the element it joins and a mass at the
      // joint: its own waves are far shorter than the stroke's, and the
      // joined element, softer and heavier, keeps the step stable.
      // The tension at its top is the force of the element it is in series
      // with (a spring in series carries one force): the last element, or
      // for a section above the first element, that element.
      grid.mass.back() += sectionMass;
      grid.nodeLength.back() += length;  // its rubbing on the tubing rides with that mass
      if (grid.stiffness.empty()) {
        heldCompliance += length / ea;
        grid.sectionTopNode.push_back(static_cast<int>(grid.mass.size()) - 1);
      } else {
        grid.stiffness.back() = 1 / (1 / grid.stiffness.back() + length / ea);
        grid.sectionTopNode.push_back(static_cast<int>(grid.stiffness.size()) - 1);
      }
      continue;
    }
    const double dx = length / elements;
    grid.courant[n] = speed * timeStep / dx;
    const double elementMass = ea * dx / (speed * speed);
    grid.sectionTopNode.push_back(static_cast<int>(grid.mass.size()) - 1);
    for (int e = 0; e < elements; ++e) {
      grid.stiffness.push_back(ea / dx);
      grid.mass.back() += elementMass / 2;
      grid.mass.push_back(elementMass / 2);
      grid.nodeLength.back() += dx / 2;
      grid.nodeLength.push_back(dx / 2);
    }
    if (heldCompliance > 0) {
      const std::size_t first = grid.stiffness.size() - static_cast<std::size_t>(elements);
      grid.stiffness[first] = 1 / (1 / grid.stiffness[first] + heldCompliance);
      heldCompliance = 0;
    }
  }
  if (grid.stiffness.empty()) refuse("a time step no longer than a wave takes to cross the longest section");
  grid.topRodStiffness = properties.sections.front().stiffness;
  grid.bottomRodStiffness = properties.sections.back().stiffness;
  return grid;
}

RodMarch restingMarch(const RodGrid& grid, double displacement) {
  const std::size_t nodes = static_cast<std::size_t>(grid.nodeCount());
  return {std::vector<double>(nodes, displacement), std::vector<double>(nodes, displacement),
          std::vector<double>(nodes, displacement)};
}

PumpNodeReach advanceRod(const RodGrid& grid, RodMarch& march, double topNext) {
  // m (U+ - 2U + U-) / dt² = F - D m (U+ - U-) / (2 dt), solved for U+, with
  // each spring's force k (dU + tau d(dU)/dt), its rate of stretch taken
  // over the last step.
  const double dt = grid.timeStep;
  const double g = grid.damping * dt / 2;
  const double keep = 2 / (1 + g);
  const double recall = (1 - g) / (1 + g);
  const double scale = dt * dt / (1 + g);
  const double rate = grid.strainDamping / dt;
  const int last = grid.nodeCount() - 1;
  const double* u = march.current.data();
  const double* before = march.previous.data();
  double* after = march.next.data();
  const double* k = grid.stiffness.data();
  const double* m = grid.mass.data();
  auto spring = [&](int e) {
    const double stretch = u[e + 1] - u[e];
    return k[e] * (stretch + rate * (stretch - (before[e + 1] - before[e])));
  };
  after[0] = topNext;
  double springAbove = spring(0);
  for (int i = 1; i < last; ++i) {
    const double springBelow = spring(i);
    after[i] = keep * u[i] - recall * before[i] + scale * (springBelow - springAbove) / m[i];
    springAbove = springBelow;
  }
  if (!grid.friction.empty()) {
    // The friction moves U+ by scale f / m against the motion; a node that
    // would not move past U- with it stands (its centred velocity is 0).
    for (int i = 1; i < last; ++i) {
      const double slip = scale * grid.friction[static_cast<std::size_t>(i)] / m[i];
      const double travel = after[i] - before[i];
      after[i] = travel > slip ? after[i] - slip : travel < -slip ? after[i] + slip : before[i];
    }
  }
  PumpNodeReach reach;
  reach.free = keep * u[last] - recall * before[last] - scale * springAbove / m[last];
  reach.compliance = scale / m[last];
  return reach;
}

void finishStep(RodMarch& march, double pumpNext) {
  march.next.back() = pumpNext;
  std::swap(march.previous, march.current);
  std::swap(march.current, march.next);
}

double polishedRodForce(const RodGrid& grid, const RodMarch& march) {
  const double dt = grid.timeStep;
  const double m = grid.mass[0];
  const double acceleration = (march.next[0] - 2 * march.current[0] + march.previous[0]) / (dt * dt);
  const double velocity = (march.next[0] - march.previous[0]) / (2 * dt);
  const double stretch = march.current[1] - march.current[0];
  const double stretchRate = (stretch - (march.previous[1] - march.previous[0])) / dt;
  const double friction = grid.friction.empty() || velocity == 0 ? 0.0 : std::copysign(grid.friction[0], velocity);
  return grid.stiffness[0] * (stretch + grid.strainDamping * stretchRate) - m * acceleration -
         grid.damping * m * velocity - friction;
}

double elementForce(const RodGrid& grid, const RodMarch& march, int element) {
  const std::size_t e = static_cast<std::size_t>(element);
  const double stretch = march.current[e + 1] - march.current[e];
  const double lastStretch = march.previous[e + 1] - march.previous[e];
  return grid.stiffness[e] * (stretch + grid.strainDamping * (stretch - lastStretch) / grid.timeStep);
}

double frictionPower(const RodGrid& grid, const RodMarch& march) {
  double power = 0;
  for (std::size_t i = 0; i < grid.friction.size(); ++i) {
    power += grid.friction[i] * std::fabs(march.next[i] - march.previous[i]) / (2 * grid.timeStep);
  }
  return power;
}

double dampingPower(const RodGrid& grid, const RodMarch& march) {
  // Each force times the velocity the march moves its node or spring with.
  const double dt = grid.timeStep;
  double viscous = 0;
  for (std::size_t i = 0; i < grid.mass.size(); ++i) {
    const double v = (march.next[i] - march.previous[i]) / (2 * dt);
    viscous += grid.mass[i] * v * v;
  }
  double internal = 0;
  for (std::size_t e = 0; e + 1 < grid.mass.size(); ++e) {
    const double lastRate = ((march.current[e + 1] - march.current[e]) - (march.previous[e + 1] - march.previous[e])) / dt;
    const double rate = ((march.next[e + 1] - march.next[e]) - (march.previous[e + 1] - march.previous[e])) / (2 * dt);
    internal += grid.stiffness[e] * lastRate * rate;
  }
  return grid.damping * viscous + grid.strainDamping * internal;
}

}  // namespace pumpcard
