/*
 * Pairs each joint's recorded load row with its delay against the grid, summed over the sections
 * above it.
 */
#include "analysis/taper_loads.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

namespace pumpcard {

std::vector<TaperTopLoads> taperTopDynamicLoads(const AnalysisState& marched,
                                                const std::vector<std::vector<float>>& jointLoads) {
  assert(jointLoads.size() + 1 == static_cast<std::size_t>(std::max<int>(1, marched.SectionCount)));
  AnalysisState constants = marched;  // the section constants store each remainder
  std::vector<TaperTopLoads> loads;
  double delay = 0;
  for (std::size_t j = 0; j < jointLoads.size(); ++j) {
    // The delay accumulates down the string: with 10 and then 6 whole steps, the rows stand 5 and
    // 8 time steps late.
    delay += wholeStepConstants(constants, static_cast<int>(j) + 1).WholeSteps * double{marched.TimeStep} / 2;
    loads.push_back({jointLoads[j], delay});
  }
  return loads;
}

}  // namespace pumpcard
