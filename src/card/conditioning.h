#pragma once
// Conditioning of the converted card into the 500-point SurfaceCard: positions
// made strictly monotonic on each half, every whole thousandth of the stroke
// filled in by midpoints, and 500 points picked at a fixed spacing.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

/// Number of points of the fully interpolated card: every whole thousandth
/// from 0 up to 1000 and back down to 0.
inline constexpr int16_t kInterpolatedPoints = 2001;

/// Duplicate elimination, interpolation and resampling to the 500-point
/// SurfaceCard, with the progress lines on the screen. A card that cannot be
/// conditioned within the point tables ends the run (RunEnded) after
/// "Error in Interpolation".
void conditionSurfaceCard(Devices& devices, AnalysisState& state);

/// What the conditioning did: whether the duplicates could be eliminated,
/// the point count of every interpolation pass, and whether the card came
/// out whole (2001 points, resampled to the 500-point SurfaceCard).
struct Conditioning {
  bool duplicatesEliminated = false;
  std::vector<int16_t> passPointCounts;
  bool conditioned = false;
};

/// The conditioning alone, with nothing shown: the dialogue shows its
/// progress from the record, the digital path reads only the outcome.
Conditioning conditionCard(AnalysisState& state);

/// Makes `SurfacePosition` strictly increasing from 0 up to the first point at
/// 1000 or more (set to 1000) and strictly decreasing from there down to the
/// first point at exactly 0, by pushing each offending point one thousandth
/// past its predecessor. Loads are not changed, no point is removed. Returns
/// the last point of the card, or nothing when the card finds no end within
/// the tables.
std::optional<int> eliminateDuplicates(AnalysisState& state);

/// One interpolation pass from `SurfacePosition`/`SurfaceLoad` into
/// `WorkPosition`/`WorkLoad`: every gap of two or more thousandths gets a
/// midpoint. Sets and returns `PassPointCount`.
int16_t interpolationPass(AnalysisState& state);

/// Picks points 1..500 of the SurfaceCard from the 2001-point card:
/// point j takes point j × 2001 / 501, rounded.
void resampleCard(AnalysisState& state);

}  // namespace pumpcard
