#include "platform/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/fault.h"
#include "base/serial_channel.h"

namespace pumpcard {
namespace {

int16_t openingFault(const std::string& path) {
  PosixSerialPort port(path);
  FakeClock clock;
  SerialChannel channel{&port, &clock, false};
  try {
    openChannel(channel, "com1:9600,n,8,1");
  } catch (const Fault& fault) {
    return fault.errorNumber;
  }
  return 0;
}

TEST(PosixSerialPort, APortThatIsMissingOrNoSerialDeviceIs68) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "pumpcard-not-a-port.txt";
  std::ofstream(file) << "plain file\n";
  EXPECT_EQ(openingFault("/nonexistent/ttyS9"), error::kDeviceUnavailable);
  EXPECT_EQ(openingFault(file.string()), error::kDeviceUnavailable);
  EXPECT_EQ(openingFault("/dev/null"), error::kDeviceUnavailable);
  EXPECT_EQ(openingFault(std::filesystem::temp_directory_path().string()), error::kDeviceUnavailable);
  std::filesystem::remove(file);
}

std::vector<ReceivedByte> decoded(MarkedInputDecoder& decoder, std::vector<uint8_t> bytes,
                                  LineErrorCounts counted = {}) {
  std::vector<ReceivedByte> out;
  decodeMarkedInput(decoder, bytes, counted, out);
  return out;
}

/// "A" plain, "A/f" framing, "A/p" parity, "A/b" break, "A/o" overrun.
std::string shown(const std::vector<ReceivedByte>& bytes) {
  std::string text;
  for (const ReceivedByte& b : bytes) {
    if (!text.empty()) text += ' ';
    text += b.value >= 32 && b.value < 127 ? std::string(1, static_cast<char>(b.value))
                                           : std::to_string(b.value);
    if (b.framing) text += "/f";
    if (b.parity) text += "/p";
    if (b.breakCondition) text += "/b";
    if (b.overrun) text += "/o";
  }
  return text;
}

TEST(MarkedInput, MarksBecomeReceiveConditions) {
  struct Case {
    std::vector<uint8_t> bytes;
    LineErrorCounts counted;
    const char* expected;
  };
  const Case cases[] = {
      {{'1', ',', '2'}, {}, "1 , 2"},
      {{0xFF, 0xFF, 'A'}, {}, "255 A"},
      {{0xFF, 0x00, 'A'}, {}, "A/p"},
      {{0xFF, 0x00, 0x00}, {}, "0/b"},
      {{0xFF, 0x00, 'A'}, {true, 1, 0, 0}, "A/f"},
      {{0xFF, 0x00, 'A', 0xFF, 0x00, 'B'}, {true, 1, 0, 0}, "A/f B/p"},
      {{0xFF, 0x00, 0x00}, {true, 0, 0, 1}, "0/b"},
      {{0xFF, 0x00, 0x00}, {true, 0, 0, 0}, "0/p"},
      {{'1', '2'}, {true, 0, 1, 0}, "1 2/o"},
  };
  for (const Case& c : cases) {
    MarkedInputDecoder decoder;
    EXPECT_EQ(shown(decoded(decoder, c.bytes, c.counted)), c.expected) << c.expected;
  }
}

TEST(MarkedInput, AMarkOrACountMayComeInTheNextChunk) {
  MarkedInputDecoder decoder;
  EXPECT_EQ(shown(decoded(decoder, {'1', 0xFF})), "1");
  EXPECT_EQ(shown(decoded(decoder, {0x00})), "");
  EXPECT_EQ(shown(decoded(decoder, {'A', 'B'})), "A/p B");

  // a framing error counted before its byte is read
  MarkedInputDecoder early;
  EXPECT_EQ(shown(decoded(early, {'1'}, {true, 1, 0, 0})), "1");
  EXPECT_EQ(shown(decoded(early, {0xFF, 0x00, 'A'}, {true, 0, 0, 0})), "A/f");

  MarkedInputDecoder overrun;
  EXPECT_EQ(shown(decoded(overrun, {0xFF}, {true, 0, 1, 0})), "");
  EXPECT_EQ(shown(decoded(overrun, {0xFF, 'C'}, {true, 0, 0, 0})), "255/o C");
}

/// A pseudo-terminal stands in for a serial line: the port opens its
/// terminal side, the test plays the device on the other. It has no modem
/// lines, so nothing is watched.
struct PseudoTerminal {
  PseudoTerminal() {
    device = posix_openpt(O_RDWR | O_NOCTTY);
    if (device >= 0 && grantpt(device) == 0 && unlockpt(device) == 0) terminalPath = ptsname(device);
  }
  ~PseudoTerminal() { unplug(); }
  /// The device side goes away, as a USB adapter pulled out of its socket.
  void unplug() {
    if (device >= 0) close(device);
    device = -1;
  }
  std::string readSome(std::size_t wanted) {
    std::string text;
    while (text.size() < wanted) {
      char buffer[64];
      pollfd in{device, POLLIN, 0};
      if (poll(&in, 1, 10000) <= 0) break;
      const ssize_t count = read(device, buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }
  void write(std::string_view text) { ASSERT_EQ(::write(device, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  int device = -1;
  std::string terminalPath;
};

/// The port on the terminal side of a pseudo-terminal, as channel 1. A
/// pseudo-terminal has no modem lines, so nothing is watched.
class PortOnPseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(line.terminalPath.empty()); }
  PseudoTerminal line;
  PosixSerialPort port{line.terminalPath};
  FakeClock clock;
  SerialChannel channel{&port, &clock, false};
};

TEST_F(PortOnPseudoTerminal, CarriesLinesBothWaysUnchanged) {
  openChannel(channel, "com1:9600,n,8,1,cs0,ds0");
  EXPECT_FALSE(port.inputLines().clearToSend);

  writeLine(channel, "SQj2l");
  writeLine(channel, "?");
  EXPECT_EQ(line.readSome(8), "SQj2l\r?\r");

  line.write("1234,567,1\r\n\xFF,2\r");
  EXPECT_EQ(readNumberItem(channel), 1234);
  EXPECT_EQ(readNumberItem(channel), 567);
  EXPECT_EQ(readTextItem(channel), "1");
  EXPECT_EQ(readTextItem(channel), "");  // the line feed, not turned into anything else
  EXPECT_EQ(readTextItem(channel), "\xFF");
  EXPECT_EQ(readTextItem(channel), "2");
  closeChannel(channel);
  EXPECT_EQ(clock.ticks(), 0u);
}

TEST_F(PortOnPseudoTerminal, AReadOnALineThatHasGoneEndsTheRunWith57) {
  openChannel(channel, "com1:9600,e,7,1,cs0,ds0");
  line.write("1234,");
  EXPECT_EQ(readNumberItem(channel), 1234);  // what came before the line went is still read
  line.unplug();
  try {
    readNumberItem(channel);
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, error::kDeviceIoError);
    EXPECT_EQ(fault.location, Location::SerialLineGone);
  }
  closeChannel(channel);
}

TEST_F(PortOnPseudoTerminal, APortThatIsHeldIsRefusedWithItsHolderNamed) {
  ASSERT_TRUE(port.open());
  PosixSerialPort second{line.terminalPath};
  EXPECT_FALSE(second.open());
  EXPECT_NE(second.failureReason().find("in use by process " + std::to_string(::getpid())), std::string::npos)
      << second.failureReason();
  // Through the channel, the second run ends with 68 and the reason.
  SerialChannel secondChannel{&second, &clock, false};
  try {
    openChannel(secondChannel, "com1:9600,n,8,1,cs0,ds0");
    ADD_FAILURE() << "the held port was opened";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, error::kDeviceUnavailable);
    EXPECT_NE(fault.detail.find("in use by process"), std::string::npos) << fault.detail;
  }
  port.close();
  EXPECT_TRUE(second.open());  // let go, it is free again
  second.close();
  EXPECT_TRUE(port.open());    // and the first can open it again, as the tablet's set-up does
}

TEST(PosixSerialPortModemLines, IgnoredLinesReadAsOnWhereTheDeviceHasNone) {
  PseudoTerminal line;
  ASSERT_FALSE(line.terminalPath.empty());
  const struct {
    ModemLineUse use;
    bool on;
    int16_t error;  ///< of an opening that watches CTS and DSR (0: opened)
  } cases[] = {
      {ModemLineUse::Watched, false, error::kDeviceTimeout},
      {ModemLineUse::Ignored, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on ? "ignored" : "watched");
    PosixSerialPort port{line.terminalPath, c.use};
    FakeClock clock;
    SerialChannel channel{&port, &clock, false};
    int16_t error = 0;
    try {
      openChannel(channel, "com1:9600,e,7,1");
    } catch (const Fault& fault) {
      error = fault.errorNumber;
    }
    EXPECT_EQ(error, c.error);
    ASSERT_TRUE(port.open());
    const ModemLines lines = port.inputLines();
    EXPECT_EQ(lines.clearToSend, c.on);
    EXPECT_EQ(lines.dataSetReady, c.on);
    EXPECT_EQ(lines.carrierDetect, c.on);
    closeChannel(channel);
    port.close();
  }
}

TEST_F(PortOnPseudoTerminal, WhatWasSentBeforeTheReopeningStillReachesTheDevice) {
  // The tablet's set-up sends its reset, closes the port and opens it anew
  // with other settings; the device may not have read the reset by then.
  openChannel(channel, "com1:9600,n,8,1,cs0,ds0");
  writeLine(channel, "2A");
  closeChannel(channel);
  line.write("stale");
  openChannel(channel, "com1:9600,e,7,1,cs0,ds0");
  writeLine(channel, "SQj2l");
  EXPECT_EQ(line.readSome(9), "2A\rSQj2l\r");
  line.write("1,2,1\r");
  EXPECT_EQ(readNumberItem(channel), 1);  // what came before the opening is gone
  closeChannel(channel);
}

}  // namespace
}  // namespace pumpcard
