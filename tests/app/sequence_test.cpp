// Whole runs of the sequence, with a device failing at a chosen moment: the
// printer in the middle of the report, the tablet in the middle of the
// trace, the plotter in the middle of a sheet, the keyboard at any prompt.
// Every such run ends cleanly: its message on the screen, every channel
// closed, a non-zero exit status.

#include "app/sequence.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>

#include "base/fault.h"
#include "platform/file_printer.h"
#include "platform/host_drive.h"
#include "platform/stream_keyboard.h"
#include "platform/transcript_front_end.h"
#include "emulated/moved_cable.h"
#include "emulated/simulated_plotter.h"
#include "emulated/simulated_tablet.h"
#include "support/temporary_drive.h"

namespace pumpcard {
namespace {

/// Top and bottom points, a record without button #0, the beginning point at
/// x = 3000, an upstroke of 30 points to button #1 at x = 9000, and a
/// downstroke of 30 points back to the beginning point.
std::string tracedCard() {
  std::string file = "5000,5000,0\n5000,1000,0\n3000,3000,0\n3000,3000,1\n";
  for (int i = 1; i <= 30; ++i) {
    file += std::to_string(3000 + 200 * i) + "," + std::to_string(3000 + 60 * (i <= 15 ? i : 30 - i)) +
            (i == 30 ? ",2\n" : ",0\n");
  }
  for (int i = 1; i <= 30; ++i) {
    file += std::to_string(9000 - 200 * i) + "," + std::to_string(2000 + 30 * (i <= 15 ? i : 30 - i)) + ",0\n";
  }
  return file;
}

/// Every answer of a run that exports its card, one a line.
const std::string kAnswers =
    "Well 1\ny\n"                                 // well name, shape accepted
    "12000\n4000\n11000\n8700\n6000\n"            // calibration
    "2\n.875\n3000\n1\n.75\n2000\n1\n"            // rod string
    "n\n.1\n6.25\n100\n1.75\n50\n"                // fluid, damping and pump data
    "n\nWELL1.PRN\n\n";                           // no plotter, the file, the last Enter

/// The answers of a run that plots its card: the plotter, then Enter for
/// each sheet.
const std::string kPlotterAnswers = kAnswers.substr(0, kAnswers.rfind("n\nWELL1.PRN")) + "y\n\n\n";

/// The typed answers, and in place of answer number `stopAt` (from 0) the
/// keyboard closes or Ctrl-C is pressed.
class StoppingKeyboard : public Keyboard {
 public:
  StoppingKeyboard(const std::string& answers, int stopAt, KeyKind stop)
      : typed_(answers), keyboard_(typed_), answersLeft_(stopAt), stop_(stop) {}
  Key readKey() override {
    if (answersLeft_ == 0) return {stop_, 0};
    const Key key = keyboard_.readKey();
    if (key.kind == KeyKind::Enter) --answersLeft_;
    return key;
  }

 private:
  std::istringstream typed_;
  StreamKeyboard keyboard_;
  int answersLeft_;
  KeyKind stop_;
};

/// A printer that refuses with `failure` at the first write that would
/// complete the text `failAt` in the report.
class FailingPrinter : public Printer {
 public:
  PrinterStatus write(std::string_view bytes) override {
    if (!failAt.empty() && (printed + std::string(bytes)).find(failAt) != std::string::npos) return failure;
    printed += bytes;
    return PrinterStatus::Ready;
  }
  std::string failAt;
  PrinterStatus failure = PrinterStatus::Ready;
  std::string printed;
};

/// A plotter that takes `bytesBeforeStall` bytes and then holds clear-to-send
/// low, as a plotter whose pen has jammed.
class StallingPlotter : public SerialDevice {
 public:
  StallingPlotter(SerialDevice& plotter, std::size_t bytesBeforeStall)
      : plotter_(plotter), bytesLeft_(bytesBeforeStall) {}
  bool open() override { return plotter_.open(); }
  void close() override { plotter_.close(); }
  void setLineSettings(const LineSettings& settings) override { plotter_.setLineSettings(settings); }
  void setOutputLines(bool dtr, bool rts) override { plotter_.setOutputLines(dtr, rts); }
  ModemLines inputLines() override {
    ModemLines lines = plotter_.inputLines();
    lines.clearToSend = lines.clearToSend && bytesLeft_ > 0;
    return lines;
  }
  bool canSend() override { return plotter_.canSend(); }
  void send(uint8_t byte) override {
    --bytesLeft_;
    ++sent_;
    plotter_.send(byte);
  }
  std::size_t sent() const { return sent_; }
  std::optional<ReceivedByte> receive() override { return plotter_.receive(); }

