/*
 * Checks a serial channel from its open text to the items read from it, using a port and a clock
 * that the tests control. Opening parses the text, sets the line and the output lines, and waits
 * for the watched input lines before the channel counts as open. Writing repeats that wait for
 * each character. Reading first moves the port's bytes into a ring buffer, raises a held fault if
 * there is one, and then cuts items out of the buffer. Faults are compared by error number, and
 * waiting time by the ticks of the fake clock.
 */
#include "base/serial_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "base/fault.h"

namespace pumpcard {
namespace {

/// A port whose input lines and received bytes the test sets, and which
/// keeps what it was told.
struct ScriptedPort : SerialDevice {
  // Decides whether open() succeeds; false plays a computer without this port.
  bool present = true;
  bool isOpen = false;
  ModemLines lines{true, true, true};
  LineSettings line;
  bool dataTerminalReady = false;
  bool requestToSend = false;
  std::string sent;
  std::deque<ReceivedByte> incoming;
  // Counts the calls of close(), so that a test can tell whether closing a closed channel still
  // reaches the port.
  int closings = 0;

  // The assignment is also the result, so a failed opening leaves isOpen false.
  bool open() override { return isOpen = present; }
  void close() override { isOpen = false, ++closings; }
  void setLineSettings(const LineSettings& settings) override { line = settings; }
  void setOutputLines(bool dtr, bool rts) override { dataTerminalReady = dtr, requestToSend = rts; }
  ModemLines inputLines() override { return lines; }
  // The port can take a byte at once, so a wait while sending can come only from the modem lines.
  bool canSend() override { return true; }
  void send(uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
  // Hands out the bytes in the order they were queued, and an empty optional when none are left.
  std::optional<ReceivedByte> receive() override {
    if (incoming.empty()) return std::nullopt;
    const ReceivedByte byte = incoming.front();
    incoming.pop_front();
    return byte;
  }

  void arrive(std::string_view text) {
    // All four fault flags are off. The cast keeps characters above 0x7F as the same byte value
    // where char is signed.
    for (char c : text) incoming.push_back({static_cast<uint8_t>(c), false, false, false, false});
  }
};

// The channel points to the port and the clock beside it, so a copied bench would still use the
// devices of the first one. Each bench has its own clock, which lets tests compare ticks()
// directly with the time waited.
struct ChannelBench {
  ScriptedPort port;
  FakeClock clock;
  SerialChannel channel{&port, &clock, false};
};

// Gives 0 if the action ends without a Fault, so 0 stands for success in the tables below.
// Exceptions of other types pass through.
int16_t faultNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Fault& fault) {
    return fault.errorNumber;
  }
  return 0;
}

// ---- open text --------------------------------------------------------------

struct OpenTextCase {
  const char* text;
  LineSettings line;
  bool requestToSend;
  // The expected waits as written in the text, before they are turned into clock ticks.
  uint16_t cs, ds, cd;
};

TEST(OpenText, TheThreeTextsOfTheProgramAndTheirVariants) {
  // Without options, cs and ds wait 1000 and cd 0; an option without a number means 0. The option
  // rs keeps request-to-send low and also sets the cs wait to 0, so its place matters:
  // "cs65535,rs" ends with 0, but "rs,cs65535" with 65535.
  const OpenTextCase cases[] = {
      {"com1:9600,n,8,1", {9600, 8, 'N', 1}, true, 1000, 1000, 0},
      {"com1:9600,e,7,1", {9600, 7, 'E', 1}, true, 1000, 1000, 0},
      {"com1:9600 ,n,8,1,rs,cs65535,ds,cd", {9600, 8, 'N', 1}, false, 65535, 0, 0},
      {"COM1:9600,E,7,1", {9600, 7, 'E', 1}, true, 1000, 1000, 0},
      {"com1: 9600 , o , 7 , 2 ", {9600, 7, 'O', 2}, true, 1000, 1000, 0},
      {"com1:1200,n,8,1,cd500,ds0", {1200, 8, 'N', 1}, true, 1000, 0, 500},
      // options apply from left to right
      {"com1:9600,n,8,1,cs65535,rs", {9600, 8, 'N', 1}, false, 0, 1000, 0},
      {"com1:9600,n,8,1,ds,cd,rs,cs65535", {9600, 8, 'N', 1}, false, 65535, 0, 0},
      {"com1:9600,n,8,1,CS0,Ds7", {9600, 8, 'N', 1}, true, 0, 7, 0},
  };
  for (const OpenTextCase& c : cases) {
    const std::optional<ChannelSettings> s = readOpenText(c.text);
    // This must stop the test on failure, because the lines below read through s.
    ASSERT_TRUE(s.has_value()) << c.text;
    EXPECT_EQ(s->line.speed, c.line.speed) << c.text;
    EXPECT_EQ(s->line.dataBits, c.line.dataBits) << c.text;
    EXPECT_EQ(s->line.parity, c.line.parity) << c.text;
    EXPECT_EQ(s->line.stopBits, c.line.stopBits) << c.text;
    EXPECT_TRUE(s->dataTerminalReady) << c.text;
    EXPECT_EQ(s->requestToSend, c.requestToSend) << c.text;
    EXPECT_EQ(s->clearToSendWait, c.cs) << c.text;
    EXPECT_EQ(s->dataSetReadyWait, c.ds) << c.text;
    EXPECT_EQ(s->carrierDetectWait, c.cd) << c.text;
  }
}

TEST(OpenText, TextsThatCannotBeReadAreError64) {
  // Blanks are accepted around a value, as the table above shows, but not before the device name
  // or inside a number. Speed, parity, data bits and stop bits must all be given, and a wait must
  // fit in 16 bits, so 65536 is refused.
  const char* bad[] = {
      "",
      "com1:",
      "com2:9600,n,8,1",
      " com1:9600,n,8,1",
      "com1:9600,n,8",
      "com1:9600,x,8,1",
      "com1:9601,n,8,1",
      "com1:96 00,n,8,1",
      "com1:9600,n,9,1",
      "com1:9600,n,8,3",
      "com1:9600,,8,1",
      "com1:9600,n,8,1,",
      "com1:9600,n,8,1,xx",
      "com1:9600,n,8,1,rs5",
      "com1:9600,n,8,1,cs65536",
      "com1:9600,n,8,1,cs-1",
      "com1:9600,n,8,1,c",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(readOpenText(text).has_value()) << '"' << text << '"';
    ChannelBench bench;
    EXPECT_EQ(faultNumberOf([&] { openChannel(bench.channel, text); }), error::kBadFileName) << text;
    // The text is judged before the port is touched.
    EXPECT_FALSE(bench.port.isOpen);
  }
}

TEST(OpenText, WaitValuesBecomeClockTicks) {
  // The ticks are the whole fifties in the wait, raised by one if that count is even. 200 holds 4
  // and gives 5, 150 holds 3 and stays 3, and 0 gives 1, so even no wait is one tick.
  const std::pair<uint16_t, int> cases[] = {
      {1000, 21}, {65535, 1311}, {0, 1}, {49, 1}, {50, 1}, {100, 3}, {149, 3}, {150, 3}, {200, 5},
  };
  for (const auto& [wait, ticks] : cases) EXPECT_EQ(waitTicks(wait), ticks) << wait;
  // The overall wait is the longest of the three, not their sum: cs and ds keep their 1000 here
  // and cd has 2000.
  EXPECT_EQ(overallWait(*readOpenText("com1:9600,n,8,1,cd2000")), 2000);
  EXPECT_EQ(overallWait(*readOpenText("com1:9600,n,8,1,rs,cs,ds")), 0);
}

TEST(LineControl, DirectWriteOf0x0BIsEightBitsOddParityAtTheSameSpeed) {
  // Bit 3 of the control byte turns parity on and bit 4 makes it even: 0x03 has neither, 0x0B has
  // bit 3 alone, and 0x1A has both. The byte carries no speed, so the speed comes from the
  // settings passed in.
  const LineSettings line = lineFormatFromControlByte({1200, 7, 'E', 2}, 0x0B);
  EXPECT_EQ(line.speed, 1200);
  EXPECT_EQ(line.dataBits, 8);
  EXPECT_EQ(line.parity, 'O');
  EXPECT_EQ(line.stopBits, 1);
  EXPECT_EQ(lineFormatFromControlByte(line, 0x1A).parity, 'E');
  EXPECT_EQ(lineFormatFromControlByte(line, 0x03).parity, 'N');

  ChannelBench bench;
  openChannel(bench.channel, "com1:9600,n,8,1");
  // Changes the format of a channel that is already open, and the port gets the new settings at
  // once.
  setLineFormatDirect(bench.channel, 0x0B);
  EXPECT_EQ(bench.port.line.dataBits, 8);
  EXPECT_EQ(bench.port.line.parity, 'O');
  EXPECT_EQ(bench.port.line.speed, 9600);
}

// ---- opening and closing ----------------------------------------------------

TEST(Opening, SetsTheLineAndOutputLinesAndEmptiesTheBuffer) {
  ChannelBench bench;
  // Leftovers of an earlier use, put in by hand so that the opening has something to clear.
  bench.channel.buffer.count = 3;
  bench.channel.buffer.heldFault = error::kDeviceIoError;
  openChannel(bench.channel, "com1:9600,e,7,1");
  EXPECT_TRUE(bench.channel.open);
  EXPECT_TRUE(bench.port.isOpen);
  EXPECT_EQ(bench.port.line.dataBits, 7);
  EXPECT_EQ(bench.port.line.parity, 'E');
  EXPECT_TRUE(bench.port.dataTerminalReady);
  EXPECT_TRUE(bench.port.requestToSend);
  EXPECT_EQ(bench.channel.buffer.count, 0u);
  EXPECT_EQ(bench.channel.buffer.heldFault, 0);

  // Closing lowers both output lines and sends no character of its own.
  closeChannel(bench.channel);
  EXPECT_FALSE(bench.channel.open);
  EXPECT_FALSE(bench.port.isOpen);
  EXPECT_FALSE(bench.port.dataTerminalReady);
  EXPECT_FALSE(bench.port.requestToSend);
  EXPECT_EQ(bench.port.sent, "");
  // A second close does nothing, so the count of closings stays at 1.
  closeChannel(bench.channel);
  EXPECT_EQ(bench.port.closings, 1);
}

TEST(Opening, RsKeepsRequestToSendLow) {
  ChannelBench bench;
  openChannel(bench.channel, "com1:9600 ,n,8,1,rs,cs65535,ds,cd");
  EXPECT_TRUE(bench.port.dataTerminalReady);
  EXPECT_FALSE(bench.port.requestToSend);
}

TEST(Opening, AnOpenChannelIs55AndNoPortIs68) {
  ChannelBench bench;
  openChannel(bench.channel, "com1:9600,n,8,1");
  // The refused opening must not disturb the channel in use, which stays open.
  EXPECT_EQ(faultNumberOf([&] { openChannel(bench.channel, "com1:9600,e,7,1"); }),
            error::kFileAlreadyOpen);
  EXPECT_TRUE(bench.channel.open);

  ChannelBench absent;
  absent.port.present = false;
  EXPECT_EQ(faultNumberOf([&] { openChannel(absent.channel, "com1:9600,n,8,1"); }),
            error::kDeviceUnavailable);
  // A channel without any port object gives the same error as a port that cannot be opened.
  FakeClock clock;
  SerialChannel noPort{nullptr, &clock, false};
  EXPECT_EQ(faultNumberOf([&] { openChannel(noPort, "com1:9600,n,8,1"); }), error::kDeviceUnavailable);
}

struct LineWaitCase {
  const char* text;
  ModemLines lines;
  int16_t fault;        ///< 0: the opening succeeds
  // The clock reading after the attempt, which equals the wait because each case has a new clock.
  uint32_t ticksWaited;
};

TEST(Opening, WaitsForTheWatchedLinesForTheOverallWait) {
  // The three flags are clear-to-send, data-set-ready and carrier-detect. A line whose wait is 0
  // is not watched, so carrier-detect may be off by default. With cd100 it is watched, yet the
  // failure comes after 21 ticks: the overall wait is still the 1000 of cs and ds.
  const LineWaitCase cases[] = {
      // the plotter's text watches clear-to-send alone, for 1311 ticks
      {"com1:9600 ,n,8,1,rs,cs65535,ds,cd", {false, false, false}, error::kDeviceTimeout, 1311},
      {"com1:9600 ,n,8,1,rs,cs65535,ds,cd", {true, false, false}, 0, 0},
      {"com1:9600,n,8,1", {true, false, true}, error::kDeviceTimeout, 21},
      {"com1:9600,n,8,1", {false, true, true}, error::kDeviceTimeout, 21},
      {"com1:9600,n,8,1", {true, true, false}, 0, 0},
      {"com1:9600,n,8,1,cd", {true, true, false}, 0, 0},
      {"com1:9600,n,8,1,cd100", {true, true, false}, error::kDeviceTimeout, 21},
      {"com1:9600,n,8,1,rs,cs,ds", {false, false, false}, 0, 0},
  };
  for (const LineWaitCase& c : cases) {
    ChannelBench bench;
    bench.port.lines = c.lines;
    EXPECT_EQ(faultNumberOf([&] { openChannel(bench.channel, c.text); }), c.fault) << c.text;
    EXPECT_EQ(bench.clock.ticks(), c.ticksWaited) << c.text;
    EXPECT_EQ(bench.channel.open, c.fault == 0) << c.text;
    // An opening that times out also closes the port again.
    EXPECT_EQ(bench.port.isOpen, c.fault == 0) << c.text;
  }
}

TEST(Opening, LinesThatComeOnDuringTheWaitAreTakenAtOnce) {
  struct LateLines : ScriptedPort {
    // Must be set before the channel is opened, because inputLines() reads the time through it.
    FakeClock* clock = nullptr;
    ModemLines inputLines() override {
      return clock->ticks() >= 5 ? ModemLines{true, true, false} : ModemLines{};
    }
  };
  LateLines port;
  FakeClock clock;
  port.clock = &clock;
  SerialChannel channel{&port, &clock, false};
  openChannel(channel, "com1:9600,n,8,1");
  // The lines are looked at again as time passes, so the opening ends at tick 5 and does not use
  // up its 21 ticks.
  EXPECT_EQ(clock.ticks(), 5u);
}

// ---- sending ----------------------------------------------------------------

TEST(Sending, LinesEndWithACarriageReturnAndAZoneIs14Blanks) {
  ChannelBench bench;
  openChannel(bench.channel, "com1:9600,e,7,1");
  // The line end is a carriage return alone, with no line feed.
  writeLine(bench.channel, "SQj2l");
  writeText(bench.channel, "a");
  // The channel keeps no column: the zone is 14 blanks even after one character.
  writeZone(bench.channel);
  writeLine(bench.channel, "");
  EXPECT_EQ(bench.port.sent, "SQj2l\ra              \r");
}

TEST(Sending, EachCharacterWaitsForTheWatchedLinesAndSetsTheOutputLinesAgain) {
  ChannelBench bench;
  openChannel(bench.channel, "com1:9600 ,n,8,1,rs,cs65535,ds,cd");
  // Lowered behind the channel's back, to show that the next write raises it again.
  bench.port.dataTerminalReady = false;
  writeText(bench.channel, "IN;");
  EXPECT_TRUE(bench.port.dataTerminalReady);
  EXPECT_FALSE(bench.port.requestToSend);
  bench.port.lines.clearToSend = false;
  EXPECT_EQ(faultNumberOf([&] { writeText(bench.channel, "SP1;"); }), error::kDeviceTimeout);
  // Only the last write waited. It gave up at its first character, so nothing of "SP1;" was sent.
  EXPECT_EQ(bench.clock.ticks(), 1311u);
  EXPECT_EQ(bench.port.sent, "IN;");
}

TEST(Sending, AClosedChannelHasNoDevice) {
  ChannelBench bench;
  EXPECT_EQ(faultNumberOf([&] { writeLine(bench.channel, "?"); }), error::kDeviceUnavailable);
  EXPECT_EQ(faultNumberOf([&] { readNumberItem(bench.channel); }), error::kDeviceUnavailable);
}

// ---- reception --------------------------------------------------------------

TEST(Reception, SevenDataBitsClearTheTopBit) {
  ReceiveBuffer buffer;
  // 0xB1 without its top bit is 0x31, the character '1'. With 8 data bits the mask leaves the byte
  // as it is.
  receiveCharacter(buffer, {0xB1, false, false, false, false}, dataMask({9600, 7, 'E', 1}));
  receiveCharacter(buffer, {0xB1, false, false, false, false}, dataMask({9600, 8, 'N', 1}));
  EXPECT_EQ(buffer.characters[0], '1');
  EXPECT_EQ(buffer.characters[1], 0xB1);

  ChannelBench bench;
  openChannel(bench.channel, "com1:9600,e,7,1");
  bench.port.incoming.push_back({0xB1, false, false, false, false});
  bench.port.arrive(",\r");
  EXPECT_EQ(readTextItem(bench.channel), "1");
}

TEST(Reception, FaultsAreHeldUntilTheNextRead) {
  struct FaultCase {
    ReceivedByte byte;
    int16_t fault;
  };
  const FaultCase cases[] = {
      {{'7', true, false, false, false}, error::kDeviceIoError},
      {{'7', false, true, false, false}, error::kDeviceIoError},
      {{0, false, false, true, false}, error::kDeviceIoError},
      {{'7', false, false, false, true}, 0},  // parity errors are ignored
  };
  for (const FaultCase& c : cases) {
    ChannelBench bench;
    openChannel(bench.channel, "com1:9600,e,7,1");
    // Good characters come before the faulty one, to show that the first read fails although its
    // own item is intact.
    bench.port.arrive("12,");
    bench.port.incoming.push_back(c.byte);
    bench.port.arrive(",x\r");
    // The fault was held as soon as the bytes came in, before the first
    // character of the reply is taken.
    EXPECT_EQ(faultNumberOf([&] { readNumberItem(bench.channel); }), c.fault);
    // Without a fault, the read above has already taken the 12, so the next item is the 7.
    if (c.fault == 0) {
      EXPECT_EQ(readNumberItem(bench.channel), 7);
      EXPECT_EQ(readTextItem(bench.channel), "x");
    } else {
      // Raising the fault clears it. That read took nothing from the buffer, so the 12 is still
      // the next item.
      EXPECT_EQ(bench.channel.buffer.heldFault, 0);
      EXPECT_EQ(readNumberItem(bench.channel), 12);  // the faulty character was kept
    }
  }
}

TEST(Reception, A4097thCharacterIsLostWithFault69) {
  ChannelBench bench;
  openChannel(bench.channel, "com1:9600,n,8,1");
  // 4094 fives, the comma and the carriage return fill the 4096 places exactly, and the 9 is the
  // one too many.
  bench.port.arrive(std::string(kReceiveBufferSize - 2, '5') + ",\r" + "9");
  EXPECT_EQ(faultNumberOf([&] { readNumberItem(bench.channel); }), error::kBufferOverflow);
  EXPECT_GT(readNumberItem(bench.channel), 5.5e254L);  // of the 4094 fives, an item takes 255
  // The number item stopped at its limit of 255 characters, so 4096 - 255 = 3841 are still in the
  // buffer.
  EXPECT_EQ(bench.channel.buffer.count, kReceiveBufferSize - kMaxItemLength);

  // The buffer runs as a ring: a second 4096 after the first was read.
  ChannelBench ring;
  openChannel(ring.channel, "com1:9600,n,8,1");
  // Each round brings 1024 * 3 + 2 = 3074 characters and reads them all. The second round
  // therefore runs past the end of the buffer and goes on at its start.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 1024; ++i) ring.port.arrive("12,");
    ring.port.arrive("3\r");
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(readNumberItem(ring.channel), 12);
    ASSERT_EQ(readTextItem(ring.channel), "3");
  }
}

