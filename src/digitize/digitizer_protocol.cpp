#include "digitize/digitizer_protocol.h"

#include "base/arithmetic.h"
#include "base/serial_channel.h"

namespace pumpcard {
namespace {

/// The line control byte for 8 data bits, 1 stop bit, odd parity: the
/// tablet takes its reset command only in that format.
constexpr uint8_t kEightBitsOddParity = 0x0B;

}  // namespace

void setUpDigitizer(Devices& devices) {
  SerialChannel& channel = devices.channel;
  closeChannel(channel);
  openChannel(channel, "com1:9600,n,8,1");
  setLineFormatDirect(channel, kEightBitsOddParity);
  writeLine(channel, "2A");
  closeChannel(channel);
  openChannel(channel, "com1:9600,e,7,1");
  writeLine(channel, "SQj2l");
}

PointRecord queryPoint(Devices& devices) {
  SerialChannel& channel = devices.channel;
  writeLine(channel, "?");
  PointRecord record;
  record.x = storeSingle(readNumberItem(channel), Location::DigitizerRecordX);
  record.y = storeSingle(readNumberItem(channel), Location::DigitizerRecordY);
  record.buttonCode = readTextItem(channel);
  return record;
}

void sendTracingCommand(Devices& devices) { writeLine(devices.channel, "SRj2l"); }

}  // namespace pumpcard
