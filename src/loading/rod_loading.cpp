/*
 * Turns one taper's load series into its extreme stresses and then into a percentage of what the
 * rods may carry. taperLoading leads and calls the two formulas above it; the steel allowable
 * depends on the minimum stress, so the stresses must be set first. Where no strength is known,
 * the allowable and the percentage stay empty.
 */
#include "loading/rod_loading.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace pumpcard {

double goodmanAllowableStressPsi(double tensileStrengthPsi, double minStressPsi, double serviceFactor) {
  return (tensileStrengthPsi / 4 + 0.5625 * minStressPsi) * serviceFactor;
}

double rodLoadingPct(double maxStressPsi, double minStressPsi, double allowableStressPsi) {
  // The allowable must lie above the minimum. A stress of 10,000 to 25,000 against an allowable of
  // 34,375 takes 15,000 of 24,375, about 61.5 %.
  return 100 * (maxStressPsi - minStressPsi) / (allowableStressPsi - minStressPsi);
}

TaperLoading taperLoading(TaperLoadSeries taper) {
  assert(!taper.loadLb.empty() && taper.areaSqIn > 0);
  TaperLoading loading;
  const auto [low, high] = std::minmax_element(taper.loadLb.begin(), taper.loadLb.end());
  loading.maxLoadLb = *high;
  loading.minLoadLb = *low;
  loading.maxStressPsi = *high / taper.areaSqIn;
  loading.minStressPsi = *low / taper.areaSqIn;
  loading.timeS = std::move(taper.timeS);
  loading.loadLb = std::move(taper.loadLb);
  const RodStrength& strength = taper.strength;
  if (taper.material == RodMaterial::Fiberglass) {
    if (strength.allowableStressPsi) loading.allowableStressPsi = *strength.allowableStressPsi * strength.serviceFactor;
  } else {
    if (strength.grade) loading.tensileStrengthPsi = minimumTensileStrengthPsi(*strength.grade);
    // Coming second, a tensile strength that is given replaces the grade's minimum.
    if (strength.tensileStrengthPsi) loading.tensileStrengthPsi = *strength.tensileStrengthPsi;
    if (loading.tensileStrengthPsi) {
      loading.allowableStressPsi =
          goodmanAllowableStressPsi(*loading.tensileStrengthPsi, loading.minStressPsi, strength.serviceFactor);
    }
  }
  if (loading.allowableStressPsi) {
    loading.loadingPct = rodLoadingPct(loading.maxStressPsi, loading.minStressPsi, *loading.allowableStressPsi);
  }
  return loading;
}

}  // namespace pumpcard
