#pragma once
// Channel 1 on the first serial port: opened from an open text, written line
// by line with hardware handshaking, read item by item.
// (Placeholder of the program spine; the serial channel fills it in.)

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/serial_device.h"

namespace pumpcard {

struct SerialChannel {
  SerialDevice* device = nullptr;
  Clock* clock = nullptr;
  bool open = false;
};

/// Closing a channel that is not open does nothing.
void closeChannel(SerialChannel& channel);

}  // namespace pumpcard
