#include "well/rod_string.h"

#include "io/print_items.h"

namespace pumpcard {

void enterRodString(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(rod string entry is not built yet)");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
