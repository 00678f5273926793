#include "diagnose/pump_diagnosis.h"

#include <algorithm>
#include <cmath>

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
  d.dischargePressurePsi = dischargePressure(input.tubingHeadPressurePsi, input.pumpDepthFt, input.fluidGravity);
  d.pumpIntakePressurePsi = intakePressure(d.dischargePressurePsi, d.fluidLoadLb, area);
  if (input.casingPressurePsi) {
    d.fluidLevelFt = fluidLevel(input.pumpDepthFt, d.pumpIntakePressurePsi, *input.casingPressurePsi, input.fluidGravity);
  }
  d.pumpDisplacementBblDay = barrelsPerDay(input.strokesPerMinute, d.grossStrokeIn, area);
  d.productionBblDay = barrelsPerDay(input.strokesPerMinute, d.netStrokeIn, area);
  return d;
}

}  // namespace pumpcard
