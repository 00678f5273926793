#include "forward/downhole_pump.h"

#include <algorithm>
#include <cmath>

namespace pumpcard {
namespace {

constexpr double kAtmospherePsi = 14.7;
/// The chamber never shrinks below this many inches of barrel, so a plunger
/// that overtravels its floor meets liquid, not a volume of zero.
constexpr double kLeastGap = 1e-6;

/// Where the plunger and the barrel are, and what the chamber holds, at a
/// trial chamber pressure.
struct Trial {
  double plungerDisplacement;
  double barrelDisplacement;
  double volume;  ///< of the chamber
  double liquid;  ///< after the step's leakage, at the intake pressure
};

}  // namespace

PumpChamber startingChamber(const PumpBarrel& barrel, double plungerDisplacement) {
  PumpChamber chamber;
  chamber.pressure = barrel.dischargePressure;
  const double squeeze = 1 - (barrel.dischargePressure - barrel.intakePressure) / barrel.bulkModulus;
  chamber.liquid = barrel.plungerArea * barrel.clearance / squeeze;
  chamber.plungerDisplacement = plungerDisplacement;
  chamber.barrelDisplacement = barrel.tubingCompliance * barrel.plungerArea *
                               (barrel.dischargePressure - barrel.intakePressure);
  chamber.floor = plungerHeight(chamber);
  chamber.travellingValveOpen = true;
  return chamber;
}

double plungerHeight(const PumpChamber& chamber) {
  return chamber.barrelDisplacement - chamber.plungerDisplacement;
}

void stepPump(const PumpBarrel& barrel, PumpChamber& chamber, const PumpNodeReach& reach, double dt) {
  const double area = barrel.plungerArea;
  const double intake = barrel.intakePressure;
  const double discharge = barrel.dischargePressure;
  const double gas = chamber.gas;

  // The foot of the barrel holds a tagged plunger at the stop height.
  bool held = false;
  auto trial = [&](double pressure) {
    Trial t;
    t.barrelDisplacement = barrel.tubingCompliance * area * (pressure - intake);
    const double freeDisplacement = reach.free + reach.compliance * area * (discharge - pressure);
    double height = t.barrelDisplacement - freeDisplacement;
    if (held) height = *barrel.stopHeight;
    t.plungerDisplacement = t.barrelDisplacement - height;
    t.volume = area * std::max(height - chamber.floor + barrel.clearance, kLeastGap);
    const double leakage =
        dt * (barrel.travellingLeak * (discharge - pressure) - barrel.standingLeak * (pressure - intake));
    t.liquid = std::max(0.0, chamber.liquid + leakage);
    return t;
  };
  // What the chamber's liquid and gas fill at a pressure above the intake's.
  auto contents = [&](const Trial& t, double pressure) {
    const double liquid = t.liquid * (1 - (pressure - intake) / barrel.bulkModulus);
    if (gas <= 0) return liquid;
    const double expansion = std::pow((intake + kAtmospherePsi) / (pressure + kAtmospherePsi), 1 / barrel.gasExponent);
    return liquid + gas * expansion;
  };

  double pressure = intake;
  Trial settled{};
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Trial atIntake = trial(intake);
    const Trial atDischarge = trial(discharge);
    chamber.standingValveOpen = false;
    chamber.travellingValveOpen = false;
    if (atIntake.volume >= atIntake.liquid + gas) {
      // The chamber is at the intake pressure: a void closes freely, and
      // room beyond what it holds is filled through the standing valve.
      pressure = intake;
      settled = atIntake;
      const double room = atIntake.volume - (atIntake.liquid + gas);
      if (room > chamber.voidVolume) {
        const double admitted = room - chamber.voidVolume;
        settled.liquid += barrel.liquidShare * admitted;
        chamber.gas = gas + barrel.gasShare * admitted;
        chamber.voidVolume += (1 - barrel.liquidShare - barrel.gasShare) * admitted;
        chamber.admittedLiquid += barrel.liquidShare * admitted;
        chamber.standingValveOpen = true;
      } else {
        chamber.voidVolume = room;
      }
    } else if (contents(atDischarge, discharge) >= atDischarge.volume) {
      // The travelling valve lets out what the chamber no longer holds; gas
      // and liquid leave in the proportion they fill it.
      pressure = discharge;
      settled = atDischarge;
      const double filled = contents(atDischarge, discharge);
      const double kept = atDischarge.volume / filled;
      settled.liquid *= kept;
      chamber.gas = gas * kept;
      chamber.voidVolume = 0;
      chamber.travellingValveOpen = true;
    } else {
      // Both valves shut: the pressure where the contents fill the chamber.
      // Contents shrink and the chamber grows as the pressure rises, so the
      // root is one and is bracketed.
      double low = intake;
      double high = discharge;
      for (int pass = 0; pass < 100 && high - low > 1e-9 * (1 + discharge); ++pass) {
        const double middle = (low + high) / 2;
        const Trial t = trial(middle);
        if (contents(t, middle) > t.volume) {
          low = middle;
        } else {
          high = middle;
        }
      }
      pressure = (low + high) / 2;
      settled = trial(pressure);
      chamber.voidVolume = 0;
    }
    const double height = settled.barrelDisplacement - settled.plungerDisplacement;
    if (held || !barrel.stopHeight || height >= *barrel.stopHeight) break;
    held = true;
  }

  const double fluidForce = area * (discharge - pressure);
  chamber.force = held ? (settled.plungerDisplacement - reach.free) / reach.compliance : fluidForce;
  if (held && chamber.force > fluidForce) {
    // The rod would lift the plunger off the foot: it is free after all.
    chamber.force = fluidForce;
    held = false;
    settled.plungerDisplacement = reach.free + reach.compliance * fluidForce;
  }
  chamber.tagged = held;
  chamber.standingLeakage += dt * barrel.standingLeak * (pressure - intake);
  chamber.liquid = settled.liquid;
  chamber.pressure = pressure;
  chamber.plungerDisplacement = settled.plungerDisplacement;
  chamber.barrelDisplacement = settled.barrelDisplacement;
}

}  // namespace pumpcard
