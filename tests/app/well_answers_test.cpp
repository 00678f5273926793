#include "app/well_answers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/whole_file.h"

namespace pumpcard {
namespace {

WellReading readText(const std::string& text) {
  std::istringstream stream(text);
  return readWellFile(stream);
}

const std::string kSteelWell =
    "# examples/steel-normal, from its README\n"
    "name: Example Steel Normal\n"
    "travelling-valve: 10906\nstanding-valve: 7592\ncounterbalance: 9180\n"
    "rod: 0.875 2000 1\nrod: 0.75  2600 1\n"
    "strokes-per-minute: 8.5\nplunger: 1.5\ntubing-pressure: 100\nexport: steel.prn\n";

const std::string kFiberglassWell =
    "name: Example Tapered Fiberglass\n"
    "travelling-valve: 8762\nstanding-valve: 5187\ncounterbalance: 7050\n"
    "rod: 1 3750 2\nrod: 0.875 1000 1\nrod: 1.5 250 1\n"
    "gravity: 1.02\ndamping: 0.1\nstrokes-per-minute: 7\nstroke-length: 144\n"
    "plunger: 1.5\ntubing-pressure: 80\nexport: fiber.prn\n";

std::string exampleAnswers(const char* name) {
  return testsupport::readWholeFile(std::filesystem::path(PUMPCARD_SOURCE_DIR) / "examples" / name / "answers.txt");
}

TEST(WellAnswers, TheExamplesHandWrittenAnswersComeOutOfTheirWellData) {
  // The answer files of the examples were written by hand in the order of the
  // dialogue; the well data of their READMEs gives them back line for line.
  for (const std::string& wellFile :
       {kSteelWell, testsupport::readWholeFile(std::filesystem::path(PUMPCARD_SOURCE_DIR) / "examples" /
                                                "steel-normal" / "well.txt")}) {
    const WellReading steel = readText(wellFile);
    ASSERT_EQ(steel.error, "");
    EXPECT_EQ(wellAnswerText(steel.well, 11900, 6600, 86), exampleAnswers("steel-normal"));
  }
  const WellReading fiberglass = readText(kFiberglassWell);
  ASSERT_EQ(fiberglass.error, "");
  EXPECT_EQ(wellAnswerText(fiberglass.well, 9600, 4400, 143.9), exampleAnswers("tapered-fiberglass"));
}

TEST(WellAnswers, WithoutAStandingValveTestTheGravityIsAskedDirectlyAndThePlotterMayBeChosen) {
  std::string well = kSteelWell;
  well.replace(well.find("standing-valve: 7592"), 20, "standing-valve: 0");
  well.replace(well.find("export: steel.prn"), 17, "plotter: y\ngravity: 0.95");
  const WellReading reading = readText(well);
  ASSERT_EQ(reading.error, "");
  const std::string answers = wellAnswerText(reading.well, 11900, 6600, 86);
  EXPECT_NE(answers.find("\n0\n9180\n2\n0.875\n2000\n1\n0.75\n2600\n1\n0.95\n0.1\n8.5\n86\n1.5\n100\ny\n\n\n"),
            std::string::npos)
      << answers;
}

TEST(WellAnswers, AWellFileWithAMistakeIsRefusedWithItsLine) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {kSteelWell + "plunger 1.5\n", "line 12: expected \"key: value\""},
      {kSteelWell + "pump: 1.5\n", "line 12: unknown key pump"},
      {kSteelWell + "damping: 11,900\n", "line 12: damping is not a number: 11,900"},
      {kSteelWell + "rod: 0.75 2600 3\n", "line 12: expected \"rod: diameter length type\" (in, ft, 1 steel or 2 fiberglass)"},
      {"name: x\n", "the well file has no travelling-valve line"},
      {kSteelWell.substr(0, kSteelWell.find("export:")), "the well file has no export line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readText(c.text).error, c.error);
  }
}

}  // namespace
}  // namespace pumpcard
