#pragma once
// The equipment loading of an analysed card: each taper's load at its top
// over the stroke (the polished rod's from the card, the lower ones' from
// the march at their depth, each with its static load), the card by
// position with its times, and the well's unit and ratings.

#include <optional>

#include "analysis/characteristics_solver.h"
#include "base/analysis_state.h"
#include "well/well.h"
#include "loading/equipment_loading.h"

namespace pumpcard {

/// The loading of the card the state holds, its march finished with
/// `jointLoads` recorded. `timed`: the card's own times are the card points'
/// times (SurfaceTime), else the crank angles come from the positions.
EquipmentLoading cardLoading(const AnalysisState& state, const std::vector<std::vector<float>>& jointLoads,
                             const Well& well, bool timed);

}  // namespace pumpcard
