/*
 * Plays a digitizing tablet from a script of records and directives, and ends the run when the
 * program breaks the protocol. loadTabletScript() parses and checks the file. send() gathers bytes
 * up to a carriage return and passes the command to obey(), which checks its line format and its
 * place in the order "2A", "SQj2l", "SRj2l". Each "?" queues one record, which receive() hands out
 * byte by byte. Between queries nextStep_ rests on a record or the end of the script, because
 * applyDirectives() has carried out whatever stood before it.
 */
#include "emulated/simulated_tablet.h"

#include <fstream>
#include <sstream>

#include "base/fault.h"

namespace pumpcard {
namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
// Counted without the carriage return: the 33rd character in a row that is not one ends the run.
constexpr std::size_t kLongestCommand = 32;
/// The run ends this way when the program breaks the tablet's protocol.
constexpr int kViolationStatus = 3;

// The reset is accepted only in this format and the other commands only in the next one, so the
// program has to switch the port after "2A".
constexpr LineSettings kResetLine{9600, 8, 'O', 1};
constexpr LineSettings kCommandLine{9600, 7, 'E', 1};

bool sameLine(const LineSettings& a, const LineSettings& b) {
  return a.speed == b.speed && a.dataBits == b.dataBits && a.parity == b.parity &&
         a.stopBits == b.stopBits;
}

/// A command as the message shows it: printable characters as they are,
/// others as their code in angle brackets.
std::string shown(std::string_view text) {
  std::string result = "\"";
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    // A carriage return, for example, is shown as <13>.
    if (code >= 32 && code < 127) result.push_back(c);
    else result.append("<").append(std::to_string(code)).append(">");
  }
  return result + "\"";
}

/// A field as the tablet sends a count: blanks around an optional sign,
/// digits with an optional point, an optional exponent.
bool isDecimalNumber(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  // One index runs over the field and must end exactly at its end. "-12.5E3", "5." and ".5" pass;
  // "." has no mantissa digit, "1E" no exponent digit, and "1 2" stops at the inner blank.
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
    return i - start;
  };
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < field.size() && field[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < field.size() && (field[i] == 'E' || field[i] == 'e' || field[i] == 'D' || field[i] == 'd')) {
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == field.size();
}

struct DirectiveName {
  std::string_view name;
  TabletStep::Kind kind;
};

// The first two hold until the other one appears, as do the low and high settings of a modem line.
// The framing, overrun, parity and break entries affect the next record only.
constexpr DirectiveName kDirectives[] = {
    {"!crlf", TabletStep::Kind::LineFeedAfterRecords},
    {"!cr", TabletStep::Kind::CarriageReturnAlone},
    {"!framing", TabletStep::Kind::FramingError},
    {"!overrun", TabletStep::Kind::Overrun},
    {"!parity", TabletStep::Kind::ParityError},
    {"!break", TabletStep::Kind::Break},
    {"!cts-low", TabletStep::Kind::ClearToSendLow},
    {"!cts-high", TabletStep::Kind::ClearToSendHigh},
    {"!dsr-low", TabletStep::Kind::DataSetReadyLow},
    {"!dsr-high", TabletStep::Kind::DataSetReadyHigh},
};

}  // namespace

// Gives speed, parity, data bits and stop bits in that order, so kCommandLine reads "9600,e,7,1".
std::string lineSettingsText(const LineSettings& line) {
  const char parity = static_cast<char>(line.parity == 'N' ? 'n' : line.parity == 'E' ? 'e' : 'o');
  return std::to_string(line.speed) + "," + parity + "," + std::to_string(line.dataBits) + "," +
         std::to_string(line.stopBits);
}

// Each line becomes at most one step. Skipped lines are still counted, so the numbers in messages
// match the file. The first unknown directive gives up the whole script; `problem` may be null.
std::optional<TabletScript> parseTabletScript(std::string_view text, std::string* problem) {
  TabletScript script;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() != '!') {
      // A record is kept with its blanks, since they are sent as they stand; only directives lose
      // trailing blanks.
      script.steps.push_back({TabletStep::Kind::Record, std::string(line), lineNumber});
      continue;
    }
    std::string_view directive = line;
    while (!directive.empty() && (directive.back() == ' ' || directive.back() == '\t')) {
      directive.remove_suffix(1);
    }
    bool known = false;
    for (const DirectiveName& d : kDirectives) {
      if (directive == d.name) {
        script.steps.push_back({d.kind, "", lineNumber});
        known = true;
      }
    }
    if (!known) {
      if (problem) {
        *problem = "line " + std::to_string(lineNumber) + ": unknown directive " + shown(directive);
      }
      return std::nullopt;
    }
  }
  return script;
}

