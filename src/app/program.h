#pragma once
// One run of the program on the devices the command line binds: a terminal
// or a transcript, the printer file, the real or simulated first serial
// port, drive C and the clock.

#include <istream>

#include "app/command_line.h"
#include "emulated/simulated_tablet.h"

namespace pumpcard {

/// What a run reads besides the command line. By default the operator types
/// at standard input and the tablet of --tablet is played from its file.
struct RunInput {
  std::istream* scriptedAnswers = nullptr;      ///< answers typed by a script, shown as typed
  const TabletScript* tabletScript = nullptr;   ///< a simulated tablet's records, instead of --tablet's file
  bool paceScriptOnTerminal = false;            ///< type the scripted answers at a visible pace on a terminal
  int heldAnswer = -1;  ///< on a paced terminal, the answer (from 0) held about two seconds before it is typed
};

/// Binds the devices, runs the sequence and returns the exit status.
int runBoundProgram(const CommandLine& options, const RunInput& input = {});

}  // namespace pumpcard
