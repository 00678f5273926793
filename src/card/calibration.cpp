#include "card/calibration.h"

#include "io/print_items.h"

namespace pumpcard {

void enterCalibration(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(calibration is not built yet)");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
