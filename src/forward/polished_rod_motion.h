#pragma once
// The motion of the polished rod over one stroke of the pumping unit: either
// harmonic (a crank of infinite pitman and beam) or the linkage of a
// conventional crank-balanced unit turning at constant speed, whose up- and
// downstroke take different times. Time runs from the bottom of the stroke.

#include <optional>

#include "well/pumping_unit.h"

namespace pumpcard {

/// Everything the position at a time needs, fixed once for a stroke.
struct PolishedRodMotion {
  double period = 0;        ///< seconds per stroke
  double strokeLength = 0;  ///< inches
  std::optional<PumpingUnit> unit;  ///< none: harmonic
  StrokeEnds ends;                  ///< the unit's, when it has one
};

/// The motion of a unit making `strokesPerMinute` strokes of `strokeLength`
/// inches. A pumping unit gives the shape of the motion, scaled to
/// `strokeLength`; without one the motion is harmonic. A linkage that cannot
/// close at some crank angle, or a speed or stroke not above 0, is fault 5
/// at SimulatedUnitGeometry.
PolishedRodMotion makePolishedRodMotion(double strokeLength, double strokesPerMinute,
                                        const std::optional<PumpingUnit>& unit);

/// The polished-rod position at time `t` seconds after the bottom of the
/// stroke, inches above the bottom (0 at the bottom, strokeLength at the top).
double polishedRodPosition(const PolishedRodMotion& motion, double t);

/// The time from the bottom of the stroke to its top, seconds.
double upstrokeDuration(const PolishedRodMotion& motion);

}  // namespace pumpcard
