#include "app/program.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/sequence.h"
#include "app/start_checks.h"
#include "base/analysis_state.h"
#include "base/clock.h"
#include "base/devices.h"
#include "base/dos_drive.h"
#include "base/fault.h"
#include "base/screen.h"
#include "platform/file_printer.h"
#include "platform/host_drive.h"
#include "platform/host_probe.h"
#include "platform/posix_serial_port.h"
#include "platform/screen_picture.h"
#include "platform/stream_keyboard.h"
#include "platform/system_clock.h"
#include "platform/terminal_front_end.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_session.h"
#include "platform/terminal_size.h"
#include "platform/transcript_front_end.h"
#include "emulated/moved_cable.h"
#include "emulated/simulated_plotter.h"

namespace pumpcard {

int runBoundProgram(const CommandLine& options_, const RunInput& input) {
  const CommandLine* options = &options_;
  // A printer or plotter that is a pipe whose reader has gone is a device
  // fault the run reports, not a signal that ends it with the terminal raw.
  std::signal(SIGPIPE, SIG_IGN);
  const bool simulatedTablet = input.tabletScript || !options->tablet.empty();
  // Every path and the port are looked at before anything is made, so that
  // a set-up mistake is named now and not after the whole dialogue.
  SystemHostProbe probe;
  const StartSetting setting{simulatedTablet, input.scriptedAnswers != nullptr,
                             options->driveC.empty() ? defaultDriveRoot() : options->driveC};
  bool stopped = false;
  for (const StartFinding& finding : checkStart(*options, setting, probe)) {
    std::cerr << finding.text << "\n";
    stopped = stopped || finding.stopsRun;
  }
  if (stopped) return 2;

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

  // An operator at a terminal gets the display drawn on it and raw keys; a
  // script gets a plain transcript and one answer a line.
  const bool onTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);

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
    if (onTerminal) {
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

  Screen screen;
  std::optional<TerminalSession> terminal;
  std::unique_ptr<ScreenFrontEnd> frontEnd;
  std::unique_ptr<Keyboard> keyboard;
  if (onTerminal) {
    terminal.emplace(STDIN_FILENO, STDOUT_FILENO, screen.display);
    frontEnd = std::make_unique<TerminalFrontEnd>(STDOUT_FILENO);
  } else {
    frontEnd = std::make_unique<TranscriptFrontEnd>(std::cout, STDOUT_FILENO);
  }
  // Scripted answers are typed into the display as an operator would type them.
  if (input.scriptedAnswers) {
    const bool paced = terminal && input.paceScriptOnTerminal;
    auto keys = std::make_unique<StreamKeyboard>(*input.scriptedAnswers, std::chrono::milliseconds(paced ? 30 : 0));
    if (paced) keys->holdBefore(input.heldAnswer, std::chrono::milliseconds(2000));
    keyboard = std::move(keys);
  } else if (terminal) {
    auto keys = std::make_unique<TerminalKeyboard>(STDIN_FILENO);
    // A resize interrupts the wait for a key; the front end then draws the
    // whole screen again.
    keys->onInterruptedWait([&screen, &frontEnd] { frontEnd->cursorMoved(screen.display); });
    keyboard = std::move(keys);
  } else {
    keyboard = std::make_unique<StreamKeyboard>(std::cin);
  }
  screen.frontEnd = frontEnd.get();
  FilePrinter printer(options->printer);
  HostDrive hostDrive(driveCFolder(options->driveC));
  DosDrive drive;
  drive.host = &hostDrive;

  std::unique_ptr<PngScreenPicture> picture;
  if (!options->screenPng.empty()) picture = std::make_unique<PngScreenPicture>(options->screenPng);
  Devices devices{screen, *keyboard, ReportPrinter{&printer, 0}, SerialChannel{firstSerialPort, &clock, false},
                  clock, drive, picture.get(), plotterReachable(*options, simulatedTablet)};
  AnalysisState state;
  std::string faultCause;
  int status = -1;
  if (terminal) {
    watchTerminalResizes();
    const std::string notice = terminalSizeNotice(terminalSize(STDOUT_FILENO));
    if (!notice.empty()) {
      try {
        // The demo types its own answers: the notice is only held a moment.
        showTerminalSizeNotice(screen, input.scriptedAnswers ? nullptr : keyboard.get(), notice);
        if (input.scriptedAnswers) std::this_thread::sleep_for(std::chrono::seconds(3));
      } catch (const RunEnded& ended) {
        writeScreen(screen, ended.what());
        status = ended.exitStatus;
      }
    }
  }
  if (status < 0) status = runProgram(devices, state, &faultCause);
  // What follows the last screen goes to the shell's screen, after it: a
  // transcript shows all it holds first.
  awaitInput(screen);
  std::cout.flush();
  terminal.reset();
  if (!faultCause.empty()) std::cerr << "pumpcard: " << faultCause << "\n";
  if (picture && !picture->failure().empty()) {
    std::cerr << "pumpcard: warning: the screen picture was not written: " << picture->failure() << "\n";
  }
  // The last sheet is drawn as the port closes, after the dialogue.
  if (plotter && !plotter->failure().empty() && status == 0) {
    std::cerr << "pumpcard: the simulated plotter " << plotter->failure() << "\n";
    status = 1;
  }
  return status;
}

}  // namespace pumpcard
