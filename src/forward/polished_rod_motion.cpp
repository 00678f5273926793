/*
 * Checks speed, stroke and linkage once and stores them in a motion, from which position and
 * upstroke time are then computed without further checks.
 */
#include "forward/polished_rod_motion.h"

#include <cmath>
#include <numbers>

#include "base/fault.h"

namespace pumpcard {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

PolishedRodMotion makePolishedRodMotion(double strokeLength, double strokesPerMinute,
                                        const std::optional<PumpingUnit>& unit) {
  PolishedRodMotion motion;
  // Negated comparisons also turn away NaN, which `<= 0` would let through.
  if (!(strokesPerMinute > 0) || !(strokeLength > 0)) {
    raiseFault(error::kInvalidOperation, Location::SimulatedUnitGeometry, "strokes per minute and stroke length above 0");
  }
  motion.period = 60.0 / strokesPerMinute;
  motion.strokeLength = strokeLength;
  motion.unit = unit;
  if (unit) {
    // The linkage is checked first, so stroke ends are sought only for one that passed.
    const std::string fault = linkageFault(*unit);
    if (!fault.empty()) raiseFault(error::kInvalidOperation, Location::SimulatedUnitGeometry, fault);
    motion.ends = strokeEnds(*unit);
  }
  return motion;
}

double polishedRodPosition(const PolishedRodMotion& motion, double t) {
  const double phase = kTwoPi * t / motion.period;
  if (!motion.unit) return motion.strokeLength * (1 - std::cos(phase)) / 2;
  // The unit's own motion, its span scaled to the stroke.
  return motion.strokeLength * polishedRodFraction(*motion.unit, motion.ends, motion.ends.bottomCrankAngle + phase);
}

double upstrokeDuration(const PolishedRodMotion& motion) {
  if (!motion.unit) return motion.period / 2;
  // Two added turns keep fmod's argument positive when the top angle is the smaller: bottom 350°,
  // top 170° gives 540°, hence 180°, half the period.
  const double turned = std::fmod(motion.ends.topCrankAngle - motion.ends.bottomCrankAngle + 2 * kTwoPi, kTwoPi);
  return motion.period * turned / kTwoPi;
}

}  // namespace pumpcard
