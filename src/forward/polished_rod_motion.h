#pragma once
// The motion of the polished rod over one stroke of the pumping unit: either
// harmonic (a crank of infinite pitman and beam) or the linkage of a
// conventional crank-balanced unit turning at constant speed, whose up- and
// downstroke take different times. Time runs from the bottom of the stroke.

#include <optional>

namespace pumpcard {

/// The linkage of a conventional unit by its usual dimensions, inches:
/// A the saddle bearing to the horsehead arc, C the saddle bearing to the
/// equalizer bearing, I the horizontal distance from the saddle bearing to
/// the crankshaft, K the straight distance between them, P the pitman and
/// R the crank radius.
struct CrankGeometry {
  double A = 0;
  double C = 0;
  double I = 0;
  double K = 0;
  double P = 0;
  double R = 0;
  bool clockwise = true;  ///< seen with the well on the right
};

/// Everything the position at a time needs, fixed once for a stroke.
struct PolishedRodMotion {
  double period = 0;        ///< seconds per stroke
  double strokeLength = 0;  ///< inches
  std::optional<CrankGeometry> crank;
  double bottomCrankAngle = 0;  ///< radians from 12 o'clock, in the direction of rotation
  double lowestBeamAngle = 0;   ///< radians, horsehead up positive
  double highestBeamAngle = 0;
};

/// The motion of a unit making `strokesPerMinute` strokes of `strokeLength`
/// inches. A crank geometry gives the shape of the motion, scaled to
/// `strokeLength`; without one the motion is harmonic. A linkage that cannot
/// close at some crank angle, or a speed or stroke not above 0, is fault 5
/// at SimulatedUnitGeometry.
PolishedRodMotion makePolishedRodMotion(double strokeLength, double strokesPerMinute,
                                        const std::optional<CrankGeometry>& crank);

/// The polished-rod position at time `t` seconds after the bottom of the
/// stroke, inches above the bottom (0 at the bottom, strokeLength at the top).
double polishedRodPosition(const PolishedRodMotion& motion, double t);

/// The time from the bottom of the stroke to its top, seconds.
double upstrokeDuration(const PolishedRodMotion& motion);

/// The beam angle of a crank angle (radians from 12 o'clock in the direction
/// of rotation): the equalizer end at C from the saddle bearing and the
/// crank pin at R from the crankshaft, joined by the pitman P. Radians,
/// horsehead up positive; fault 5 when the pitman cannot reach.
double beamAngle(const CrankGeometry& crank, double crankAngle);

}  // namespace pumpcard
