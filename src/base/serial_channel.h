#pragma once
// Channel 1 on the first serial port: opened from an open text, written line
// by line with hardware handshaking, read item by item.
//
// How received bytes reach the receive buffer. The port's receiver runs on
// its own (the real port has a reader thread that takes every byte from the
// line as it arrives and queues it under its own lock; a simulated device
// queues its answer the moment it is asked). The channel drains that queue
// into its 4096-character buffer at every operation, applying the reception
// rules (data mask, held faults, overflow) to each byte in arrival order.
// Since the buffer is only ever emptied by a read, and every read drains
// first, the buffer holds exactly what it would hold had every byte been
// stored the moment it came in; a fault held "in the meantime" is seen at the
// same read. The buffer itself is touched only by the program's thread, so
// taking a character (the character, the count, the read position) can never
// be seen half done by an arrival.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/serial_device.h"

namespace pumpcard {

/// Everything an open text fixes for one opening of the channel.
struct ChannelSettings {
  LineSettings line;
  bool dataTerminalReady = true;
  bool requestToSend = true;
  /// Waits for the input lines; a line is watched when its wait is not 0.
  uint16_t clearToSendWait = 1000;
  uint16_t dataSetReadyWait = 1000;
  uint16_t carrierDetectWait = 0;
};

/// The settings of an open text such as "com1:9600,e,7,1" or
/// "com1:9600 ,n,8,1,rs,cs65535,ds,cd"; nothing when it cannot be read.
/// Letters may be in either case and blanks before every item (and before
/// the commas) are skipped. Speed, parity (N, E, O), data bits (5 to 8) and
/// stop bits (1, 2) come first, all four of them; then any number of options
/// applied from left to right: RS (request-to-send low, clear-to-send not
/// watched), CSn, DSn, CDn (the wait of that line, 0 when no number follows).
std::optional<ChannelSettings> readOpenText(std::string_view openText);

/// The longest of the three line waits.
uint16_t overallWait(const ChannelSettings& settings);

/// Clock ticks a wait value stands for: w / 50, the remainder dropped, with
/// the lowest bit set (1000 -> 21, 65535 -> 1311).
int waitTicks(uint16_t waitValue);

/// The bits of a received byte that the data width keeps (0x7F for 7 bits).
uint8_t dataMask(const LineSettings& line);

/// The line format that the one direct write of a byte to the line control
/// register gives: data bits, stop bits and parity from the byte, the speed
/// unchanged (0x0B: 8 data bits, 1 stop bit, odd parity).
LineSettings lineFormatFromControlByte(const LineSettings& current, uint8_t lineControl);

inline constexpr std::size_t kReceiveBufferSize = 4096;
inline constexpr std::size_t kMaxItemLength = 255;

/// The receive buffer: a ring of 4096 characters and the fault held with it
/// until the next read (0: none; 57 receive fault; 69 overflow).
struct ReceiveBuffer {
  std::array<uint8_t, kReceiveBufferSize> characters{};
  std::size_t readPosition = 0;
  std::size_t count = 0;
  int16_t heldFault = 0;
};

/// Reception of one byte: an overrun, framing error or break holds fault 57
/// and the byte is still kept; a parity error is ignored; a full buffer holds
/// fault 69 and loses the byte. The first fault stays held until a read
/// reports it. Kept bytes are reduced by `mask`.
void receiveCharacter(ReceiveBuffer& buffer, const ReceivedByte& received, uint8_t mask);

struct SerialChannel {
  SerialDevice* device = nullptr;  ///< nothing: the machine has no first serial port
  Clock* clock = nullptr;
  bool open = false;
  ChannelSettings settings{};  ///< of the present opening
  ReceiveBuffer buffer{};
};

/// Opens channel 1 from an open text: 64 when the text cannot be read, 68
/// when there is no port, 55 when the channel is already open, 24 when the
/// watched input lines are not all on within the overall wait.
void openChannel(SerialChannel& channel, std::string_view openText);

/// Drops both output lines and lets the port go; nothing is sent. Closing a
/// channel that is not open does nothing.
void closeChannel(SerialChannel& channel);

/// The one direct write to the line control register (0x0B: 8 data bits,
/// odd parity, 1 stop bit at the unchanged speed). The data mask and the
/// watched lines stay those of the opening.
void setLineFormatDirect(SerialChannel& channel, uint8_t lineControl);

/// Sends each character: the output lines set again, the watched input lines
/// waited for (24 when the overall wait runs out), then the port waited for
/// without a limit.
void writeText(SerialChannel& channel, std::string_view text);
/// The text and the channel's line end, a carriage return alone.
void writeLine(SerialChannel& channel, std::string_view text);
/// A zone advance on the channel: always 14 blanks.
void writeZone(SerialChannel& channel);

/// The next number item: blanks skipped, the text up to a comma, blank,
/// carriage return or line feed, read as a number (0 when it is none). A
/// line feed after a carriage return is the end of the next, empty, item.
/// Waits without a limit for the characters; a held fault ends the run.
long double readNumberItem(SerialChannel& channel);
/// The next text item: blanks skipped, then a quoted text or the text up to
/// a comma, carriage return or line feed (blanks inside and at the end kept).
std::string readTextItem(SerialChannel& channel);

}  // namespace pumpcard
