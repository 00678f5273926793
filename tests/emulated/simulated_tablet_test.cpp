/*
 * Tests the parser of tablet scripts and the simulated tablet that plays them. A program sends
 * "2A" at eight bits odd, then "SQj2l" at seven bits even, after which each "?" releases the next
 * record of the script; "SRj2l" may follow "SQj2l" once. Directives between records change line
 * endings, input lines or the bytes of the next record. Whatever breaks this order, the line
 * settings or the port's state throws RunEnded, whose message the tests compare word for word.
 */
#include "emulated/simulated_tablet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "base/fault.h"

namespace pumpcard {
namespace {

constexpr LineSettings kEightOdd{9600, 8, 'O', 1};
constexpr LineSettings kSevenEven{9600, 7, 'E', 1};
// Used only as a wrong setting, to provoke a violation.
constexpr LineSettings kEightNone{9600, 8, 'N', 1};

// Drains the queue until nothing is left, so a later call shows only what has been queued since.
std::string answerText(SimulatedTablet& tablet) {
  std::string text;
  while (const std::optional<ReceivedByte> b = tablet.receive()) text.push_back(static_cast<char>(b->value));
  return text;
}

// The settings go in before the first byte because the tablet judges a command by the settings its
// bytes came at. The closing carriage return completes the command.
void sendLine(SimulatedTablet& tablet, std::string_view text, const LineSettings& line) {
  tablet.setLineSettings(line);
  for (char c : text) tablet.send(static_cast<uint8_t>(c));
  tablet.send('\r');
}

// The script must parse, since the result is dereferenced at once. Its records are not checked for
// their fields, which lets a test play a short one such as "1234". The port is opened and its
// output lines raised first, because a byte sent before that ends the run.
SimulatedTablet openTablet(std::string_view file) {
  SimulatedTablet tablet(*parseTabletScript(file, nullptr));
  tablet.open();
  tablet.setOutputLines(true, true);
  return tablet;
}

TEST(TabletFile, RecordsCommentsAndDirectives) {
  std::string problem;
  const std::optional<TabletScript> script =
      parseTabletScript("# points\r\n 12,34,1 \r\n\r\n!crlf  \n!cts-low\n#!nothing\n5,6,2", &problem);
  ASSERT_TRUE(script.has_value()) << problem;
  // Seven lines give four steps: comments and blank lines leave none, and "#!nothing" is a comment
  // because the # comes first. A record keeps its spaces and loses only its line ending, while
  // spaces after a directive are dropped.
  ASSERT_EQ(script->steps.size(), 4u);
  EXPECT_EQ(script->steps[0].record, " 12,34,1 ");
  EXPECT_EQ(script->steps[1].kind, TabletStep::Kind::LineFeedAfterRecords);
  EXPECT_EQ(script->steps[2].kind, TabletStep::Kind::ClearToSendLow);
  EXPECT_EQ(script->steps[3].record, "5,6,2");

  EXPECT_FALSE(parseTabletScript("1,2,1\n\n!crlff\n", &problem).has_value());
  // Blank lines leave no step but are still counted, so the number matches what an editor shows.
  EXPECT_EQ(problem, "line 3: unknown directive \"!crlff\"");
  EXPECT_FALSE(loadTabletScript("/nonexistent/tablet.txt", &problem).has_value());
  EXPECT_EQ(problem, "cannot read the tablet file /nonexistent/tablet.txt");
}

TEST(TabletFile, ARecordNoTabletCouldSendIsNamedWithItsLine) {
  const struct {
    std::string file;
    std::string problem;
  } cases[] = {
      {"# fine\n 12 , -3.5e1 ,1\n4000,2510,0\n", ""},
      {"1,2,1\n\n3\n", "line 3: too few fields (x,y,button) in \"3\""},
      {"1,2\n", "line 1: too few fields (x,y,button) in \"1,2\""},
      {"!crlf\nabc,2,1\n", "line 2: x is not a number in \"abc,2,1\""},
      {"1,2x,1\n", "line 1: y is not a number in \"1,2x,1\""},
      {"1,,1\n", "line 1: y is not a number in \"1,,1\""},
      // Control characters are shown as their codes, never sent to the terminal.
      {"1,\x1b[2J,1\n", "line 1: y is not a number in \"1,<27>[2J,1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<TabletScript> script = parseTabletScript(c.file, nullptr);
    ASSERT_TRUE(script.has_value());  // the parser lets broken tablets be played
    // An empty problem means every record can be sent. Spaces around a number and exponents pass;
    // an empty field does not.
    EXPECT_EQ(tabletRecordsProblem(*script), c.problem);
  }
  const std::string path = ::testing::TempDir() + "bad-record.tab";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fputs("1,2,1\n1,2\n", file);
  std::fclose(file);
  std::string problem;
  // Loading from a file also checks the records, unlike parsing alone, and puts the path before
  // the line number.
  EXPECT_FALSE(loadTabletScript(path, &problem).has_value());
  EXPECT_EQ(problem, "tablet file " + path + ", line 2: too few fields (x,y,button) in \"1,2\"");
  std::remove(path.c_str());
}

TEST(SimulatedTablet, AnswersEachQueryWithTheNextRecord) {
  // A line-ending directive holds for the records after it until another replaces it: the first
  // record ends in a plain carriage return, the second in carriage return and line feed.
  SimulatedTablet tablet = openTablet("1,2,1\n!crlf\n3,4,2\n!cr\n5,6,0\n");
  EXPECT_TRUE(tablet.inputLines().clearToSend);
  EXPECT_TRUE(tablet.inputLines().dataSetReady);
  EXPECT_FALSE(tablet.inputLines().carrierDetect);
  sendLine(tablet, "2A", kEightOdd);
  sendLine(tablet, "SQj2l", kSevenEven);
  // The two setup commands are taken without an answer; only "?" queues bytes.
  EXPECT_EQ(answerText(tablet), "");
  sendLine(tablet, "?", kSevenEven);
  EXPECT_EQ(answerText(tablet), "1,2,1\r");
  sendLine(tablet, "SRj2l", kSevenEven);
  sendLine(tablet, "?", kSevenEven);
  EXPECT_EQ(answerText(tablet), "3,4,2\r\n");
  sendLine(tablet, "?", kSevenEven);
  // The third record is already queued here, so closing has something to discard.
  tablet.close();
  EXPECT_EQ(answerText(tablet), "");  // lost with the port
}

TEST(SimulatedTablet, AReadThatWaitsForMoreThanTheRecordEndsTheRun) {
  // A record of one field: the program reads it as x and then waits for y,
  // which a tablet never sends unasked.
  SimulatedTablet tablet = openTablet("1234\n");
  sendLine(tablet, "2A", kEightOdd);
  sendLine(tablet, "SQj2l", kSevenEven);
  sendLine(tablet, "?", kSevenEven);
  EXPECT_EQ(answerText(tablet), "1234\r");
  FakeClock clock;
  try {
    // With the queue empty and no query pending, waiting throws where a real port would block, so
    // the test cannot hang.
    tablet.awaitReceive(clock);
    ADD_FAILURE() << "the read would wait for ever";
  } catch (const RunEnded& ended) {
    EXPECT_STREQ(ended.what(), "the program waits for more than the simulated tablet sent");
    EXPECT_NE(ended.exitStatus, 0);
  }
}

TEST(SimulatedTablet, DirectivesMarkTheNextRecordAndChangeTheLines) {
  SimulatedTablet tablet = openTablet("1,2,1\n!break\n!framing\n!cts-low\n3,4,2\n");
  sendLine(tablet, "2A", kEightOdd);
  sendLine(tablet, "SQj2l", kSevenEven);
  sendLine(tablet, "?", kSevenEven);
  // Checked while the first record is still unread: the line falls when the record is queued, not
  // when the program reads it or asks for the next.
  EXPECT_FALSE(tablet.inputLines().clearToSend);  // once the record before it is sent
  // Empties the queue so that the three reads below start at the second record.
  answerText(tablet);
  sendLine(tablet, "?", kSevenEven);
  const std::optional<ReceivedByte> breakByte = tablet.receive();
  const std::optional<ReceivedByte> first = tablet.receive();
  const std::optional<ReceivedByte> second = tablet.receive();
  // The break arrives as a zero byte of its own ahead of the record, while the framing error marks
  // the record's first character and leaves the second clean.
  EXPECT_TRUE(breakByte->breakCondition);
  EXPECT_EQ(breakByte->value, 0);
  EXPECT_EQ(first->value, '3');
  EXPECT_TRUE(first->framing);
  EXPECT_FALSE(second->framing);
}

TEST(SimulatedTablet, WhatBreaksItsProtocolEndsTheRunNamingIt) {
  struct ViolationCase {
    std::vector<std::pair<std::string, LineSettings>> lines;
    std::string message;
  };
  // In each case the last command is the violation and those before it are valid, so a message
  // about an earlier one fails the test. Commands are matched exactly: "2a" is not "2A", and a
  // leading line feed counts as part of the command.
  const ViolationCase cases[] = {
      {{{"2A", kEightNone}}, "the simulated tablet received \"2A\" at 9600,n,8,1; it must come at 9600,o,8,1"},
      {{{"2A", kEightOdd}, {"SQj2l", kEightOdd}},
       "the simulated tablet received \"SQj2l\" at 9600,o,8,1; it must come at 9600,e,7,1"},
      {{{"SQj2l", kSevenEven}}, "the simulated tablet received \"SQj2l\" without \"2A\" just before it"},
      {{{"?", kSevenEven}}, "the simulated tablet received \"?\" before \"SQj2l\""},
      {{{"2A", kEightOdd}, {"SRj2l", kSevenEven}}, "the simulated tablet received \"SRj2l\" before \"SQj2l\""},
      {{{"2A", kEightOdd}, {"SQj2l", kSevenEven}, {"SRj2l", kSevenEven}, {"SRj2l", kSevenEven}},
       "the simulated tablet received \"SRj2l\" a second time"},
      {{{"2a", kEightOdd}}, "the simulated tablet received the unknown command \"2a\""},
      {{{"2A", kEightOdd}, {"\nSQj2l", kSevenEven}},
       "the simulated tablet received the unknown command \"<10>SQj2l\""},
  };
  for (const ViolationCase& c : cases) {
    // A new tablet for each case, since one remembers which commands it has had.
    SimulatedTablet tablet = openTablet("1,2,1\n");
    try {
      for (const auto& [text, line] : c.lines) sendLine(tablet, text, line);
      ADD_FAILURE() << c.message;
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.what(), c.message);
      EXPECT_NE(ended.exitStatus, 0);
    }
  }
}

TEST(SimulatedTablet, BytesOutsideAnOpenPortOrWithoutDataTerminalReadyAreViolations) {
  // Starts from a closed port and an empty script, so each action sets up just the state it needs.
  // An action that ends normally gives an empty string, which matches no expected message.
  auto messageOf = [](const std::function<void(SimulatedTablet&)>& action) -> std::string {
    SimulatedTablet tablet(TabletScript{});
    try {
      action(tablet);
    } catch (const RunEnded& ended) {
      return ended.what();
    }
    return "";
  };
  EXPECT_EQ(messageOf([](SimulatedTablet& t) { t.send('2'); }),
            "the simulated tablet received a byte while the port was closed");
  // Opening the port does not raise data-terminal-ready; that takes setOutputLines.
  EXPECT_EQ(messageOf([](SimulatedTablet& t) { t.open(), t.send('2'); }),
            "the simulated tablet received a byte while data-terminal-ready was low");
  EXPECT_EQ(messageOf([](SimulatedTablet& t) {
              // The settings change between the two characters of one command, and the message
              // names both settings in the order they were used.
              t.open(), t.setOutputLines(true, true), t.setLineSettings(kEightOdd), t.send('2');
              t.setLineSettings(kSevenEven), t.send('A'), t.send('\r');
            }),
            "the simulated tablet received \"2A\" partly at 9600,o,8,1 and partly at 9600,e,7,1");
  EXPECT_EQ(messageOf([](SimulatedTablet& t) {
              // Only the first output line is raised, and that is enough for bytes to be accepted
              // up to the length limit.
              t.open(), t.setOutputLines(true, false);
              for (int i = 0; i < 40; ++i) t.send('x');
            }),
            "the simulated tablet received more than 32 characters without a carriage return");
}

}  // namespace
}  // namespace pumpcard
