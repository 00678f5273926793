#pragma once
// Cards of known pump card from the forward model, and the string the wave
// solver needs for them: the same section stiffness and wave speed as the
// forward model's rod grid, the buoyant rod weight and static stretch the
// forward model reports (the analysis's own).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/analysis_state.h"
#include "forward/forward_model.h"
#include "wave/wave_solver.h"
#include "well/rod_string.h"
#include "well/well.h"

namespace pumpcard::testsupport {

/// The tapers of `rods` with the analysis's stiffness EA and wave speed c:
/// area EA / E and weight per foot 12 EA g / c², so that c = sqrt(E g / γ).
inline std::vector<wave::RodTaper> analysisTapers(const std::vector<RodSection>& rods) {
  AnalysisState state;
  const int16_t count = static_cast<int16_t>(rods.size());
  state.SectionCount = count;
  sizeRodTables(state, count);
  state.Pi = 3.1415926f;
  for (int j = 1; j <= count; ++j) {
    const RodSection& rod = rods[static_cast<std::size_t>(j - 1)];
    state.RodDiameter[static_cast<std::size_t>(j)] = static_cast<float>(rod.diameterIn);
    state.RodLength[static_cast<std::size_t>(j)] = static_cast<float>(12.0L * static_cast<float>(rod.lengthFt));
    state.RodType[static_cast<std::size_t>(j)] = rod.material == RodMaterial::Fiberglass ? 2 : 1;
  }
  computeRodProperties(state);
  std::vector<wave::RodTaper> tapers;
  for (int j = 1; j <= count; ++j) {
    const std::size_t n = static_cast<std::size_t>(j);
    const double stiffness = state.RodStiffness[n];
    const double modulus = state.ElasticModulus[n];
    const double c = state.WaveSpeed[n];
    tapers.push_back({state.RodLength[n] / 12.0, stiffness / modulus, modulus, 12 * stiffness * wave::kGravityInPerS2 / (c * c)});
  }
  return tapers;
}

inline wave::TaperedString analysisString(const Well& well, const SimulatedCard& card) {
  wave::TaperedString string;
  string.tapers = analysisTapers(well.rods);
  string.fluidGravity = well.fluidGravity.value_or(1);
  string.buoyantRodWeightLb = card.buoyantRodWeightLb;
  string.staticRodStretchIn = card.staticRodStretchIn;
  return string;
}

inline wave::SurfaceCard surfaceCard(const Well& well, const SimulatedCard& card) {
  return {card.time, card.surfacePosition, card.surfaceLoad, 60 / well.strokesPerMinute.value()};
}

inline double span(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return *high - *low;
}

/// RMS of the load difference at the same samples, % of `range` (the true
/// load range when not given).
inline double rmsLoadErrorPct(const std::vector<double>& load, const std::vector<double>& truth, double range = 0) {
  double square = 0;
  for (std::size_t k = 0; k < truth.size(); ++k) square += (load[k] - truth[k]) * (load[k] - truth[k]);
  return 100 * std::sqrt(square / static_cast<double>(truth.size())) / (range > 0 ? range : span(truth));
}

/// The value below which `share` (0..1) of `values` lie, by nearest rank.
inline double quantile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const std::size_t rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace pumpcard::testsupport
