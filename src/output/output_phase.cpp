/*
 * Turns one typed answer into the run's last step, asking until the answer can be carried out and
 * then handing the devices and state to either the plots or the export file.
 */
#include "output/output_phase.h"

#include <string>

#include "base/prompted_input.h"
#include "output/export_file.h"
#include "output/plotting_phase.h"

namespace pumpcard {

namespace {

// The whole answer must be that one letter, so "yes" counts as a no and leads to the export file.
bool answeredYes(const std::string& answer) { return answer == "y" || answer == "Y"; }

}  // namespace

void runOutputPhase(Devices& devices, AnalysisState& state) {
  for (;;) {
    state.PlotterAnswer =
        promptText(devices.screen, devices.keyboard, "Do you have a pen plotter available", PromptForm::Plain);
    // Past this loop a yes implies a reachable plotter; without one, only another answer gets out.
    if (!answeredYes(state.PlotterAnswer) || devices.plotterReachable) break;
    // The plots would go nowhere; the analysis can still be saved in a file.
    writeScreen(devices.screen, "No plotter can be reached: the port serves a simulated tablet and no");
    screenLineEnd(devices.screen);
    writeScreen(devices.screen, "--plotter FILE was given. Answer n to save the data in a file.");
    screenLineEnd(devices.screen);
  }
  if (answeredYes(state.PlotterAnswer)) {
    // Plotting may itself fall back to the export file when an axis has too many ticks, so
    // returning here keeps that file from being written twice.
    runPlottingPhase(devices, state);
    return;
  }
  writeExportFile(devices, state);
}

}  // namespace pumpcard
