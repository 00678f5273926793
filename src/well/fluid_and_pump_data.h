#pragma once
// Fluid, damping and pump data of the well, with the quantities derived from
// them: buoyancy, static rod stretch, plunger area, and the flowing pressure
// and fluid level when both valve tests were recorded.

#include "base/analysis_state.h"
#include "base/devices.h"
#include "base/print_items.h"
#include "well/constants.h"
#include "well/plunger_area.h"
#include "well/well.h"

namespace pumpcard {

/// Recorded values, fluid gravity, damping factor and pump data, with the
/// quantities derived from them and their report blocks. Divisions by zero
/// end the run with error 11 at the step where they occur.
void enterFluidAndPumpData(Devices& devices, AnalysisState& state);

/// The same from a well record, with no one to ask: the valve tests and
/// the counterbalance already in the state, the gravity as given or else
/// calculated, the speed and stroke the analysis uses, each number stored as
/// the dialogue stores it typed.
void enterFluidAndPumpDataOf(ReportPrinter& printer, AnalysisState& state, const Well& well,
                             double strokesPerMinute, double strokeLengthIn);

/// The buoyancy of the whole rod string in a fluid of FluidGravity (its
/// volume of fluid at 62.4 lb per cubic foot of water) and the rod weight
/// less it: BuoyancyForce and BuoyantRodWeight.
void computeBuoyancy(AnalysisState& state);

/// PlungerArea from PlungerDiameter and the state's Pi.
void computePlungerArea(AnalysisState& state);

/// The pieces of the dialogue's fluid and pump data, each storing its value
/// and printing its report lines, for the dialogue and for the digital path
/// that takes the values from a well file: the "Recorded ..." block; the
/// fluid gravity as entered, or calculated from the standing valve test; the
/// damping factor with the block's end; the "Pump Data" heading and its four
/// values; then the flowing pressure and working fluid depth when both valve
/// tests were recorded, and the block's end.
void printRecordedValues(ReportPrinter& printer, const AnalysisState& state);
void storeEnteredGravity(ReportPrinter& printer, AnalysisState& state, float gravity);
void calculateFluidGravity(ReportPrinter& printer, AnalysisState& state);
void storeDampingFactor(ReportPrinter& printer, AnalysisState& state, float damping);
void beginPumpData(ReportPrinter& printer);
void storeStrokesPerMinute(ReportPrinter& printer, AnalysisState& state, double strokesPerMinute);
void storeStrokeLength(ReportPrinter& printer, AnalysisState& state, float strokeLengthIn);
void storePlungerDiameter(ReportPrinter& printer, AnalysisState& state, float plungerDiameterIn);
void storeTubingHeadPressure(ReportPrinter& printer, AnalysisState& state, float tubingHeadPressurePsi);
void finishFluidAndPumpData(ReportPrinter& printer, AnalysisState& state);

/// The fluid's specific gravity from the standing valve test: the rods
/// weighed in the fluid against their weight in air, relative to steel
/// (7.874). A total weight of 0 is error 11.
float fluidGravityFromValveTest(int16_t standingValveLoad, float totalRodWeight);

/// The stretch of the rod string under its own weight and the weight of the
/// sections below each section, less the buoyancy force, summed section by
/// section in single precision. Sets `StaticRodStretch`.
void computeStaticRodStretch(AnalysisState& state);

/// What the flowing pressure is computed from: the valve tests, the rod
/// string's weight, volume and length, its bottom diameter and whether it
/// is tapered, the plunger's area and the tubing head pressure.
struct FlowingPressureInput {
  float bottomRodDiameterIn = 0;
  bool tapered = false;  ///< some section's diameter differs from the bottom one's
  float totalRodVolume = 0;
  float totalRodLengthFt = 0;
  float totalRodWeight = 0;
  int16_t travellingValveLoad = 0;
  int16_t standingValveLoad = 0;
  float plungerArea = 0;
  float tubingHeadPressure = 0;
  float pi = kStoredPi;
};

/// The flowing pressure at the pump, psi, floored to a whole number: the
/// fluid's head from the rods' buoyancy spread over their cross-section (the
/// bottom rod's, or the mean of a tapered string), less the fluid load of the
/// valve tests over the plunger, plus the tubing head pressure on the
/// plunger's area beside the rod. A zero area or length is error 11.
float flowingPressure(const FlowingPressureInput& in);

/// The working fluid depth, feet, floored: the pump depth less the column
/// of fluid the flowing pressure holds above the tubing head pressure, at
/// 2.31 ft of water a psi. A gravity of 0 is error 11.
float workingFluidDepth(float flowingPressurePsi, float tubingHeadPressurePsi, float fluidGravity,
                        float totalRodLengthFt);

/// The flowing pressure at the pump, floored to a whole number, from the
/// valve tests, the rod string's cross-section (the bottom rod's, or the
/// mean of a tapered string), the plunger and the tubing head pressure.
/// Only meaningful when both valve tests were recorded.
void computeFlowingPressure(AnalysisState& state);

/// The working fluid depth, floored to a whole number of feet, from the
/// flowing pressure, the tubing head pressure and the fluid gravity; a
/// gravity of 0 is error 11.
void computeWorkingFluidDepth(AnalysisState& state);

}  // namespace pumpcard
