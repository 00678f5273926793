#pragma once
// The command line binds the machine's devices to the host; the dialogue
// itself has no options.

#include <optional>
#include <string>
#include <vector>

namespace pumpcard {

struct CommandLine {
  std::string port = "/dev/ttyS0";  ///< real serial device for the first serial port
  std::string tablet;               ///< simulated tablet's trace file
  std::string plotter;              ///< simulated plotter's output file
  std::string printer = "report.prn";
  std::string driveC;               ///< host folder standing for drive C:; empty: the default
  std::string screenPng;            ///< picture of the traced shape
  bool ignoreModemLines = false;    ///< --modem-lines ignore: CTS, DSR and CD of the port read as on
  bool demo = false;
  bool help = false;
  bool version = false;
};

/// The parsed options, or nothing when an option is unknown or lacks its value.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace pumpcard
