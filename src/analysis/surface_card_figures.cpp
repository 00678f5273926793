#include "analysis/surface_card_figures.h"

#include "io/print_items.h"

namespace pumpcard {

void computeSurfaceCardFigures(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(surface card figures are not built yet)");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