TEST(Reception, AFaultStaysTheFirstOneHeld) {
  ReceiveBuffer buffer;
  // Setting the count is enough to make the buffer full. The first byte brings a line fault and
  // the second only an overflow, which does not replace the number already held.
  buffer.count = kReceiveBufferSize;
  receiveCharacter(buffer, {'1', false, true, false, false}, 0xFF);
  receiveCharacter(buffer, {'2', false, false, false, false}, 0xFF);
  EXPECT_EQ(buffer.heldFault, error::kDeviceIoError);
}

// ---- items ------------------------------------------------------------------

/// Reads "n" (number item) and "t" (text item) in turn from what arrived.
std::vector<std::string> readItems(std::string_view arrived, std::string_view kinds) {
  ChannelBench bench;
  openChannel(bench.channel, "com1:9600,e,7,1");
  // Everything has arrived before the first read, so the items depend only on the characters and
  // on the order of the kinds.
  bench.port.arrive(arrived);
  std::vector<std::string> items;
  for (char kind : kinds) {
    if (kind == 'n') {
      const long double value = readNumberItem(bench.channel);
      items.push_back(std::to_string(static_cast<double>(value)));
    } else {
      items.push_back(readTextItem(bench.channel));
    }
  }
  return items;
}

// Writes an expected number just as readItems does, so 1234 becomes "1234.000000" on both sides.
std::string n(double value) { return std::to_string(value); }

