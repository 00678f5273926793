#include "well/fluid_and_pump_data.h"

#include "io/print_items.h"

namespace pumpcard {

void enterFluidAndPumpData(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(fluid and pump data entry is not built yet)");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
