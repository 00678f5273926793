#include "output/export_file.h"

#include "io/print_items.h"

namespace pumpcard {

void runOutputPhase(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(output phase is not built yet)");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