struct ItemCase {
  const char* arrived;
  const char* kinds;
  std::vector<std::string> items;
};

TEST(Items, NumbersAndTextsAsTheTabletSendsThem) {
  // The kind of item decides what a blank does: it ends a number but belongs to a text, so "1 "
  // keeps its blank. Quotes protect a comma inside a text. An item that is no number, such as abc,
  // is used up whole and gives 0, and the 7 after it is read normally.
  const ItemCase cases[] = {
      {"1234,567,1\r", "nnt", {n(1234), n(567), "1"}},
      // a line feed after the carriage return is the end of an empty first item
      {"1234,567,1\r\n1234,567,1\r\n", "nntnnt", {n(1234), n(567), "1", n(0), n(1234), "567"}},
      {" 1234, 567, 1\r", "nnt", {n(1234), n(567), "1"}},
      {"5,6,1 \r", "nnt", {n(5), n(6), "1 "}},
      {"5,6,2 x \r", "nnt", {n(5), n(6), "2 x "}},
      // a number item ends at a blank, and its comma still belongs to it
      {"12  \t ,34\r", "nn", {n(12), n(34)}},
      {"12 34\r", "nn", {n(12), n(34)}},
      {"-1.5E2,abc,7\r", "nnn", {n(-150), n(0), n(7)}},
      {",\r", "nn", {n(0), n(0)}},
      {"\"a, b\" ,c\r", "tt", {"a, b", "c"}},
      {"\"q\"\r", "t", {"q"}},
      {"12\n34\r", "nn", {n(12), n(34)}},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(readItems(c.arrived, c.kinds), c.items) << c.arrived;
  }
}

