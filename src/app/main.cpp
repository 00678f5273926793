// pumpcard: analysis of a beam-pumped well from its surface dynamometer card.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/alerts_command.h"
#include "app/analyse_command.h"
#include "app/card_record.h"
#include "app/command_line.h"
#include "app/demo.h"
#include "app/history_command.h"
#include "app/program.h"
#include "app/simulate_command.h"

using namespace pumpcard;

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // The digital-card path has commands of its own.
  if (!arguments.empty() && arguments[0] == "analyse") {
    return runAnalyseCommand(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  }
  if (!arguments.empty() && arguments[0] == "history") {
    return runHistoryCommand({arguments.begin() + 1, arguments.end()}, std::cout, std::cerr);
  }
  if (!arguments.empty() && arguments[0] == "alerts") {
    return runAlertsCommand({arguments.begin() + 1, arguments.end()}, std::cout, std::cerr);
  }
  if (!arguments.empty() && arguments[0] == "simulate") {
    return runSimulateCommand({arguments.begin() + 1, arguments.end()}, std::cout, std::cerr);
  }
  const std::optional<CommandLine> options = parseCommandLine(arguments);
  if (!options) {
    std::cerr << usageText();
    return 2;
  }
  if (options->help) {
    std::cout << usageText();
    return 0;
  }
  if (options->version) {
    std::cout << "pumpcard " << kProgramVersion << "\n";
    return 0;
  }
  if (options->demo) return runDemo(*options);
  return runBoundProgram(*options);
}
