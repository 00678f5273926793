#include "output/plotting_phase.h"

#include "io/print_items.h"

namespace pumpcard {

void runPlottingPhase(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(plotting is not built yet)");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
