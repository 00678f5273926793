#pragma once
// A known well for the plotter tests: a 24-step downhole card whose extremes
// give the window -5..120 in by -1500..9000 lb, and a torque curve of 500
// points from 0 up to 119200 in-lb, down to -20800 and back, which gives the
// window -25..120. Both carry values below .1 that are not whole, which the
// plotter must receive positionally.

#include <algorithm>

#include "base/analysis_state.h"

namespace pumpcard::testsupport {

inline AnalysisState knownCard() {
  struct Step {
    float position, load;
  };
  static constexpr Step card[] = {
      {-3.2f, 1000},   {-0.0123f, 4500}, {0.05f, 7800},  {5, 8700},      {15, 8650},   {25, 8600},
      {40, 8500},      {55, 8450},       {70, 8400},     {85, 8350},     {100, 8300},  {110, 8250},
      {116, 8000},     {118.7f, 5000},   {117.5f, 1000}, {115, -1234},   {105, -1200}, {90, -1150},
      {75, -1100},     {60, -1050},      {45, -1000},    {30, -950},     {15, -900},   {2.5f, 0.0625f},
  };
  AnalysisState state;
  state.WellName = "Smith #12";
  sizeRodTables(state, 1);
  state.SectionCount = 1;
  state.GridCount = 24;
  state.MinPumpPosition = 1000;
  state.MaxPumpPosition = -1000;
  state.MaxPumpLoad = 0;
  state.MinPumpLoad = 10000000;
  for (int k = 1; k <= state.GridCount; ++k) {
    const Step& step = card[k - 1];
    state.PumpPosition[static_cast<std::size_t>(k)] = step.position;
    state.PumpLoad[static_cast<std::size_t>(k)] = step.load;
    state.MinPumpPosition = std::min(state.MinPumpPosition, step.position);
    state.MaxPumpPosition = std::max(state.MaxPumpPosition, step.position);
    state.MinPumpLoad = std::min(state.MinPumpLoad, step.load);
    state.MaxPumpLoad = std::max(state.MaxPumpLoad, step.load);
  }
  for (int j = 1; j <= kCardPoints; ++j) {
    state.CrankAngle[j] = static_cast<float>(j - 1) * 0.72f;
    const int rise = std::min(j - 1, 149);
    const int fall = std::clamp(j - 150, 0, 140);
    const int climb = std::max(j - 290, 0);
    state.Torque[j] = static_cast<float>(800 * rise - 1000 * fall + 100 * climb);
  }
  state.Torque[2] = 50;      // .05 thousand in-lb
  state.Torque[3] = -12.3f;  // -.0123 thousand in-lb
  state.PeakTorque = 119200;
  state.MinTorque = -20800;
  return state;
}

}  // namespace pumpcard::testsupport
