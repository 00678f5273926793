#include "diagnose/pump_diagnosis.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <optional>
#include <string>

#include "diagnose/pump_card_shape.h"
#include "well/plunger_area.h"

namespace pumpcard {
namespace {

constexpr double kMinutesPerDay = 1440;
constexpr double kCubicInchesPerCubicFoot = 1728;
constexpr double kCubicFeetPerBarrel = 5.615;

ValveEvent eventAt(const CardShape& shape, std::size_t turnedIndex) {
  return {inputIndex(shape, turnedIndex), shape.position[turnedIndex], shape.load[turnedIndex]};
}

PumpDiagnosis unreadable(std::string reason) {
  PumpDiagnosis diagnosis;
  diagnosis.reason = std::move(reason);
  return diagnosis;
}

/// A card that lies well below zero load all round, where the
/// column would weigh `columnLoad` on the plunger: the rods above a break
/// are all the polished rod holds, and the analysis, which hangs the whole
/// string, finds the plunger pushed up by the weight of the rods left below.
std::optional<PumpDiagnosis> partedString(const DiagnosisInput& input, double columnLoad) {
  if (input.load.empty() || !(columnLoad > 0)) return std::nullopt;
  double mean = 0;
  double highest = -INFINITY;
  for (const double load : input.load) {
    if (!std::isfinite(load)) return std::nullopt;
    mean += load / static_cast<double>(input.load.size());
    highest = std::max(highest, load);
  }
  // Only the rods' ringing and their friction move the load, never up to
  // zero: a card that reaches zero or lies on it, with a line a fluid load
  // below, is a pump card (read upside down, perhaps).
  if (!(mean < -0.1 * columnLoad && highest < -0.1 * columnLoad)) return std::nullopt;
  PumpDiagnosis d;
  d.condition = PumpCondition::RodPart;
  d.confidence = 0.95;
  d.reason = "the whole card lies below zero load (mean " + std::to_string(static_cast<long>(std::lround(mean))) +
             " lb, highest " + std::to_string(static_cast<long>(std::lround(highest))) +
             " lb), the plunger lifting none of the column's " +
             std::to_string(static_cast<long>(std::lround(columnLoad))) + " lb: rod part";
  d.intakeNote = "not determinable from this card: rod part (no fluid load reaches the polished rod)";
  d.fluidLevelNote = d.intakeNote;
  return d;
}

/// A card whose load never comes near zero, where the column would weigh
/// `columnLoad` on the plunger: the travelling valve never opens, so the
/// barrel never fills with liquid at the discharge pressure. With the load
/// going up and coming down along one curve (the card enclosing under a
/// fifth of its box), the barrel holds gas that the plunger only squeezes
/// and lets expand: a gas lock. A load that moves by under 2.5 % of
/// the column is left to the card's trace, which finds it flat.
std::optional<PumpDiagnosis> gasLocked(const DiagnosisInput& input, double columnLoad) {
  const std::size_t n = input.load.size();
  if (n < 20 || input.position.size() != n || !(columnLoad > 0)) return std::nullopt;
  std::vector<double> sorted = input.load;
  for (const double value : sorted) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  std::sort(sorted.begin(), sorted.end());
  const double low = sorted[n / 20];
  const double high = sorted[n - 1 - n / 20];
  // A load that does not move at all is no card, gas or not.
  if (!(low > 0.1 * columnLoad) || !(high - low > 0.025 * columnLoad)) return std::nullopt;
  const auto [bottom, top] = std::minmax_element(input.position.begin(), input.position.end());
  const double stroke = *top - *bottom;
  const double area = cardArea(input.position, input.load);
  const double box = (high - low) * stroke;
  if (!(stroke > 0) || !(std::fabs(area) < 0.2 * box)) return std::nullopt;
  PumpDiagnosis d;
  d.condition = PumpCondition::GasLock;
  d.confidence = 0.95;
  d.reason = "the load never falls below " + std::to_string(static_cast<long>(std::lround(low))) +
             " lb, so the travelling valve never opens, and it rises and falls along one curve (the card encloses " +
             std::to_string(static_cast<long>(std::lround(100 * std::fabs(area) / box))) +
             " % of its box): gas lock";
  d.intakeNote = "not determinable from this card: gas lock (the standing valve never opens, so no load line "
                 "stands at the intake pressure)";
  d.fluidLevelNote = d.intakeNote;
  return d;
}

}  // namespace

double dischargePressure(double tubingHeadPressurePsi, double pumpDepthFt, double fluidGravity) {
  return tubingHeadPressurePsi + kWaterGradientPsiPerFt * fluidGravity * pumpDepthFt;
}

double intakePressure(double dischargePressurePsi, double fluidLoadLb, double plungerAreaSqIn) {
  return dischargePressurePsi - fluidLoadLb / plungerAreaSqIn;
}

std::optional<double> fluidLevel(double pumpDepthFt, double intakePressurePsi, double casingPressurePsi,
                                 double fluidGravity) {
  if (!(fluidGravity > 0)) return std::nullopt;
  return pumpDepthFt - (intakePressurePsi - casingPressurePsi) / (kWaterGradientPsiPerFt * fluidGravity);
}

double gasVolumeShare(double intakePressurePsi, double dischargePressurePsi) {
  if (!(intakePressurePsi >= 0) || !(dischargePressurePsi > intakePressurePsi)) return 0;
  return std::pow((intakePressurePsi + kAtmospherePsi) / (dischargePressurePsi + kAtmospherePsi), 1 / kBarrelGasExponent);
}

double pumpEfficiency(PumpCondition condition, const ShapeFeatures& f, double gasShare) {
  switch (condition) {
    case PumpCondition::GasInterference:
      return gasShare > 0 && gasShare < 1 ? std::clamp((f.fillage - gasShare) / (1 - gasShare), 0.0, 1.0)
                                          : std::clamp(f.fillage, 0.0, 1.0);
    case PumpCondition::GasLock:
    case PumpCondition::RodPart:
      return 0;
    case PumpCondition::TravellingValveLeak:
      return std::clamp(f.fillage - f.travellingLeakLoss, 0.0, 1.0);
    case PumpCondition::StandingValveLeak:
      return std::clamp(f.fillage - f.standingLeakLoss, 0.0, 1.0);
    case PumpCondition::WornBarrel:
      return std::clamp(f.fillage - f.wornLoss, 0.0, 1.0);
    default:
      return std::clamp(f.fillage, 0.0, 1.0);
  }
}

double barrelsPerDay(double strokesPerMinute, double strokeIn, double plungerAreaSqIn) {
  return strokesPerMinute * strokeIn * plungerAreaSqIn * kMinutesPerDay / (kCubicInchesPerCubicFoot * kCubicFeetPerBarrel);
}

PumpDiagnosis diagnosePump(const DiagnosisInput& input) {
  // Without an area given, the plunger's from its diameter; one past any
  // plunger there is (a million inches) has none.
  const bool diameterUsable = input.plungerDiameterIn > 0 && input.plungerDiameterIn < 1e6;
  const double area = input.plungerAreaSqIn > 0 ? input.plungerAreaSqIn
                      : diameterUsable          ? plungerArea(static_cast<float>(input.plungerDiameterIn))
                                                : 0.0;
  if (!(area > 0) || !std::isfinite(area)) return unreadable("no plunger area: the plunger diameter is missing");

  const double discharge = dischargePressure(input.tubingHeadPressurePsi, input.pumpDepthFt, input.fluidGravity);
  if (std::optional<PumpDiagnosis> parted = partedString(input, area * discharge)) return *parted;
  if (std::optional<PumpDiagnosis> locked = gasLocked(input, area * discharge)) return *locked;

  ShapeTrace trace = traceCardShape(input.position, input.load);
  if (!trace.fault.empty()) return unreadable(trace.fault);
  const CardShape& shape = trace.shape;
  if (input.surfaceStrokeIn > 0 && grossStroke(shape) < 0.01 * input.surfaceStrokeIn) {
    return unreadable("the plunger moves under 1 % of the surface stroke: no pump stroke to read");
  }

  PumpDiagnosis d;
  d.cardRead = true;
  d.features = measureShapeFeatures(shape);
  const ConditionCall call = callCondition(d.features);
  d.condition = call.condition;
  d.confidence = call.confidence;
  d.reason = call.reason;

  const std::size_t tvCloses = onUpstroke(shape, shape.pickupStart) ? 0 : shape.pickupStart;
  const std::size_t svCloses = shape.dropStart < shape.top ? shape.dropStart : shape.top;
  d.events = {eventAt(shape, tvCloses), eventAt(shape, shape.pickupEnd), eventAt(shape, svCloses),
              eventAt(shape, shape.dropEnd)};

  d.grossStrokeIn = grossStroke(shape);
  d.netStrokeIn = d.features.netFraction * d.grossStrokeIn;
  d.fillagePct = 100 * d.features.fillage;
  d.upperLoadLineLb = shape.upperLine;
  d.lowerLoadLineLb = shape.lowerLine;
  d.fluidLoadLb = fluidLoad(shape);
  d.plungerAreaSqIn = area;
  d.dischargePressurePsi = discharge;
  d.pumpDisplacementBblDay = barrelsPerDay(input.strokesPerMinute, d.grossStrokeIn, area);

  // The upstroke line is the fluid load plus the friction; a downstroke
  // line below zero is that friction pushing the plunger back up, and is
  // taken out of both (a line above zero is rod weight left on both). The
  // upper line beyond the upstroke holds no intake pressure (a pounding
  // barrel's void, a gas cap), so it gives none.
  if (d.condition == PumpCondition::GasLock) {
    d.intakeNote = "not determinable from this card: gas lock (the standing valve never opens, so no load line "
                   "stands at the intake pressure)";
  } else {
    d.plungerFrictionLb = std::max(0.0, -shape.lowerLine);
    // A worn barrel's upstroke line sags where the liquid slips past the
    // plunger; where it seals the load is the column's.
    const double upstroke = d.condition == PumpCondition::WornBarrel && d.features.sealedLine > shape.upstrokeLine
                                ? d.features.sealedLine
                                : shape.upstrokeLine;
    d.fluidLoadLb = upstroke - shape.lowerLine - 2 * d.plungerFrictionLb;
    const double intake = intakePressure(discharge, d.fluidLoadLb, area);
    if (intake < -kAtmospherePsi) {
      d.intakeNote = "not determinable from this card: the upstroke load line, " +
                     std::to_string(static_cast<long>(std::lround(upstroke))) +
                     " lb, is above the whole column's weight on the plunger, " +
                     std::to_string(static_cast<long>(std::lround(area * (discharge + kAtmospherePsi)))) +
                     " lb; the card carries more than fluid (a tag, a stuck plunger, a wrong pump depth)";
    } else {
      d.pumpIntakePressurePsi = std::max(intake, 0.0);
      if (intake < 0) d.intakeNote = "pumped off: the card's intake pressure is at the atmosphere's";
    }
  }
  d.pumpEfficiencyPct =
      100 * pumpEfficiency(d.condition, d.features,
                           d.pumpIntakePressurePsi ? gasVolumeShare(*d.pumpIntakePressurePsi, discharge) : 0.0);
  d.productionBblDay = d.pumpDisplacementBblDay * d.pumpEfficiencyPct / 100;
  if (d.pumpIntakePressurePsi && input.casingPressurePsi) {
    const std::optional<double> level =
        fluidLevel(input.pumpDepthFt, *d.pumpIntakePressurePsi, *input.casingPressurePsi, input.fluidGravity);
    if (level && *level > input.pumpDepthFt) {
      d.fluidLevelNote = "pumped off: the intake pressure is below the casing pressure, so no liquid stands "
                         "above the pump";
    } else {
      d.fluidLevelFt = level;
    }
  } else if (!d.intakeNote.empty() && !d.pumpIntakePressurePsi) {
    d.fluidLevelNote = d.intakeNote;
  }
  return d;
}

}  // namespace pumpcard
