/*
 * Runs the simulated plotter on a temporary drive and compares what it leaves there: the raw bytes
 * in the named file, a numbered SVG beside it for each sheet drawn, and complaints in a stream. A
 * picture is written when the port closes or the plotter is destroyed, so the inner scopes must
 * end before the final checks.
 */
#include "emulated/simulated_plotter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/temporary_drive.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

void sendAll(SerialDevice& device, std::string_view bytes) {
  for (char c : bytes) device.send(static_cast<uint8_t>(c));
}

TEST(SimulatedPlotter, KeepsEveryByteAndDrawsEachSheetAsAPicture) {
  const testsupport::TemporaryDrive disk;
  const std::string path = (disk.root / "plot.hpgl").string();
  // Declared outside the inner scope because the plotter holds a pointer to it and must not
  // outlive it.
  std::ostringstream complaints;
  {
    SimulatedPlotter plotter(path, {false, &complaints});
    ASSERT_TRUE(plotter.ready());
    ASSERT_TRUE(plotter.open());
    EXPECT_TRUE(plotter.inputLines().clearToSend);
    EXPECT_FALSE(plotter.receive().has_value());  // a plotter says nothing back
    sendAll(plotter, "in;sp1;pu0,0;pd100,100;\r");
    plotter.close();
    EXPECT_TRUE(fs::exists(path + "-1.svg"));  // the cable was pulled: the sheet so far
    plotter.open();
    sendAll(plotter, "in;sp2;pu0,0;pd 5E-002,1;lbX\x03\r");
    EXPECT_NE(disk.read("plot.hpgl-1.svg").find("#000000"), std::string::npos);
  }  // the end of the run shows the last sheet
  // Both sessions are in the file, so reopening the port adds to it and does not start it afresh.
  EXPECT_EQ(disk.read("plot.hpgl"), "in;sp1;pu0,0;pd100,100;\rin;sp2;pu0,0;pd 5E-002,1;lbX\x03\r");
  const std::string second = disk.read("plot.hpgl-2.svg");
  EXPECT_NE(second.find(">X</text>"), std::string::npos);
  // The refused PD draws no line, yet the label after it is still drawn: an unread number costs
  // its own instruction, not the sheet.
  EXPECT_EQ(second.find("polyline"), std::string::npos);
  EXPECT_EQ(complaints.str(), "plotter: sheet 2: exponent number not read: PD 5E-002,1\n");
  EXPECT_FALSE(fs::exists(path + "-3.svg"));
}

TEST(SimulatedPlotter, APlotterThatIsOffHoldsClearToSendLowAndDrawsNothing) {
  const testsupport::TemporaryDrive disk;
  const std::string path = (disk.root / "off.hpgl").string();
  {
    SimulatedPlotter plotter(path, {true, nullptr});
    EXPECT_FALSE(plotter.inputLines().clearToSend);
  }
  EXPECT_EQ(disk.read("off.hpgl"), "");
  EXPECT_FALSE(fs::exists(path + "-1.svg"));
}

}  // namespace
}  // namespace pumpcard
