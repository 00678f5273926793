#pragma once
// The command line binds the machine's devices to the host; the dialogue
// itself has no options.

#include <optional>
#include <string>
#include <string_view>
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

/// The parsed options, or the one line that says why they are none (an
/// option unknown, without its value or with a wrong one).
struct CommandLineParse {
  std::optional<CommandLine> options;
  std::string error;
};
CommandLineParse parseCommandLine(const std::vector<std::string>& arguments);

/// The help of `pumpcard --help` and `pumpcard help`: the interactive
/// program's options, then the commands.
std::string usageText();

/// The version line, "pumpcard 0.1.0".
std::string versionText();

/// A command of the digital-card path, run as `pumpcard NAME ...`.
struct Command {
  const char* name;
  const char* alias;    ///< the same command under another spelling ("analyze"), or nullptr
  const char* summary;  ///< one line for the list of commands
};

/// The commands, in the order the help lists them.
const std::vector<Command>& commands();

/// The command `word` names, by its name or its alias; nullptr for none.
const Command* findCommand(std::string_view word);

/// The line that answers a word that is no command: "pumpcard: unknown
/// command "analise"; did you mean analyse? (pumpcard --help lists the
/// commands)", without the suggestion when no command is near.
std::string unknownCommandLine(std::string_view word);

/// The one line of a usage error, with the way to the help:
/// "pumpcard analyse: --jobs takes ...; pumpcard help analyse shows the
/// options". An empty command is the interactive program's.
std::string usageErrorLine(std::string_view command, std::string_view error);

}  // namespace pumpcard
