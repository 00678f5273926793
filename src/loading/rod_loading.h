#pragma once
// The rods' loading, taper by taper: the range of stress each taper's top
// sees over the stroke against what its material allows, by the modified
// Goodman diagram for steel and by the maker's allowable for fiberglass.
// Stresses in psi, loads in pounds, areas in square inches.

#include <optional>
#include <vector>

#include "well/rod_strength.h"
#include "well/well.h"

namespace pumpcard {

/// The modified Goodman allowable maximum stress at a minimum stress:
/// Sa = (T/4 + 0.5625 Smin) SF. T 115,000, Smin 10,000, SF 1 -> 34,375.
double goodmanAllowableStressPsi(double tensileStrengthPsi, double minStressPsi, double serviceFactor);

/// The share of the allowable range the stress range takes, percent:
/// 100 (Smax - Smin) / (Sa - Smin). At Smax = Sa it is 100 %.
double rodLoadingPct(double maxStressPsi, double minStressPsi, double allowableStressPsi);

/// One taper's load at its top over the stroke, and what the taper is.
struct TaperLoadSeries {
  std::vector<double> loadLb;  ///< tension positive, at least one value
  std::vector<double> timeS;   ///< of each load, s from the bottom of the stroke; empty when not known
  double areaSqIn = 0;         ///< > 0
  RodMaterial material = RodMaterial::Steel;
  RodStrength strength;
};

struct TaperLoading {
  std::vector<double> timeS;  ///< the series, as given
  std::vector<double> loadLb;
  double maxLoadLb = 0;
  double minLoadLb = 0;
  double maxStressPsi = 0;
  double minStressPsi = 0;
  std::optional<double> tensileStrengthPsi;  ///< T used, steel
  std::optional<double> allowableStressPsi;  ///< Sa at this taper's Smin (fiberglass: allowable x SF)
  std::optional<double> loadingPct;          ///< none without a strength
};

/// A taper's stresses and loading. Steel takes T from the grade or the
/// tensile strength given; fiberglass takes its allowable, derated by the
/// service factor, as the most stress it may see whatever its minimum. No
/// strength: the stresses alone.
TaperLoading taperLoading(TaperLoadSeries taper);

}  // namespace pumpcard
