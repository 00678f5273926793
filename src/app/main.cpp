// pumpcard: analysis of a beam-pumped well from its surface dynamometer card.

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/analyse_command.h"
#include "app/command_line.h"
#include "app/demo.h"
#include "app/program.h"
#include "app/simulate_command.h"

using namespace pumpcard;

namespace {

/// `pumpcard help [COMMAND]`: the program's help, or the command's.
int runHelp(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::cout << usageText();
    return 0;
  }
  const Command* command = findCommand(arguments[0]);
  if (!command) {
    std::cerr << unknownCommandLine(arguments[0]);
    return 2;
  }
  const std::string name = command->name;
  if (name == "analyse") std::cout << analyseUsageText();
  else if (name == "simulate") std::cout << simulateUsageText();
  else std::cout << usageText();
  return 0;
}

/// A command of the digital-card path, with the arguments after its name.
int runCommand(const Command& command, const std::vector<std::string>& arguments) {
  // --version answers after any command, whatever else is given.
  if (std::find(arguments.begin(), arguments.end(), "--version") != arguments.end()) {
    std::cout << versionText();
    return 0;
  }
  const std::string name = command.name;
  if (name == "analyse") return runAnalyseCommand(arguments);
  if (name == "simulate") return runSimulateCommand(arguments, std::cout, std::cerr);
  return runHelp(arguments);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // A first word that is no option names a command of the digital-card path.
  if (!arguments.empty() && !arguments[0].starts_with("-")) {
    const Command* command = findCommand(arguments[0]);
    if (!command) {
      std::cerr << unknownCommandLine(arguments[0]);
      return 2;
    }
    return runCommand(*command, {arguments.begin() + 1, arguments.end()});
  }
  const CommandLineParse parse = parseCommandLine(arguments);
  if (!parse.options) {
    std::cerr << usageErrorLine("", parse.error);
    return 2;
  }
  const CommandLine& options = *parse.options;
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  if (options.version) {
    std::cout << versionText();
    return 0;
  }
  if (options.demo) return runDemo(options);
  return runBoundProgram(options);
}
