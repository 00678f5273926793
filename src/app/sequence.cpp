/*
 * Runs one analysis from the well's name to the output phase, its phases sharing one set of
 * devices and one analysis state. Naming and tracing repeat until a trace is accepted, each turn
 * from a cleared state; the later phases then run once, in order. An early end arrives as an
 * exception, which runProgram turns into a screen message and an exit status.
 */
#include "app/sequence.h"

#include "analysis/downhole_card.h"
#include "analysis/surface_card_figures.h"
#include "analysis/torque_analysis.h"
#include "base/fault.h"
#include "base/print_items.h"
#include "base/prompted_input.h"
#include "card/calibration.h"
#include "card/conditioning.h"
#include "digitize/digitizer_protocol.h"
#include "digitize/digitizing_workflow.h"
#include "output/export_file.h"
#include "output/output_phase.h"
#include "well/fluid_and_pump_data.h"
#include "well/rod_string.h"

namespace pumpcard {
namespace {

/// The restart point: every channel closed, the analysis cleared, a clear
/// screen with the one lit pixel that the trace's marker later inverts.
void restart(Devices& devices, AnalysisState& state) {
  closeChannel(devices.channel);
  // Drops all that a rejected trace left behind, the well's name included, so the name is asked
  // for again.
  state = AnalysisState{};
  clearScreen(devices.screen);
  drawScreenLine(devices.screen, 0, 0, 0, 0);
}

void showEndMessage(Screen& screen, const std::string& message) {
  if (message.empty()) return;
  // A column above 0 means a line is partly written; ending it first gives the message its own
  // line.
  if (screenColumn(screen) > 0) screenLineEnd(screen);
  writeScreen(screen, message);
  screenLineEnd(screen);
}

}  // namespace

void runSequence(Devices& devices, AnalysisState& state) {
  for (;;) {
    restart(devices, state);
    state.WellName = promptText(devices.screen, devices.keyboard, "Enter Well Name: ", PromptForm::Comma);
    clearScreen(devices.screen);
    setUpDigitizer(devices);
    if (traceCard(devices, state) == TraceOutcome::Accepted) break;
  }
  enterCalibration(devices, state);
  conditionSurfaceCard(devices, state);
  clearScreen(devices.screen);
  printReportHeader(devices.printer, state.WellName);
  enterRodString(devices, state);
  enterFluidAndPumpData(devices, state);
  computeSurfaceCardFigures(devices, state);
  computeDownholeCard(devices, state);
  analyseTorque(devices, state);
  runOutputPhase(devices, state);
}

int runProgram(Devices& devices, AnalysisState& state, std::string* faultCause) {
  int status = 0;
  try {
    runSequence(devices, state);
  } catch (const Fault& fault) {
    screenLineEnd(devices.screen);
    writeScreen(devices.screen, faultMessage(fault));
    screenLineEnd(devices.screen);
    if (faultCause) *faultCause = fault.detail;
    status = 1;
  } catch (const RunEnded& ended) {
    showEndMessage(devices.screen, ended.what());
    status = ended.exitStatus;
  }
  // Both handlers fall through to here, as a normal end does, so one call serves all three.
  closeChannel(devices.channel);
  return status;
}

}  // namespace pumpcard
