#include "analysis/taper_loads.h"

#include <cassert>
#include <cstddef>

namespace pumpcard {

std::vector<std::vector<float>> taperTopDynamicLoads(const AnalysisState& marched, const SurfaceRow& surface) {
  std::vector<std::vector<float>> loads;
  for (int j = 2; j <= marched.SectionCount; ++j) {
    AnalysisState upper = marched;
    upper.SectionCount = static_cast<int16_t>(j - 1);
    [[maybe_unused]] const MarchOutcome outcome = runMarch(upper, surface);
    assert(outcome == MarchOutcome::Finished);  // every point of it the full march met
    loads.emplace_back(upper.PumpLoad.begin() + 1, upper.PumpLoad.begin() + 1 + upper.GridCount);
  }
  return loads;
}

}  // namespace pumpcard
