/*
 * Works out from one card how heavily the rods, the gearbox and the structure are loaded, filling
 * one EquipmentLoading that is handed from step to step. The tapers come first and have their
 * series moved out of the input. Then each card point gets a crank angle and a torque factor,
 * which the gearbox step combines with the surface loads into the net torque, its peak and the
 * counterbalance advice. That order is needed, since the gearbox step reads the angles and factors
 * left by the one before. Warnings gather in a single list in the order of the steps.
 */
#include "loading/equipment_loading.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <cmath>
#include <numbers>

#include "base/decimal_text.h"

namespace pumpcard {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
/// The card's stroke may differ this much from the unit's own before it is said.
constexpr double kStrokeMismatch = 0.05;

/// A figure to `decimals` places, for the warnings' words.
std::string figure(double value, int decimals = 0) {
  // The rounding happens on the scaled value: with one decimal, 85.46 becomes 854.6, then 855,
  // then 85.5.
  const double scale = std::pow(10.0, decimals);
  return shortestDecimalText(std::round(value * scale) / scale);
}

/// Each taper's loading, its series moved out of `input`.
void rodLoadings(LoadingInput& input, EquipmentLoading& loading) {
  // Lies below every finite percentage, so the first taper with a loading takes the place;
  // worstTaper stays empty when none has one.
  double worst = -INFINITY;
  loading.tapers.reserve(input.tapers.size());
  for (std::size_t j = 0; j < input.tapers.size(); ++j) {
    // Read before the move on the next line, which gives the taper's contents away.
    const bool graded = input.tapers[j].strength.given();
    TaperLoading taper = taperLoading(std::move(input.tapers[j]));
    const std::string name = "taper " + std::to_string(j + 1);
    // Without a range above the minimum the percentage would divide by zero or come out negative.
    // With T 90,000, Smin 60,000 and SF 1 the allowable is 56,250, and a maximum of 62,000 would
    // read as about -53 %. The percentage is dropped before the comparison below, so it cannot
    // enter the choice of worstTaper. The negated test also catches a NaN.
    if (taper.allowableStressPsi && !(*taper.allowableStressPsi > taper.minStressPsi)) {
      loading.warnings.push_back(name + ": the minimum stress reaches the allowable, no range is left");
      taper.loadingPct.reset();
    }
    if (taper.minStressPsi < 0) {
      loading.warnings.push_back(name + ": in compression at its top (" + figure(taper.minLoadLb) +
                                 " lb); the Goodman diagram holds for tension only");
    }
    if (!graded) {
      loading.warnings.push_back(name + ": no grade, tensile_strength_psi or allowable_stress_psi, stresses only");
    }
    // The strict comparison keeps the upper taper when two are equal.
    if (taper.loadingPct && *taper.loadingPct > worst) {
      worst = *taper.loadingPct;
      loading.worstTaper = j;
    }
    loading.tapers.push_back(std::move(taper));
  }
}

/// Crank angles and torque factors of the card's points.
void torqueFactors(const LoadingInput& input, EquipmentLoading& loading, std::vector<double>& angles) {
  const std::size_t count = input.surfaceLoadLb.size();
  angles.assign(count, 0);
  loading.torqueFactorIn.assign(count, 0);
  if (!input.unit) {
    for (std::size_t i = 0; i < count; ++i) {
      // Inverts the harmonic motion p = (1 - cos(theta)) / 2. The clamp keeps a fraction slightly
      // outside 0 to 1 from giving a NaN. At p = 0.5 on a 100 in stroke the upstroke gives 90
      // degrees and a factor of 50, the downstroke 270 degrees and -50.
      const double half = std::acos(std::clamp(1 - 2 * input.positionFraction[i], -1.0, 1.0));
      angles[i] = input.upstroke[i] ? half : 2 * std::numbers::pi - half;
      loading.torqueFactorIn[i] = input.strokeLengthIn / 2 * std::sin(angles[i]);
    }
    return;
  }
  const PumpingUnit& unit = *input.unit;
  const StrokeEnds ends = strokeEnds(unit);
  const double unitStroke = unitStrokeIn(unit, ends);
  // A torque factor is travel per radian, so it grows in proportion to the stroke: an 88 in card
  // on an 80 in unit gives a scale of 1.1, which also passes the mismatch limit.
  const double scale = input.strokeLengthIn / unitStroke;
  if (std::fabs(scale - 1) > kStrokeMismatch) {
    loading.warnings.push_back("the card's stroke (" + figure(input.strokeLengthIn, 1) +
                               " in) differs from the unit's own (" + figure(unitStroke, 1) +
                               " in, from its dimensions) by more than 5 %: are the dimensions this unit's?");
  }
  const bool timed = !input.timeS.empty() && input.periodS > 0;
  for (std::size_t i = 0; i < count; ++i) {
    // With times, a point a quarter period after the bottom lies 90 degrees past the bottom's
    // crank angle, whatever its position on the card.
    angles[i] = timed ? ends.bottomCrankAngle + 2 * std::numbers::pi * input.timeS[i] / input.periodS
                      : crankAngleAt(unit, ends, input.positionFraction[i], input.upstroke[i]);
    // The bottom's angle plus the elapsed turn can pass a full circle: 190 degrees and three
    // quarters of a turn make 460, brought back to 100.
    angles[i] = std::fmod(angles[i], 2 * std::numbers::pi);
    loading.torqueFactorIn[i] = scale * torqueFactor(unit, angles[i]);
  }
}

void gearboxLoading(const LoadingInput& input, EquipmentLoading& loading, const std::vector<double>& angles) {
  const UnitRatings& ratings = input.ratings;
  double unbalance = 0;
  double phase = 0;
  if (input.unit) {
    loading.counterbalanceMomentInLb = ratings.counterbalanceMomentInLb;
    phase = ratings.counterbalancePhaseDeg * kDegree;
    if (ratings.structuralUnbalanceLb) {
      unbalance = *ratings.structuralUnbalanceLb;
    } else {
      loading.warnings.push_back("no structural_unbalance_lb: the beam is taken as balanced (0 lb)");
    }
  } else {
    loading.warnings.push_back(
        "no [pumping_unit]: the torque is the unit-free estimate, a harmonic unit's torque factor (S/2) sin(theta) "
        "at the crank angle of each point's position");
    // A counterbalance of 0 leaves the moment empty instead of setting it to 0, which the code
    // below treats differently. 6,000 lb on a 100 in stroke makes 300,000 in-lb.
    if (input.counterbalanceLb != 0) loading.counterbalanceMomentInLb = input.counterbalanceLb * input.strokeLengthIn / 2;
  }
  if (!loading.counterbalanceMomentInLb) {
    loading.warnings.push_back(
        std::string("no counterbalance ") + (input.unit ? "(counterbalance_moment_in_lb)" : "(counterbalance_lb)") +
        ": the net torque is the rods' torque alone, as on a unit without counterweights, so neither the gearbox "
        "loading nor a change of counterbalance is given; the moment advised is the one to set");
  }
  // The 0 serves the arithmetic alone; the optional stays empty, and that is what withholds the
  // change and the gearbox loading further down.
  const double moment = loading.counterbalanceMomentInLb.value_or(0);
  loading.rodTorqueInLb = rodLoadTorque(loading.torqueFactorIn, input.surfaceLoadLb, unbalance);
  const std::vector<double> sines = counterbalanceSines(angles, phase);
  loading.counterbalanceTorqueInLb = counterbalanceTorque(sines, moment);
  loading.netTorqueInLb.resize(angles.size());
  for (std::size_t i = 0; i < angles.size(); ++i) {
    loading.netTorqueInLb[i] = loading.rodTorqueInLb[i] - loading.counterbalanceTorqueInLb[i];
  }
  loading.peak = peakNetTorque(loading.netTorqueInLb);
  // The search starts from the rod torque, not the net torque, so its moment is a total and does
  // not depend on the present one. An advice of 350,000 against a present 300,000 gives a change
  // of +50,000.
  loading.advice = bestCounterbalance(loading.rodTorqueInLb, sines);
  if (loading.counterbalanceMomentInLb) {
    loading.counterbalanceChangeInLb = loading.advice.momentInLb - moment;
    if (ratings.gearboxRatingInLb) {
      loading.gearboxLoadingPct = ratingLoadingPct(loading.peak.torqueInLb, *ratings.gearboxRatingInLb);
    }
  }
  if (input.unit && !ratings.gearboxRatingInLb) {
    loading.warnings.push_back("no gearbox_rating_in_lb: the gearbox loading is not given");
  }
}

}  // namespace

