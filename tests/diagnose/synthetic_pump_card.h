#pragma once
// Pump cards built from the barrel's own physics, with their truth known.
//
// The plunger moves harmonically, u = (1 - cos theta) / 2 of the stroke at
// phase theta, and the load it carries is the pressure difference across it
// times its area, Fo times a fraction v from 0 (travelling valve open, barrel
// at the discharge pressure) to 1 (standing valve open, barrel at the intake
// pressure). Between the two the barrel is shut and its pressure follows what
// is in it:
//   liquid: compressed or expanded over a small span e of the stroke (tubing
//     stretch widens the span to s when the tubing is free);
//   an unfilled barrel (fillage f): the plunger falls through empty space,
//     v = 1, until it meets the liquid at f;
//   gas (fraction g of the barrel at intake pressure, ratio R of discharge to
//     intake pressure): polytropic P V^1.2 = const, compressed on the
//     downstroke until the pressure reaches discharge, and the gas left in
//     the dead space (2 % of the stroke) expands on the upstroke;
//   a leaking valve, flow proportional to the pressure across it, at r times
//     the plunger's peak speed with the whole pressure across it: whenever
//     the plunger is slower than the leak the barrel pressure settles where
//     the leak matches the plunger, v = speed / leak (travelling valve,
//     upstroke) or 1 - speed / leak (standing valve, downstroke);
//   a tag: the plunger stops a fraction t above the bottom of its free
//     stroke and the rods are compressed, the load falling linearly to
//     -0.6 Fo at the bottom of the free motion; a tag up the same at the
//     top, the load rising to 1.6 Fo;
//   a worn barrel: a full pump whose load sags by p Fo (a sine-squared
//     bump) between a quarter and three quarters of the upstroke;
//   a gas lock: a barrel of gas alone over a dead space of p strokes, the
//     pressure P_i ((p + 1) / (p + u))^1.2 up and down alike, never reaching
//     the discharge pressure;
//   a rod part: the load at -p Fo, a ripple of a twentieth on it.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "diagnose/pump_diagnosis.h"

