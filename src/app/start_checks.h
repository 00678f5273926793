#pragma once
// The checks of the command line made before the first prompt: every path
// the run will write or read, and the serial port, are looked at before
// anything is created, so that a set-up mistake is named at once rather
// than after the whole dialogue as a bare error number.

#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/host_probe.h"

namespace pumpcard {

/// One finding: a mistake that stops the run before it starts (exit status
/// 2), or a warning after which the run goes on. The text is the whole line
/// for standard error, without its line end.
struct StartFinding {
  bool stopsRun = false;
  std::string text;
};

/// What the run binds besides the command line itself.
struct StartSetting {
  bool simulatedTablet = false;  ///< the port serves a simulated tablet (--tablet or the demo)
  bool scripted = false;         ///< the answers come from a script (the demo), not an operator
  std::string driveRoot;         ///< the host folder of drive C; for the default, the default's place
};

/// Whether the plotter branch can reach a plotter: a simulated one, or a
/// real port on which the operator can put one.
bool plotterReachable(const CommandLine& options, bool simulatedTablet);

/// The findings for the command line, in the order of the options in the
/// usage text; none when everything is in order.
std::vector<StartFinding> checkStart(const CommandLine& options, const StartSetting& setting,
                                     HostProbe& probe);

}  // namespace pumpcard
