#pragma once
// The damping of a card found from the shape of its pump card. The energy
// balance cannot choose it: polished-rod work = pump work + damping loss
// holds for the solution of every D. What a wrong D changes is the shape:
// the damping force goes with the rod's velocity, so too little or too much
// of it leaves a velocity-shaped bulge on both load lines, up on one and
// down on the other. The right D leaves the gap between the upstroke and the
// downstroke load at the same plunger position constant along the stroke
// (plunger friction only shifts it) wherever both halves are on their load
// lines.

#include <functional>
#include <string>
#include <vector>

namespace pumpcard::wave {

/// The spread of the up-less-down load gap over the middle 80 % of the
/// plunger's travel: its RMS about its mean, as a share of the load range.
/// The upstroke runs from the lowest sample to the highest.
double loadGapSpread(const std::vector<double>& position, const std::vector<double>& load);

/// The up-less-down load gap at 41 plunger positions evenly over the
/// middle 80 % of the travel, as shares of the load range, where both halves
/// lie on their load lines (the upstroke in the upper quarter of the load
/// range, the downstroke in the lower): a pound or a gas compression, where
/// the downstroke load falls off late, is left out rather than read as a
/// bulge.
std::vector<double> loadGaps(const std::vector<double>& position, const std::vector<double>& load);

/// The spread of those gaps: their median absolute deviation from their
/// median, as a share of the load range (a median, so that a gradual end of
/// a line that stays within its quarter, as gas gives, does not pull D);
/// 1 (all of it) when fewer than 8 positions have both halves on their lines.
double loadGapSpread(const std::vector<double>& position, const std::vector<double>& load);


struct DampingFit {
  double damping = 0;   ///< D, 1/s
  const char* rule = "constant up-down gap on the load lines";
  double residual = 0;  ///< loadGapSpread at the D found
  bool atBound = false; ///< the best D lay at an end of the range searched
};

/// The pump card a solution under damping D gives.
struct PumpCardSamples {
  std::vector<double> position;
  std::vector<double> load;
};
using PumpCardOfDamping = std::function<PumpCardSamples(double damping)>;

/// The D in [low, high] of the least gap spread: a scan of 12 log-spaced
/// values, then golden sections about the best of them.
DampingFit fitDamping(const PumpCardOfDamping& pumpCard, double low, double high);

}  // namespace pumpcard::wave
