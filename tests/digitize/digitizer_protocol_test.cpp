/*
 * Drives the digitizer's set-up, tracing command and queries against a simulated tablet whose text
 * gives its records, with lines starting with "!" changing how it behaves. Checks go both ways:
 * the characters the tablet received with the line settings each came at, and the points read back
 * from it. Each test builds its own bench and sets the digitizer up before it queries. A failing
 * line or number comes back as a Fault, and records running out as RunEnded.
 */
#include "digitize/digitizer_protocol.h"

#include <gtest/gtest.h>

#include "base/fault.h"
#include "emulated/simulated_tablet.h"
#include "support/tablet_bench.h"

namespace pumpcard {
namespace {

using testsupport::TabletBench;

/// What the tablet received, one character after another, each with the line
/// it came at and the two output lines: "2@9600,o,8,1+dtr+rts".
std::vector<std::string> receivedLog(const SimulatedTablet& tablet) {
  std::vector<std::string> log;
  for (const TabletReceivedByte& b : tablet.received()) {
    // A carriage return is spelled CR here as in atLine, since the two logs are compared entry by
    // entry.
    const std::string character = b.value == 13 ? "CR" : std::string(1, static_cast<char>(b.value));
    log.push_back(character + "@" + lineSettingsText(b.line) + (b.dataTerminalReady ? "+dtr" : "") +
                  (b.requestToSend ? "+rts" : ""));
  }
  return log;
}

// The log expected when `characters` all arrive at one line setting with both output lines raised.
// A carriage return is written as a backslash and an r, so "2A\\r" gives three entries: 2, A and
// CR.
std::vector<std::string> atLine(std::string_view characters, const char* line) {
  std::vector<std::string> log;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const bool carriageReturn = characters.substr(i, 2) == "\\r";
    log.push_back((carriageReturn ? std::string("CR") : std::string(1, characters[i])) + "@" + line +
                  "+dtr+rts");
    // Steps over the r of the pair, which would otherwise be logged as a character of its own.
    if (carriageReturn) ++i;
  }
  return log;
}

void append(std::vector<std::string>& log, const std::vector<std::string>& more) {
  log.insert(log.end(), more.begin(), more.end());
}

TEST(DigitizerProtocol, SetUpQueriesAndTracingCommandReachTheTabletAsTheyMust) {
  TabletBench t("# top, bottom and beginning points\n"
                "1234,567,1\n"
                "\n"
                "1300,200,2\n"
                "815,40,1 \n");
  setUpDigitizer(t.bench.devices);
  const PointRecord top = queryPoint(t.bench.devices);
  const PointRecord bottom = queryPoint(t.bench.devices);
  sendTracingCommand(t.bench.devices);
  const PointRecord first = queryPoint(t.bench.devices);

  std::vector<std::string> expected = atLine("2A\\r", "9600,o,8,1");
  // The line changes from odd parity and 8 bits to even parity and 7 bits after the first command.
  // Each ? is one query: two for the top and bottom points, the third only after the tracing
  // command.
  append(expected, atLine("SQj2l\\r?\\r?\\rSRj2l\\r?\\r", "9600,e,7,1"));
  EXPECT_EQ(receivedLog(t.tablet), expected);
  EXPECT_EQ(t.tablet.openings(), 2);
  EXPECT_TRUE(t.bench.devices.channel.open);
  // Seven data bits leave the mask 0x7F, so the channel stays at the second line setting after
  // set-up.
  EXPECT_EQ(dataMask(t.bench.devices.channel.settings.line), 0x7F);

  EXPECT_EQ(top.x, 1234.0f);
  EXPECT_EQ(top.y, 567.0f);
  EXPECT_EQ(top.buttonCode, "1");
  EXPECT_EQ(bottom.x, 1300.0f);
  EXPECT_EQ(bottom.buttonCode, "2");
  EXPECT_EQ(first.x, 815.0f);
  EXPECT_EQ(first.y, 40.0f);
  EXPECT_EQ(first.buttonCode, "1 ");  // not button #0
  EXPECT_EQ(t.bench.clock.ticks(), 0u);
}

// The line feed counts as an empty item ahead of the next record. The second query therefore reads
// empty, 1001 and 301, giving x 0, and leaves that record's 2 for the query after it.
TEST(DigitizerProtocol, RecordsEndedWithALineFeedShiftTheNextRecordByOneField) {
  TabletBench t("!crlf\n1000,300,1\n1001,301,2\n1002,302,1\n");
  setUpDigitizer(t.bench.devices);
  const PointRecord a = queryPoint(t.bench.devices);
  const PointRecord b = queryPoint(t.bench.devices);
  EXPECT_EQ(a.x, 1000.0f);
  EXPECT_EQ(a.y, 300.0f);
  EXPECT_EQ(a.buttonCode, "1");
  EXPECT_EQ(b.x, 0.0f);
  EXPECT_EQ(b.y, 1001.0f);
  EXPECT_EQ(b.buttonCode, "301");
}

TEST(DigitizerProtocol, ARestartRepeatsTheWholeSetUp) {
  TabletBench t("1,2,1\n3,4,1\n");
  setUpDigitizer(t.bench.devices);
  queryPoint(t.bench.devices);
  closeChannel(t.bench.devices.channel);
  setUpDigitizer(t.bench.devices);
  // The tablet goes on from its second record after the restart; each set-up opens the channel
  // twice, hence four openings.
  EXPECT_EQ(queryPoint(t.bench.devices).x, 3.0f);
  EXPECT_EQ(t.tablet.openings(), 4);
}

TEST(DigitizerProtocol, ATabletThatEndsOrFailsEndsTheRun) {
  struct EndCase {
    const char* tabletFile;
    int16_t fault;     ///< or 0 when the run ends without a fault
    int exitStatus;    ///< of RunEnded
    uint32_t ticks;    ///< waited on the clock
  };
  const EndCase cases[] = {
      {"1,2,1\n", 0, 1, 0},                          // no more records
      {"!cts-low\n1,2,1\n", error::kDeviceTimeout, 0, 21},
      {"!dsr-low\n1,2,1\n", error::kDeviceTimeout, 0, 21},
      {"1,2,1\n!cts-low\n3,4,1\n", error::kDeviceTimeout, 0, 21},
      {"1,2,1\n!framing\n3,4,1\n", error::kDeviceIoError, 0, 0},
      {"1,2,1\n!overrun\n3,4,1\n", error::kDeviceIoError, 0, 0},
      {"1,2,1\n!break\n3,4,1\n", error::kDeviceIoError, 0, 0},
  };
  for (const EndCase& c : cases) {
    TabletBench t(c.tabletFile);
    // Both stay 0 unless their own exception is caught, so together they tell which way the run
    // ended.
    int16_t fault = 0;
    int exitStatus = 0;
    std::string message;
    try {
      setUpDigitizer(t.bench.devices);
      // Three queries are more than any case has records for, so a run that missed its fault would
      // still end, as RunEnded, and fail the comparison.
      for (int i = 0; i < 3; ++i) queryPoint(t.bench.devices);
    } catch (const Fault& f) {
      fault = f.errorNumber;
    } catch (const RunEnded& ended) {
      exitStatus = ended.exitStatus;
      message = ended.what();
    }
    EXPECT_EQ(fault, c.fault) << c.tabletFile;
    EXPECT_EQ(exitStatus, c.exitStatus) << c.tabletFile;
    if (c.exitStatus != 0) {
      EXPECT_EQ(message, "the simulated tablet has no more records");
    }
    EXPECT_EQ(t.bench.clock.ticks(), c.ticks) << c.tabletFile;
  }
}

// Unlike framing, overrun and break errors, a parity error raises no fault, and the record after
// it is read whole.
TEST(DigitizerProtocol, AParityErrorIsIgnored) {
  TabletBench t("!parity\n12,34,2\n");
  setUpDigitizer(t.bench.devices);
  EXPECT_EQ(queryPoint(t.bench.devices).buttonCode, "2");
}

// 1E40 is a valid number but beyond a single's largest, about 3.4E38. The location shows that the
// fault arises while x is converted.
TEST(DigitizerProtocol, ACoordinateTooLargeForASingleIsOverflow) {
  TabletBench t("1E40,2,1\n");
  setUpDigitizer(t.bench.devices);
  try {
    queryPoint(t.bench.devices);
    FAIL() << "no overflow";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, error::kOverflow);
    EXPECT_EQ(fault.location, Location::DigitizerRecordX);
  }
}

}  // namespace
}  // namespace pumpcard
