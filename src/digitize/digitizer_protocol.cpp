#include "digitize/digitizer_protocol.h"

#include "io/print_items.h"

namespace pumpcard {

void setUpDigitizer(Devices& devices) {
  printText(devices.screen, "(digitizer set-up is not built yet)");
  printLineEnd(devices.screen);
}

PointRecord queryPoint(Devices&) { return PointRecord{}; }

void sendTracingCommand(Devices&) {}

}  // namespace pumpcard
