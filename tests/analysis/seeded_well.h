#pragma once
// A well seeded straight into the analysis state, as the rod string, fluid and
// pump data entry would leave it, with a conditioned surface card: positions
// in thousandths of the stroke at the samples the conditioning always takes
// (3, 7, ... 998 up; 999, 995, ... 4 down) and loads from a function of the
// crank phase, for a polished rod that moves harmonically.

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "base/analysis_state.h"

namespace pumpcard::testsupport {

struct SeededSection {
  float feet;
  float diameter;
  int16_t rodType = 1;  ///< 1 steel, 2 fiberglass
};

struct SeededWell {
  std::vector<SeededSection> sections{{4000.0f, 0.875f}};
  double strokesPerMinute = 10;
  float strokeLength = 100;
  float dampingFactor = 0.1f;
  float fluidGravity = 1.0f;
  float staticRodStretch = 12.5f;
  float plungerArea = 1.767f;
};

/// The position of conditioned card point `point` (1..500), thousandths of the stroke.
inline float conditionedPosition(int point) {
  const int sample = static_cast<int>(std::lround(point * 2001.0 / 501.0));
  return static_cast<float>(sample <= 1001 ? sample - 1 : 2001 - sample);
}

/// The crank phase of a point, 0 at the bottom of the stroke, pi at the top,
/// 2 pi back at the bottom: the polished rod is at -cos(phase) of the half stroke.
inline double crankPhase(int point) {
  const double u = conditionedPosition(point) / 500.0 - 1.0;
  const double phase = std::acos(-u);
  return point <= 250 ? phase : 2 * std::numbers::pi - phase;
}

/// Section data as the rod properties give them: steel 195600 in/s and
/// 30.5E6 psi, fiberglass 177270 in/s and 7.2E6 psi.
inline void seedRodString(AnalysisState& state, const SeededWell& well) {
  const int16_t count = static_cast<int16_t>(well.sections.size());
  state.SectionCount = count;
  sizeRodTables(state, count);
  state.Pi = 3.1415926f;
  state.Res = 5.0f;
  state.MinimumRemainder = 12.0f;
  const double steelPoundsPerFoot[] = {2.904, 2.224, 1.634};
  float weight = 0;
  float volume = 0;
  for (int16_t j = 1; j <= count; ++j) {
    const SeededSection& section = well.sections[static_cast<std::size_t>(j - 1)];
    const bool steel = section.rodType == 1;
    const double area = section.diameter * section.diameter * 3.1415926 / 4;
    state.RodDiameter[j] = section.diameter;
    state.RodLength[j] = section.feet * 12;
    state.RodType[j] = section.rodType;
    state.WaveSpeed[j] = steel ? 195600.0f : 177270.0f;
    state.ElasticModulus[j] = steel ? 30500000.0f : 7200000.0f;
    const double poundsPerFoot = !steel                      ? 153.0 * area / 144
                                 : section.diameter == 1.0f  ? steelPoundsPerFoot[0]
                                 : section.diameter == 0.875f ? steelPoundsPerFoot[1]
                                                              : steelPoundsPerFoot[2];
    state.UnitWeight[j] = static_cast<float>(poundsPerFoot / 12);
    state.RodStiffness[j] = static_cast<float>(area * state.ElasticModulus[j]);
    state.SectionWeight[j] = state.RodLength[j] * state.UnitWeight[j];
    weight += state.SectionWeight[j];
    volume += static_cast<float>(state.RodLength[j] * area);
    state.TotalRodLength += section.feet;
  }
  state.TotalRodWeight = weight;
  state.TotalRodVolume = volume;
  state.FluidGravity = well.fluidGravity;
  state.BuoyancyForce = static_cast<float>(well.fluidGravity * volume * 62.4 / 1728);
  state.BuoyantRodWeight = weight - state.BuoyancyForce;
  state.DampingFactor = well.dampingFactor;
  state.StaticRodStretch = well.staticRodStretch;
  state.StrokesPerMinute = well.strokesPerMinute;
  state.StrokeLength = well.strokeLength;
  state.PlungerArea = well.plungerArea;
}

/// The load of a card point from its number, its crank phase and the buoyant rod weight.
using CardLoad = std::function<float(int point, double phase, float buoyantRodWeight)>;

/// The well with a card whose load at each point is `load`.
inline AnalysisState seededState(const SeededWell& well, const CardLoad& load) {
  AnalysisState state;
  seedRodString(state, well);
  for (int i = 1; i <= kCardPoints; ++i) {
    state.SurfacePosition[static_cast<std::size_t>(i)] = conditionedPosition(i);
    state.SurfaceLoad[static_cast<std::size_t>(i)] = load(i, crankPhase(i), state.BuoyantRodWeight);
  }
  return state;
}

/// A smooth card: the buoyant rod weight and a load that swings by `swing`
/// either side of `mean` once a cycle, lowest at the bottom of the stroke and
/// highest at the top. It is flat at the ends of the stroke, where closing the
/// cycle moves the first and last card points to the bottom.
inline CardLoad smoothCard(float mean, float swing) {
  return [=](int, double phase, float buoyantRodWeight) {
    return static_cast<float>(buoyantRodWeight + mean - swing * std::cos(phase));
  };
}

}  // namespace pumpcard::testsupport
