/*
 * Gathers an analysed card and its well into one LoadingInput and hands it to equipmentLoading.
 * Section weights and volumes first become static loads at the section tops; then each taper gets
 * a load and time series, and the card follows point by point. The state's tables are read from
 * index 1, while the vectors built here start at 0, so the index arithmetic converts between the
 * two.
 */
#include "digital/card_loading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "well/static_rod_load.h"

namespace pumpcard {

EquipmentLoading cardLoading(const AnalysisState& state, const std::vector<TaperTopLoads>& dynamic, const Well& well,
                             bool timed) {
  LoadingInput input;
  // A negative count would become a huge size in the cast, so it is held at 0; the loops below
  // then make no pass either.
  const std::size_t sections = static_cast<std::size_t>(std::max<int>(0, state.SectionCount));
  std::vector<double> weights;
  std::vector<double> volumes;
  weights.reserve(sections);
  volumes.reserve(sections);
  input.tapers.reserve(sections);
  for (int j = 1; j <= state.SectionCount; ++j) {
    const std::size_t n = static_cast<std::size_t>(j);
    const double d = state.RodDiameter[n];
    weights.push_back(state.SectionWeight[n]);
    volumes.push_back(state.RodLength[n] * d * d * static_cast<double>(state.Pi) / 4);
  }
  const std::vector<double> staticLoads = staticLoadsAtSectionTops(weights, volumes, state.BuoyancyForce);
  const double period = 60.0 / state.StrokesPerMinute;
  for (int j = 1; j <= state.SectionCount; ++j) {
    const std::size_t n = static_cast<std::size_t>(j);
    TaperLoadSeries taper;
    const double d = state.RodDiameter[n];
    taper.areaSqIn = d * d * static_cast<double>(state.Pi) / 4;
    taper.material = state.RodType[n] == 2 ? RodMaterial::Fiberglass : RodMaterial::Steel;
    // A taper beyond the end of the strengths list keeps the default strength.
    if (n <= well.rodStrengths.size()) taper.strength = well.rodStrengths[n - 1];
    if (j == 1) {
      // The polished rod's load is the card's, over the points the surface
      // figures take its peak from.
      taper.loadLb.reserve(kCardPoints - 2);
      taper.timeS.reserve(kCardPoints - 2);
      for (int i = 2; i < kCardPoints; ++i) {
        taper.loadLb.push_back(state.SurfaceLoad[static_cast<std::size_t>(i)]);
        taper.timeS.push_back(state.SurfaceTime[static_cast<std::size_t>(i)]);
      }
    } else {
      // `dynamic` begins with the second section, so section 2 reads dynamic[0], and the caller
      // must supply SectionCount - 1 entries.
      const TaperTopLoads& top = dynamic[n - 2];
      taper.loadLb.reserve(top.loadLb.size());
      taper.timeS.reserve(top.loadLb.size());
      for (std::size_t k = 0; k < top.loadLb.size(); ++k) {
        taper.loadLb.push_back(staticLoads[n - 1] + top.loadLb[k]);
        // The delay can carry a time past the end of the stroke, and fmod folds it back: at 10
        // strokes a minute the period is 6 s, so 5.5 s with a delay of 1 s becomes 0.5 s. A
        // taper's times therefore need not rise from point to point.
        taper.timeS.push_back(std::fmod(state.GridTime[k + 1] + top.delayS, period));
      }
    }
    input.tapers.push_back(std::move(taper));
  }
  const double stroke = state.StrokeLength;
  input.surfaceLoadLb.reserve(kCardPoints);
  input.positionFraction.reserve(kCardPoints);
  input.upstroke.reserve(kCardPoints);
  if (timed) input.timeS.reserve(kCardPoints);
  for (int i = 1; i <= kCardPoints; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    input.surfaceLoadLb.push_back(state.SurfaceLoad[n]);
    // With a stroke of 100 and a half stroke of 50, position -50 gives 0 and +50 gives 1.
    input.positionFraction.push_back((state.SurfacePosition[n] + double{state.HalfStroke}) / stroke);
    input.upstroke.push_back(i <= kCardPoints / 2);
    if (timed) input.timeS.push_back(state.SurfaceTime[n]);
  }
  input.periodS = period;
  input.strokeLengthIn = stroke;
  input.unit = well.pumpingUnit;
  input.ratings = well.unitRatings;
  input.counterbalanceLb = well.counterbalanceLb;
  return equipmentLoading(std::move(input));
}

}  // namespace pumpcard
