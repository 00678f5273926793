#include "analysis/taper_loads.h"

#include <cassert>
#include <cstddef>
#include <utility>

namespace pumpcard {

std::vector<TaperTopLoads> taperTopDynamicLoads(const AnalysisState& marched, const SurfaceRow& surface) {
  std::vector<TaperTopLoads> loads;
  for (int j = 2; j <= marched.SectionCount; ++j) {
    AnalysisState upper = marched;
    upper.SectionCount = static_cast<int16_t>(j - 1);
    [[maybe_unused]] const MarchOutcome outcome = runMarch(upper, surface);
    assert(outcome == MarchOutcome::Finished);  // every point of it the full march met
    TaperTopLoads top;
    top.loadLb.assign(upper.PumpLoad.begin() + 1, upper.PumpLoad.begin() + 1 + upper.GridCount);
    for (int i = 1; i < j; ++i) top.delayS += wholeStepConstants(upper, i).WholeSteps * double{upper.TimeStep} / 2;
    loads.push_back(std::move(top));
  }
  return loads;
}

}  // namespace pumpcard
