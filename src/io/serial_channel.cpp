/*
 * Closes the serial channel's device once and marks it closed.
 */
#include "io/serial_channel.h"

namespace pumpcard {

void closeChannel(SerialChannel& channel) {
  if (!channel.open) return;
  if (channel.device) channel.device->close();
  channel.open = false;
}

}  // namespace pumpcard
