#pragma once
// The surface boundary of the downhole computation: every card point gets a
// time within the cycle (the polished rod taken as moving harmonically) and a
// strain (the load above the buoyant rod weight), and the card is resampled
// onto a uniform grid of at most 500 time steps with the surface displacement,
// strain and velocity of every step.

#include "base/analysis_state.h"
#include "base/devices.h"
#include "base/print_items.h"

namespace pumpcard {

inline constexpr int kMaxGridSteps = 500;

/// Starting values of the grid, set as the card pass begins: GridClock 0, the
/// next free step 1, TimeStep = (60 / StrokesPerMinute) / 500 seconds.
/// StrokesPerMinute 0 is error 11.
void startTimeGrid(AnalysisState& state);

/// SurfaceTime and SurfaceStrain of card point `point` (1..500), whose
/// SurfacePosition is already in inches from mid-stroke. The crank angle is the
/// arcsine of the position over the half stroke; points 1..250 rise from time 0
/// to half the cycle, points 251..500 fall from half the cycle to its end.
void convertCardPoint(AnalysisState& state, int point);

/// The time and strain of card point `point` at `position` inches from
/// mid-stroke with `load` pounds, as convertCardPoint gives them, for a card
/// row that is not the state's own.
struct ConvertedCardPoint {
  float time = 0;
  float strain = 0;
};
ConvertedCardPoint convertedCardPoint(const AnalysisState& state, int point, float position, float load);

/// Closes the cycle (point 1 at time 0 and point 500 at the cycle time, both
/// at the bottom of the stroke) and resamples the card onto the grid: GridTime,
/// RodDisplacement(0, k) (the negated position, positive downward),
/// RodStrain(0, k) and GridCount.
void resampleOntoGrid(AnalysisState& state);

/// The same over a surface row given apart from the state's card tables
/// (points 1..500 of `time`, `position` and `strain`); the row's first and
/// last points are closed onto the bottom of the stroke, the state's card is
/// left as it is.
void resampleOntoGrid(AnalysisState& state, std::vector<float>& time, std::vector<float>& position,
                      const std::vector<float>& strain);

/// The grid's times and count alone, as resampleOntoGrid lays them over the
/// same row, for a solver that needs the grid's clock but not the march's
/// surface boundary: no displacement or strain is stored. The row's first
/// and last points are closed onto the bottom of the stroke.
void layGridTimes(AnalysisState& state, std::vector<float>& time, std::vector<float>& position);

/// Step GridCount + 1 as the copy of step 1, SurfaceStepVelocity as forward
/// differences and RodVelocity(0, k) as the mean of the two differences around
/// step k, around the closed cycle.
void computeSurfaceVelocity(AnalysisState& state);

/// The report separator that opens the downhole stage, with two empty lines.
void openDownholeStage(ReportPrinter& printer);

/// The whole preparation of the surface row, with the report separator that
/// opens the downhole stage and the progress lines on the screen.
void prepareTimeGrid(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
