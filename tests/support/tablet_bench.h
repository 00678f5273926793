#pragma once
// The test bench with a simulated tablet on its first serial port.

#include <string_view>

#include "emulated/simulated_tablet.h"
#include "support/test_devices.h"

namespace pumpcard::testsupport {

struct TabletBench {
  /// `tabletFile`: the tablet's records as its file holds them;
  /// `answers`: what the operator types, one answer a line.
  explicit TabletBench(std::string_view tabletFile, const std::string& answers = "")
      : bench(answers), tablet(*parseTabletScript(tabletFile, nullptr)) {
    bench.devices.channel.device = &tablet;
  }
  TestDevices bench;
  SimulatedTablet tablet;
};

}  // namespace pumpcard::testsupport
