#pragma once
// A bench of fake devices for phase tests: answers typed from a script, the
// screen as a transcript, the printer kept in memory, a clock that never waits.

#include <sstream>
#include <string>

#include "app/analysis_state.h"
#include "app/devices.h"
#include "platform/clock.h"
#include "platform/dos_drive.h"
#include "platform/file_printer.h"
#include "platform/screen.h"
#include "platform/stream_keyboard.h"
#include "platform/transcript_front_end.h"

namespace pumpcard::testing {

struct TestDevices {
  /// `answers`: what the operator types, one answer a line.
  explicit TestDevices(const std::string& answers = "")
      : typed(answers), keyboard(typed), transcriptFrontEnd(transcriptText) {
    screen.frontEnd = &transcriptFrontEnd;
  }
  TestDevices(const TestDevices&) = delete;
  TestDevices& operator=(const TestDevices&) = delete;

  /// Everything shown so far.
  std::string transcript() {
    transcriptFrontEnd.flush();
    return transcriptText.str();
  }
  const std::string& report() const { return printer.printed; }

  std::istringstream typed;
  StreamKeyboard keyboard;
  std::ostringstream transcriptText;
  TranscriptFrontEnd transcriptFrontEnd;
  Screen screen;
  MemoryPrinter printer;
  FakeClock clock;
  DosDrive drive;
  Devices devices{screen, keyboard, ReportPrinter{&printer, 0}, SerialChannel{nullptr, &clock, false},
                  clock, drive, ""};
};

}  // namespace pumpcard::testing
