#include "analysis/downhole_card.h"

#include "io/print_items.h"

namespace pumpcard {

void computeDownholeCard(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(downhole card is not built yet)");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
