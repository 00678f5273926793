#include "card/conditioning.h"

#include "io/print_items.h"

namespace pumpcard {

void conditionSurfaceCard(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(card conditioning is not built yet)");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
