#include "base/serial_channel.h"

#include <algorithm>
#include <cctype>

#include "base/fault.h"
#include "base/prompted_input.h"

namespace pumpcard {
namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kTab = 9;
constexpr uint8_t kQuote = '"';
constexpr int kSpeeds[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600};

// ---- reading the open text ------------------------------------------------

/// The open text as a sequence of items; blanks before an item and before a
/// comma are skipped, letters compared without regard to case.
struct OpenTextReader {
  std::string_view text;
  std::size_t position = 0;

  void skipBlanks() {
    while (position < text.size() && text[position] == ' ') ++position;
  }
  /// The next item up to the next comma (which is consumed) or the end, with
  /// blanks before it and before the comma dropped and letters in upper case.
  std::string nextItem() {
    skipBlanks();
    std::string item;
    while (position < text.size() && text[position] != ',') {
      item.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(text[position]))));
      ++position;
    }
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (position < text.size()) {
      ++position;
      commaSeen = true;
    } else {
      commaSeen = false;
    }
    return item;
  }
  bool commaSeen = false;
};

/// A whole number of digits only, at most `limit`.
std::optional<long> wholeNumber(std::string_view digits, long limit) {
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

/// One option item (already in upper case) applied to the settings.
bool applyOption(const std::string& item, ChannelSettings& settings) {
  if (item.size() < 2) return false;
  const std::string_view name = std::string_view(item).substr(0, 2);
  const std::string_view number = std::string_view(item).substr(2);
  if (name == "RS") {
    if (!number.empty()) return false;
    settings.requestToSend = false;
    settings.clearToSendWait = 0;
    return true;
  }
  uint16_t* wait = nullptr;
  if (name == "CS") wait = &settings.clearToSendWait;
  else if (name == "DS") wait = &settings.dataSetReadyWait;
  else if (name == "CD") wait = &settings.carrierDetectWait;
  else return false;
  if (number.empty()) {
    *wait = 0;
    return true;
  }
  const std::optional<long> value = wholeNumber(number, 65535);
  if (!value) return false;
  *wait = static_cast<uint16_t>(*value);
  return true;
}

// ---- waiting for the input lines and the port -----------------------------

bool watchedLinesOn(const ChannelSettings& settings, const ModemLines& lines) {
  return (settings.clearToSendWait == 0 || lines.clearToSend) &&
         (settings.dataSetReadyWait == 0 || lines.dataSetReady) &&
         (settings.carrierDetectWait == 0 || lines.carrierDetect);
}

/// Waits until every watched input line is on, for at most the overall wait
/// counted in clock ticks; error 24 when the time runs out.
void awaitWatchedLines(SerialChannel& channel, Location location) {
  const uint16_t wait = overallWait(channel.settings);
  if (wait == 0) return;
  const int ticks = waitTicks(wait);
  for (int waited = 0;; ++waited) {
    if (watchedLinesOn(channel.settings, channel.device->inputLines())) return;
    if (waited >= ticks) raiseFault(error::kDeviceTimeout, location, "watched input lines not on");
    channel.clock->waitForNextTick();
  }
}

/// A channel operation on a channel that is not open finds no device.
void requireOpen(const SerialChannel& channel) {
  if (!channel.open) {
    raiseFault(error::kDeviceUnavailable, Location::SerialChannelNotOpen, "channel 1 is not open");
  }
}

void sendCharacter(SerialChannel& channel, uint8_t character) {
  SerialDevice& device = *channel.device;
  device.setOutputLines(channel.settings.dataTerminalReady, channel.settings.requestToSend);
  awaitWatchedLines(channel, Location::SerialSendWait);
  while (!device.canSend()) channel.clock->waitForNextTick();
  device.send(character);
}

// ---- reception and the item readers ---------------------------------------

/// Takes every byte the port has received so far into the buffer.
void drainReceived(SerialChannel& channel) {
  const uint8_t mask = dataMask(channel.settings.line);
  while (const std::optional<ReceivedByte> received = channel.device->receive()) {
    receiveCharacter(channel.buffer, *received, mask);
  }
}

/// The oldest character, left in the buffer; waits without a limit for one,
/// unless the line has gone for good. A held fault ends the run here, at the
/// read that finds it.
uint8_t peekCharacter(SerialChannel& channel) {
  requireOpen(channel);
  ReceiveBuffer& buffer = channel.buffer;
  for (;;) {
    drainReceived(channel);
    if (buffer.heldFault != 0) {
      const int16_t fault = buffer.heldFault;
      buffer.heldFault = 0;
      raiseFault(fault, Location::SerialReceiveFault, "receive fault held at a read");
    }
    if (buffer.count > 0) return buffer.characters[buffer.readPosition];
    if (channel.device->lineGone()) {
      raiseFault(error::kDeviceIoError, Location::SerialLineGone, "the line has gone");
    }
    channel.device->awaitReceive(*channel.clock);
  }
}

void takeCharacter(SerialChannel& channel) {
  ReceiveBuffer& buffer = channel.buffer;
  buffer.readPosition = (buffer.readPosition + 1) % kReceiveBufferSize;
  --buffer.count;
}

uint8_t readCharacter(SerialChannel& channel) {
  const uint8_t character = peekCharacter(channel);
  takeCharacter(channel);
  return character;
}

void skipBlanks(SerialChannel& channel) {
  while (peekCharacter(channel) == ' ') takeCharacter(channel);
}

bool endsLine(uint8_t c) { return c == kCarriageReturn || c == kLineFeed; }

/// Consumes a comma, carriage return or line feed when one comes next.
void consumeItemEnd(SerialChannel& channel) {
  const uint8_t next = peekCharacter(channel);
  if (next == ',' || endsLine(next)) takeCharacter(channel);
}

}  // namespace

