#include "output/plotting_phase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/fault.h"
#include "output/known_card.h"
#include "emulated/simulated_plotter.h"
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

/// What a plot window of too many ticks leaves: the operator told, the data
/// in the spreadsheet file, and the plotter fed nothing more.
struct HugePlotCase {
  const char* what;
  float minPosition;
  float maxPosition;
  float peakTorque;
  bool refused;
  std::size_t sheets;  ///< sheets the plotter received
};

TEST(PlottingPhaseHugeWindow, AWindowOfMoreThan1000TicksOnAnAxisIsRefusedAndTheDataSaved) {
  const HugePlotCase cases[] = {
      // A slip of 875 for .875 gives a pump stroke of about 15.9 million inches.
      {"a pump stroke of 15,898,176 in", 0, 15898176, 0, true, 0},
      {"1000 position ticks, 0 to 9990 in", 0, 9990, 0, false, 2},
      {"1001 position ticks, 0 to 10000 in", 0, 10000, 0, true, 0},
      {"a torque curve of 3 billion in-lb", 0, 100, 3e9f, true, 1},
  };
  for (const HugePlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TemporaryDrive disk;
    SimulatedPlotter plotter{(disk.root / "plot.hpgl").string(), {false, nullptr}};
    // The first go-ahead; for a refused torque curve the second one too; the
    // go-ahead to the export, its file name and the last Enter.
    const std::string typed = c.refused ? (c.sheets == 1 ? "\n\n\nHUGE.PRN\n\n" : "\n\nHUGE.PRN\n\n") : "\n\n";
    testsupport::TestDevices bench(typed);
    bench.standDriveOn(disk.root.string());
    bench.devices.channel.device = &plotter;
    AnalysisState state = testsupport::knownCard();
    state.MinPumpPosition = c.minPosition;
    state.MaxPumpPosition = c.maxPosition;
    if (c.peakTorque > 0) state.PeakTorque = c.peakTorque;
    runPlottingPhase(bench.devices, state);
    plotter.close();
    EXPECT_EQ(plotter.interpreter().sheets.size(), c.sheets);
    const std::string transcript = bench.transcript();
    const bool told = transcript.find("more than 1000 ticks on an axis") != std::string::npos;
    EXPECT_EQ(told, c.refused) << transcript;
    EXPECT_EQ(disk.exists("123/files/HUGE.PRN"), c.refused);
    if (c.refused) {
      EXPECT_NE(transcript.find("Press enter to save the data in a LOTUS 1-2-3 file.? \n"), std::string::npos);
      EXPECT_EQ(bench.report(), "      Data saved under:     HUGE.PRN\r\n");
    }
  }
}

}  // namespace
}  // namespace pumpcard
