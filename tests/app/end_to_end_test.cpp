// The built program on the example wells, through its simulated tablet,
// printer file, drive C and plotter, compared with the reviewed outputs in
// examples/NAME/expected/. After a deliberate change of behaviour, review the
// differences and renew the expected files with
//   PUMPCARD_UPDATE_EXPECTED=1 build-test/pumpcard_tests --gtest_filter='*EndToEnd*'

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PUMPCARD_SOURCE_DIR) / "examples";

using testsupport::readWholeFile;
using testsupport::expectSameAsReviewed;
using testsupport::writeWholeFile;

/// The free space of the drive differs from machine to machine.
std::string withoutFreeSpace(const std::string& transcript) {
  return std::regex_replace(transcript, std::regex(" [0-9]+ Bytes free"), " (free) Bytes free");
}

struct ProgramRun {
  int status = -1;
  fs::path folder;
  std::string transcript;
  std::string report;
  std::string exportFile;  ///< the one file the run left in c:\123\files
  std::string plot;        ///< every byte the plotter received
};

ProgramRun runExample(const std::string& name, const std::string& tabletFile, const std::string& answers,
                      bool withPlotter) {
  ProgramRun run;
  run.folder = fs::path(::testing::TempDir()) / ("pumpcard-e2e-" + name);
  fs::remove_all(run.folder);
  fs::create_directories(run.folder / "drive" / "123" / "files");
  fs::create_directories(run.folder / "drive" / "wells" / "files");
  writeWholeFile(run.folder / "trace.tab", tabletFile);
  writeWholeFile(run.folder / "answers.txt", answers);
  std::string command = "cd '" + run.folder.string() + "' && '" + PUMPCARD_BINARY +
                        "' --tablet trace.tab --printer report.prn --drive-c drive";
  if (withPlotter) command += " --plotter plot.hpgl";
  command += " < answers.txt > transcript.txt 2> errors.txt";
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.transcript = withoutFreeSpace(readWholeFile(run.folder / "transcript.txt"));
  run.report = readWholeFile(run.folder / "report.prn");
  for (const auto& entry : fs::directory_iterator(run.folder / "drive" / "123" / "files")) {
    run.exportFile = readWholeFile(entry.path());
  }
  if (withPlotter) run.plot = readWholeFile(run.folder / "plot.hpgl");
  return run;
}

std::string exampleFile(const std::string& name, const char* file) { return readWholeFile(kExamples / name / file); }

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, FileBranchGivesTheReviewedTranscriptReportAndExport) {
  const std::string& name = GetParam();
  const ProgramRun run = runExample(name + "-file", exampleFile(name, "trace.tab"),
                                    exampleFile(name, "answers.txt"), false);
  ASSERT_EQ(run.status, 0) << readWholeFile(run.folder / "errors.txt");
  const fs::path expected = kExamples / name / "expected";
  expectSameAsReviewed(run.transcript, expected / "transcript.txt");
  expectSameAsReviewed(run.report, expected / "report.prn");
  expectSameAsReviewed(run.exportFile, expected / "export.prn");
}

TEST_P(EndToEnd, PlotterBranchGivesTheReviewedPlotAndTheSameReport) {
  const std::string& name = GetParam();
  const ProgramRun run = runExample(name + "-plot", exampleFile(name, "trace.tab"),
                                    plotterBranchAnswers(exampleFile(name, "answers.txt")), true);
  ASSERT_EQ(run.status, 0) << readWholeFile(run.folder / "errors.txt");
  EXPECT_EQ(readWholeFile(run.folder / "errors.txt"), "");  // the plotter read every instruction
  const fs::path expected = kExamples / name / "expected";
  expectSameAsReviewed(run.plot, expected / "plot.hpgl");
  EXPECT_TRUE(fs::exists(run.folder / "plot.hpgl-1.svg"));
  EXPECT_TRUE(fs::exists(run.folder / "plot.hpgl-2.svg"));
  // The plotter run prints the same report, without the saved-file line.
  const std::string fileReport = readWholeFile(expected / "report.prn");
  EXPECT_EQ(run.report, fileReport.substr(0, fileReport.find("      Data saved under:")));
  EXPECT_EQ(run.exportFile, "");
}