EquipmentLoading equipmentLoading(LoadingInput input) {
  [[maybe_unused]] const std::size_t count = input.surfaceLoadLb.size();
  // These preconditions are checked only in builds with assertions. Without at least one load, the
  // max_element below would have nothing to point to.
  assert(count > 0 && input.positionFraction.size() == count && input.upstroke.size() == count);
  assert(input.timeS.empty() || input.timeS.size() == count);
  EquipmentLoading loading;
  loading.unitGeometry = input.unit.has_value();
  rodLoadings(input, loading);
  std::vector<double> angles;
  torqueFactors(input, loading, angles);
  gearboxLoading(input, loading, angles);
  loading.crankAngleDeg.reserve(angles.size());
  for (const double angle : angles) loading.crankAngleDeg.push_back(angle / kDegree);
  // The surface loads are still whole here, because only the tapers' series were moved away.
  loading.peakPolishedRodLoadLb = *std::max_element(input.surfaceLoadLb.begin(), input.surfaceLoadLb.end());
  if (input.ratings.structureRatingLb) {
    loading.structureLoadingPct = ratingLoadingPct(loading.peakPolishedRodLoadLb, *input.ratings.structureRatingLb);
  } else if (input.unit) {
    loading.warnings.push_back("no structure_rating_lb: the structure loading is not given");
  }
  return loading;
}

}  // namespace pumpcard
