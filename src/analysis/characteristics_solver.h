#pragma once
// The damped wave equation along the rod string, marched down from the
// polished rod by the method of characteristics, section by section:
//
//   (d2U/dt2) = c^2 (d2U/dx2) - D (dU/dt)
//
// with U the displacement (inches, positive downward), E = dU/dx the strain
// and V = dU/dt the velocity. Within a section the march steps down by the
// node spacing c dt / 2, the distance a wave runs in half a time step, so the
// characteristic leaving step k of a node forward in time and the one leaving
// step k + 1 backward meet on the next node half a time step after step k.
// The point is stored under step k all the same: every row is indexed by its
// time less the travel time of a wave from the surface, and only the shorter
// closing step of a section (which meets its characteristics at step k itself)
// shifts the card against the grid. The cycle is periodic: step GridCount + 1
// stands for step 1.

#include <cstdint>
#include <vector>

#include "base/analysis_state.h"
#include "base/screen.h"

namespace pumpcard {

/// The surface row (node 0) as the grid preparation left it, steps 0..501 of
/// displacement, strain and velocity. Every run of the march starts from it.
struct SurfaceRow {
  std::vector<float> displacement;
  std::vector<float> strain;
  std::vector<float> velocity;
};

SurfaceRow saveSurfaceRow(const AnalysisState& state);

enum class MarchOutcome {
  Finished,        ///< PumpPosition and PumpLoad hold the pump card
  RestartRequest,  ///< a point failed its displacement test eleven times
};

/// Constants of the whole steps of one section.
struct WholeStepConstants {
  float NodeSpacing = 0;       ///< h = c dt / 2, inches
  int16_t WholeSteps = 0;      ///< M = floor(RodLength / h)
  float SectionRemainder = 0;  ///< RodLength - M h, inches
  float CoefficientPlus = 0;   ///< Cp = 1/c + (dt D / 2) / (2 c)
  float CoefficientMinus = 0;  ///< Cm = 1/c - (dt D / 2) / (2 c)
};

/// Constants of the partial step that covers a section's remainder.
struct PartialStepConstants {
  float PartialTime = 0;              ///< tau = SectionRemainder / c, seconds
  float PartialCoefficientPlus = 0;   ///< 1/c + tau D / (2 c)
  float PartialCoefficientMinus = 0;  ///< 1/c - tau D / (2 c)
};

/// The whole-step constants of section `section`; also stores its SectionRemainder.
WholeStepConstants wholeStepConstants(AnalysisState& state, int section);
PartialStepConstants partialStepConstants(const AnalysisState& state, int section);

/// One run of the march: row 0 restored from `surface`, then every section
/// in order (whole steps with the RES test and corrector, the partial step for
/// a remainder of at least MinimumRemainder, the force carried across each
/// joint), and the pump row turned into PumpPosition and PumpLoad. Stops at
/// the first point whose eleventh displacement test fails.
/// With `progress`, a march of more than kProgressPoints solver points
/// (about a second) shows how far it has come there, row by row.
/// With `jointLoads`, the load at the top of every section below the first
/// as the march passes its joint (the row is overwritten by the next
/// section's march): stiffness times strain, lb above the static load,
/// steps 1..GridCount, section j at index j - 2; left as the last run of the
/// march left it.
MarchOutcome runMarch(AnalysisState& state, const SurfaceRow& surface, Screen* progress = nullptr,
                      std::vector<std::vector<float>>* jointLoads = nullptr);

/// The solver points of a whole march: every whole step of every section,
/// at every grid step. An estimate made before the march, from the section
/// lengths and wave speeds.
long long marchPoints(const AnalysisState& state);

/// A march of more solver points than this takes about a second or more.
inline constexpr long long kProgressPoints = 40'000'000;

}  // namespace pumpcard
