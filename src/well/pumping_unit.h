#pragma once
// The pumping unit at the surface: the linkage of a conventional
// crank-balanced beam unit by its usual dimensions, and the way its crank
// turns.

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

}  // namespace pumpcard
