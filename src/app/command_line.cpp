#include "app/command_line.h"

namespace pumpcard {

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string* valueOf = nullptr;
    if (argument == "--port") valueOf = &options.port;
    else if (argument == "--tablet") valueOf = &options.tablet;
    else if (argument == "--plotter") valueOf = &options.plotter;
    else if (argument == "--printer") valueOf = &options.printer;
    else if (argument == "--drive-c") valueOf = &options.driveC;
    else if (argument == "--screen-png") valueOf = &options.screenPng;
    else if (argument == "--modem-lines") {
      if (i + 1 >= arguments.size()) return std::nullopt;
      const std::string& use = arguments[++i];
      if (use != "watch" && use != "ignore") return std::nullopt;
      options.ignoreModemLines = use == "ignore";
    } else if (argument == "--demo") options.demo = true;
    else if (argument == "--help" || argument == "-h") options.help = true;
    else if (argument == "--version") options.version = true;
    else return std::nullopt;
    if (valueOf) {
      if (i + 1 >= arguments.size()) return std::nullopt;
      *valueOf = arguments[++i];
    }
  }
  return options;
}

std::string usageText() {
  return "Usage: pumpcard [options]\n"
         "Analyses one well from a surface dynamometer card traced on a digitizer tablet.\n"
         "\n"
         "  --port PATH        serial device of the first serial port (default /dev/ttyS0)\n"
         "  --modem-lines USE  watch (default) or ignore the port's CTS, DSR and CD; ignored\n"
         "                     lines read as on (a pseudo-terminal, a three-wire cable)\n"
         "  --tablet FILE      use a simulated tablet that answers with the records of FILE\n"
         "  --plotter FILE     use a simulated HP-GL plotter that writes to FILE and FILE-n.svg\n"
         "  --printer FILE     file that receives the printed report (default report.prn)\n"
         "  --drive-c DIR      host folder that stands for drive C: (default\n"
         "                     $XDG_DATA_HOME/pumpcard/drive-c or ~/.local/share/pumpcard/drive-c)\n"
         "  --screen-png FILE  save the screen with the traced card as a PNG picture\n"
         "  --demo             analyse the bundled example well unattended, into a new\n"
         "                     folder pumpcard-demo-DATE-TIME of the current directory\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "Digital cards, each command with its own --help:\n"
         "  pumpcard analyse [--db PATH|URL] ...  analyse wells from their well files and cards\n"
         "  pumpcard simulate ...                 make a card from a well file\n"
         "  pumpcard history WELL [--db ...]      a well's stored cards and their trend\n"
         "  pumpcard alerts [--db ...]            the wells whose latest card needs an engineer\n";
}

}  // namespace pumpcard
