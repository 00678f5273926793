/*
 * Turns the interactive program's arguments into settings or a single refusal, and builds the
 * help, version and error texts. One command table serves the lookup, the spelling suggestion and
 * the list in the help, so an entry added there shows up in all three. Parsing stops at the first
 * bad argument and then hands back no options at all.
 */
#include "app/command_line.h"

#include "base/nearest_name.h"

namespace pumpcard {
namespace {

/// A word of the command line as an answer echoes it: printable, and at
/// most 40 characters.
std::string shortenedWord(std::string_view word) {
  std::string text;
  // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text, would
  // otherwise be negative and turn into "?".
  for (const char c : word.substr(0, 40)) text += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  // The length tested is that of the whole word, so 40 characters come back as they are and 41
  // come back as the first 40 and "...".
  return word.size() > 40 ? text + "..." : text;
}

}  // namespace

CommandLineParse parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineParse parse;
  // A refusal leaves `parse.options` empty, which is how a caller tells it from success.
  auto refused = [&](std::string error) {
    parse.error = std::move(error);
    return parse;
  };
  CommandLine options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Points at the setting that takes the next argument, and stays null for flags, which need
    // none.
    std::string* valueOf = nullptr;
    if (argument == "--port") valueOf = &options.port;
    else if (argument == "--tablet") valueOf = &options.tablet;
    else if (argument == "--plotter") valueOf = &options.plotter;
    else if (argument == "--printer") valueOf = &options.printer;
    else if (argument == "--drive-c") valueOf = &options.driveC;
    else if (argument == "--screen-png") valueOf = &options.screenPng;
    else if (argument == "--modem-lines") {
      // This option reads its own value because the word is checked against two choices and kept
      // as a bool.
      if (i + 1 >= arguments.size()) return refused("--modem-lines needs a value");
      const std::string& use = arguments[++i];
      if (use != "watch" && use != "ignore") return refused("--modem-lines takes watch or ignore, not \"" + use + "\"");
      options.ignoreModemLines = use == "ignore";
    } else if (argument == "--demo") options.demo = true;
    else if (argument == "--help" || argument == "-h") options.help = true;
    else if (argument == "--version") options.version = true;
    else return refused("unknown option " + argument);
    if (valueOf) {
      // Stepping `i` past the value keeps it from being read as an option in the next round. When
      // an option is repeated, the last value stands.
      if (i + 1 >= arguments.size()) return refused(argument + " needs a value");
      *valueOf = arguments[++i];
    }
  }
  parse.options = options;
  return parse;
}

const std::vector<Command>& commands() {
  // Built once and kept until the program ends, so the pointers findCommand gives out stay valid.
  static const std::vector<Command> list = {
      {"analyse", "analyze", "analyse wells from their digital cards into a folder of results (--html: a fleet report)"},
      {"simulate", nullptr, "compute the surface card of a well with a known pump condition"},
      {"help", nullptr, "show the help of the program or of a command"},
  };
  return list;
}

const Command* findCommand(std::string_view word) {
  for (const Command& command : commands()) {
    // The alias is tested for null first, since comparing a string_view with a null pointer is
    // undefined. The match is exact, case included.
    if (word == command.name || (command.alias && word == command.alias)) return &command;
  }
  return nullptr;
}

std::string unknownCommandLine(std::string_view word) {
  std::vector<std::string_view> known;
  // Aliases are left out, so a suggestion always shows a command's main name.
  for (const Command& command : commands()) known.emplace_back(command.name);
  std::string line = "pumpcard: unknown command \"" + shortenedWord(word) + "\"";
  // The search uses the word as typed; only its echo in the message is shortened.
  if (const std::optional<std::string_view> nearest = nearestName(word, known)) {
    line += "; did you mean " + std::string(*nearest) + "?";
  }
  return line + " (pumpcard --help lists the commands)\n";
}

std::string usageErrorLine(std::string_view command, std::string_view error) {
  if (command.empty()) return "pumpcard: " + std::string(error) + "; pumpcard --help shows the options\n";
  return "pumpcard " + std::string(command) + ": " + std::string(error) + "; pumpcard help " + std::string(command) +
         " shows the options\n";
}

std::string versionText() { return "pumpcard 0.1.0\n"; }

std::string usageText() {
  std::string text =
         "Usage: pumpcard [options]\n"
         "       pumpcard COMMAND [arguments]   (pumpcard help COMMAND for its own options)\n"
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
         "                     folder pumpcard-demo-DATE-TIME of the current directory,\n"
         "                     and the three example wells' digital cards with their\n"
         "                     fleet report (analyse/index.html)\n"
         "  --help             show this text\n"
         "  --version          show the version (after a command too)\n"
         "\n"
         "Commands:\n";
  for (const Command& command : commands()) {
    std::string name = command.name;
    if (command.alias) name += " (" + std::string(command.alias) + ")";
    // Summaries start in a common column, 19 characters after the indent: "analyse (analyze)" has
    // 17 and gets two spaces, "simulate" has 8 and gets eleven. A name of 19 or more still gets
    // one space.
    text += "  " + name + std::string(name.size() < 19 ? 19 - name.size() : 1, ' ') + command.summary + "\n";
  }
  return text;
}

}  // namespace pumpcard
