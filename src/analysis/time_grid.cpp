#include "analysis/time_grid.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "base/print_items.h"

namespace pumpcard {
namespace {

using Wide = long double;

/// A grid time closer than this to a card point's time is taken from that
/// point alone, without interpolation.
constexpr Wide kExactHit = 0.000001L;

/// The grid laid over a surface row: its times and count always, and with
/// `strainOrNone` the row's displacement and strain at every step too. The
/// row's first and last points are closed onto the bottom of the stroke.
void resampleRow(AnalysisState& state, std::vector<float>& time, std::vector<float>& position,
                 const std::vector<float>* strainOrNone) {
  const float bottom = storeSingle(-Wide{state.StrokeLength} / 2, Location::GridInterpolation);
  time[1] = 0;
  position[1] = bottom;
  time[kCardPoints] =
      storeSingle(divide(60.0L, state.StrokesPerMinute, Location::GridInterpolation), Location::GridInterpolation);
  position[kCardPoints] = bottom;

  const float dt = state.TimeStep;
  int step = state.NextGridStep;
  // Returns false once the last step of the grid has been stored.
  const bool withRow = strainOrNone != nullptr;
  auto storeStep = [&](float displacement, float stepStrain) {
    state.GridTime[static_cast<std::size_t>(step)] = state.GridClock;
    if (withRow) {
      state.RodDisplacement.at(0, step) = displacement;
      state.RodStrain.at(0, step) = stepStrain;
    }
    ++step;
    if (step > kMaxGridSteps) return false;
    // The clock is a running single-precision sum of time steps.
    state.GridClock = storeSingle(Wide{state.GridClock} + dt, Location::GridClockAdvance);
    return true;
  };

  bool open = step <= kMaxGridSteps;
  for (int i = 1; i <= kCardPoints && open; ++i) {
    const float gap = storeSingle(std::fabs(Wide{time[i]} - state.GridClock), Location::GridGap);
    if (gap < kExactHit) {
      open = withRow ? storeStep(storeSingle(-Wide{position[i]}, Location::GridInterpolation), (*strainOrNone)[i])
                     : storeStep(0, 0);
      continue;
    }
    // One step for every grid time from the clock up to this point's time,
    // counted before the bracket is tested; the bracket is not tested again
    // within the run of steps.
    const Wide repeat = 1 + std::floor(divide(gap, dt, Location::GridRepeat));
    if (!(time[i - 1] < state.GridClock && state.GridClock < time[i])) continue;
    const long long repeatCount = static_cast<long long>(std::clamp(repeat, -1.0L, static_cast<Wide>(kMaxGridSteps + 1)));
    for (long long n = 0; n < repeatCount && open; ++n) {
      if (!withRow) {
        open = storeStep(0, 0);
        continue;
      }
      const std::vector<float>& strain = *strainOrNone;
      const float w = storeSingle((Wide{state.GridClock} - time[i]) / (Wide{time[i]} - time[i - 1]),
                                  Location::GridInterpolation);
      const float displacement = storeSingle(
          -(Wide{position[i]} + (Wide{position[i]} - position[i - 1]) * w), Location::GridInterpolation);
      const float stepStrain =
          storeSingle(Wide{strain[i]} + (Wide{strain[i]} - strain[i - 1]) * w, Location::GridInterpolation);
      open = storeStep(displacement, stepStrain);
    }
  }
  state.NextGridStep = static_cast<int16_t>(step);
  state.GridCount = static_cast<int16_t>(step - 1);
}

}  // namespace

void startTimeGrid(AnalysisState& state) {
  state.GridClock = 0;
  state.NextGridStep = 1;
  const Wide cycle = divide(60.0L, state.StrokesPerMinute, Location::TimeStepDivision);
  state.TimeStep = storeSingle(cycle / 500, Location::TimeStepDivision);
}

ConvertedCardPoint convertedCardPoint(const AnalysisState& state, int point, float position, float load) {
  const Wide x = position;
  const Wide strokesPerMinute = state.StrokesPerMinute;
  const float u = storeSingle(divide(x, Wide{state.StrokeLength} / 2, Location::NormalisedPosition),
                              Location::NormalisedPosition);
  const float r = storeSingle(squareRoot(1 - Wide{u} * u, Location::CrankAngleRoot), Location::CrankAngleRoot);
  float angle = 0;
  if (r == 0 && x < 0) {
    angle = -90;
  } else if (r == 0 && x > 0) {
    angle = 90;
  } else {
    const Wide ratio = divide(u, r, Location::CrankAngleDegrees);
    angle = storeSingle(divide(180 * std::atan(ratio), state.Pi, Location::CrankAngleDegrees),
                        Location::CrankAngleDegrees);
  }

  // The upstroke runs from the bottom at time 0 to the top at half the cycle;
  // the downstroke is its mirror, from the top back to the bottom at the end.
  ConvertedCardPoint converted;
  const int halfCycle = point > kCardPoints / 2 ? 1 : 0;
  const int sign = halfCycle == 0 ? 1 : -1;
  const Wide quarter = divide(60.0L, strokesPerMinute, Location::SurfaceTimeOfPoint) / 4;
  const Wide start = divide(static_cast<Wide>(halfCycle) * 60, strokesPerMinute, Location::SurfaceTimeOfPoint);
  const Wide turned = divide(Wide{angle} * 60, 360 * strokesPerMinute, Location::SurfaceTimeOfPoint);
  converted.time = storeSingle(start + sign * (quarter + turned), Location::SurfaceTimeOfPoint);

  converted.strain = storeSingle(divide(Wide{load} - state.BuoyantRodWeight, state.RodStiffness[1],
                                        Location::SurfaceStrainOfPoint),
                                 Location::SurfaceStrainOfPoint);
  return converted;
}

void convertCardPoint(AnalysisState& state, int point) {
  const ConvertedCardPoint converted =
      convertedCardPoint(state, point, state.SurfacePosition[point], state.SurfaceLoad[point]);
  state.SurfaceTime[point] = converted.time;
  state.SurfaceStrain[point] = converted.strain;
}

void resampleOntoGrid(AnalysisState& state) {
  resampleOntoGrid(state, state.SurfaceTime, state.SurfacePosition, state.SurfaceStrain);
}

void resampleOntoGrid(AnalysisState& state, std::vector<float>& time, std::vector<float>& position,
                      const std::vector<float>& strain) {
  resampleRow(state, time, position, &strain);
}

void layGridTimes(AnalysisState& state, std::vector<float>& time, std::vector<float>& position) {
  resampleRow(state, time, position, nullptr);
}

void computeSurfaceVelocity(AnalysisState& state) {
  const int count = state.GridCount;
  const float dt = state.TimeStep;
  NodeStepTable& displacement = state.RodDisplacement;
  std::vector<float>& stepVelocity = state.SurfaceStepVelocity;
  displacement.at(0, count + 1) = displacement.at(0, 1);
  for (int k = 1; k <= count; ++k) {
    stepVelocity[static_cast<std::size_t>(k)] =
        storeSingle(divide(Wide{displacement.at(0, k + 1)} - displacement.at(0, k), dt,
                           Location::SurfaceStepVelocityOfStep),
                    Location::SurfaceStepVelocityOfStep);
  }
  auto mean = [&](int before, int after) {
    return storeSingle((Wide{stepVelocity[static_cast<std::size_t>(before)]} +
                        stepVelocity[static_cast<std::size_t>(after)]) / 2,
                       Location::SurfaceRodVelocity);
  };
  state.RodVelocity.at(0, 1) = mean(count, 1);
  for (int k = 2; k <= count; ++k) state.RodVelocity.at(0, k) = mean(k - 1, k);
}

void openDownholeStage(ReportPrinter& printer) {
  printSeparator(printer);
  printLineEnd(printer);
  printLineEnd(printer);
}

void prepareTimeGrid(Devices& devices, AnalysisState& state) {
  openDownholeStage(devices.printer);
  resampleOntoGrid(state);
  printText(devices.screen, " ... Data loaded and converted to time and strain ...");
  printLineEnd(devices.screen);
  computeSurfaceVelocity(state);
  clearScreen(devices.screen);
  printText(devices.screen, "Executing method of characteristics");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
