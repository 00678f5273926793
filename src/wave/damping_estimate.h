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

/// The median of `values`, the upper middle one of an even count.
double median(std::vector<double> values);

/// The upstroke and downstroke load at the same plunger positions, lb: 81
/// positions evenly over the middle 80 % of the travel, kept where both
/// halves lie on their load lines (the upstroke in the upper quarter of the
/// load range, the downstroke in the lower, the range from the 10th to the
/// 90th percentile of the load so that a tag's or a pound's spike does not
/// stretch it), so that a pound or a gas compression, where the downstroke
/// load falls off late, is left out rather than read as a bow. The upstroke
/// runs from the lowest sample to the highest. `both` holds the load of
/// either half at every position, for a card with no two lines.
struct LoadLines {
  std::vector<double> up;
  std::vector<double> down;
  std::vector<double> both;
};
LoadLines loadLines(const std::vector<double>& position, const std::vector<double>& load);

/// The bow a wrong damping leaves on the load lines, lb: the spreads of the
/// up-less-down gap and of each line, each the median absolute deviation
/// from the median (a median, so that a gradual end of a line within its
/// quarter, as gas gives, or an event does not pull D), summed in squares
/// over the noise's share of each (the gap holds both lines' noise):
/// √(gap² / 2 + up² + down²). A card with fewer than 8 positions on two
/// lines (a parted string, a locked pump: one load whichever way the plunger
/// moves) has the spread of that one line; one with no stroke, infinity.
double loadLineBow(const std::vector<double>& position, const std::vector<double>& load);

struct DampingFit {
  double damping = 0;   ///< D, 1/s
  const char* rule = "constant up-down gap and flattest load lines";
  double residual = 0;  ///< the bow at the D found, as a share of the surface load range (1: no lines)
  bool atBound = false; ///< the best D lay at an end of the range searched
  bool flat = false;    ///< the bow hardly changes over the range: the card does not fix D
};

/// The pump card a solution under damping D gives.
struct PumpCardSamples {
  std::vector<double> position;
  std::vector<double> load;
};
using PumpCardOfDamping = std::function<PumpCardSamples(double damping)>;

/// The D in [low, high] of the least bow, the bow over the surface card's
/// load range `surfaceLoadRange` (a scale that does not move with D, so that
/// a D that stretches the pump card's range is not favoured): a scan of 12
/// log-spaced values, then golden sections about the best until D is known
/// to 1 %.
DampingFit fitDamping(const PumpCardOfDamping& pumpCard, double low, double high, double surfaceLoadRange);

}  // namespace pumpcard::wave
