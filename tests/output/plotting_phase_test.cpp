#include "output/plotting_phase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "io/fault.h"
#include "output/known_card.h"
#include "sim/simulated_plotter.h"
#include "support/scratch_folder.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

using testing::fileText;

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

struct PlottingPhase : testing::ScratchFolder {
  void SetUp() override {
    ScratchFolder::SetUp();
    path = (folder / "plot.hpgl").string();
  }

  /// Runs the phase to its end; false when it did not end the program.
  bool run(testing::TestDevices& bench, SerialDevice& device, AnalysisState& state) {
    bench.devices.channel.device = &device;
    try {
      runPlottingPhase(bench.devices, state);
    } catch (const RunEnded& ended) {
      return ended.exitStatus == 0 && std::string(ended.what()).empty();
    }
    return false;
  }

  std::string path;
};

TEST_F(PlottingPhase, SendsBothSheetsOfAKnownCardAsReviewed) {
  testing::TestDevices bench("\nready\n");
  AnalysisState state = testing::knownCard();
  std::ostringstream complaints;
  {
    SimulatedPlotter plotter(path, {false, &complaints});
    ASSERT_TRUE(run(bench, plotter, state));
  }
  const std::string stream = fileText(path);
  ASSERT_EQ(stream.find('\n'), std::string::npos);
  ASSERT_EQ(stream.find('<'), std::string::npos);
  const std::string expectedPath = PUMPCARD_SOURCE_DIR "/tests/output/plotting_phase_stream.txt";
  if (std::getenv("PUMPCARD_WRITE_GOLDEN")) std::ofstream(expectedPath, std::ios::binary) << reviewable(stream);
  EXPECT_EQ(reviewable(stream), fileText(expectedPath));
  EXPECT_EQ(complaints.str(), "");  // the plotter read every instruction
  EXPECT_TRUE(fs::exists(path + "-1.svg"));
  EXPECT_TRUE(fs::exists(path + "-2.svg"));
  EXPECT_FALSE(bench.devices.channel.open);
  EXPECT_EQ(bench.drive.currentDirectory, "\\wells\\files");
}

TEST_F(PlottingPhase, RemindsTheOperatorAndWaitsTwice) {
  testing::TestDevices bench("\n\n");
  AnalysisState state = testing::knownCard();
  SimulatedPlotter plotter(path);
  ASSERT_TRUE(run(bench, plotter, state));
  EXPECT_EQ(bench.transcript(),
            "You may need to switch from the digitizer to the plotter.\n"
            "The plotter will need pens in both the 1st and 2cd slots.\n"
            "Press enter when ready.? \n"
            "\fReload plotter paper to plot Torque Curve.\n"
            "Press enter when ready.? \n");
}

}  // namespace
}  // namespace pumpcard
