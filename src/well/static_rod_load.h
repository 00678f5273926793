#pragma once
// The rod string at rest in the well's fluid: the load each section's top
// carries before the unit moves it, the weight of the rods below less the
// fluid they displace. Dynamic loads, the march's and the forward model's,
// are counted from these.

#include <vector>

namespace pumpcard {

/// Per section from the top (index 0 the first section), the static load at
/// its top, lb: the sections' weights from it down less the buoyancy force
/// in the share of the string's volume they hold (Archimedes, as the
/// buoyancy of the whole string is weighed), so that the first is the
/// buoyant rod weight. Weights lb, volumes cubic inches, all three of a
/// length.
std::vector<double> staticLoadsAtSectionTops(const std::vector<double>& sectionWeightLb,
                                             const std::vector<double>& sectionVolumeIn3, double buoyancyForceLb);

}  // namespace pumpcard