 private:
  SerialDevice& plotter_;
  std::size_t bytesLeft_;
  std::size_t sent_ = 0;
};

/// One run of the program, from start-up to its end: the tablet on the
/// first serial port until the plotting phase moves the cable to the
/// plotter (or to `plotterOnCable`, which stands in front of it).
struct ProgramRun {
  ProgramRun(const std::string& tabletFile, Keyboard& keyboard, Printer& printer,
             SerialDevice* plotterOnCable = nullptr, bool plotterReachable = true)
      : tablet(*parseTabletScript(tabletFile, nullptr)),
        cable(tablet, plotterOnCable ? *plotterOnCable : plotter),
        devices{screen, keyboard, ReportPrinter{&printer, 0}, SerialChannel{&cable, &clock, false},
                clock, drive, nullptr} {
    screen.frontEnd = &frontEnd;
    devices.plotterReachable = plotterReachable;
    status = runProgram(devices, state, &cause);
  }
  std::string transcript() {
    frontEnd.flush();
    return shown.str();
  }
  /// The last line the screen shows.
  std::string lastLine() {
    std::string text = transcript();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.find_last_of("\n\f") + 1);
  }

  testsupport::TemporaryDrive disk;
  SimulatedPlotter plotter{(disk.root / "plot.hpgl").string()};
  std::ostringstream shown;
  TranscriptFrontEnd frontEnd{shown};
  Screen screen;
  FakeClock clock;
  HostDrive host{disk.root.string()};
  DosDrive drive{&host, ""};
  SimulatedTablet tablet;
  MovedCable cable;
  Devices devices;
  AnalysisState state;
  int status = -1;
  std::string cause;  ///< the line after a fault message that names the device
};

TEST(SequenceRun, TheWholeRunEndsNormallyWithTheFileSavedOrTheCardPlotted) {
  {
    StoppingKeyboard keyboard(kAnswers, -1, KeyKind::EndOfInput);
    FailingPrinter printer;
    ProgramRun run(tracedCard(), keyboard, printer);
    EXPECT_EQ(run.status, 0) << run.transcript();
    EXPECT_NE(printer.printed.find("      Data saved under:     WELL1.PRN\r\n"), std::string::npos);
    EXPECT_TRUE(run.disk.exists("123/files/WELL1.PRN"));
    EXPECT_FALSE(run.devices.channel.open);
  }
  StoppingKeyboard keyboard(kPlotterAnswers, -1, KeyKind::EndOfInput);
  FailingPrinter printer;
  ProgramRun run(tracedCard(), keyboard, printer);
  EXPECT_EQ(run.status, 0) << run.transcript();
  EXPECT_EQ(run.plotter.interpreter().sheets.size(), 2u);
  EXPECT_FALSE(run.devices.channel.open);
}

TEST(SequenceRun, AYesToThePlotterWithNoPlotterReachableIsExplainedAndAskedAgain) {
  const std::string answers = kAnswers.substr(0, kAnswers.rfind("n\nWELL1.PRN")) + "y\nY\nn\nWELL1.PRN\n\n";
  StoppingKeyboard keyboard(answers, -1, KeyKind::EndOfInput);
  FailingPrinter printer;
  ProgramRun run(tracedCard(), keyboard, printer, nullptr, false);
  EXPECT_EQ(run.status, 0) << run.transcript();
  const std::string explained =
      "No plotter can be reached: the port serves a simulated tablet and no\n"
      "--plotter FILE was given. Answer n to save the data in a file.\n"
      "Do you have a pen plotter available? ";
  const std::string transcript = run.transcript();
  EXPECT_NE(transcript.find("available? y\n" + explained + "Y\n" + explained + "n\n"), std::string::npos)
      << transcript;
  EXPECT_TRUE(run.disk.exists("123/files/WELL1.PRN"));
  EXPECT_EQ(run.plotter.interpreter().sheets.size(), 0u);
}

// ---- the printer ------------------------------------------------------------

TEST(SequenceRun, APrinterFaultMidReportEndsTheRunWithItsNumber) {
  const struct {
    PrinterStatus failure;
    const char* failAt;
    const char* message;
    bool fileWritten;
    const char* cause;
  } cases[] = {
      {PrinterStatus::OutOfPaper, "*", "Error 27  at pgm-ctr: 201 ", false, "the printer: out of paper"},  // the header
      {PrinterStatus::NotAnswering, "Rod String Data", "Error 24  at pgm-ctr: 201 ", false,
       "the printer: not answering"},
      {PrinterStatus::IoError, "Downhole Dynagraph Data", "Error 57  at pgm-ctr: 201 ", false,
       "the printer: I/O error"},
      {PrinterStatus::OutOfPaper, "Torque Data", "Error 27  at pgm-ctr: 201 ", false, "the printer: out of paper"},
      // The file is whole on the disk before its line is printed.
      {PrinterStatus::IoError, "Data saved under:", "Error 57  at pgm-ctr: 201 ", true, "the printer: I/O error"},
  };
  for (const auto& c : cases) {
    StoppingKeyboard keyboard(kAnswers, -1, KeyKind::EndOfInput);
    FailingPrinter printer;
    printer.failAt = c.failAt;
    printer.failure = c.failure;
    ProgramRun run(tracedCard(), keyboard, printer);
    EXPECT_EQ(run.status, 1) << c.failAt;
    EXPECT_EQ(run.lastLine(), c.message) << c.failAt;
    EXPECT_EQ(run.cause, c.cause) << c.failAt;
    EXPECT_EQ(printer.printed.find(c.failAt), std::string::npos) << c.failAt;
    EXPECT_EQ(run.disk.exists("123/files/WELL1.PRN"), c.fileWritten) << c.failAt;
    EXPECT_EQ(run.transcript().find("Press enter to return to system."), std::string::npos) << c.failAt;
    EXPECT_FALSE(run.devices.channel.open) << c.failAt;
  }
}

// ---- the tablet -------------------------------------------------------------

/// The traced card with `inserted` after its `records`-th record, and the
/// records after it when `keepRest`.
std::string cardWith(int records, const std::string& inserted, bool keepRest = true) {
  const std::string card = tracedCard();
  std::size_t end = 0;
  for (int i = 0; i < records; ++i) end = card.find('\n', end) + 1;
  return card.substr(0, end) + inserted + (keepRest ? card.substr(end) : "");
}

TEST(SequenceRun, ATabletThatFailsOrIsUnpluggedMidTraceEndsTheRun) {
  const std::string kLineError =
      "simulated tablet: a character came with a line error (framing, parity, overrun or break)";
  const std::string kOff = " stayed off (is the device switched on and its cable plugged in?)";
  const struct {
    const char* what;
    std::string tabletFile;
    int status;
    std::string message;
    std::string cause;
  } cases[] = {
      {"unplugged: no more records", cardWith(20, "", false), 1, "the simulated tablet has no more records", ""},
      {"a record cut short", cardWith(20, "3", false), 1,
       "the program waits for more than the simulated tablet sent", ""},
      {"framing error", cardWith(20, "!framing\n"), 1, "Error 57  at pgm-ctr: 305 ", kLineError},
      {"break", cardWith(40, "!break\n"), 1, "Error 57  at pgm-ctr: 305 ", kLineError},
      {"overrun", cardWith(5, "!overrun\n"), 1, "Error 57  at pgm-ctr: 305 ", kLineError},
      {"buffer overflow", cardWith(10, std::string(5000, '7') + "\n"), 1, "Error 69  at pgm-ctr: 305 ",
       "simulated tablet: more characters came than the receive buffer holds"},
      {"clear-to-send dropped", cardWith(30, "!cts-low\n"), 1, "Error 24  at pgm-ctr: 304 ", "simulated tablet: CTS" + kOff},
      {"data-set-ready dropped", cardWith(3, "!dsr-low\n"), 1, "Error 24  at pgm-ctr: 304 ", "simulated tablet: DSR" + kOff},
      {"clear-to-send never raised", "!cts-low\n" + tracedCard(), 1, "Error 24  at pgm-ctr: 303 ",
       "simulated tablet: CTS" + kOff},
  };
  for (const auto& c : cases) {
    StoppingKeyboard keyboard(kAnswers, -1, KeyKind::EndOfInput);
    FailingPrinter printer;
    ProgramRun run(c.tabletFile, keyboard, printer);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.lastLine(), c.message) << c.what;
    EXPECT_EQ(run.cause, c.cause) << c.what;
    EXPECT_EQ(printer.printed, "") << c.what;
    EXPECT_FALSE(run.devices.channel.open) << c.what;
  }
}

