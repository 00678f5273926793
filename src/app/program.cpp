#include "app/program.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/sequence.h"
#include "base/analysis_state.h"
#include "base/clock.h"
#include "base/devices.h"
#include "base/dos_drive.h"
#include "base/screen.h"
#include "platform/file_printer.h"
#include "platform/host_drive.h"
#include "platform/posix_serial_port.h"
#include "platform/screen_picture.h"
#include "platform/stream_keyboard.h"
#include "platform/system_clock.h"
#include "platform/terminal_front_end.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_session.h"
#include "platform/transcript_front_end.h"
#include "sim/moved_cable.h"
#include "sim/simulated_plotter.h"

namespace pumpcard {

int runBoundProgram(const CommandLine& options_, const RunInput& input) {
  const CommandLine* options = &options_;
  // A printer or plotter that is a pipe whose reader has gone is a device
  // fault the run reports, not a signal that ends it with the terminal raw.
  std::signal(SIGPIPE, SIG_IGN);
  // An operator at a terminal gets the display drawn on it and raw keys; a
  // script gets a plain transcript and one answer a line.
  Screen screen;
  std::optional<TerminalSession> terminal;
  std::unique_ptr<ScreenFrontEnd> frontEnd;
  std::unique_ptr<Keyboard> keyboard;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    terminal.emplace(STDIN_FILENO, STDOUT_FILENO, screen.display);
    frontEnd = std::make_unique<TerminalFrontEnd>(STDOUT_FILENO);
  } else {
    frontEnd = std::make_unique<TranscriptFrontEnd>(std::cout);
  }
  // Scripted answers are typed into the display as an operator would type them.
  if (input.scriptedAnswers) {
    const bool paced = terminal && input.paceScriptOnTerminal;
    keyboard = std::make_unique<StreamKeyboard>(*input.scriptedAnswers,
                                                std::chrono::milliseconds(paced ? 30 : 0));
  } else if (terminal) {
    keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO);
  } else {
    keyboard = std::make_unique<StreamKeyboard>(std::cin);
  }
  screen.frontEnd = frontEnd.get();
  FilePrinter printer(options->printer);
  // The first serial port: the simulated tablet of --tablet, or the host's
  // serial device. A simulated port lives in simulated time, where pauses
  // and waits for the lines take no time at all.
  std::unique_ptr<SerialDevice> port;
  FakeClock simulatedClock;
  SystemClock systemClock;
  Clock* clockInUse = &systemClock;
  if (input.tabletScript) {
    port = std::make_unique<SimulatedTablet>(*input.tabletScript);
    clockInUse = &simulatedClock;
  } else if (!options->tablet.empty()) {
    std::string problem;
    std::optional<TabletScript> script = loadTabletScript(options->tablet, &problem);
    if (!script) {
      std::cerr << "pumpcard: " << problem << "\n";
      return 2;
    }
    port = std::make_unique<SimulatedTablet>(std::move(*script));
    clockInUse = &simulatedClock;
  } else {
    port = std::make_unique<PosixSerialPort>(
        options->port, options->ignoreModemLines ? ModemLineUse::Ignored : ModemLineUse::Watched);
  }
  Clock& clock = *clockInUse;
  HostDrive hostDrive(driveCFolder(options->driveC));
  DosDrive drive;
  drive.host = &hostDrive;

  // --plotter FILE: a simulated pen plotter that keeps the bytes in FILE and
  // draws FILE-1.svg, FILE-2.svg. The port serves the tablet (simulated or
  // real) until the plotting phase opens it for the plotter, as if the
  // operator moved the cable when told to. What the plotter cannot read goes
  // to the error stream, or to FILE.log while the terminal shows the display.
  std::ofstream plotterLog;  // outlives the plotter, which reports as it closes
  std::unique_ptr<SimulatedPlotter> plotter;
  std::unique_ptr<MovedCable> cable;
  SerialDevice* firstSerialPort = port.get();
  if (!options->plotter.empty()) {
    std::ostream* complaints = &std::cerr;
    if (terminal) {
      plotterLog.open(options->plotter + ".log");
      complaints = &plotterLog;
    }
    plotter = std::make_unique<SimulatedPlotter>(options->plotter, SimulatedPlotterOptions{false, complaints});
    if (!plotter->ready()) {
      std::cerr << "pumpcard: cannot write the plotter file " << options->plotter << "\n";
      return 2;
    }
    cable = std::make_unique<MovedCable>(*port, *plotter);
    firstSerialPort = cable.get();
  }

  std::unique_ptr<PngScreenPicture> picture;
  if (!options->screenPng.empty()) picture = std::make_unique<PngScreenPicture>(options->screenPng);
  Devices devices{screen, *keyboard, ReportPrinter{&printer, 0}, SerialChannel{firstSerialPort, &clock, false},
                  clock, drive, picture.get()};
  AnalysisState state;
  int status = runProgram(devices, state);
  // The last sheet is drawn as the port closes, after the dialogue.
  if (plotter && !plotter->failure().empty() && status == 0) {
    terminal.reset();
    std::cerr << "pumpcard: the simulated plotter " << plotter->failure() << "\n";
    status = 1;
  }
  return status;
}

}  // namespace pumpcard
