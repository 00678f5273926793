#include "forward/downhole_pump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pumpcard {
namespace {

/// A plunger driven where `free` says: a rod so stiff the pump's force
/// moves it by nothing that counts.
PumpNodeReach drivenTo(double displacement) { return {displacement, 1e-12}; }

// Gas taken in at the intake pressure, shut in, then squeezed by the
// plunger: the pressure follows P V^n = const (absolute pressures) until the
// travelling valve opens at the discharge pressure.
TEST(DownholePump, ShutInGasIsSqueezedPolytropicallyUntilTheTravellingValveOpens) {
  PumpBarrel barrel;
  barrel.plungerArea = 2.0;
  barrel.intakePressure = 100;
  barrel.dischargePressure = 1500;
  barrel.gasExponent = 1.2;
  barrel.clearance = 1.0;
  barrel.liquidShare = 0.5;
  barrel.gasShare = 0.5;
  PumpChamber chamber = startingChamber(barrel, 0.0);
  // Up the barrel by 40 in: the standing valve fills it half gas.
  for (int i = 1; i <= 400; ++i) stepPump(barrel, chamber, drivenTo(-0.1 * i), 1e-3);
  EXPECT_DOUBLE_EQ(chamber.pressure, 100);
  const double liquid = chamber.liquid;
  const double gas = chamber.gas;
  EXPECT_NEAR(gas, 0.5 * 2.0 * 40 * (1 - 1e-3), 0.2);  // less the clearance's liquid, at most
  for (int i = 399; i >= 0; --i) {
    stepPump(barrel, chamber, drivenTo(-0.1 * i), 1e-3);
    const double volume = 2.0 * (0.1 * i + 1.0);
    if (chamber.travellingValveOpen) break;
    if (chamber.pressure > 100) {
      SCOPED_TRACE(i);
      // What the contents take at that pressure: the liquid all but incompressible.
      const double gasVolume = volume - liquid * (1 - (chamber.pressure - 100) / barrel.bulkModulus);
      EXPECT_NEAR(std::pow(chamber.pressure + 14.7, 1 / 1.2) * gasVolume, std::pow(114.7, 1 / 1.2) * gas,
                  1e-6 * std::pow(114.7, 1 / 1.2) * gas);
      EXPECT_NEAR(chamber.force, 2.0 * (1500 - chamber.pressure), 1e-9);
    }
  }
  // It opens where the gas has shrunk to its volume at the discharge pressure.
  const double openingVolume = liquid * (1 - 1400 / barrel.bulkModulus) + gas * std::pow(114.7 / 1514.7, 1 / 1.2);
  EXPECT_NEAR(2.0 * (-chamber.plungerDisplacement + 1.0), openingVolume, 2.0 * 0.1 + 1e-9);
  EXPECT_DOUBLE_EQ(chamber.pressure, 1500);
}

// A plunger that meets the barrel's foot stops there, and the foot pushes
// it up with whatever the rod presses down beyond the fluid's pull.
TEST(DownholePump, TheFootHoldsATaggedPlunger) {
  PumpBarrel barrel;
  barrel.plungerArea = 2.0;
  barrel.intakePressure = 100;
  barrel.dischargePressure = 1500;
  barrel.stopHeight = -5.0;
  PumpChamber chamber = startingChamber(barrel, 0.0);
  stepPump(barrel, chamber, {6.0, 0.01}, 1e-3);  // the rod would take the plunger 1 in past the foot
  EXPECT_TRUE(chamber.tagged);
  EXPECT_DOUBLE_EQ(plungerHeight(chamber), -5.0);
  EXPECT_NEAR(chamber.force, (5.0 - 6.0) / 0.01, 1e-9);  // an upward push: a negative pull
  EXPECT_LT(chamber.force, 0);
}

}  // namespace
}  // namespace pumpcard