// Returns the first problem found, or an empty string when there is none. Only the form of x and y
// is checked; whatever follows the second comma is passed over.
std::string tabletRecordsProblem(const TabletScript& script) {
  for (const TabletStep& step : script.steps) {
    if (step.kind != TabletStep::Kind::Record) continue;
    const std::string_view record = step.record;
    const std::size_t firstComma = record.find(',');
    const std::size_t secondComma = firstComma == std::string_view::npos ? firstComma : record.find(',', firstComma + 1);
    const std::string where = "line " + std::to_string(step.line) + ": ";
    if (secondComma == std::string_view::npos) {
      return where + "too few fields (x,y,button) in " + shown(record);
    }
    if (!isDecimalNumber(record.substr(0, firstComma))) return where + "x is not a number in " + shown(record);
    // In "120,45,1" the commas are at 3 and 6, so y is the two characters from position 4.
    if (!isDecimalNumber(record.substr(firstComma + 1, secondComma - firstComma - 1))) {
      return where + "y is not a number in " + shown(record);
    }
  }
  return "";
}

std::optional<TabletScript> loadTabletScript(const std::string& path, std::string* problem) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (problem) *problem = "cannot read the tablet file " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::optional<TabletScript> script = parseTabletScript(text.str(), problem);
  if (script) {
    const std::string badRecord = tabletRecordsProblem(*script);
    if (!badRecord.empty()) {
      if (problem) *problem = badRecord;
      script.reset();
    }
  }
  // Puts the file's name before the line number from either check. The unreadable file returned
  // earlier because its message already names the path.
  if (!script && problem) *problem = "tablet file " + path + ", " + *problem;
  return script;
}

// Directives ahead of the first record take effect here, so modem lines they set are in place
// before the port is opened.
SimulatedTablet::SimulatedTablet(TabletScript script) : script_(std::move(script)) {
  applyDirectives();
}

bool SimulatedTablet::open() {
  open_ = true;
  ++openings_;
  answer_.clear();
  // Bytes of a command left unfinished before the port was reopened stay in received_ but no
  // longer count towards the next command. The mode and the place in the script are kept.
  commandStart_ = received_.size();
  return true;
}

void SimulatedTablet::close() {
  // Whatever the tablet was still sending is lost with the port.
  open_ = false;
  answer_.clear();
}

void SimulatedTablet::setLineSettings(const LineSettings& settings) { line_ = settings; }

void SimulatedTablet::setOutputLines(bool dataTerminalReady, bool requestToSend) {
  dataTerminalReady_ = dataTerminalReady;
  requestToSend_ = requestToSend;
}

ModemLines SimulatedTablet::inputLines() { return lines_; }

void SimulatedTablet::send(uint8_t byte) {
  if (!open_) violation("received a byte while the port was closed");
  // Each byte is stored with the line format and output lines of its moment, which lets the format
  // be checked once the command is complete. It is stored before the next check, so received_ also
  // holds a byte refused there.
  received_.push_back({byte, line_, dataTerminalReady_, requestToSend_});
  if (!dataTerminalReady_) violation("received a byte while data-terminal-ready was low");
  if (byte != kCarriageReturn) {
    if (received_.size() - commandStart_ > kLongestCommand) {
      violation("received more than " + std::to_string(kLongestCommand) +
                " characters without a carriage return");
    }
    return;
  }
  std::string command;
  std::optional<LineSettings> wrongLine;
  // The bound leaves out the carriage return, which is the last byte received.
  for (std::size_t i = commandStart_; i + 1 < received_.size(); ++i) {
    command.push_back(static_cast<char>(received_[i].value));
  }
  // A line counts only when every character of it, its carriage return
  // included, went at one line format; the first that differs is reported.
  const LineSettings first = received_[commandStart_].line;
  for (std::size_t i = commandStart_; i < received_.size(); ++i) {
    if (!sameLine(received_[i].line, first)) wrongLine = received_[i].line;
  }
  // Moved on before the command is judged, so the next byte starts a new command.
  commandStart_ = received_.size();
  if (wrongLine) {
    violation("received " + shown(command) + " partly at " + lineSettingsText(first) +
              " and partly at " + lineSettingsText(*wrongLine));
  }
  obey(command, first);
}

std::optional<ReceivedByte> SimulatedTablet::receive() {
  if (!open_ || answer_.empty()) return std::nullopt;
  const ReceivedByte byte = answer_.front();
  answer_.pop_front();
  return byte;
}