std::optional<ChannelSettings> readOpenText(std::string_view openText) {
  constexpr std::string_view kPortName = "COM1:";
  if (openText.size() < kPortName.size()) return std::nullopt;
  for (std::size_t i = 0; i < kPortName.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(openText[i])) != kPortName[i]) return std::nullopt;
  }
  OpenTextReader reader{openText.substr(kPortName.size())};
  ChannelSettings settings;

  const std::optional<long> speed = wholeNumber(reader.nextItem(), 9600);
  if (!speed || std::find(std::begin(kSpeeds), std::end(kSpeeds), *speed) == std::end(kSpeeds)) {
    return std::nullopt;
  }
  settings.line.speed = static_cast<int>(*speed);
  if (!reader.commaSeen) return std::nullopt;

  const std::string parity = reader.nextItem();
  if (parity != "N" && parity != "E" && parity != "O") return std::nullopt;
  settings.line.parity = parity[0];
  if (!reader.commaSeen) return std::nullopt;

  const std::optional<long> dataBits = wholeNumber(reader.nextItem(), 8);
  if (!dataBits || *dataBits < 5) return std::nullopt;
  settings.line.dataBits = static_cast<int>(*dataBits);
  if (!reader.commaSeen) return std::nullopt;

  const std::optional<long> stopBits = wholeNumber(reader.nextItem(), 2);
  if (!stopBits || *stopBits < 1) return std::nullopt;
  settings.line.stopBits = static_cast<int>(*stopBits);

  while (reader.commaSeen) {
    if (!applyOption(reader.nextItem(), settings)) return std::nullopt;
  }
  return settings;
}

uint16_t overallWait(const ChannelSettings& settings) {
  return std::max({settings.clearToSendWait, settings.dataSetReadyWait, settings.carrierDetectWait});
}

int waitTicks(uint16_t waitValue) { return (waitValue / 50) | 1; }

uint8_t dataMask(const LineSettings& line) {
  return static_cast<uint8_t>((1u << std::clamp(line.dataBits, 5, 8)) - 1u);
}

LineSettings lineFormatFromControlByte(const LineSettings& current, uint8_t lineControl) {
  LineSettings line = current;
  line.dataBits = 5 + (lineControl & 0x03);
  line.stopBits = (lineControl & 0x04) ? 2 : 1;
  if ((lineControl & 0x08) == 0) line.parity = 'N';
  else line.parity = (lineControl & 0x10) ? 'E' : 'O';
  return line;
}

