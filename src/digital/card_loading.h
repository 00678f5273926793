#pragma once
// The equipment loading of an analysed card: each taper's load at its top
// over the stroke (the polished rod's from the card, the lower ones' from
// the solver that gave the pump card, at their depth, each with its static
// load), the card by position with its times, and the well's unit and ratings.

#include <optional>

#include "analysis/taper_loads.h"
#include "base/analysis_state.h"
#include "well/well.h"
#include "loading/equipment_loading.h"

namespace pumpcard {

/// The loading of the card the state holds, with `dynamic` the load at the
/// top of each section below the first over the grid's steps, lb above the
/// static load there (the march's joint loads, or the wave solution's).
/// `timed`: the card's own times are the card points' times (SurfaceTime),
/// else the crank angles come from the positions.
EquipmentLoading cardLoading(const AnalysisState& state, const std::vector<TaperTopLoads>& dynamic, const Well& well,
                             bool timed);

}  // namespace pumpcard