TEST(Items, AnItemHoldsAtMost255Characters) {
  const std::string digits(300, '1');
  const std::vector<std::string> items = readItems(digits + "\r", "tt");
  EXPECT_EQ(items[0], std::string(255, '1'));
  // The limit splits the text and loses nothing: the remaining 300 - 255 = 45 characters are the
  // next item.
  EXPECT_EQ(items[1], std::string(45, '1'));
}

TEST(Items, ReadsWaitForCharactersStillToCome) {
  // A port that delivers one character for every look it gets.
  struct Trickle : ScriptedPort {
    std::string pending;
    int waits = 0;
    void awaitReceive(Clock&) override {
      // Counted even if nothing is pending, so a needless wait would show in the total.
      ++waits;
      if (!pending.empty()) arrive(pending.substr(0, 1)), pending.erase(0, 1);
    }
  };
  Trickle port;
  FakeClock clock;
  SerialChannel channel{&port, &clock, false};
  openChannel(channel, "com1:9600,e,7,1");
  // Set after the opening, so all the characters come in while the reads wait.
  port.pending = "815,40,2\r";
  EXPECT_EQ(readNumberItem(channel), 815);
  EXPECT_EQ(readNumberItem(channel), 40);
  EXPECT_EQ(readTextItem(channel), "2");
  // The reply has 9 characters including the carriage return, and each one took a single wait.
  EXPECT_EQ(port.waits, 9);
}

}  // namespace
}  // namespace pumpcard
