// pumpcard: analysis of a beam-pumped well from its surface dynamometer card.

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/analysis_state.h"
#include "app/command_line.h"
#include "app/devices.h"
#include "app/sequence.h"
#include "platform/clock.h"
#include "platform/dos_drive.h"
#include "platform/file_printer.h"
#include "platform/screen.h"
#include "platform/stream_keyboard.h"
#include "platform/transcript_front_end.h"
#include "sim/simulated_plotter.h"

using namespace pumpcard;

// Returns 2 for arguments that cannot be parsed or a plotter file that cannot be written, 0 after
// help or version, and otherwise what runProgram returns.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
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
    std::cout << "pumpcard 0.1.0\n";
    return 0;
  }

  Screen screen;
  TranscriptFrontEnd transcript(std::cout);
  // The screen, like the devices below, keeps a bare pointer to a local of main, so these objects
  // have to live until runProgram is done.
  screen.frontEnd = &transcript;
  StreamKeyboard keyboard(std::cin);
  FilePrinter printer(options->printer);
  SystemClock clock;
  DosDrive drive;
  drive.root = options->driveC;

  Devices devices{screen, keyboard, ReportPrinter{&printer, 0}, SerialChannel{nullptr, &clock, false},
                  clock, drive, options->screenPng};

  // --plotter FILE: a simulated pen plotter on the port, keeping the bytes in
  // FILE and drawing FILE-1.svg, FILE-2.svg.
  std::unique_ptr<SimulatedPlotter> plotter;
  // The owning pointer is declared outside this block because the channel borrows the plotter for
  // the whole run. Without the option the channel's device stays null.
  if (!options->plotter.empty()) {
    plotter = std::make_unique<SimulatedPlotter>(options->plotter, SimulatedPlotterOptions{false, &std::cerr});
    // Tested before the program starts, so a bad path is reported before the operator has answered
    // anything.
    if (!plotter->ready()) {
      std::cerr << "pumpcard: cannot write the plotter file " << options->plotter << "\n";
      return 2;
    }
    devices.channel.device = plotter.get();
  }
  AnalysisState state;
  return runProgram(devices, state);
}
