// pumpcard-trace: turns a digital surface card (position, load) into the trace
// an operator would make of it on the digitizer tablet, and names the two
// calibration loads to type for it, so that pumpcard can analyse the card
// through its simulated tablet (pumpcard --tablet TRACE.tab); with the well
// data it writes the whole answer file of the dialogue as well.

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/well_answers.h"
#include "emulated/digital_card.h"
#include "intake/card_file.h"

using namespace pumpcard;

namespace {

const char kUsage[] =
    "usage: pumpcard-trace [--answers FILE [--well WELL.toml [--export NAME | --plotter]]] CARD.csv TRACE.tab\n"
    "\n"
    "Reads a digital surface card and writes its tablet trace for pumpcard --tablet.\n"
    "\n"
    "CARD.csv    the card file of pumpcard analyse (docs/well-file.md): one point a\n"
    "            line, \"position,load\" in inches and pounds (or \"time,position,load\",\n"
    "            time in seconds first), in time order over one stroke; an optional\n"
    "            header line naming the columns and their units; or the JSON form;\n"
    "            at least 20 points, and the positions must span a stroke.\n"
    "TRACE.tab   the tablet records, one a line (x,y,button), with # comment lines.\n"
    "\n"
    "The stroke length found and the peak and minimum polished rod loads to type at\n"
    "the calibration prompts are printed on standard output; positions that look\n"
    "like feet or loads that look like thousands of pounds are warned about.\n"
    "\n"
    "  --answers FILE  also write the two loads to FILE, one a line, as answers\n"
    "  --well WELL     with --answers: write the whole answer file instead, from the\n"
    "                  well file WELL.toml of pumpcard analyse (docs/well-file.md;\n"
    "                  strokes_per_minute is needed, the card key is not)\n"
    "  --export NAME   with --well: the spreadsheet file to answer (default well.prn)\n"
    "  --plotter       with --well: answer the plotter question with y instead\n"
    "  -h, --help      show this text\n";

// Status 2 marks a mistake on the command line; input that cannot be used and files that cannot be
// written end with 1 instead. The usage text goes to the error stream here, but to standard output
// for --help.
int usageError(const std::string& problem) {
  std::cerr << "pumpcard-trace: " << problem << "\n\n" << kUsage;
  return 2;
}

}  // namespace

// Works in a fixed order: arguments, card, well file, then the outputs. Both inputs are read and
// checked before the trace file is opened, because opening it empties an existing one; a bad card
// or well file thus leaves an earlier trace as it was.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<std::string> files;
  std::string answersPath;
  std::string wellPath;
  AnswerEnding ending;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Help answers as soon as the loop reaches it, so nothing after it is looked at, while a
    // mistake before it is reported first.
    if (argument == "-h" || argument == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (argument == "--answers") {
      if (i + 1 == arguments.size()) return usageError("--answers needs a file name");
      // Stepping i past the value keeps the loop from taking it for an option or a file, so a name
      // that begins with a dash can be given here.
      answersPath = arguments[++i];
    } else if (argument == "--export") {
      if (i + 1 == arguments.size()) return usageError("--export needs a file name");
      ending.exportFile = arguments[++i];
    } else if (argument == "--plotter") {
      ending.plotter = true;
    } else if (argument == "--well") {
      if (i + 1 == arguments.size()) return usageError("--well needs a file name");
      wellPath = arguments[++i];
    } else if (argument.size() > 1 && argument[0] == '-') {
      // The size test lets a lone "-" through as a file name.
      return usageError("unknown option " + argument);
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 2) return usageError("expected a card file and a trace file");
  // The reverse is allowed: --answers without --well writes the two loads alone.
  if (!wellPath.empty() && answersPath.empty()) return usageError("--well needs --answers FILE to write to");
  const std::string& cardPath = files[0];
  const std::string& tracePath = files[1];

  // The card is read by the reader of pumpcard analyse, with its rules and
  // messages; the trace needs its positions and loads alone.
  const InputReading<CardSamples> reading = readCardFile(cardPath);
  // Warnings are printed before the result is tested, so they show even when the reading failed.
  for (const std::string& warning : reading.warnings) std::cerr << "pumpcard-trace: warning: " << warning << '\n';
  if (!reading.ok()) {
    std::cerr << "pumpcard-trace: " << inputErrorText(reading.error) << '\n';
    return 1;
  }
  const DigitalCard card = digitalCardOf(reading.record->position, reading.record->load);
  // An empty text means that the card can be used.
  if (const std::string problem = cardProblem(card); !problem.empty()) {
    std::cerr << "pumpcard-trace: " << cardPath << ": " << problem << '\n';
    return 1;
  }

  // Stays empty without --well, and that later decides which form the answer file takes.
  std::optional<Well> well;
  if (!wellPath.empty()) {
    InputReading<Well> wellReading = readWellFile(wellPath, CardKey::Optional);
    for (const std::string& warning : wellReading.warnings) std::cerr << "pumpcard-trace: warning: " << warning << '\n';
    if (!wellReading.ok()) {
      std::cerr << "pumpcard-trace: " << inputErrorText(wellReading.error) << '\n';
      return 1;
    }
    // A well file can be read successfully without this key, so the speed is demanded here, before
    // anything is written.
    if (!wellReading.record->strokesPerMinute) {
      std::cerr << "pumpcard-trace: " << wellPath << ": strokes_per_minute: missing key: the answers need the speed\n";
      return 1;
    }
    well = std::move(*wellReading.record);
  }
  // These warnings do not stop the run: the trace is still written with the figures as they stand.
  for (const std::string& warning : cardUnitWarnings(card)) {
    std::cerr << "pumpcard-trace: warning: " << cardPath << ": " << warning << '\n';
  }

  const TabletTrace trace = traceDigitalCard(card);
  // Binary mode keeps each line end a single '\n' on every platform.
  std::ofstream traceFile(tracePath, std::ios::binary);
  traceFile << tabletTraceText(trace, cardPath);
  // Closing flushes what is still buffered, so a full disk may show only now. The stream also
  // remembers a failed open or write, which lets the one test after the close cover all three.
  traceFile.close();
  if (!traceFile) {
    std::cerr << "pumpcard-trace: cannot write the trace " << tracePath << '\n';
    return 1;
  }
  if (!answersPath.empty()) {
    std::ofstream answersFile(answersPath, std::ios::binary);
    // By now the trace is in place, and it stays there if the answers cannot be written. Without a
    // well the file holds two lines, the peak load first and the minimum second.
    if (well) {
      answersFile << wellAnswerText(*well, trace.peakLoad, trace.minimumLoad, cardStroke(card), ending);
    } else {
      answersFile << trace.peakLoad << '\n' << trace.minimumLoad << '\n';
    }
    answersFile.close();
    if (!answersFile) {
      std::cerr << "pumpcard-trace: cannot write the answers " << answersPath << '\n';
      return 1;
    }
  }

  // Reached only after every file asked for was written and closed without failure.
  std::cout << "Stroke length (in): " << cardStroke(card) << '\n'
            << "Peak polished rod load (lb): " << trace.peakLoad << '\n'
            << "Minimum polished rod load (lb): " << trace.minimumLoad << '\n'
            << "Wrote " << trace.records.size() << " tablet records to " << tracePath << '\n';
  return 0;
}
