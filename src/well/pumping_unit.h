#pragma once
// The pumping unit at the surface: the linkage of a conventional
// crank-balanced beam unit by its usual dimensions, the way its crank turns,
// and its kinematics: for a crank angle, the beam angle, the polished rod's
// position and the torque factor, the rod's velocity per unit of crank speed.
//
// Coordinates: the saddle bearing at the origin, the well to the right (+x),
// y up. The crankshaft sits I behind the saddle bearing and below it, K from
// it in a straight line; the equalizer bearing at the beam's back end, C from
// the saddle bearing, hangs on the pitman P from the crank pin, R from the
// crankshaft. The crank angle is measured from 12 o'clock in the direction of
// rotation, in radians; the beam angle is the horsehead's elevation.

#include <optional>
#include <string>

namespace pumpcard {

/// Which way the crank turns, seen with the well to the right of the unit.
enum class CrankRotation { Clockwise, Counterclockwise };

/// The geometry of a conventional crank-balanced beam pumping unit, in the
/// letters of the usual unit dimensions; all inches, > 0.
struct PumpingUnit {
  double beamFrontIn = 0;        ///< A: saddle bearing to the polished rod (horsehead arc radius)
  double beamBackIn = 0;         ///< C: saddle bearing to the equalizer bearing
  double crankOffsetIn = 0;      ///< I: horizontal distance from the crankshaft to the saddle bearing
  double crankToSaddleIn = 0;    ///< K: straight distance from the crankshaft to the saddle bearing
  double pitmanIn = 0;           ///< P: pitman length, crank pin to equalizer bearing
  double crankRadiusIn = 0;      ///< R: crankshaft to the crank pin
  CrankRotation rotation = CrankRotation::Clockwise;
};

/// What the well file says of the unit's balance and ratings, for its loading.
struct UnitRatings {
  std::optional<double> structuralUnbalanceLb;     ///< SU: at the polished rod, pitmen off, beam level; + horsehead heavy
  std::optional<double> counterbalanceMomentInLb;  ///< M: the cranks' and counterweights' moment about the crankshaft
  double counterbalancePhaseDeg = 0;               ///< tau: the counterweights' lead on the crank pin, degrees
  std::optional<double> gearboxRatingInLb;         ///< the reducer's rated torque
  std::optional<double> structureRatingLb;         ///< the structure's rated polished-rod load
};

/// Why the linkage cannot turn a whole revolution, in words; "" when it can:
/// every dimension above 0 (I at least 0), I and R shorter than K, the pitman
/// and beam reaching the crank pin at its nearest (K - R) and farthest
/// (K + R) from the saddle bearing, and R shorter than P.
std::string linkageFault(const PumpingUnit& unit);

/// The beam angle at a crank angle, radians, horsehead up positive. The
/// linkage must turn (linkageFault empty).
double beamAngle(const PumpingUnit& unit, double crankAngle);

/// The turning points of the stroke, where crank and pitman lie in one line.
struct StrokeEnds {
  double bottomCrankAngle = 0;  ///< radians in [0, 2 pi)
  double topCrankAngle = 0;
  double lowestBeamAngle = 0;   ///< radians
  double highestBeamAngle = 0;
};
StrokeEnds strokeEnds(const PumpingUnit& unit);

/// The unit's own stroke, A times the beam's swing, inches.
double unitStrokeIn(const PumpingUnit& unit, const StrokeEnds& ends);

/// The polished rod's height above the bottom of the stroke as a share of
/// the stroke, 0 at the bottom, 1 at the top.
double polishedRodFraction(const PumpingUnit& unit, const StrokeEnds& ends, double crankAngle);

/// The same in inches: A times the beam's rise from its lowest.
double polishedRodPositionIn(const PumpingUnit& unit, const StrokeEnds& ends, double crankAngle);

/// The torque factor, d(polished-rod position)/d(crank angle), inches per
/// radian: the torque at the crankshaft of one pound at the polished rod, by
/// virtual work. Positive on the upstroke.
double torqueFactor(const PumpingUnit& unit, double crankAngle);

/// The crank angle, radians in [0, 2 pi), at which the polished rod stands at
/// `fraction` (0..1, clamped) of the stroke on the upstroke or the downstroke.
double crankAngleAt(const PumpingUnit& unit, const StrokeEnds& ends, double fraction, bool upstroke);

}  // namespace pumpcard
