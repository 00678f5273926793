#include "well/fluid_and_pump_data.h"

#include <cmath>
#include <cstddef>

#include "base/arithmetic.h"
#include "base/print_items.h"
#include "base/prompted_input.h"

namespace pumpcard {
namespace {

constexpr long double kSteelGravity = 7.874L;       ///< specific gravity of steel
constexpr long double kWaterWeight = 62.4L;         ///< lb per cubic foot of water
constexpr long double kGravityFeet = 32.2L;         ///< ft/s²

/// A value line of the report: title, number item, unit, and an empty line.
template <typename Value>
void printValueLine(ReportPrinter& printer, std::string_view title, Value value, std::string_view unit) {
  printText(printer, title);
  printNumber(printer, value);
  printText(printer, unit);
  printLineEnd(printer);
  printLineEnd(printer);
}

/// The separator that closes a block of this phase, with two empty lines.
void printBlockEnd(ReportPrinter& printer) {
  printSeparator(printer);
  printLineEnd(printer);
  printLineEnd(printer);
}

void printRecordedValues(ReportPrinter& printer, const AnalysisState& state) {
  printValueLine(printer, "     Recorded Travelling Valve Load = ", state.TravellingValveLoad, " pounds");
  printValueLine(printer, "     Recorded Standing Valve Load = ", state.StandingValveLoad, " pounds");
  printValueLine(printer, "     Recorded Counter Balance Effect = ", state.CounterbalanceEffect, " pounds");
  printBlockEnd(printer);
}

/// Without a standing valve test there is nothing to calculate the gravity
/// from, so the operator gives it; otherwise only a lone "y" or "Y" does.
bool operatorGivesGravity(Screen& screen, Keyboard& keyboard, const AnalysisState& state) {
  if (state.StandingValveLoad == 0) return true;
  printLineEnd(screen);
  const std::string answer = promptText(
      screen, keyboard, "Do you want to input a fluid gravity instead of allowing a value be calculated?  ",
      PromptForm::Comma);
  return answer == "y" || answer == "Y";
}

void obtainFluidGravity(Devices& devices, AnalysisState& state) {
  if (operatorGivesGravity(devices.screen, devices.keyboard, state)) {
    printLineEnd(devices.screen);
    state.FluidGravity = promptSingle(devices.screen, devices.keyboard, "Specific gravity of fluid :",
                                      PromptForm::Comma, Location::FluidGravityEntry);
    printFormatted(devices.printer, "     Input Fluid Gravity =#.###", state.FluidGravity);
  } else {
    // The standing valve test weighs the rods in the fluid; the ratio to their
    // weight in air gives the fluid's gravity relative to steel (used for
    // fiberglass strings as well).
    const long double ratio =
        divide(state.StandingValveLoad, state.TotalRodWeight, Location::FluidGravityCalculation);
    state.FluidGravity = storeSingle(kSteelGravity * (1.0L - ratio), Location::FluidGravityCalculation);
    printFormatted(devices.printer, "     Calculated Fluid Gravity =#.#### ", state.FluidGravity);
  }
  printLineEnd(devices.printer);
  printLineEnd(devices.printer);
}

void obtainDampingFactor(Devices& devices, AnalysisState& state) {
  printLineEnd(devices.screen);
  state.DampingFactor = promptSingle(devices.screen, devices.keyboard,
                                     "Enter damping factor (0.1 1/sec is recommended) :", PromptForm::Comma,
                                     Location::DampingFactorEntry);
  printFormatted(devices.printer, "     Damping factor (1/sec) =#.###", state.DampingFactor);
  printLineEnd(devices.printer);
  printLineEnd(devices.printer);
  printLineEnd(devices.printer);
  printBlockEnd(devices.printer);
}

void obtainPumpData(Devices& devices, AnalysisState& state) {
  Screen& screen = devices.screen;
  Keyboard& keyboard = devices.keyboard;
  ReportPrinter& printer = devices.printer;
  printText(printer, "     Pump Data");
  printLineEnd(printer);
  printLineEnd(printer);

  printLineEnd(screen);
  state.StrokesPerMinute = promptDouble(screen, keyboard, "Input number of strokes / minute:", PromptForm::Comma,
                                        Location::StrokesPerMinuteEntry);
  printValueLine(printer, "          Number of Strokes / Minute ", state.StrokesPerMinute, "");

  printLineEnd(screen);
  state.StrokeLength =
      promptSingle(screen, keyboard, "Input stroke Length - in:", PromptForm::Comma, Location::StrokeLengthEntry);
  printValueLine(printer, "          Stroke Length= ", state.StrokeLength, " inches");

  printLineEnd(screen);
  state.PlungerDiameter = promptSingle(screen, keyboard, "Input Pump Plunger Diameter - inches:", PromptForm::Comma,
                                       Location::PlungerDiameterEntry);
  printValueLine(printer, "          Pump Plunger Diameter =", state.PlungerDiameter, "inches");

  printLineEnd(screen);
  state.TubingHeadPressure = promptSingle(screen, keyboard, "Tubing Head Pressure - psi:", PromptForm::Comma,
                                          Location::TubingHeadPressureEntry);
  printValueLine(printer, "          Tubing Head Pressure =", state.TubingHeadPressure, "psi");

  computePlungerArea(state);
}

}  // namespace

void computeBuoyancy(AnalysisState& state) {
  state.BuoyancyForce = storeSingle(
      static_cast<long double>(state.FluidGravity) * state.TotalRodVolume * kWaterWeight / 1728.0L,
      Location::BuoyancyForce);
  state.BuoyantRodWeight = storeSingle(static_cast<long double>(state.TotalRodWeight) - state.BuoyancyForce,
                                       Location::BuoyantRodWeight);
}

void computePlungerArea(AnalysisState& state) {
  const long double plunger = state.PlungerDiameter;
  state.PlungerArea =
      storeSingle((static_cast<long double>(state.Pi) / 4.0L) * (plunger * plunger), Location::PlungerArea);
}

namespace {

/// Whether any section's diameter differs from the bottom section's.
bool isTapered(const AnalysisState& state) {
  const float bottom = state.RodDiameter[static_cast<std::size_t>(state.SectionCount)];
  for (int i = 1; i < state.SectionCount; ++i) {
    if (state.RodDiameter[static_cast<std::size_t>(i)] != bottom) return true;
  }
  return false;
}

}  // namespace

void computeStaticRodStretch(AnalysisState& state) {
  const int sections = state.SectionCount;
  // Section i stretches by load × 4 L / (d² π E) under a load hung below it;
  // a zero diameter makes this a division by zero.
  auto loadStretch = [&state](int i, long double load, Location location) {
    const std::size_t n = static_cast<std::size_t>(i);
    const long double d = state.RodDiameter[n];
    return divide(load * (4.0L * state.RodLength[n]), (d * d) * state.Pi * state.ElasticModulus[n], location);
  };

  // Summed in single precision after every addition, as the stored stretch is.
  state.StaticRodStretch = 0.0f;
  for (int i = 1; i <= sections; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    // The rod's own weight: with c² = E / density, its stretch goes with
    // g (L / c)², g in inches per second squared.
    const long double travelTime = divide(state.RodLength[n], state.WaveSpeed[n], Location::StretchOwnWeight);
    state.StaticRodStretch = storeSingle(
        state.StaticRodStretch + travelTime * travelTime * kGravityFeet * 12.0L, Location::StretchOwnWeight);
    // The next section down hangs on this one, lightened by the buoyancy of
    // the whole string (the section below the last weighs nothing).
    const long double nextLoad = static_cast<long double>(state.SectionWeight[n + 1]) - state.BuoyancyForce;
    state.StaticRodStretch =
        storeSingle(state.StaticRodStretch + loadStretch(i, nextLoad, Location::StretchNextSectionLoad),
                    Location::StretchNextSectionLoad);
  }
  // Then each section also carries the sections below its next one, their
  // weights summed from the bottom upward.
  for (int i = 1; i <= sections - 2; ++i) {
    long double lowerWeight = 0.0L;
    for (int j = sections; j >= i + 2; --j) lowerWeight += state.SectionWeight[static_cast<std::size_t>(j)];
    state.StaticRodStretch =
        storeSingle(state.StaticRodStretch + loadStretch(i, lowerWeight, Location::StretchLowerSectionsLoad),
                    Location::StretchLowerSectionsLoad);
  }
}

void computeFlowingPressure(AnalysisState& state) {
  const long double bottomRadius = state.RodDiameter[static_cast<std::size_t>(state.SectionCount)] / 2.0L;
  const float bottomArea = storeSingle(state.Pi * (bottomRadius * bottomRadius), Location::BottomRodArea);
  // The standing valve test weighs the string in the fluid: what it lacks of
  // the weight in air is the buoyancy, the fluid's weight over the string's
  // volume. Spread over the string's cross-section that is the head of the
  // fluid column at the pump. Over the bottom rod's area alone it is so only
  // when every section has that area; a tapered string takes its mean.
  float headArea = bottomArea;
  if (isTapered(state)) {
    const float MeanRodArea = storeSingle(
        divide(state.TotalRodVolume, 12.0L * static_cast<long double>(state.TotalRodLength), Location::MeanRodArea),
        Location::MeanRodArea);
    headArea = MeanRodArea;
  }
  const int16_t valveDifference =
      storeInt16(static_cast<long double>(state.TravellingValveLoad) - state.StandingValveLoad,
                 Location::ValveTestDifference);
  const long double pressure =
      divide(static_cast<long double>(state.TotalRodWeight) - state.StandingValveLoad, headArea,
             Location::FlowingPressure) -
      divide(valveDifference, state.PlungerArea, Location::FlowingPressure) +
      (1.0L - divide(bottomArea, state.PlungerArea, Location::FlowingPressure)) * state.TubingHeadPressure;
  state.FlowingPressure = storeSingle(std::floor(pressure), Location::FlowingPressure);
}

void computeWorkingFluidDepth(AnalysisState& state) {
  const long double feetPerPsi = divide(kFeetOfWaterPerPsi, state.FluidGravity, Location::WorkingFluidDepth);
  const long double depth =
      state.TotalRodLength -
      (static_cast<long double>(state.FlowingPressure) - state.TubingHeadPressure) * feetPerPsi;
  state.WorkingFluidDepth = storeSingle(std::floor(depth), Location::WorkingFluidDepth);
}

void enterFluidAndPumpData(Devices& devices, AnalysisState& state) {
  ReportPrinter& printer = devices.printer;
  printRecordedValues(printer, state);
  obtainFluidGravity(devices, state);
  obtainDampingFactor(devices, state);
  computeBuoyancy(state);
  computeStaticRodStretch(state);
  obtainPumpData(devices, state);

  if (state.StandingValveLoad > 0 && state.TravellingValveLoad > 0) {
    // Each line reaches the printer before the next figure can fault.
    computeFlowingPressure(state);
    printValueLine(printer, "          Flowing Pressure =", state.FlowingPressure, "psi");
    computeWorkingFluidDepth(state);
    printValueLine(printer, "          Working Fluid Depth =", state.WorkingFluidDepth, "feet");
  }
  printBlockEnd(printer);
}

}  // namespace pumpcard