void receiveCharacter(ReceiveBuffer& buffer, const ReceivedByte& received, uint8_t mask) {
  if ((received.overrun || received.framing || received.breakCondition) && buffer.heldFault == 0) {
    buffer.heldFault = error::kDeviceIoError;
  }
  if (buffer.count == kReceiveBufferSize) {
    if (buffer.heldFault == 0) buffer.heldFault = error::kBufferOverflow;
    return;
  }
  buffer.characters[(buffer.readPosition + buffer.count) % kReceiveBufferSize] =
      static_cast<uint8_t>(received.value & mask);
  ++buffer.count;
}

void openChannel(SerialChannel& channel, std::string_view openText) {
  const std::optional<ChannelSettings> settings = readOpenText(openText);
  if (!settings) {
    raiseFault(error::kBadFileName, Location::SerialOpenText, std::string(openText));
  }
  if (channel.device == nullptr) {
    raiseFault(error::kDeviceUnavailable, Location::SerialNoPort, "no first serial port");
  }
  if (channel.open) {
    raiseFault(error::kFileAlreadyOpen, Location::SerialOpenAlreadyOpen, "channel 1 already open");
  }
  channel.buffer = ReceiveBuffer{};
  channel.settings = *settings;
  SerialDevice& device = *channel.device;
  if (!device.open()) {
    const std::string problem = device.problem();
    raiseFault(error::kDeviceUnavailable, Location::SerialPortUnusable,
               problem.empty() ? "the serial port cannot be used" : problem);
  }
  device.setLineSettings(channel.settings.line);
  device.setOutputLines(channel.settings.dataTerminalReady, channel.settings.requestToSend);
  channel.open = true;
  try {
    awaitWatchedLines(channel, Location::SerialOpenWait);
  } catch (const Fault&) {
    // The opening failed: the channel is not open and the port is let go.
    closeChannel(channel);
    throw;
  }
}

void closeChannel(SerialChannel& channel) {
  if (!channel.open) return;
  channel.open = false;
  channel.buffer = ReceiveBuffer{};
  if (channel.device) {
    channel.device->setOutputLines(false, false);
    channel.device->close();
  }
}

void setLineFormatDirect(SerialChannel& channel, uint8_t lineControl) {
  requireOpen(channel);
  // The data mask and the line waits keep the values of the opening; only
  // what the port puts on the line changes.
  channel.device->setLineSettings(lineFormatFromControlByte(channel.settings.line, lineControl));
}

void writeText(SerialChannel& channel, std::string_view text) {
  requireOpen(channel);
  for (char c : text) sendCharacter(channel, static_cast<uint8_t>(c));
}

void writeLine(SerialChannel& channel, std::string_view text) {
  writeText(channel, text);
  writeText(channel, "\r");
}

void writeZone(SerialChannel& channel) { writeText(channel, std::string(14, ' ')); }

long double readNumberItem(SerialChannel& channel) {
  skipBlanks(channel);
  std::string item;
  uint8_t next = peekCharacter(channel);
  while (item.size() < kMaxItemLength && next != ',' && next != ' ' && !endsLine(next)) {
    item.push_back(static_cast<char>(next));
    takeCharacter(channel);
    next = peekCharacter(channel);
  }
  if (next == ' ') {
    // An item that ended at a blank also takes the blanks and tabs after it
    // and then its comma or line end, if that is what comes.
    takeCharacter(channel);
    while (peekCharacter(channel) == ' ' || peekCharacter(channel) == kTab) takeCharacter(channel);
  }
  consumeItemEnd(channel);
  return numberTextValue(item);
}

std::string readTextItem(SerialChannel& channel) {
  skipBlanks(channel);
  std::string item;
  if (peekCharacter(channel) == kQuote) {
    // A quoted text runs to the closing quotation mark, commas and line ends
    // included; the blanks after it and a comma or line end go with it.
    takeCharacter(channel);
    while (item.size() < kMaxItemLength) {
      const uint8_t c = readCharacter(channel);
      if (c == kQuote) break;
      item.push_back(static_cast<char>(c));
    }
    skipBlanks(channel);
    consumeItemEnd(channel);
    return item;
  }
  uint8_t next = peekCharacter(channel);
  while (item.size() < kMaxItemLength && next != ',' && !endsLine(next)) {
    item.push_back(static_cast<char>(next));
    takeCharacter(channel);
    next = peekCharacter(channel);
  }
  consumeItemEnd(channel);
  return item;
}

}  // namespace pumpcard
