#include "output/output_phase.h"

#include "base/prompted_input.h"
#include "output/export_file.h"
#include "output/plotting_phase.h"

namespace pumpcard {

void runOutputPhase(Devices& devices, AnalysisState& state) {
  state.PlotterAnswer =
      promptText(devices.screen, devices.keyboard, "Do you have a pen plotter available", PromptForm::Plain);
  if (state.PlotterAnswer == "y" || state.PlotterAnswer == "Y") {
    runPlottingPhase(devices, state);
    return;
  }
  writeExportFile(devices, state);
}

}  // namespace pumpcard
