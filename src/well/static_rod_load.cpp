#include "well/static_rod_load.h"

#include <cstddef>

namespace pumpcard {

std::vector<double> staticLoadsAtSectionTops(const AnalysisState& rods) {
  const int count = rods.SectionCount;
  std::vector<double> loads(static_cast<std::size_t>(count));
  double weightBelow = 0;
  double volumeBelow = 0;
  for (int j = count; j >= 1; --j) {
    const std::size_t n = static_cast<std::size_t>(j);
    const double d = rods.RodDiameter[n];
    weightBelow += rods.SectionWeight[n];
    volumeBelow += rods.RodLength[n] * d * d * static_cast<double>(rods.Pi) / 4;
    loads[n - 1] = weightBelow - rods.BuoyancyForce * volumeBelow / rods.TotalRodVolume;
  }
  return loads;
}

}  // namespace pumpcard