INSTANTIATE_TEST_SUITE_P(Examples, EndToEnd,
                         ::testing::Values("steel-normal", "tapered-fiberglass", "fluid-pound"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(EndToEndRedo, ARejectedShapeIsTracedAgainAndTheReportIsUnchanged) {
  const std::string tablet = exampleFile("steel-normal", "trace.tab");
  const std::string answers = exampleFile("steel-normal", "answers.txt");
  const std::string firstName = answers.substr(0, answers.find('\n') + 1);
  // The first tracing is rejected and Enter pressed at the redo prompt.
  const ProgramRun run = runExample("redo", tablet + tablet, "Rejected well\nn\n\n" + answers, false);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.transcript.find("Enter Well Name: Rejected well\n"), std::string::npos);
  EXPECT_NE(run.transcript.find("Redo the digitizing. Press enter to start again.? \n"), std::string::npos);
  EXPECT_NE(run.transcript.find("Enter Well Name: " + firstName), std::string::npos);
  EXPECT_EQ(run.report, readWholeFile(kExamples / "steel-normal" / "expected" / "report.prn"));
}

TEST(EndToEndUtf8, AWellNameOutsideAsciiIsKeptOnTheScreenTheReportAndThePlot) {
  const std::string answers = plotterBranchAnswers(exampleFile("steel-normal", "answers.txt"));
  const std::string name = "F\xC3\xB6rde 3";  // o-umlaut
  const ProgramRun run = runExample("utf8", exampleFile("steel-normal", "trace.tab"),
                                    name + answers.substr(answers.find('\n')), true);
  ASSERT_EQ(run.status, 0) << readWholeFile(run.folder / "errors.txt");
  EXPECT_NE(run.transcript.find("Enter Well Name: " + name + "\n"), std::string::npos);
  EXPECT_NE(run.report.find("     " + name + "\r\n"), std::string::npos);
  EXPECT_NE(run.plot.find("lb" + name + "\x03"), std::string::npos);
  // The sheet draws the letter in a cell of its own, as UTF-8.
  const std::string sheet = readWholeFile(run.folder / "plot.hpgl-1.svg");
  EXPECT_NE(sheet.find(">\xC3\xB6</text>"), std::string::npos);
}

TEST(EndToEndRes, ARodStringThatCannotMeetResAsksForANewValueUntilItConverges) {
  // A top section of 0.01 inch rod stretches so far under the card's loads
  // that the two displacement estimates of a point lie inches apart.
  std::istringstream in(exampleFile("steel-normal", "answers.txt"));
  std::vector<std::string> lines;
  for (std::string answer; std::getline(in, answer);) lines.push_back(answer);
  // The tubing head pressure is the last pump answer, before the plotter
  // question, the export file's name and the empty line.
  const std::size_t tubingHeadPressure = lines.size() - 4;
  std::string answers;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    answers += (line == 8 ? "0.01" : lines[line]) + "\n";  // line 8: diameter of rod section 1
    if (line == tubingHeadPressure) answers += "abc\n-1\n100000\n";
  }
  const ProgramRun run = runExample("res", exampleFile("steel-normal", "trace.tab"), answers, false);
  ASSERT_EQ(run.status, 0) << run.transcript;
  const std::string dialogue = "Convergence criteria, RES, too small.\nCurrently RES in inches is";
  std::size_t dialogues = 0;
  for (std::size_t at = run.transcript.find(dialogue); at != std::string::npos;
       at = run.transcript.find(dialogue, at + 1)) {
    ++dialogues;
  }
  EXPECT_EQ(dialogues, 3u);
  EXPECT_NE(run.transcript.find("Currently RES in inches is   5 \nEnter new value for RES:abc\n"),
            std::string::npos);
  EXPECT_NE(run.transcript.find("Currently RES in inches is   0 \nEnter new value for RES:-1\n"),
            std::string::npos);
  EXPECT_NE(run.report.find("     Downhole Dynagraph Data"), std::string::npos);
  EXPECT_NE(run.exportFile, "");
}

}  // namespace
}  // namespace pumpcard