namespace pumpcard::test {

struct CardRecipe {
  PumpCondition condition = PumpCondition::FullPump;
  double parameter = 0.01;  ///< e, f, g, r, s or t as the condition takes
  double strokeIn = 100;
  std::size_t points = 200;
  std::size_t shift = 0;       ///< points past the bottom the card starts
  double loadNoise = 0;        ///< standard deviation, fraction of Fo
  double positionNoise = 0;    ///< standard deviation, fraction of the stroke
  double ripple = 0;           ///< load ringing left by the rod string, fraction of Fo, 7 cycles a stroke
  std::uint32_t seed = 1;
  double pumpDepthFt = 6000;
  double intakePressurePsi = 500;
  double plungerDiameterIn = 1.75;
  double fluidGravity = 0.95;
  double tubingHeadPressurePsi = 100;
};

/// A recipe of the default well for a condition of a strength.
inline CardRecipe recipeFor(PumpCondition condition, double parameter, std::size_t points = 200) {
  CardRecipe r;
  r.condition = condition;
  r.parameter = parameter;
  r.points = points;
  return r;
}

inline double plungerArea(const CardRecipe& r) { return std::numbers::pi / 4 * r.plungerDiameterIn * r.plungerDiameterIn; }

inline double recipeDischargePressure(const CardRecipe& r) {
  return r.tubingHeadPressurePsi + r.fluidGravity * r.pumpDepthFt / 2.31;  // 2.31 ft of water a psi
}

/// Fo = (discharge - intake) x area.
inline double recipeFluidLoad(const CardRecipe& r) {
  return (recipeDischargePressure(r) - r.intakePressurePsi) * plungerArea(r);
}

/// The true fillage of the conditions that have one in the recipe (the
/// tubing's stretch and a tag take stroke, not liquid: they stay full).
inline double recipeFillage(const CardRecipe& r) {
  return r.condition == PumpCondition::FluidPound ? r.parameter : 1.0;
}

/// Fraction v of the fluid load at phase theta, and the plunger's stroke fraction.
inline void barrelState(const CardRecipe& r, double theta, double& v, double& u) {
  constexpr double kLiquidSpan = 0.01;
  constexpr double kPolytropic = 1.2;
  constexpr double kDeadSpace = 0.02;
  const double p = r.parameter;
  const bool up = theta <= std::numbers::pi;
  u = (1 - std::cos(theta)) / 2;
  const double down = 1 - u;  // travel from the top
  const auto clamp01 = [](double x) { return std::fmin(1.0, std::fmax(0.0, x)); };
  switch (r.condition) {
    case PumpCondition::FullPump:
    case PumpCondition::UnanchoredTubing:
      v = up ? clamp01(u / p) : clamp01(1 - down / p);
      return;
    case PumpCondition::FluidPound:
      v = up ? clamp01(u / kLiquidSpan) : clamp01(1 - (down - (1 - p)) / kLiquidSpan);
      return;
    case PumpCondition::GasInterference: {
      const double ratio = recipeDischargePressure(r) / r.intakePressurePsi;
      if (up) {
        const double pressure = ratio * std::pow(kDeadSpace / (kDeadSpace + u), kPolytropic);
        v = clamp01((ratio - pressure) / (ratio - 1));
      } else {
        const double gas = u - (1 - p);
        v = gas <= 0 ? 0 : clamp01((ratio - std::pow(p / gas, kPolytropic)) / (ratio - 1));
      }
      return;
    }
    case PumpCondition::TravellingValveLeak:
      v = up ? clamp01(std::sin(theta) / p) : 0;
      return;
    case PumpCondition::StandingValveLeak:
      v = up ? 1 : clamp01(1 - std::abs(std::sin(theta)) / p);
      return;
    case PumpCondition::PumpTagDown:
      if (u < p) {
        v = -0.6 * (p - u) / p;
        u = p;
      } else {
        v = up ? clamp01((u - p) / kLiquidSpan) : clamp01(1 - down / kLiquidSpan);
      }
      return;
    case PumpCondition::PumpTagUp:
      if (u > 1 - p) {
        v = 1 + 0.6 * (u - (1 - p)) / p;
        u = 1 - p;
      } else {
        v = up ? clamp01(u / kLiquidSpan) : clamp01(1 - (down - p) / kLiquidSpan);
      }
      return;
    case PumpCondition::WornBarrel: {
      v = up ? clamp01(u / kLiquidSpan) : clamp01(1 - down / kLiquidSpan);
      if (up && u > 0.25 && u < 0.75) v -= p * std::pow(std::sin(std::numbers::pi * (u - 0.25) / 0.5), 2);
      return;
    }
    case PumpCondition::GasLock: {
      const double ratio = recipeDischargePressure(r) / r.intakePressurePsi;
      const double pressure = std::pow((p + 1) / (p + u), kPolytropic);
      v = clamp01((ratio - pressure) / (ratio - 1));
      return;
    }
    case PumpCondition::RodPart:
      v = -p + 0.05 * std::sin(theta);
      return;
    case PumpCondition::Unclear:
      break;
  }
  v = 0;
}

/// A standard normal deviate from the generator by Box and Muller, the same
/// on every library.
inline double normalDeviate(std::mt19937& generator) {
  const double a = (static_cast<double>(generator()) + 0.5) / 4294967296.0;
  const double b = (static_cast<double>(generator()) + 0.5) / 4294967296.0;
  return std::sqrt(-2 * std::log(a)) * std::cos(2 * std::numbers::pi * b);
}

/// The card and the well data of a recipe, ready for the diagnosis. The
/// plunger's bottom sits at -4 in, as a card offset by the rods' static
/// stretch would.
inline DiagnosisInput syntheticCard(const CardRecipe& r) {
  DiagnosisInput in;
  std::mt19937 generator(r.seed);
  const double fo = recipeFluidLoad(r);
  for (std::size_t k = 0; k < r.points; ++k) {
    const double theta = 2 * std::numbers::pi * static_cast<double>((k + r.shift) % r.points) / static_cast<double>(r.points);
    double v = 0, u = 0;
    barrelState(r, theta, v, u);
    in.position.push_back(-4 + r.strokeIn * (u + r.positionNoise * normalDeviate(generator)));
    in.load.push_back(fo * (v + r.ripple * std::sin(7 * theta) + r.loadNoise * normalDeviate(generator)));
  }
  in.strokesPerMinute = 8;
  in.plungerDiameterIn = r.plungerDiameterIn;
  in.pumpDepthFt = r.pumpDepthFt;
  in.fluidGravity = r.fluidGravity;
  in.tubingHeadPressurePsi = r.tubingHeadPressurePsi;
  in.surfaceStrokeIn = r.strokeIn * 1.2;
  return in;
}

}  // namespace pumpcard::test