// ---- the plotter ------------------------------------------------------------

TEST(SequenceRun, APlotterThatStopsTakingCharactersEndsTheRunWith24AfterTheLongWait) {
  const struct {
    const char* what;
    std::size_t bytesBeforeStall;
    const char* message;
  } cases[] = {
      {"off at its opening", 0, "Error 24  at pgm-ctr: 303 "},
      {"stalled in the first sheet", 500, "Error 24  at pgm-ctr: 304 "},
  };
  for (const auto& c : cases) {
    StoppingKeyboard keyboard(kPlotterAnswers, -1, KeyKind::EndOfInput);
    FailingPrinter printer;
    testsupport::TemporaryDrive plotterDisk;
    SimulatedPlotter plotter((plotterDisk.root / "stalled.hpgl").string());
    StallingPlotter stalling(plotter, c.bytesBeforeStall);
    ProgramRun run(tracedCard(), keyboard, printer, &stalling);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.lastLine(), c.message) << c.what;
    // The wait of 65535: 1311 ticks, about 72 seconds.
    EXPECT_GE(run.clock.ticks(), 1311u) << c.what;
    EXPECT_LT(run.clock.ticks(), 1311u + 100u) << c.what;
    // What was sent before the plotter stopped stays on the sheet.
    EXPECT_EQ(stalling.sent(), c.bytesBeforeStall) << c.what;
    EXPECT_EQ(plotter.interpreter().sheets.size(), c.bytesBeforeStall > 0 ? 1u : 0u) << c.what;
    EXPECT_FALSE(run.devices.channel.open) << c.what;
  }
}

