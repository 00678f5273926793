#include "output/plotting_phase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/fault.h"
#include "output/known_card.h"
#include "sim/simulated_plotter.h"
#include "base/memory_drive.h"
#include "support/temporary_drive.h"
#include "support/test_devices.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

/// The stream as the reviewed file holds it: one plotter line a text line,
/// ETX shown as <ETX>. The stream itself has no line feeds and no "<".
std::string reviewable(const std::string& stream) {
  std::string text;
  for (char c : stream) {
    if (c == '\r') text += '\n';
    else if (c == '\x03') text += "<ETX>";
    else text += c;
  }
  return text;
}

/// The plotting phase at the end of a run on the known card: the tablet's
/// channel still open, drive C with the program's folders, a plotter on the port.
struct PlottingPhase : ::testing::Test {
  explicit PlottingPhase(const std::string& typed = "\nready\n") : bench(typed) {
    bench.standDriveOn(disk.root.string());
    bench.devices.channel.device = &plotter;
    bench.devices.channel.open = true;  // the DigitizerChannel, which the phase closes
  }

  testsupport::TemporaryDrive disk;
  std::string path = (disk.root / "plot.hpgl").string();
  std::ostringstream complaints;
  SimulatedPlotter plotter{path, {false, &complaints}};
  testsupport::TestDevices bench;
  AnalysisState state = testsupport::knownCard();
};

TEST_F(PlottingPhase, SendsBothSheetsOfAKnownCardAsReviewed) {
  runPlottingPhase(bench.devices, state);
  EXPECT_FALSE(bench.devices.channel.open);
  EXPECT_EQ(currentDirectoryText(bench.drive), "C:\\WELLS\\FILES");

  const std::string stream = disk.read("plot.hpgl");
  ASSERT_EQ(stream.find('\n'), std::string::npos);
  ASSERT_EQ(stream.find('<'), std::string::npos);
  testsupport::expectSameAsReviewed(reviewable(stream),
                                    PUMPCARD_SOURCE_DIR "/tests/output/plotting_phase_stream.txt");
  EXPECT_EQ(complaints.str(), "");  // the plotter read every instruction
  EXPECT_TRUE(disk.exists("plot.hpgl-1.svg"));
  EXPECT_TRUE(disk.exists("plot.hpgl-2.svg"));
  EXPECT_FALSE(disk.exists("plot.hpgl-3.svg"));
}

TEST_F(PlottingPhase, RemindsTheOperatorAndWaitsTwice) {
  runPlottingPhase(bench.devices, state);
  EXPECT_EQ(bench.transcript(),
            "You may need to switch from the digitizer to the plotter.\n"
            "The plotter will need pens in both the 1st and 2cd slots.\n"
            "Press enter when ready.? \n"
            "\fReload plotter paper to plot Torque Curve.\n"
            "Press enter when ready.? ready\n");
}

TEST_F(PlottingPhase, APlotterThatIsOffEndsTheRunWithError24AfterAbout72Seconds) {
  SimulatedPlotter off((disk.root / "off.hpgl").string(), {true, nullptr});
  bench.devices.channel.device = &off;
  try {
    runPlottingPhase(bench.devices, state);
    FAIL() << "the phase ended normally";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, error::kDeviceTimeout);
  }
  EXPECT_GE(bench.clock.ticks(), 1311u);
  EXPECT_LE(bench.clock.ticks(), 1312u);
  EXPECT_EQ(disk.read("off.hpgl"), "");
}

TEST_F(PlottingPhase, AMissingProgramDirectoryEndsTheRunAfterBothSheets) {
  MemoryDrive memory;
  memory.root.children.erase("wells");
  bench.drive.host = &memory;
  try {
    runPlottingPhase(bench.devices, state);
    FAIL() << "the phase ended normally";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, error::kPathNotFound);
    EXPECT_EQ(fault.location, Location::PlotProgramDirectory);
  }
  EXPECT_EQ(plotter.interpreter().sheets.size(), 2u);
}

}  // namespace
}  // namespace pumpcard
