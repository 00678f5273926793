// The item reader of the serial channel over any bytes the line may bring,
// with any receive conditions, arriving in any batches. A read either gives
// an item or ends the run with the fault held for it (57, 69); when nothing
// more arrives, the fake line says so instead of leaving the read waiting.
//
// Input: byte 0 chooses the opening (bit 0: 7 data bits, even parity) and
// byte 1 the order of number and text items; then pairs of a control byte
// and a received byte. Control bits: 0 overrun, 1 framing, 2 break, 3 parity
// (these four only when bits 6 and 7 are both set, so that most bytes come
// clean), 4 the byte starts a new batch (it arrives at the next wait), 5 the
// byte comes 64 times.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/fault.h"
#include "base/serial_channel.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace pumpcard;

/// Thrown by the fake line when a read would wait for ever.
struct LineSilent {};

struct FuzzLine : SerialDevice {
  std::deque<ReceivedByte> arrived;              ///< in the port, for the channel to take
  std::deque<std::deque<ReceivedByte>> batches;  ///< still on their way, one batch a wait

  bool open() override { return true; }
  void close() override {}
  void setLineSettings(const LineSettings&) override {}
  void setOutputLines(bool, bool) override {}
  ModemLines inputLines() override { return {true, true, true}; }
  bool canSend() override { return true; }
  void send(uint8_t) override {}
  std::optional<ReceivedByte> receive() override {
    if (arrived.empty()) return std::nullopt;
    const ReceivedByte byte = arrived.front();
    arrived.pop_front();
    return byte;
  }
  void awaitReceive(Clock& clock) override {
    clock.waitForNextTick();
    if (batches.empty()) throw LineSilent{};
    arrived.insert(arrived.end(), batches.front().begin(), batches.front().end());
    batches.pop_front();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool sevenBits = data[0] & 1;
  const uint8_t kinds = data[1];
  FuzzLine line;
  line.batches.emplace_back();
  for (std::size_t i = 2; i + 1 < size; i += 2) {
    const uint8_t control = data[i];
    const bool conditions = (control & 0xC0) == 0xC0;
    if (control & 0x10) line.batches.emplace_back();
    ReceivedByte byte{data[i + 1], conditions && (control & 1), conditions && (control & 2),
                      conditions && (control & 4), conditions && (control & 8)};
    const int copies = (control & 0x20) ? 64 : 1;
    for (int copy = 0; copy < copies; ++copy) {
      line.batches.back().push_back(byte);
      byte.overrun = byte.framing = byte.breakCondition = byte.parity = false;
    }
  }
  // The first batch is in the port before the first read.
  line.arrived = std::move(line.batches.front());
  line.batches.pop_front();

  FakeClock clock;
  SerialChannel channel{&line, &clock, false};
  openChannel(channel, sevenBits ? "com1:9600,e,7,1" : "com1:9600,n,8,1");
  const uint8_t mask = sevenBits ? 0x7F : 0xFF;
  try {
    for (unsigned item = 0;; ++item) {
      try {
        if ((kinds >> (item % 8)) & 1) {
          readNumberItem(channel);
        } else {
          const std::string text = readTextItem(channel);
          FUZZ_REQUIRE(text.size() <= kMaxItemLength);
          for (char c : text) FUZZ_REQUIRE((static_cast<uint8_t>(c) & ~mask) == 0);
        }
      } catch (const Fault& fault) {
        // An "&" number of more than 16 bits is an overflow of the item itself.
        if (fault.location == Location::NumberTextRadix) {
          FUZZ_REQUIRE(fault.errorNumber == error::kOverflow);
        } else {
          FUZZ_REQUIRE(fault.errorNumber == error::kDeviceIoError || fault.errorNumber == error::kBufferOverflow);
          FUZZ_REQUIRE(fault.location == Location::SerialReceiveFault);
          FUZZ_REQUIRE(channel.buffer.heldFault == 0);
        }
      }
      FUZZ_REQUIRE(channel.buffer.count <= kReceiveBufferSize);
      FUZZ_REQUIRE(channel.buffer.readPosition < kReceiveBufferSize);
    }
  } catch (const LineSilent&) {
  }
  closeChannel(channel);
  return 0;
}
