#include "forward/downhole_pump.h"

#include <algorithm>
#include <cmath>

#include "well/constants.h"

namespace pumpcard {
namespace {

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
  chamber.plungerDisplacement = plungerDisplacement;
  chamber.travellingValveOpen = true;
  if (barrel.liquidShare <= 0 && barrel.gasShare >= 1) {
    chamber.pressure = barrel.intakePressure;
    chamber.gas = barrel.plungerArea * barrel.clearance;
    chamber.floor = plungerHeight(chamber);
    return chamber;
  }
  chamber.pressure = barrel.dischargePressure;
  const double squeeze = 1 - (barrel.dischargePressure - barrel.intakePressure) / barrel.bulkModulus;
  chamber.liquid = barrel.plungerArea * barrel.clearance / squeeze;
  chamber.barrelDisplacement = barrel.tubingCompliance * barrel.plungerArea *
                               (barrel.dischargePressure - barrel.intakePressure);
  chamber.floor = plungerHeight(chamber);
  return chamber;
}

double plungerHeight(const PumpChamber& chamber) {
  return chamber.barrelDisplacement - chamber.plungerDisplacement;
}

namespace {

/// The step without the plunger's friction: the pressure, valves, force and
/// position for the reach, the plunger held at `hold` (its height against
/// the barrel) when that is given.
void settleStep(const PumpBarrel& barrel, PumpChamber& chamber, const PumpNodeReach& reach, double dt,
                std::optional<double> hold) {
  const double area = barrel.plungerArea;
  const double intake = barrel.intakePressure;
  const double discharge = barrel.dischargePressure;
  const double gas = chamber.gas;
  const double startHeight = plungerHeight(chamber);
  const double travellingLeak =
      barrel.travellingLeak +
      (startHeight >= barrel.wornFrom && startHeight <= barrel.wornTo ? barrel.wornLeak : 0.0);

  // The foot of the barrel holds a tagged plunger at the stop height, the
  // pump's top at the ceiling, friction where it stands.
  std::optional<double> heldAt = hold;
  auto trial = [&](double pressure) {
    Trial t;
    t.barrelDisplacement = barrel.tubingCompliance * area * (pressure - intake);
    const double freeDisplacement = reach.free + reach.compliance * area * (discharge - pressure);
    double height = t.barrelDisplacement - freeDisplacement;
    if (heldAt) height = *heldAt;
    t.plungerDisplacement = t.barrelDisplacement - height;
    t.volume = area * std::max(height - chamber.floor + barrel.clearance, kLeastGap);
    const double leakage =
        dt * (travellingLeak * (discharge - pressure) - barrel.standingLeak * (pressure - intake));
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
    if (heldAt) break;
    const double height = settled.barrelDisplacement - settled.plungerDisplacement;
    if (barrel.stopHeight && height < *barrel.stopHeight) {
      heldAt = *barrel.stopHeight;
    } else if (barrel.ceilingHeight && height > *barrel.ceilingHeight) {
      heldAt = *barrel.ceilingHeight;
    } else {
      break;
    }
  }

  const double fluidForce = area * (discharge - pressure);
  chamber.force = heldAt ? (settled.plungerDisplacement - reach.free) / reach.compliance : fluidForce;
  if (heldAt && !hold) {
    // The foot only pushes up and the top only pulls down: a rod that would
    // take the plunger away from either is free after all.
    const bool atFoot = barrel.stopHeight && *heldAt == *barrel.stopHeight;
    if (atFoot ? chamber.force > fluidForce : chamber.force < fluidForce) {
      chamber.force = fluidForce;
      heldAt.reset();
      settled.plungerDisplacement = reach.free + reach.compliance * fluidForce;
    }
  }
  chamber.tagged = heldAt.has_value() && !hold;
  chamber.standingLeakage += dt * barrel.standingLeak * (pressure - intake);
  chamber.liquid = settled.liquid;
  chamber.pressure = pressure;
  chamber.plungerDisplacement = settled.plungerDisplacement;
  chamber.barrelDisplacement = settled.barrelDisplacement;
}

}  // namespace

void stepPump(const PumpBarrel& barrel, PumpChamber& chamber, const PumpNodeReach& reach, double dt) {
  const double friction = barrel.plungerFriction;
  if (!(friction > 0)) {
    settleStep(barrel, chamber, reach, dt, std::nullopt);
    return;
  }
  // Coulomb friction solved with the step, not lagged: a plunger that rises
  // with the friction pulling the rod down by its size is rising; one that
  // falls with it pushing up is falling; otherwise it stands, and the force
  // that holds it is within the friction's size.
  const double before = plungerHeight(chamber);
  for (const double direction : {1.0, -1.0}) {
    PumpChamber moved = chamber;
    const PumpNodeReach pulled{reach.free + direction * reach.compliance * friction, reach.compliance};
    settleStep(barrel, moved, pulled, dt, std::nullopt);
    const double rise = plungerHeight(moved) - before;
    if (direction * rise > 0) {
      moved.force += direction * friction;
      moved.frictionLoss += friction * std::fabs(rise);
      chamber = moved;
      return;
    }
  }
  settleStep(barrel, chamber, reach, dt, before);
}

}  // namespace pumpcard
