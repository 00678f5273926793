#pragma once
// The devices a phase talks to. A phase gets them from the sequence and never
// knows whether they are real or simulated.

#include "base/clock.h"
#include "base/dos_drive.h"
#include "base/keyboard.h"
#include "base/print_items.h"
#include "base/screen.h"
#include "base/serial_channel.h"

namespace pumpcard {

struct Devices {
  Screen& screen;
  Keyboard& keyboard;
  ReportPrinter printer;
  SerialChannel channel;  ///< channel 1 on the first serial port
  Clock& clock;
  DosDrive& drive;
  ScreenPicture* screenPicture = nullptr;  ///< where the traced shape is kept as a picture; null: nowhere
  /// False when no plotter can be put on the port (a simulated tablet with
  /// no simulated plotter beside it): the plotter question is then asked again.
  bool plotterReachable = true;
};

}  // namespace pumpcard