// Answers are queued only while a "?" is being sent, so nothing more could arrive during a wait;
// the run ends instead of hanging.
void SimulatedTablet::awaitReceive(Clock&) {
  throw RunEnded(1, "the program waits for more than the simulated tablet sent");
}

// Checks the name first, then the line format, then the order, and changes mode_ only when all
// three hold. violation() throws, so no branch goes on after it.
void SimulatedTablet::obey(const std::string& command, const LineSettings& line) {
  const bool isReset = command == "2A";
  const bool known = isReset || command == "SQj2l" || command == "SRj2l" || command == "?";
  if (!known) violation("received the unknown command " + shown(command));
  const LineSettings& needed = isReset ? kResetLine : kCommandLine;
  if (!sameLine(line, needed)) {
    violation("received " + shown(command) + " at " + lineSettingsText(line) + "; it must come at " +
              lineSettingsText(needed));
  }
  if (isReset) {
    // A reset is accepted in every mode and is the only way back to "SQj2l".
    mode_ = Mode::Reset;
  } else if (command == "SQj2l") {
    if (mode_ != Mode::Reset) violation("received \"SQj2l\" without \"2A\" just before it");
    mode_ = Mode::Pointing;
  } else if (command == "SRj2l") {
    // Tested before the general check so that a repeated command gets its own message.
    if (mode_ == Mode::Tracking) violation("received \"SRj2l\" a second time");
    if (mode_ != Mode::Pointing) violation("received \"SRj2l\" before \"SQj2l\"");
    mode_ = Mode::Tracking;
  } else {
    // A query leaves the mode as it is, so "SRj2l" may still follow queries made while pointing.
    if (mode_ != Mode::Pointing && mode_ != Mode::Tracking) {
      violation("received \"?\" before \"SQj2l\"");
    }
    answerQuery();
  }
}

void SimulatedTablet::answerQuery() {
  if (nextStep_ >= script_.steps.size()) {
    throw RunEnded(1, "the simulated tablet has no more records");
  }
  const std::string& record = script_.steps[nextStep_++].record;
  // The break goes ahead as an entry of its own and does not use up firstCharacter, so pending
  // error flags still fall on the record's first character.
  if (breakNext_) answer_.push_back(ReceivedByte{0, false, false, true, false});
  bool firstCharacter = true;
  auto sendByte = [&](uint8_t value) {
    ReceivedByte byte{value, false, false, false, false};
    if (firstCharacter) {
      byte.framing = framingNext_;
      byte.overrun = overrunNext_;
      byte.parity = parityNext_;
      firstCharacter = false;
    }
    answer_.push_back(byte);
  };
  // The record "12,34,1" queues eight bytes with its carriage return, nine when line feeds are on.
  for (char c : record) sendByte(static_cast<uint8_t>(c));
  sendByte(kCarriageReturn);
  if (lineFeedAfterRecords_) sendByte(kLineFeed);
  // Cleared before the following directives are applied, because those may set the same flags for
  // the next record.
  breakNext_ = framingNext_ = overrunNext_ = parityNext_ = false;
  // Modem line changes written after this record therefore show as soon as its answer is queued,
  // even before the program has read it.
  applyDirectives();
}

/// Carries out the directives up to the next record (or the end of the file).
void SimulatedTablet::applyDirectives() {
  using Kind = TabletStep::Kind;
  for (; nextStep_ < script_.steps.size(); ++nextStep_) {
    switch (script_.steps[nextStep_].kind) {
      // Stops without stepping over the record; answerQuery() does that when it sends it.
      case Kind::Record: return;
      case Kind::LineFeedAfterRecords: lineFeedAfterRecords_ = true; break;
      case Kind::CarriageReturnAlone: lineFeedAfterRecords_ = false; break;
      case Kind::FramingError: framingNext_ = true; break;
      case Kind::Overrun: overrunNext_ = true; break;
      case Kind::ParityError: parityNext_ = true; break;
      case Kind::Break: breakNext_ = true; break;
      case Kind::ClearToSendLow: lines_.clearToSend = false; break;
      case Kind::ClearToSendHigh: lines_.clearToSend = true; break;
      case Kind::DataSetReadyLow: lines_.dataSetReady = false; break;
      case Kind::DataSetReadyHigh: lines_.dataSetReady = true; break;
    }
  }
}

// Does not return: callers rely on the throw to leave the command uncarried.
void SimulatedTablet::violation(const std::string& what) const {
  throw RunEnded(kViolationStatus, "the simulated tablet " + what);
}

}  // namespace pumpcard
