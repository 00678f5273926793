/*
 * Takes in the fluid and pump figures of a well, prints them on the report and derives buoyancy,
 * rod stretch, plunger area, flowing pressure and fluid depth from them. AnalysisState carries
 * everything between the steps: the storing functions write a field and print it, and the
 * computing ones read fields set earlier. The order therefore matters: gravity comes before
 * buoyancy, buoyancy before stretch, plunger area before flowing pressure, and that pressure
 * before depth. Two routes, one fed by a Well and one by prompts, run the same steps in the same
 * order.
 */
#include "well/fluid_and_pump_data.h"

#include <cmath>
#include <cstddef>

#include "base/arithmetic.h"
#include "base/print_items.h"
#include "base/prompted_input.h"
#include "well/constants.h"
#include "well/rod_properties.h"
#include "well/rod_string.h"

namespace pumpcard {
namespace {


/// A value line of the report: title, number item, unit, and an empty line.
template <typename Value>
void printValueLine(ReportPrinter& printer, std::string_view title, Value value, std::string_view unit) {
  // The number is handed on in the caller's own type, not converted to a common one. Titles and
  // units are sent as they stand, so the spacing around the number is whatever the caller's
  // strings contain.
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

}  // namespace

// Only reads the state, so the three loads must have been stored before this phase begins.
void printRecordedValues(ReportPrinter& printer, const AnalysisState& state) {
  printValueLine(printer, "     Recorded Travelling Valve Load = ", state.TravellingValveLoad, " pounds");
  printValueLine(printer, "     Recorded Standing Valve Load = ", state.StandingValveLoad, " pounds");
  printValueLine(printer, "     Recorded Counter Balance Effect = ", state.CounterbalanceEffect, " pounds");
  printBlockEnd(printer);
}

// Prints a field of three decimals where calculateFluidGravity prints four. The state keeps the
// single-precision value itself, and later figures use that and not the printed one.
void storeEnteredGravity(ReportPrinter& printer, AnalysisState& state, float gravity) {
  state.FluidGravity = gravity;
  printFormatted(printer, "     Input Fluid Gravity =#.###", state.FluidGravity);
  printLineEnd(printer);
  printLineEnd(printer);
}

// With 10000 lb of rods in air and a standing valve load of 8700 lb the ratio is 0.87, and 7.874 ×
// 0.13 gives a gravity of about 1.024. A load equal to the weight in air gives 0, and a heavier
// one a gravity below 0. The rod weight is the divisor and must not be 0.
float fluidGravityFromValveTest(int16_t standingValveLoad, float totalRodWeight) {
  // The standing valve test weighs the rods in the fluid; the ratio to their
  // weight in air gives the fluid's gravity relative to steel (used for
  // fiberglass strings as well).
  const long double ratio = divide(standingValveLoad, totalRodWeight, Location::FluidGravityCalculation);
  return storeSingle(kSteelGravity * (1.0L - ratio), Location::FluidGravityCalculation);
}

void calculateFluidGravity(ReportPrinter& printer, AnalysisState& state) {
  state.FluidGravity = fluidGravityFromValveTest(state.StandingValveLoad, state.TotalRodWeight);
  printFormatted(printer, "     Calculated Fluid Gravity =#.#### ", state.FluidGravity);
  printLineEnd(printer);
  printLineEnd(printer);
}

// Also closes the fluid block with its separator, so it has to be the last value stored before
// beginPumpData.
void storeDampingFactor(ReportPrinter& printer, AnalysisState& state, float damping) {
  state.DampingFactor = damping;
  printFormatted(printer, "     Damping factor (1/sec) =#.###", state.DampingFactor);
  printLineEnd(printer);
  printLineEnd(printer);
  printLineEnd(printer);
  printBlockEnd(printer);
}

void beginPumpData(ReportPrinter& printer) {
  printText(printer, "     Pump Data");
  printLineEnd(printer);
  printLineEnd(printer);
}

void storeStrokesPerMinute(ReportPrinter& printer, AnalysisState& state, double strokesPerMinute) {
  state.StrokesPerMinute = strokesPerMinute;
  printValueLine(printer, "          Number of Strokes / Minute ", state.StrokesPerMinute, "");
}

void storeStrokeLength(ReportPrinter& printer, AnalysisState& state, float strokeLengthIn) {
  state.StrokeLength = strokeLengthIn;
  printValueLine(printer, "          Stroke Length= ", state.StrokeLength, " inches");
}

// Stores the diameter only. PlungerArea is not refreshed here, so computePlungerArea must run
// after it and before the flowing pressure is computed.
void storePlungerDiameter(ReportPrinter& printer, AnalysisState& state, float plungerDiameterIn) {
  state.PlungerDiameter = plungerDiameterIn;
  printValueLine(printer, "          Pump Plunger Diameter =", state.PlungerDiameter, "inches");
}

void storeTubingHeadPressure(ReportPrinter& printer, AnalysisState& state, float tubingHeadPressurePsi) {
  state.TubingHeadPressure = tubingHeadPressurePsi;
  printValueLine(printer, "          Tubing Head Pressure =", state.TubingHeadPressure, "psi");
}

namespace {

/// Without a standing valve test there is nothing to calculate the gravity
/// from, so the operator gives it; otherwise only a lone "y" or "Y" does.
bool operatorGivesGravity(Screen& screen, Keyboard& keyboard, const AnalysisState& state) {
  // A stored load of 0 stands for a test that was not made, and the question is then skipped.
  if (state.StandingValveLoad == 0) return true;
  printLineEnd(screen);
  const std::string answer = promptText(
      screen, keyboard, "Do you want to input a fluid gravity instead of allowing a value be calculated?  ",
      PromptForm::Comma);
  return answer == "y" || answer == "Y";
}

// The prompt is an argument of the storing call, so the operator's answer is complete before the
// state changes or the report line is printed. The other prompts in this phase are nested in the
// same way.
void obtainFluidGravity(Devices& devices, AnalysisState& state) {
  if (operatorGivesGravity(devices.screen, devices.keyboard, state)) {
    printLineEnd(devices.screen);
    storeEnteredGravity(devices.printer, state,
                        promptSingle(devices.screen, devices.keyboard, "Specific gravity of fluid :",
                                     PromptForm::Comma, Location::FluidGravityEntry));
  } else {
    calculateFluidGravity(devices.printer, state);
  }
}

void obtainDampingFactor(Devices& devices, AnalysisState& state) {
  printLineEnd(devices.screen);
  storeDampingFactor(devices.printer, state,
                     promptSingle(devices.screen, devices.keyboard,
                                  "Enter damping factor (0.1 1/sec is recommended) :", PromptForm::Comma,
                                  Location::DampingFactorEntry));
}

// Asks for the four pump figures in the order in which the report prints them, each one stored and
// printed before the next is asked.
void obtainPumpData(Devices& devices, AnalysisState& state) {
  Screen& screen = devices.screen;
  Keyboard& keyboard = devices.keyboard;
  ReportPrinter& printer = devices.printer;
  beginPumpData(printer);
  printLineEnd(screen);
  storeStrokesPerMinute(printer, state,
                        promptDouble(screen, keyboard, "Input number of strokes / minute:", PromptForm::Comma,
                                     Location::StrokesPerMinuteEntry));
  printLineEnd(screen);
  storeStrokeLength(printer, state,
                    promptSingle(screen, keyboard, "Input stroke Length - in:", PromptForm::Comma,
                                 Location::StrokeLengthEntry));
  printLineEnd(screen);
  storePlungerDiameter(printer, state,
                       promptSingle(screen, keyboard, "Input Pump Plunger Diameter - inches:", PromptForm::Comma,
                                    Location::PlungerDiameterEntry));
  printLineEnd(screen);
  storeTubingHeadPressure(printer, state,
                          promptSingle(screen, keyboard, "Tubing Head Pressure - psi:", PromptForm::Comma,
                                       Location::TubingHeadPressureEntry));
  computePlungerArea(state);
}

}  // namespace

// Sets both the buoyancy force and the buoyant rod weight from the fluid gravity and the rod
// properties. Neither follows a later change of FluidGravity by itself, so this must run again
// after one.
void computeBuoyancy(AnalysisState& state) {
  const Buoyancy result = buoyancy(state.FluidGravity, rodPropertiesOf(state));
  state.BuoyancyForce = result.force;
  state.BuoyantRodWeight = result.buoyantRodWeight;
}

void computePlungerArea(AnalysisState& state) { state.PlungerArea = plungerArea(state.PlungerDiameter, state.Pi); }

// Reads BuoyancyForce, so computeBuoyancy has to come first; otherwise the stretch would rest on
// an old force.
void computeStaticRodStretch(AnalysisState& state) {
  state.StaticRodStretch = staticRodStretch(rodEntriesOf(state), rodPropertiesOf(state), state.BuoyancyForce, state.Pi);
}

// For an untapered string with 0.5 sq in of rod and 2.5 of plunger, 10000 lb of rods, valve loads
// of 13000 and 9000 lb and 100 psi at the tubing head: 1000 / 0.5 = 2000, less 4000 / 2.5 = 1600,
// plus (1 - 0.2) × 100 = 80, gives 480 psi. Both the plunger area and the head area are divisors
// and must not be 0.
float flowingPressure(const FlowingPressureInput& in) {
  const long double bottomRadius = in.bottomRodDiameterIn / 2.0L;
  const float bottomArea = storeSingle(in.pi * (bottomRadius * bottomRadius), Location::BottomRodArea);
  // The standing valve test weighs the string in the fluid: what it lacks of
  // the weight in air is the buoyancy, the fluid's weight over the string's
  // volume. Spread over the string's cross-section that is the head of the
  // fluid column at the pump. Over the bottom rod's area alone it is so only
  // when every section has that area; a tapered string takes its mean.
  float headArea = bottomArea;
  if (in.tapered) {
    // The factor 12 turns the length into inches, so a volume in cubic inches gives square inches:
    // 30000 over 12 × 5000 ft is 0.5. The bottom rod's own area still serves in the tubing head
    // term below.
    const float MeanRodArea = storeSingle(
        divide(in.totalRodVolume, 12.0L * static_cast<long double>(in.totalRodLengthFt), Location::MeanRodArea),
        Location::MeanRodArea);
    headArea = MeanRodArea;
  }
  // The subtraction is done in long double and the result is then stored as a 16-bit integer,
  // whose range is -32768 to 32767.
  const int16_t valveDifference =
      storeInt16(static_cast<long double>(in.travellingValveLoad) - in.standingValveLoad,
                 Location::ValveTestDifference);
  const long double pressure =
      divide(static_cast<long double>(in.totalRodWeight) - in.standingValveLoad, headArea,
             Location::FlowingPressure) -
      divide(valveDifference, in.plungerArea, Location::FlowingPressure) +
      (1.0L - divide(bottomArea, in.plungerArea, Location::FlowingPressure)) * in.tubingHeadPressure;
  // Floor goes to the next lower whole psi, also below zero: 480.9 becomes 480 and -0.5 becomes
  // -1.
  return storeSingle(std::floor(pressure), Location::FlowingPressure);
}

float workingFluidDepth(float flowingPressurePsi, float tubingHeadPressurePsi, float fluidGravity,
                        float totalRodLengthFt) {
  const long double feetPerPsi = divide(kFeetOfWaterPerPsi, fluidGravity, Location::WorkingFluidDepth);
  const long double depth =
      totalRodLengthFt - (static_cast<long double>(flowingPressurePsi) - tubingHeadPressurePsi) * feetPerPsi;
  return storeSingle(std::floor(depth), Location::WorkingFluidDepth);
}

void computeFlowingPressure(AnalysisState& state) {
  FlowingPressureInput in;
  // Sections are numbered from 1 at the top, so the entry at SectionCount is the bottom one; the
  // array's entry 0 is not a section.
  in.bottomRodDiameterIn = state.RodDiameter[static_cast<std::size_t>(state.SectionCount)];
  // Tapered when any section's diameter differs from the bottom section's.
  for (int i = 1; i < state.SectionCount; ++i) {
    // The comparison is exact, so the slightest difference in diameter switches flowingPressure to
    // the mean area. A string of one section never enters the loop.
    if (state.RodDiameter[static_cast<std::size_t>(i)] != in.bottomRodDiameterIn) in.tapered = true;
  }
  in.totalRodVolume = state.TotalRodVolume;
  in.totalRodLengthFt = state.TotalRodLength;
  in.totalRodWeight = state.TotalRodWeight;
  in.travellingValveLoad = state.TravellingValveLoad;
  in.standingValveLoad = state.StandingValveLoad;
  in.plungerArea = state.PlungerArea;
  in.tubingHeadPressure = state.TubingHeadPressure;
  in.pi = state.Pi;
  state.FlowingPressure = flowingPressure(in);
}

// Reads the FlowingPressure left by computeFlowingPressure, already rounded down to a whole psi,
// so the depth carries that rounding too.
void computeWorkingFluidDepth(AnalysisState& state) {
  state.WorkingFluidDepth =
      workingFluidDepth(state.FlowingPressure, state.TubingHeadPressure, state.FluidGravity, state.TotalRodLength);
}

// Both valve tests are needed, because the pressure formula uses the two loads together. With
// either at 0 or below, the pressure and depth fields are left as they were and only the block's
// end is printed.
void finishFluidAndPumpData(ReportPrinter& printer, AnalysisState& state) {
  if (state.StandingValveLoad > 0 && state.TravellingValveLoad > 0) {
    // Each line reaches the printer before the next figure can fault.
    computeFlowingPressure(state);
    printValueLine(printer, "          Flowing Pressure =", state.FlowingPressure, "psi");
    computeWorkingFluidDepth(state);
    printValueLine(printer, "          Working Fluid Depth =", state.WorkingFluidDepth, "feet");
  }
  printBlockEnd(printer);
}

// The route without prompts. Values held as doubles in the Well pass through singleAsTyped before
// they are stored, under the same Location names as the prompted entries; the strokes per minute
// stay a double, as they do in the dialogue.
void enterFluidAndPumpDataOf(ReportPrinter& printer, AnalysisState& state, const Well& well,
                             double strokesPerMinute, double strokeLengthIn) {
  printRecordedValues(printer, state);
  // Without a standing valve test the gravity must be given; with one it is
  // calculated from the test unless given.
  if (well.fluidGravity) {
    storeEnteredGravity(printer, state, singleAsTyped(*well.fluidGravity, Location::FluidGravityEntry));
  } else {
    calculateFluidGravity(printer, state);
  }
  storeDampingFactor(printer, state, singleAsTyped(well.damping, Location::DampingFactorEntry));
  computeBuoyancy(state);
  computeStaticRodStretch(state);
  beginPumpData(printer);
  storeStrokesPerMinute(printer, state, strokesPerMinute);
  storeStrokeLength(printer, state, singleAsTyped(strokeLengthIn, Location::StrokeLengthEntry));
  storePlungerDiameter(printer, state, singleAsTyped(well.plungerDiameterIn, Location::PlungerDiameterEntry));
  storeTubingHeadPressure(printer, state,
                          singleAsTyped(well.tubingHeadPressurePsi, Location::TubingHeadPressureEntry));
  computePlungerArea(state);
  finishFluidAndPumpData(printer, state);
}

// The prompted counterpart of enterFluidAndPumpDataOf. A step added to or moved in one belongs in
// the other too, or their reports and derived figures would drift apart. The plunger area is
// computed inside obtainPumpData here, still ahead of the flowing pressure.
void enterFluidAndPumpData(Devices& devices, AnalysisState& state) {
  printRecordedValues(devices.printer, state);
  obtainFluidGravity(devices, state);
  obtainDampingFactor(devices, state);
  computeBuoyancy(state);
  computeStaticRodStretch(state);
  obtainPumpData(devices, state);
  finishFluidAndPumpData(devices.printer, state);
}

}  // namespace pumpcard