// ---- the keyboard -----------------------------------------------------------

TEST(SequenceRun, CtrlCOrAClosedKeyboardAtAnyPromptEndsTheRun) {
  // The rejected first tracing adds the redo prompt to the prompts of a run;
  // the plotter's branch has its own two prompts.
  const std::string tabletFile = tracedCard() + tracedCard();
  for (const std::string* branch : {&kAnswers, &kPlotterAnswers}) {
    const std::string answers = "First\nn\n\n" + *branch;
    int prompts = 0;
    for (char c : answers) prompts += c == '\n';
    for (const auto& [stop, status, message] :
         {std::tuple{KeyKind::Interrupt, 130, "Interrupted."},
          std::tuple{KeyKind::EndOfInput, 1, "The keyboard closed before the answer was complete."}}) {
      for (int stopAt = 0; stopAt < prompts; ++stopAt) {
        StoppingKeyboard keyboard(answers, stopAt, stop);
        FailingPrinter printer;
        ProgramRun run(tabletFile, keyboard, printer);
        EXPECT_EQ(run.status, status) << "at answer " << stopAt;
        EXPECT_EQ(run.lastLine(), message) << "at answer " << stopAt;
        EXPECT_FALSE(run.devices.channel.open) << "at answer " << stopAt;
        // In the file's branch only the last prompt, "Press enter to return
        // to system.", comes after the file is saved.
        const bool saved = printer.printed.find("Data saved under:") != std::string::npos;
        EXPECT_EQ(saved, branch == &kAnswers && stopAt == prompts - 1) << "at answer " << stopAt;
      }
    }
  }
}

}  // namespace
}  // namespace pumpcard
