#include "forward/polished_rod_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/fault.h"

namespace pumpcard {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double wrapAngle(double angle) { return std::atan2(std::sin(angle), std::cos(angle)); }

/// The crank angle in [0, 2 pi) where the beam angle is least (sign -1) or
/// greatest (sign +1): a coarse scan of the turn, then a golden-section
/// search around the best sample. The beam angle is smooth in the crank
/// angle, with one lowest and one highest point a turn.
double extremeCrankAngle(const CrankGeometry& crank, double sign) {
  constexpr int kSamples = 720;
  int best = 0;
  double bestValue = -INFINITY;
  for (int i = 0; i < kSamples; ++i) {
    const double value = sign * beamAngle(crank, kTwoPi * i / kSamples);
    if (value > bestValue) {
      bestValue = value;
      best = i;
    }
  }
  const double golden = (std::sqrt(5.0) - 1) / 2;
  double low = kTwoPi * (best - 1) / kSamples;
  double high = kTwoPi * (best + 1) / kSamples;
  for (int pass = 0; pass < 80; ++pass) {
    const double left = high - golden * (high - low);
    const double right = low + golden * (high - low);
    if (sign * beamAngle(crank, left) > sign * beamAngle(crank, right)) {
      high = right;
    } else {
      low = left;
    }
  }
  const double angle = std::fmod((low + high) / 2 + kTwoPi, kTwoPi);
  return angle;
}

}  // namespace

double beamAngle(const CrankGeometry& crank, double crankAngle) {
  // The saddle bearing at the origin, the well to the right (+x), the
  // crankshaft behind the samson post and below the beam.
  const double drop = std::sqrt(std::max(0.0, crank.K * crank.K - crank.I * crank.I));
  const double turn = crank.clockwise ? 1.0 : -1.0;
  const double pinX = -crank.I + turn * crank.R * std::sin(crankAngle);
  const double pinY = -drop + crank.R * std::cos(crankAngle);
  const double reach = std::hypot(pinX, pinY);
  if (reach <= 0) raiseFault(error::kInvalidOperation, Location::SimulatedUnitGeometry, "crank pin at the saddle bearing");
  const double cosine = (crank.C * crank.C + reach * reach - crank.P * crank.P) / (2 * crank.C * reach);
  if (!(std::fabs(cosine) <= 1)) {
    raiseFault(error::kInvalidOperation, Location::SimulatedUnitGeometry, "the pitman cannot reach the beam");
  }
  // The equalizer bearing lies on the circle of radius C about the saddle
  // bearing, at the angle gamma from the line to the crank pin, on the side
  // that puts it above the pin: behind the post, at angle pi + beam angle.
  const double equalizer = std::atan2(pinY, pinX) - std::acos(cosine);
  return wrapAngle(equalizer - std::numbers::pi);
}

PolishedRodMotion makePolishedRodMotion(double strokeLength, double strokesPerMinute,
                                        const std::optional<CrankGeometry>& crank) {
  PolishedRodMotion motion;
  if (!(strokesPerMinute > 0) || !(strokeLength > 0)) {
    raiseFault(error::kInvalidOperation, Location::SimulatedUnitGeometry, "strokes per minute and stroke length above 0");
  }
  motion.period = 60.0 / strokesPerMinute;
  motion.strokeLength = strokeLength;
  motion.crank = crank;
  if (crank) {
    const CrankGeometry& unit = *crank;
    if (!(unit.A > 0 && unit.C > 0 && unit.P > 0 && unit.R > 0 && unit.K > 0 && unit.K >= std::fabs(unit.I))) {
      raiseFault(error::kInvalidOperation, Location::SimulatedUnitGeometry, "A, C, K, P, R above 0 and K at least I");
    }
    motion.bottomCrankAngle = extremeCrankAngle(unit, -1);
    motion.lowestBeamAngle = beamAngle(unit, motion.bottomCrankAngle);
    motion.highestBeamAngle = beamAngle(unit, extremeCrankAngle(unit, +1));
    if (!(motion.highestBeamAngle - motion.lowestBeamAngle > 1e-9)) {
      raiseFault(error::kInvalidOperation, Location::SimulatedUnitGeometry, "the beam does not move");
    }
  }
  return motion;
}

double polishedRodPosition(const PolishedRodMotion& motion, double t) {
  const double phase = kTwoPi * t / motion.period;
  if (!motion.crank) return motion.strokeLength * (1 - std::cos(phase)) / 2;
  // The horsehead is an arc about the saddle bearing, so the rod moves A
  // inches for every radian of the beam; the span is scaled to the stroke.
  const double beam = beamAngle(*motion.crank, motion.bottomCrankAngle + phase);
  return motion.strokeLength * (beam - motion.lowestBeamAngle) / (motion.highestBeamAngle - motion.lowestBeamAngle);
}

double upstrokeDuration(const PolishedRodMotion& motion) {
  if (!motion.crank) return motion.period / 2;
  const double top = extremeCrankAngle(*motion.crank, +1);
  const double turned = std::fmod(top - motion.bottomCrankAngle + 2 * kTwoPi, kTwoPi);
  return motion.period * turned / kTwoPi;
}

}  // namespace pumpcard
