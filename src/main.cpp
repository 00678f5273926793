// pumpcard: analysis of a beam-pumped well from its surface dynamometer card.

#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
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
#include "platform/terminal_front_end.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_session.h"
#include "platform/transcript_front_end.h"

using namespace pumpcard;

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

  // An operator at a terminal gets the display drawn on it and raw keys; a
  // script gets a plain transcript and one answer a line.
  Screen screen;
  std::optional<TerminalSession> terminal;
  std::unique_ptr<ScreenFrontEnd> frontEnd;
  std::unique_ptr<Keyboard> keyboard;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    terminal.emplace(STDIN_FILENO, STDOUT_FILENO, screen.display);
    frontEnd = std::make_unique<TerminalFrontEnd>(STDOUT_FILENO);
    keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO);
  } else {
    frontEnd = std::make_unique<TranscriptFrontEnd>(std::cout);
    keyboard = std::make_unique<StreamKeyboard>(std::cin);
  }
  screen.frontEnd = frontEnd.get();
  FilePrinter printer(options->printer);
  SystemClock clock;
  DosDrive drive;
  drive.root = options->driveC;

  Devices devices{screen, *keyboard, ReportPrinter{&printer, 0}, SerialChannel{nullptr, &clock, false},
                  clock, drive, options->screenPng};
  AnalysisState state;
  return runProgram(devices, state);
}
