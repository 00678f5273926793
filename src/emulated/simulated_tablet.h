#pragma once
// A digitizer tablet on the first serial port, played from a file of records.
//
// The tablet raises clear-to-send and data-set-ready, takes the command
// lines the program sends, checks each of them against what a real tablet
// needs (the line "2A" at 9600 bit/s, 8 data bits, odd parity, 1 stop bit;
// "SQj2l", "SRj2l" and "?" at 9600 bit/s, 7 data bits, even parity, 1 stop
// bit; "SQj2l" only after "2A", "SRj2l" only once after "SQj2l", "?" only
// after "SQj2l"), and answers every "?" with the next record of the file
// followed by a carriage return. Anything else it receives ends the run with
// a message that names what went wrong; a "?" after the last record ends the
// run with "the simulated tablet has no more records", since a real tablet
// that stops answering would leave the program waiting for ever. For the
// same reason a read that finds the whole answer taken and waits for more
// (a record of fewer than three fields) ends the run: the tablet sends
// nothing unasked.
//
// The tablet file, one line each:
//   1234,567,1     a record: exactly the characters the tablet sends before
//                  its carriage return (a carriage return at the end of the
//                  file's line, as a DOS editor leaves it, is not part of it)
//   (empty)        skipped
//   # text         a comment, skipped
//   !crlf          records from here on end with carriage return and line feed
//   !cr            records from here on end with a carriage return alone
//   !framing       the next record's first character comes with a framing error
//   !overrun       the next record's first character comes with an overrun
//   !parity        the next record's first character comes with a parity error
//   !break         a break (a NUL character with the break condition) comes
//                  before the next record
//   !cts-low, !cts-high, !dsr-low, !dsr-high
//                  the tablet drops or raises clear-to-send or data-set-ready;
//                  directives before the first record hold from the start,
//                  later ones once the record before them has been sent.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/serial_device.h"

namespace pumpcard {

/// One step of a tablet file: a record to send, or a directive.
struct TabletStep {
  enum class Kind {
    Record,
    LineFeedAfterRecords,
    CarriageReturnAlone,
    FramingError,
    Overrun,
    ParityError,
    Break,
    ClearToSendLow,
    ClearToSendHigh,
    DataSetReadyLow,
    DataSetReadyHigh,
  };
  Kind kind = Kind::Record;
  std::string record;  ///< for Kind::Record
  int line = 0;        ///< the line of the tablet file it came from
};

struct TabletScript {
  std::vector<TabletStep> steps;
};

/// The steps of a tablet file's text; nothing when a line starting with "!"
/// is not a known directive (`problem` then says which line).
std::optional<TabletScript> parseTabletScript(std::string_view text, std::string* problem);
/// The first record that a working tablet could not have sent, as
/// "line 12: too few fields in \"3\"" or "line 12: x is not a number in
/// \"4000,abc,0\"" (the record shown with its control characters as codes),
/// or empty when every record is "x,y,button" with x and y decimal numbers.
/// The parser lets such records through so that a test can play a broken
/// tablet; a tablet file of the operator's is checked with this.
std::string tabletRecordsProblem(const TabletScript& script);
/// The same as parseTabletScript for a file on disk, its records checked
/// too; nothing when it cannot be read or holds a bad line, and `problem`
/// names the file and the line.
std::optional<TabletScript> loadTabletScript(const std::string& path, std::string* problem);

/// One byte as the tablet received it, with what was in force on the line.
struct TabletReceivedByte {
  uint8_t value = 0;
  LineSettings line;
  bool dataTerminalReady = false;
  bool requestToSend = false;
};

class SimulatedTablet : public SerialDevice {
 public:
  explicit SimulatedTablet(TabletScript script);

  bool open() override;
  void close() override;
  void setLineSettings(const LineSettings& settings) override;
  void setOutputLines(bool dataTerminalReady, bool requestToSend) override;
  ModemLines inputLines() override;
  bool canSend() override { return true; }
  void send(uint8_t byte) override;
  std::optional<ReceivedByte> receive() override;
  /// Nothing more comes until the next query: the run ends (RunEnded).
  void awaitReceive(Clock& clock) override;
  std::string deviceName() const override { return "simulated tablet"; }

  /// Every byte the program sent, in order, with the settings it went at.
  const std::vector<TabletReceivedByte>& received() const { return received_; }
  /// How often the port was opened.
  int openings() const { return openings_; }

 private:
  enum class Mode { NotSetUp, Reset, Pointing, Tracking };

  void obey(const std::string& command, const LineSettings& line);
  void answerQuery();
  void applyDirectives();
  [[noreturn]] void violation(const std::string& what) const;

  TabletScript script_;
  std::size_t nextStep_ = 0;
  bool lineFeedAfterRecords_ = false;
  bool framingNext_ = false;
  bool overrunNext_ = false;
  bool parityNext_ = false;
  bool breakNext_ = false;
  ModemLines lines_{true, true, false};

  bool open_ = false;
  int openings_ = 0;
  LineSettings line_;
  bool dataTerminalReady_ = false;
  bool requestToSend_ = false;
  Mode mode_ = Mode::NotSetUp;
  std::size_t commandStart_ = 0;  ///< index in received_ of the command being received
  std::vector<TabletReceivedByte> received_;
  std::deque<ReceivedByte> answer_;
};

/// "9600,e,7,1": line settings as an open text shows them.
std::string lineSettingsText(const LineSettings& line);

}  // namespace pumpcard
