#pragma once
// The pump at the bottom of the rod string: a plunger in a barrel, the
// travelling valve in the plunger and the standing valve at the barrel's
// foot. The chamber between them holds liquid (compressible by its bulk
// modulus), gas (polytropic) and, for a pump that does not fill, a void at
// the intake pressure that closes without resistance. The standing valve
// opens when the chamber pressure falls to the intake pressure, the
// travelling valve when it rises to the discharge pressure; between the two
// both are shut and the chamber's contents set the pressure. The pump pulls
// the rod down with (P_discharge - P_chamber) × plunger area, less the push
// of the barrel's foot on a plunger that has tagged it, plus the pull of
// the pump's top on a plunger that tags it going up, plus the Coulomb
// friction of the plunger in the barrel: a force of the friction's size
// against the plunger's motion, or, on a plunger that stands still against
// the barrel, whatever force up to that size holds it there.
//
// Pressures are psi above the atmosphere (the gas law takes them absolute),
// volumes cubic inches, heights inches, up positive.

#include <optional>

#include "forward/rod_wave.h"

namespace pumpcard {

/// The constants of one pump.
struct PumpBarrel {
  double plungerArea = 0;        ///< in²
  double intakePressure = 0;     ///< psi
  double dischargePressure = 0;  ///< psi
  double bulkModulus = 300000;   ///< psi, the liquid's
  double gasExponent = 1.2;      ///< n of P V^n = const
  double clearance = 1;          ///< inches of barrel below the plunger's lowest point
  double liquidShare = 1;        ///< share of the volume admitted by the standing valve that is liquid
  double gasShare = 0;           ///< share that is gas; the rest is void
  double travellingLeak = 0;     ///< in³/(s psi) back through the plunger, driven by P_discharge - P_chamber
  double standingLeak = 0;       ///< in³/(s psi) out through the standing valve, driven by P_chamber - P_intake
  double tubingCompliance = 0;   ///< in/lb, the barrel's stretch per pound on the standing valve; 0 when anchored
  std::optional<double> stopHeight;  ///< plunger height (against the barrel) where it tags the foot
  std::optional<double> ceilingHeight;  ///< plunger height where it tags the top of the pump
  /// A worn zone of the barrel: between these plunger heights the plunger
  /// lets `wornLeak` in³/(s psi) back, driven by P_discharge - P_chamber.
  double wornFrom = 0;
  double wornTo = 0;
  double wornLeak = 0;
  double plungerFriction = 0;  ///< lb, Coulomb, against the plunger's motion in the barrel
};

/// The state of the chamber and the pump at one step.
struct PumpChamber {
  double liquid = 0;  ///< in³ measured at the intake pressure
  double gas = 0;     ///< in³ measured at the intake pressure
  double voidVolume = 0;  ///< in³
  double pressure = 0;    ///< psi
  double floor = 0;       ///< plunger height against the barrel where the clearance begins, in
  double plungerDisplacement = 0;  ///< rod node displacement, in, positive downward
  double barrelDisplacement = 0;   ///< tubing stretch at the pump, in, positive downward
  double force = 0;                ///< lb, downward on the rod
  bool standingValveOpen = false;
  bool travellingValveOpen = true;
  bool tagged = false;
  // Running sums over a stroke, in³
  double admittedLiquid = 0;  ///< liquid in through the standing valve
  double standingLeakage = 0; ///< liquid back out through the standing valve
  double frictionLoss = 0;    ///< in·lb the plunger's friction took
};

/// A chamber holding only its clearance full of liquid at the discharge
/// pressure (of gas at the intake pressure, for a barrel that takes in gas
/// alone), the plunger at rest at `plungerDisplacement` and at the floor.
PumpChamber startingChamber(const PumpBarrel& barrel, double plungerDisplacement);

/// The plunger's height against the barrel, inches up.
double plungerHeight(const PumpChamber& chamber);

/// One time step of `dt` seconds: the pressure, valves, force and plunger
/// position that satisfy the rod's reach, the chamber's contents and the
/// valves together, and the flows of the step.
void stepPump(const PumpBarrel& barrel, PumpChamber& chamber, const PumpNodeReach& reach, double dt);

}  // namespace pumpcard
