/*
 * Checks that a MovedCable passes serial calls to the tablet until the output lines are set with
 * DTR raised and RTS low, and to the plotter from then on. The first two tests put recording
 * devices at both ends and compare their logs, so the order of calls matters as well as their
 * target. The last test drives the cable through a SerialChannel, where the opening text alone
 * decides the line states.
 */
#include "emulated/moved_cable.h"

#include <gtest/gtest.h>

#include <string>

#include "base/clock.h"
#include "base/serial_channel.h"
#include "emulated/simulated_plotter.h"
#include "support/temporary_drive.h"

namespace pumpcard {
namespace {

/// A device that notes what is done to it.
class NotingDevice : public SerialDevice {
 public:
  explicit NotingDevice(std::string name) : name_(std::move(name)) {}
  // The comma operator logs the call first and then yields the result; lineGone() does the same.
  bool open() override { return note("open"), true; }
  void close() override { note("close"); }
  void setLineSettings(const LineSettings& s) override { note("settings " + std::to_string(s.dataBits)); }
  void setOutputLines(bool dtr, bool rts) override {
    note(std::string("lines ") + (dtr ? "dtr" : "-") + (rts ? "rts" : "-"));
  }
  // The state queries and receive() leave no log entry, so the expected logs do not depend on how
  // often the port is polled.
  ModemLines inputLines() override { return {true, true, false}; }
  bool canSend() override { return true; }
  void send(uint8_t byte) override { note(std::string("send ") + static_cast<char>(byte)); }
  std::optional<ReceivedByte> receive() override { return std::nullopt; }
  // Returns at once and leaves the clock alone, so any tick counted in a test would come from the
  // cable itself.
  void awaitReceive(Clock&) override { note("await"); }
  bool lineGone() override { return note("gone?"), gone; }
  std::string log;
  bool gone = false;

 private:
  void note(const std::string& what) { log += name_ + ": " + what + "\n"; }
  std::string name_;
};

TEST(MovedCable, ServesTheTabletUntilThePlotterIsOpened) {
  NotingDevice tablet("tablet");
  NotingDevice plotter("plotter");
  MovedCable port(tablet, plotter);
  // The digitizer channel: request-to-send raised.
  port.open();
  port.setLineSettings({9600, 7, 'E', 1});
  port.setOutputLines(true, true);
  port.send('A');
  port.setOutputLines(false, false);  // closing drops both lines
  port.close();
  EXPECT_FALSE(port.onPlotter());
  // The plotter channel: request-to-send held low.
  port.open();
  port.setLineSettings({9600, 8, 'N', 1});
  port.setOutputLines(true, false);
  port.send('B');
  port.close();
  port.open();
  port.setOutputLines(true, true);  // once moved, the cable stays on the plotter
  EXPECT_TRUE(port.onPlotter());
  // The third open and the 8-bit settings still reach the tablet, because the line states that
  // move the cable come only afterwards. The move then closes the tablet, opens the plotter and
  // repeats the settings there before passing on the lines.
  EXPECT_EQ(tablet.log,
            "tablet: open\ntablet: settings 7\ntablet: lines dtrrts\ntablet: send A\n"
            "tablet: lines --\ntablet: close\ntablet: open\ntablet: settings 8\ntablet: close\n");
  EXPECT_EQ(plotter.log,
            "plotter: open\nplotter: settings 8\nplotter: lines dtr-\nplotter: send B\n"
            "plotter: close\nplotter: open\nplotter: lines dtrrts\n");
}

TEST(MovedCable, AReadWaitsOnTheDeviceAtTheEndOfTheCable) {
  // The tablet's own wait ends a read that no record will answer, and a
  // line that has gone ends it with 57; the cable must not hide either.
  NotingDevice tablet("tablet");
  NotingDevice plotter("plotter");
  MovedCable port(tablet, plotter);
  FakeClock clock;
  port.awaitReceive(clock);
  tablet.gone = true;
  EXPECT_TRUE(port.lineGone());
  EXPECT_EQ(tablet.log, "tablet: await\ntablet: gone?\n");
  EXPECT_EQ(clock.ticks(), 0u);
}

TEST(MovedCable, TheChannelsOpeningTextsMoveIt) {
  const testsupport::TemporaryDrive disk;
  NotingDevice tablet("tablet");
  SimulatedPlotter plotter((disk.root / "plot.hpgl").string());
  MovedCable port(tablet, plotter);
  FakeClock clock;
  SerialChannel channel{&port, &clock};
  openChannel(channel, "com1:9600,e,7,1");
  writeText(channel, "T");
  closeChannel(channel);
  // The rs option keeps request-to-send low while the channel is open, and that moves the cable.
  openChannel(channel, "com1:9600 ,n,8,1,rs,cs65535,ds,cd");
  writeText(channel, "in;");
  closeChannel(channel);
  EXPECT_NE(tablet.log.find("tablet: send T\n"), std::string::npos);
  // The log holds one entry per byte, so the first letter of "in;" would show up here as "send i".
  EXPECT_EQ(tablet.log.find("send i"), std::string::npos);
  EXPECT_EQ(disk.read("plot.hpgl"), "in;");
}

}  // namespace
}  // namespace pumpcard
