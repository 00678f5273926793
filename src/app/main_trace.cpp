// pumpcard-trace: turns a digital surface card (position, load) into the trace
// an operator would make of it on the digitizer tablet, and names the two
// calibration loads to type for it, so that pumpcard can analyse the card
// through its simulated tablet (pumpcard --tablet TRACE.tab).

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "sim/digital_card.h"

using namespace pumpcard;

namespace {

const char kUsage[] =
    "usage: pumpcard-trace [--answers FILE] CARD.csv TRACE.tab\n"
    "\n"
    "Reads a digital surface card and writes its tablet trace for pumpcard --tablet.\n"
    "\n"
    "CARD.csv    one point a line, \"position,load\": polished-rod position in inches\n"
    "            and load in pounds, in time order over one stroke; an optional header\n"
    "            line; empty lines and lines starting with # are skipped; at least 20\n"
    "            points, and the positions must span a stroke.\n"
    "TRACE.tab   the tablet records, one a line (x,y,button), with # comment lines.\n"
    "\n"
    "The peak and minimum polished rod loads to type at the calibration prompts are\n"
    "printed on standard output.\n"
    "\n"
    "  --answers FILE  also write the two loads to FILE, one a line, as answers\n"
    "  -h, --help      show this text\n";

int usageError(const std::string& problem) {
  std::cerr << "pumpcard-trace: " << problem << "\n\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<std::string> files;
  std::string answersPath;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (argument == "--answers") {
      if (i + 1 == arguments.size()) return usageError("--answers needs a file name");
      answersPath = arguments[++i];
    } else if (argument.size() > 1 && argument[0] == '-') {
      return usageError("unknown option " + argument);
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 2) return usageError("expected a card file and a trace file");
  const std::string& cardPath = files[0];
  const std::string& tracePath = files[1];

  std::ifstream cardFile(cardPath);
  if (!cardFile) {
    std::cerr << "pumpcard-trace: cannot open the card " << cardPath << '\n';
    return 1;
  }
  const CardReading reading = readDigitalCard(cardFile);
  if (!reading.error.empty()) {
    std::cerr << "pumpcard-trace: " << cardPath << ": " << reading.error << '\n';
    return 1;
  }

  const TabletTrace trace = traceDigitalCard(reading.card);
  std::ofstream traceFile(tracePath, std::ios::binary);
  traceFile << tabletTraceText(trace, cardPath);
  traceFile.close();
  if (!traceFile) {
    std::cerr << "pumpcard-trace: cannot write the trace " << tracePath << '\n';
    return 1;
  }
  if (!answersPath.empty()) {
    std::ofstream answersFile(answersPath, std::ios::binary);
    answersFile << trace.peakLoad << '\n' << trace.minimumLoad << '\n';
    answersFile.close();
    if (!answersFile) {
      std::cerr << "pumpcard-trace: cannot write the answers " << answersPath << '\n';
      return 1;
    }
  }

  std::cout << "Peak polished rod load (lb): " << trace.peakLoad << '\n'
            << "Minimum polished rod load (lb): " << trace.minimumLoad << '\n'
            << "Wrote " << trace.records.size() << " tablet records to " << tracePath << '\n';
  return 0;
}
