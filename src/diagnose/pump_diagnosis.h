#pragma once
// The diagnosis of a pump from its downhole card: the valve events, the
// plunger strokes and the fillage, the fluid load and the pump intake
// pressure it implies, the fluid level over the pump, the production, and
// what the card says is wrong with the pump.
//
// The load convention is the analysis's: the pump load is the net load at the
// plunger, the buoyant rod weight taken off. While the plunger lifts a full
// barrel the load is the fluid load Fo = (discharge - intake pressure) x
// plunger area; while it falls through liquid with the travelling valve open
// the load is about zero.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "diagnose/pump_condition.h"
#include "well/constants.h"

namespace pumpcard {

/// The downhole card and the well data the diagnosis needs.
struct DiagnosisInput {
  /// One closed cycle in time order, starting near the bottom of the stroke.
  std::vector<double> position;  ///< plunger position, in, positive upward
  std::vector<double> load;      ///< net load at the plunger, lb
  double strokesPerMinute = 0;
  double plungerDiameterIn = 0;  ///< used when plungerAreaSqIn is 0
  double plungerAreaSqIn = 0;
  double pumpDepthFt = 0;
  double fluidGravity = 1;        ///< specific gravity, water 1
  double tubingHeadPressurePsi = 0;
  std::optional<double> casingPressurePsi;
  double surfaceStrokeIn = 0;     ///< polished-rod stroke; 0 when unknown
};

/// The polytropic exponent of gas squeezed in a pump barrel over one
/// stroke: between the isothermal 1 and natural gas's adiabatic 1.3.
inline constexpr double kBarrelGasExponent = 1.2;

/// The share of its volume at the intake pressure that gas keeps at the
/// discharge pressure, ((Pi + 14.7) / (Pd + 14.7))^(1/n), 0..1; 0 when a
/// pressure is unknown. 300 psi in, 1400 psi out: (314.7 / 1414.7)^(1/1.2) = 0.286.
double gasVolumeShare(double intakePressurePsi, double dischargePressurePsi);

/// The pump efficiency a condition leaves, 0..1, from the fillage and the
/// marks of its card: what the plunger fills, less what slips back. A gassy
/// barrel's fillage point counts the gas still in it at the discharge
/// pressure, a share `gasShare` (gasVolumeShare) of the gas it took in: with
/// liquid ℓ of the barrel, the travelling valve opens at ℓ + (1 − ℓ) r of the
/// stroke, so ℓ = (fillage − r) / (1 − r).
double pumpEfficiency(PumpCondition condition, const ShapeFeatures& features, double gasShare = 0);

/// A valve event: the card point where it happens.
struct ValveEvent {
  std::size_t index = 0;  ///< index into the input card
  double positionIn = 0;  ///< plunger position there (smoothed), in
  double loadLb = 0;      ///< pump load there (smoothed), lb
};

/// The four valve events in the order of the cycle. The valve that was open
/// closes as the plunger turns (or earlier, where the load has already left
/// its line); the other opens where the load has reached the other line.
struct ValveEvents {
  ValveEvent travellingValveCloses;  ///< bottom turn, or where the load leaves the lower line before it
  ValveEvent standingValveOpens;     ///< where the load reaches the upper line
  ValveEvent standingValveCloses;    ///< top turn, or where the load leaves the upper line before it
  ValveEvent travellingValveOpens;   ///< where the load reaches the lower line: the fillage point
};

struct PumpDiagnosis {
  bool cardRead = false;  ///< false: the card could not be read, only condition and reason hold
  ValveEvents events;
  double grossStrokeIn = 0;
  double netStrokeIn = 0;       ///< bottom turn to the travelling valve opening
  double fillagePct = 0;        ///< net stroke over the gross stroke less its elastic loss
  double upperLoadLineLb = 0;   ///< upstroke load line
  double lowerLoadLineLb = 0;   ///< downstroke load line
  double fluidLoadLb = 0;       ///< upstroke line less the downstroke line, less twice the friction
  double plungerAreaSqIn = 0;
  double dischargePressurePsi = 0;
  double plungerFrictionLb = 0;  ///< friction read off the card (the downstroke line below zero) and taken out
  /// From the upstroke load line less the friction; empty when the card
  /// cannot give it (intakeNote says why).
  std::optional<double> pumpIntakePressurePsi;
  std::optional<double> fluidLevelFt;  ///< depth of the fluid level, ft; only with a casing pressure and a level above the pump
  double pumpDisplacementBblDay = 0;   ///< gross stroke swept at the speed
  double pumpEfficiencyPct = 0;        ///< liquid delivered over the displacement: fillage less leaks and gas
  double productionBblDay = 0;         ///< displacement times the efficiency
  /// What the card shows where it gives no intake pressure ("not
  /// determinable from this card: gas lock") or no fluid level ("pumped
  /// off: ..."), and why; empty when the figures stand.
  std::string intakeNote;
  std::string fluidLevelNote;
  PumpCondition condition = PumpCondition::Unclear;
  double confidence = 0;
  std::string reason;
  ShapeFeatures features;
};

/// Pressure above the plunger: tubing head pressure plus the fluid column to
/// the pump. 100 psi, 5000 ft, gravity 0.9 -> 100 + 0.9 x 5000 / 2.31 = 2048.1.
double dischargePressure(double tubingHeadPressurePsi, double pumpDepthFt, double fluidGravity);

/// Pressure below the plunger: the discharge pressure less the fluid load
/// spread over the plunger area. 2048.5 psi, 2000 lb, 1.767 sq in -> 916.7.
/// The area must be positive.
double intakePressure(double dischargePressurePsi, double fluidLoadLb, double plungerAreaSqIn);

/// Depth of the fluid level in the annulus: the pump depth less the column
/// of fluid that the intake pressure holds above the casing pressure. Empty
/// without a positive fluid gravity.
std::optional<double> fluidLevel(double pumpDepthFt, double intakePressurePsi, double casingPressurePsi,
                                 double fluidGravity);

/// Barrels a day a plunger stroke sweeps: strokes/min x stroke in x area sq in
/// x 1440 min/day over 1728 cu in/cu ft x 5.615 cu ft/bbl.
/// 10 spm, 100 in, 1.5 in plunger (1.767 sq in) -> 262.3 bbl/day.
double barrelsPerDay(double strokesPerMinute, double strokeIn, double plungerAreaSqIn);

/// The whole diagnosis. A card that cannot be read (too few points, a value
/// that is not a number, no stroke, a flat load, no plunger area) is
/// "unclear" with the reason and cardRead false; it never throws.
PumpDiagnosis diagnosePump(const DiagnosisInput& input);

}  // namespace pumpcard
