#pragma once
// The damping of a card found from the shape of its pump card. The energy
// balance cannot choose it: polished-rod work = pump work + damping loss
// holds for the solution of every D. What a wrong D changes is the shape:
// the damping force goes with the rod's velocity, so too little or too much
// of it leaves a velocity-shaped bulge on both load lines, up on one and
// down on the other. Two rules read it where both halves of the stroke lie
// on their load lines (derivation in docs/wave-solver.md):
// - the gap between the upstroke and the downstroke load at the same plunger
//   position is constant along the stroke for the right D (plunger friction
//   only shifts it); a wrong D adds twice the bulge;
// - each load line is flattest for the right D (the fluid load while the
//   travelling valve holds, the load of a plunger falling through liquid
//   while it is open); a wrong D bows each by the bulge.

#include <functional>
#include <string>
#include <vector>

namespace pumpcard::wave {

/// The upstroke and downstroke load at the same plunger positions, as
/// shares of the load range: 81 positions evenly over the middle 80 % of the
/// travel, kept where both halves lie on their load lines (the upstroke in
/// the upper quarter of the load range, the downstroke in the lower), so that
/// a pound or a gas compression, where the downstroke load falls off late, is
/// left out rather than read as a bulge. The upstroke runs from the lowest
/// sample to the highest.
struct LoadLines {
  std::vector<double> up;
  std::vector<double> down;
};
LoadLines loadLines(const std::vector<double>& position, const std::vector<double>& load);

/// The bow a wrong damping leaves on the load lines, as a share of the pump
/// card's load range: the root of the sum of squares of the spread of the
/// up-less-down gap and of the mean square spread of the two lines, each
/// spread the median absolute deviation from the median (a median, so that a
/// gradual end of a line that stays within its quarter, as gas gives, does
/// not pull D); 1 (all of it) when fewer than 8 positions have both halves
/// on their lines.
double loadLineBow(const std::vector<double>& position, const std::vector<double>& load);

struct DampingFit {
  double damping = 0;   ///< D, 1/s
  const char* rule = "constant up-down gap and flattest load lines";
  double residual = 0;  ///< the bow at the D found, as a share of the surface load range
  bool atBound = false; ///< the best D lay at an end of the range searched
  bool flat = false;    ///< the bow hardly changes over the range: the card does not fix D
};

/// The pump card a solution under damping D gives.
struct PumpCardSamples {
  std::vector<double> position;
  std::vector<double> load;
};
using PumpCardOfDamping = std::function<PumpCardSamples(double damping)>;

/// The D in [low, high] of the least bow, the bow taken in pounds over the
/// surface card's load range `surfaceLoadRange` (a scale that does not move
/// with D, so that a D that stretches the pump card's range is not favoured):
/// a scan of 12 log-spaced values, then golden sections about the best.
DampingFit fitDamping(const PumpCardOfDamping& pumpCard, double low, double high, double surfaceLoadRange);

}  // namespace pumpcard::wave
