#include "analysis/torque_analysis.h"

#include "io/print_items.h"

namespace pumpcard {

void analyseTorque(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(torque analysis is not built yet)");
  printLineEnd(devices.screen);
}

}  // namespace pumpcard
