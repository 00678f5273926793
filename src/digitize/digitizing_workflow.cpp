#include "digitize/digitizing_workflow.h"

#include "io/print_items.h"

namespace pumpcard {

TraceOutcome traceCard(Devices& devices, AnalysisState&) {
  printText(devices.screen, "(tracing is not built yet)");
  printLineEnd(devices.screen);
  return TraceOutcome::Accepted;
}

}  // namespace pumpcard
