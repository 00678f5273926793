#pragma once
// A bench of fake devices for phase tests: answers typed from a script, the
// screen as a transcript, the printer kept in memory, a clock that never waits.

#include <memory>
#include <sstream>
#include <string>

#include "base/analysis_state.h"
#include "base/clock.h"
#include "base/devices.h"
#include "base/dos_drive.h"
#include "base/screen.h"
#include "platform/file_printer.h"
#include "platform/host_drive.h"
#include "platform/stream_keyboard.h"
#include "platform/transcript_front_end.h"

namespace pumpcard::testsupport {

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
  /// Stands drive C on a folder of the host.
  void standDriveOn(const std::string& folder) {
    hostDrive = std::make_unique<HostDrive>(folder);
    drive.host = hostDrive.get();
  }

  std::istringstream typed;
  StreamKeyboard keyboard;
  std::ostringstream transcriptText;
  TranscriptFrontEnd transcriptFrontEnd;
  Screen screen;
  MemoryPrinter printer;
  FakeClock clock;
  std::unique_ptr<HostDrive> hostDrive;
  DosDrive drive;
  Devices devices{screen, keyboard, ReportPrinter{&printer, 0}, SerialChannel{nullptr, &clock, false},
                  clock, drive, nullptr};
};

}  // namespace pumpcard::testsupport
