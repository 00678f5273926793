#pragma once
// The rod string's load at the top of every taper over the stroke, from the
// march that gives the pump card: the joints' loads it records as it passes
// them, each with the time its row stands at.

#include <vector>

#include "analysis/characteristics_solver.h"
#include "base/analysis_state.h"

namespace pumpcard {

/// The load at one taper's top at the grid's steps 1..GridCount, and when.
struct TaperTopLoads {
  std::vector<float> loadLb;  ///< stiffness times strain, lb above the static load there (as PumpLoad), tension +
  /// The row stands at each step's GridTime plus this: half a time step for
  /// every whole step of the march above (its closing partial steps meet
  /// their characteristics at the step itself).
  double delayS = 0;
};

/// For each section j = 2..SectionCount (index j - 2), the load at its top:
/// `jointLoads` as runMarch recorded them on `marched`.
std::vector<TaperTopLoads> taperTopDynamicLoads(const AnalysisState& marched,
                                                const std::vector<std::vector<float>>& jointLoads);

}  // namespace pumpcard
