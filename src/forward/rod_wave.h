#pragma once
// The rod string as a chain of lumped masses and springs, marched in time by
// central differences. Each section of length L, stiffness EA and wave speed
// c is cut into n = floor(0.9 L / (c dt)) equal elements, so a wave crosses
// an element in no less than one time step (Courant number c dt / dx <= 0.9). An element of length dx is a
// spring EA / dx with half its mass EA dx / c^2 on each end node; a node at a
// joint carries half an element of each section, so displacement is one
// value there and the force EA dU/dx is the same spring force on both sides.
// Each node obeys
//
//   m a = (force of the spring below) - (force of the spring above) - D m v,
//
// the lumped form of U_tt = c^2 U_xx - D U_t. A section too short for one
// element (a pony rod of a few feet) is a spring EA / L in series with the
// element it joins and its whole mass EA L / c^2 at the joint, so that the
// step does not shrink to the crossing of the shortest section. The springs also carry a
// small strain-rate force k tau d(dU)/dt, tau = dt / 20: the march's own
// waves one or two elements long (which a valve that shuts in one step
// starts, and which no rod carries) die out in tens of steps, while its
// damping ratio omega tau / 2 is a few thousandths of the viscous one over the
// waves of the stroke; it vanishes as dt does. U is the displacement from the
// rod's static position, inches, positive downward; gravity and buoyancy are
// in the static position, not in the march (as the analysis treats them).
// A node may carry a Coulomb friction f against the tubing, solved with the
// step: the centred velocity (U+ - U-) / 2dt takes the sign the friction
// opposes, or is 0 when a force up to f holds the node.

#include <vector>

#include "well/rod_properties.h"

namespace pumpcard {

/// The largest Courant number of an element: below 1 by the margin the
/// strain-rate damping needs to keep the march stable, (1 + 2 tau / dt) nu² < 1.
inline constexpr double kCourantLimit = 0.9;

/// The discretised string: node 0 is the polished rod, the last node the pump.
struct RodGrid {
  double timeStep = 0;  ///< seconds
  double damping = 0;   ///< D, 1/s
  double strainDamping = 0;  ///< tau, s
  std::vector<double> mass;       ///< nodes 0..N, lb s²/in
  std::vector<double> stiffness;  ///< elements 0..N-1 (element e joins nodes e and e + 1), lb/in
  std::vector<double> courant;    ///< per section 1..SectionCount (index 0 unused; 0 for a section in series)
  double topRodStiffness = 0;     ///< EA of the top section, lb
  double bottomRodStiffness = 0;  ///< EA of the bottom section, lb
  std::vector<int> sectionTopNode;  ///< per section from the top, the node at its top (0 for the first); for a
                                    ///< section in series, the top node of the element it is in
  std::vector<double> nodeLength;   ///< nodes 0..N, in of rod each stands for (half of each element beside it)
  /// nodes 0..N, lb: the Coulomb friction of the rod on the tubing at each
  /// node, against its motion; empty for none. The pump node's is the pump's.
  std::vector<double> friction;
  int nodeCount() const { return static_cast<int>(mass.size()); }
};

/// The grid of the sections of the rod table `entries` (lengths in inches)
/// with their wave speeds and stiffnesses from `properties`, for time step
/// `timeStep`.
RodGrid makeRodGrid(const std::vector<RodEntry>& entries, const RodProperties& properties, double timeStep,
                    double damping);

/// The displacement of every node at the previous and the current step, and
/// room for the next.
struct RodMarch {
  std::vector<double> previous;
  std::vector<double> current;
  std::vector<double> next;
};

/// A string at rest with every node displaced by `displacement`.
RodMarch restingMarch(const RodGrid& grid, double displacement);

/// Where the pump node will be at the next step, as a function of the force
/// F (lb, downward on the rod) the pump exerts over the step:
/// U_next = free + compliance × F. The pump decides F and U_next together.
struct PumpNodeReach {
  double free = 0;
  double compliance = 0;  ///< in/lb, above 0
};

/// Fills `next` for the polished rod (set to `topNext`) and every node above
/// the pump, and returns the reach of the pump node.
PumpNodeReach advanceRod(const RodGrid& grid, RodMarch& march, double topNext);

/// Puts the pump node at `pumpNext` and moves the march one step on.
void finishStep(RodMarch& march, double pumpNext);

/// The force on the polished rod at the current step, lb above the static
/// load: the top spring less what the polished-rod node's own mass,
/// damping and friction take (needs `next` filled by advanceRod).
double polishedRodForce(const RodGrid& grid, const RodMarch& march);

/// The force element `element` carries at the current step, lb above its
/// static load, tension positive: its spring and its strain-rate force over
/// the last step. The first element of a section gives the force at its top.
double elementForce(const RodGrid& grid, const RodMarch& march, int element);

/// The power the rod's friction on the tubing takes at the current step,
/// in·lb/s (needs `next` filled): each node's friction times its speed.
double frictionPower(const RodGrid& grid, const RodMarch& march);

/// The power the damping takes from the string at the current step, in
/// in·lb/s (needs `next` filled): D m v² over the nodes and the strain-rate
/// force times the rate of stretch over the springs.
double dampingPower(const RodGrid& grid, const RodMarch& march);

}  // namespace pumpcard
