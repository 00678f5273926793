#pragma once
// The devices a phase talks to. A phase gets them from the sequence and never
// knows whether they are real or simulated.

#include <string>

#include "io/print_items.h"
#include "io/serial_channel.h"
#include "platform/clock.h"
#include "platform/dos_drive.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace pumpcard {

struct Devices {
  Screen& screen;
  Keyboard& keyboard;
  ReportPrinter printer;
  SerialChannel channel;  ///< channel 1 on the first serial port
  Clock& clock;
  DosDrive& drive;
  std::string screenPngPath;  ///< where the traced shape is saved as a picture; empty: nowhere
};

}  // namespace pumpcard
