#pragma once
// The rod string's load at the top of every taper over the stroke, from the
// march that gives the pump card. The march keeps only the row it is at, so
// each taper's top is the pump row of the same march run on the string down
// to that taper: the characteristics above a depth do not depend on the
// rods below it, and the shorter march repeats the longer one's every point.

#include <vector>

#include "analysis/characteristics_solver.h"
#include "base/analysis_state.h"

namespace pumpcard {

/// For each section j = 2..SectionCount (index j - 2), the load at its top
/// at the grid's steps 1..GridCount: stiffness times strain, lb above the
/// static load there (as PumpLoad is at the pump), tension positive.
/// `marched` is a state whose march finished from `surface`; each row
/// stands, as the march's rows do, at its step's time plus a wave's travel
/// from the surface.
std::vector<std::vector<float>> taperTopDynamicLoads(const AnalysisState& marched, const SurfaceRow& surface);

}  // namespace pumpcard
