/*
 * Finds the load each section's top carries at rest by summing weights and volumes from the bottom
 * up.
 */
#include "well/static_rod_load.h"

#include <cassert>
#include <cstddef>

namespace pumpcard {

std::vector<double> staticLoadsAtSectionTops(const std::vector<double>& sectionWeightLb,
                                             const std::vector<double>& sectionVolumeIn3, double buoyancyForceLb) {
  assert(sectionWeightLb.size() == sectionVolumeIn3.size());
  const std::size_t count = sectionWeightLb.size();
  double totalVolume = 0;
  for (const double volume : sectionVolumeIn3) totalVolume += volume;
  std::vector<double> loads(count);
  double weightBelow = 0;
  double volumeBelow = 0;
  for (std::size_t j = count; j-- > 0;) {
    weightBelow += sectionWeightLb[j];
    volumeBelow += sectionVolumeIn3[j];
    // With weights 3000 and 2000, volumes 600 and 400 and buoyancy 500, the lower top carries 2000
    // - 200 = 1800, the upper 5000 - 500 = 4500.
    loads[j] = weightBelow - buoyancyForceLb * volumeBelow / totalVolume;
  }
  return loads;
}

}  // namespace pumpcard
