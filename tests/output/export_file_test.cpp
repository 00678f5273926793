/*
 * Runs the whole output phase on typed answers and checks the spreadsheet export it makes when no
 * plotter is chosen. A builder fills an analysed state, the fixture hands it with the answers to
 * the phase, and the tests compare the screen transcript, the printed report, the stored file and
 * the final state. The drive is either a real temporary folder or an in-memory one that a test can
 * make refuse. Answers are used up in order: plotter, file name, enter. A refused name takes one
 * more, and running out of answers ends the run.
 */
#include "output/export_file.h"
#include "output/output_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/torque_analysis.h"
#include "base/fault.h"
#include "base/memory_drive.h"
#include "support/disk_room.h"
#include "support/installed_tool.h"
#include "support/temporary_drive.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

using testsupport::TemporaryDrive;
using testsupport::TestDevices;

constexpr int16_t kSections = 2;

/// An analysed well as the earlier phases leave it: a 500-step downhole card
/// at 10 strokes a minute and the torques of a crank card.
AnalysisState analysedWell(int16_t gridCount = 500) {
  AnalysisState state;
  state.Pi = 3.1415926f;
  state.SectionCount = kSections;
  sizeRodTables(state, kSections);
  state.StrokesPerMinute = 10;
  // 60 / 10 / 500 gives 0.012 s a step. The divisor stays 500 whatever `gridCount` is, so a
  // shorter card has fewer rows at the same spacing.
  state.TimeStep = static_cast<float>(60.0L / state.StrokesPerMinute / 500);
  state.GridCount = gridCount;
  // The tables are filled from index 1, so that k is also the row number in the export. Time
  // starts at 0 and the position swings from 0 to 40.
  for (int k = 1; k <= gridCount; ++k) {
    const double turn = 2 * M_PI * (k - 1) / gridCount;
    state.GridTime[k] = static_cast<float>((k - 1) * static_cast<long double>(state.TimeStep));
    state.PumpPosition[static_cast<std::size_t>(k)] = static_cast<float>(20 - 20 * std::cos(turn));
    state.PumpLoad[static_cast<std::size_t>(k)] = static_cast<float>(3000 * std::sin(turn));
  }
  state.HalfStroke = 50;
  state.CounterbalanceEffect = 10000;
  // Dividing by kCardPoints - 1 makes the last point fall on a full turn, so the surface card
  // closes on its first point.
  for (int i = 1; i <= kCardPoints; ++i) {
    const double angle = 2 * M_PI * (i - 1) / (kCardPoints - 1);
    state.SurfacePosition[i] = static_cast<float>(-50 * std::cos(angle));
    state.SurfaceLoad[i] = static_cast<float>(10000 + 3000 * std::sin(angle));
  }
  // Both ends are set to exactly minus the half stroke, so that rounding in the cosine cannot
  // leave the card slightly open.
  state.SurfacePosition[1] = state.SurfacePosition[kCardPoints] = -50;
  // Comes last because it works from the surface card, half stroke and counterbalance set above.
  // Its results are the last two columns of the export.
  computeTorque(state);
  return state;
}

// Splits at each CR LF and drops the separators. Text left after the last one fails the test, so a
// bare LF or a cut-off last row is caught; an empty file gives no rows.
std::vector<std::string> fileRows(const std::string& contents) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = contents.find("\r\n", start)) != std::string::npos; start = end + 2) {
    rows.push_back(contents.substr(start, end - start));
  }
  EXPECT_EQ(start, contents.size()) << "a row without its CR LF";
  return rows;
}

// Splits at commas. An empty field at the very end is not returned: "1,2," gives two fields, so a
// count of six also means that the last field has text.
std::vector<std::string> rowFields(const std::string& row) {
  std::vector<std::string> fields;
  std::stringstream in(row);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

/// The screen text with the free space, which changes with the host disk,
/// written as N.
std::string withoutFreeSpace(const std::string& transcript) {
  return std::regex_replace(transcript, std::regex("\n [0-9]+ Bytes free\n"), "\n N Bytes free\n");
}

// Each run gets a new bench, but the disk, `fault` and `ended` last for the whole test, so files
// written by one run are there for the next.
class ExportPhaseTest : public ::testing::Test {
 protected:
  /// Runs the output phase with `answers` typed; a fault is kept, not thrown.
  /// Drive C stands on the temporary folder, or on `memory` where one is given.
  void run(const std::string& answers, AnalysisState state = analysedWell(), MemoryDrive* memory = nullptr) {
    bench = std::make_unique<TestDevices>(answers);
    bench->standDriveOn(disk.root.string());
    // Replaces the temporary folder set just before. The pointer is borrowed: the caller's drive
    // must outlive the run, and can be inspected after it.
    if (memory) bench->drive.host = memory;
    try {
      runOutputPhase(bench->devices, state);
    } catch (const Fault& raised) {
      fault = raised;
    } catch (const RunEnded&) {
      ended = true;
    }
    // Reached after a fault or an early end as well, so the state can be checked however the run
    // stopped.
    finalState = state;
  }

  // The screen text after the first form feed, with the free space masked; empty if there is no
  // form feed, which makes a comparison fail rather than throw.
  std::string afterPlotterQuestion() const {
    const std::string transcript = withoutFreeSpace(bench->transcript());
    const std::size_t clear = transcript.find('\f');
    return clear == std::string::npos ? "" : transcript.substr(clear + 1);
  }

  TemporaryDrive disk;
  std::unique_ptr<TestDevices> bench;
  // Not cleared by run(), so a test that runs several cases must reset it before each one.
  std::optional<Fault> fault;
  bool ended = false;
  AnalysisState finalState;
};

TEST_F(ExportPhaseTest, OnlyYOrCapitalYChoosesThePlotter) {
  const struct {
    const char* answer;
    bool plotter;
  } cases[] = {
      {"y", true}, {"Y", true}, {" y", true},  // leading blanks are skipped
      {"yes", false}, {"n", false}, {"", false}, {"y ", false}, {"y,", true},
  };
  for (const auto& c : cases) {
    fault.reset();
    // The name and the blank line serve the export branch. With a plotter chosen they answer other
    // questions, which is why a fault is ruled out for the export cases alone.
    run(std::string(c.answer) + "\nW.PRN\n\n");
    EXPECT_EQ(bench->transcript().rfind("Do you have a pen plotter available? ", 0), 0u) << c.answer;
    const bool exported = bench->report().find("Data saved under:") != std::string::npos;
    EXPECT_EQ(exported, !c.plotter) << "answer \"" << c.answer << "\"";
    EXPECT_EQ(bench->transcript().find("LOTUS 1-2-3") == std::string::npos, c.plotter) << c.answer;
    if (!c.plotter) {
      EXPECT_FALSE(fault) << c.answer;
    }
  }
}

TEST_F(ExportPhaseTest, WritesTheDownholeCardAndNamesTheFile) {
  // NOTES.TXT must not show up in the listing expected below, which holds .PRN names alone, in
  // capitals and four to a line.
  for (const char* name : {"A.PRN", "b.prn", "WELL0.PRN", "Z.PRN", "NOTES.TXT"}) disk.addFile(std::string("123/files/") + name);
  // A folder whose name matches is listed too, marked <DIR>.
  std::filesystem::create_directories(disk.root / "123/files/OLD.PRN");
  run("n\nwell1.prn\n\n");
  ASSERT_FALSE(fault) << fault->what();

  EXPECT_EQ(afterPlotterQuestion(),
            "Your downhole dynagraph data will be sent to a LOTUS 1-2-3 file\n"
            "where a graph can be made.\n"
            "\n"
            "A       .PRN      B       .PRN      OLD     .PRN<DIR> WELL0   .PRN      \n"
            "Z       .PRN      \n"
            " N Bytes free\n"
            "LOTUS file for Downhole Pump Card?well1.prn\n"
            "Press enter to return to system.\n"
            "\f");
  EXPECT_EQ(bench->report(), "      Data saved under:     well1.prn\r\n");
  // The phase changes into the spreadsheet folder and stays there, which is why the bare name
  // typed above lands in 123/files.
  EXPECT_EQ(currentDirectoryText(bench->drive), "C:\\123\\FILES");
  EXPECT_EQ(finalState.ExportFileName, "well1.prn");

  const std::vector<std::string> rows = fileRows(disk.read("123/files/WELL1.PRN"));
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_EQ(rows.front().rfind("1,0,", 0), 0u);
  const std::vector<std::string> first = rowFields(rows.front());
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[4], "0");  // the crank angle and torque of card point 1
  EXPECT_EQ(first[5], "0");
  const std::vector<std::string> second = rowFields(rows[1]);
  EXPECT_EQ(second[0], "2");
  EXPECT_EQ(second[1], "1.200000010430813E-002");  // one grid step, below 0.1: exponent form
  // Standard number text has blanks around it; none of them may reach the file, where commas alone
  // part the fields.
  for (const std::string& row : rows) {
    ASSERT_EQ(rowFields(row).size(), 6u) << row;
    EXPECT_EQ(row.find(' '), std::string::npos) << row;
  }
  EXPECT_EQ(rows[499].rfind("500,", 0), 0u);
}

TEST_F(ExportPhaseTest, AnEmptyFolderStillAsksForTheFileName) {
  run("n\nFIRST.PRN\n\n");
  ASSERT_FALSE(fault) << fault->what();
  EXPECT_NE(afterPlotterQuestion().find("where a graph can be made.\n\n\n N Bytes free\n"
                                        "LOTUS file for Downhole Pump Card?FIRST.PRN\n"),
            std::string::npos)
      << afterPlotterQuestion();
  EXPECT_EQ(fileRows(disk.read("123/files/FIRST.PRN")).size(), 500u);
}

TEST_F(ExportPhaseTest, TheFileHasOneRowPerGridStepAndTheNameIsPrintedAsTyped) {
  // From C:\123\FILES two levels up is the root, so the file lands in wells/files. No extension is
  // added, and the trailing blank is dropped from the stored name but kept in the printed one.
  run("n\nc:..\\..\\wells\\files\\short \n\n", analysedWell(37));
  ASSERT_FALSE(fault) << fault->what();
  EXPECT_EQ(fileRows(disk.read("wells/files/SHORT")).size(), 37u);
  EXPECT_EQ(bench->report(), "      Data saved under:     c:..\\..\\wells\\files\\short \r\n");
}

TEST_F(ExportPhaseTest, AMissingSpreadsheetFolderEndsTheRun) {
  MemoryDrive drive;
  // Without this folder the phase cannot change directory. Unlike a refused file name, that is
  // raised as a fault and not asked again.
  drive.root.children.erase("123");
  run("n\nW.PRN\n\n", analysedWell(), &drive);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->errorNumber, error::kPathNotFound);
  EXPECT_EQ(fault->location, Location::ExportDirectory);
  EXPECT_EQ(bench->report(), "");
}

TEST_F(ExportPhaseTest, AFileTheDriveRefusesIsNamedOnTheScreenAndTheNameAskedAgain) {
  const struct {
    const char* what;
    void (*prepare)(MemoryDrive&);
    const char* name;
    const char* shown;
  } cases[] = {
      {"a folder that does not exist", [](MemoryDrive&) {}, "nothere\\W.PRN",
       "Cannot write nothere\\W.PRN: no such folder (error 76)"},
      {"a read-only file", [](MemoryDrive& d) { d.addFile("123/files/W.PRN", "old", true); }, "w.prn",
       "Cannot write w.prn: read-only, or a folder of that name (error 75)"},
      {"a read-only folder", [](MemoryDrive& d) { d.addFolder("123/files/SUB").readOnly = true; }, "sub\\w.prn",
       "Cannot write sub\\w.prn: read-only, or a folder of that name (error 75)"},
      {"an empty name", [](MemoryDrive&) {}, "", "Cannot write : not a valid file name (error 64)"},
      {"a name with a star", [](MemoryDrive&) {}, "W*.PRN", "Cannot write W*.PRN: not a valid file name (error 64)"},
      {"a folder of that name", [](MemoryDrive& d) { d.addFolder("wells/files/FULL"); }, "..\\..\\wells\\files\\full",
       "Cannot write ..\\..\\wells\\files\\full: read-only, or a folder of that name (error 75)"},
  };
  // A new drive for each case keeps one case's read-only file or folder from affecting the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDrive drive;
    c.prepare(drive);
    fault.reset();
    run(std::string("n\n") + c.name + "\nGOOD.PRN\n\n", analysedWell(), &drive);
    ASSERT_FALSE(fault) << fault->what();
    // Checks the order as well as the wording: the question, the name as typed, the reason, then
    // the question again.
    EXPECT_NE(bench->transcript().find(std::string("LOTUS file for Downhole Pump Card?") + c.name + "\n" + c.shown +
                                       "\nLOTUS file for Downhole Pump Card?GOOD.PRN\n"),
              std::string::npos)
        << bench->transcript();
    EXPECT_EQ(bench->report(), "      Data saved under:     GOOD.PRN\r\n");
    // The accepted name is what remains in the state, not the refused one.
    EXPECT_EQ(finalState.ExportFileName, "GOOD.PRN");
    const MemoryDrive::Node* file = drive.find("123/files/GOOD.PRN");
    ASSERT_TRUE(file);
    EXPECT_EQ(fileRows(file->contents).size(), 500u);
  }
}

TEST_F(ExportPhaseTest, AFullDiskIsNamedAndAnotherNameTried) {
  MemoryDrive drive;
  // Far too little for 500 rows of six fields, so the write fails after the name itself has been
  // accepted.
  drive.roomLeft = 100;
  run("n\nW.PRN\nW.PRN\n\n", analysedWell(), &drive);
  ASSERT_FALSE(fault);
  EXPECT_TRUE(ended);  // the disk stays full: the second try fails too, and the typed answers run out
  EXPECT_NE(bench->transcript().find("Cannot write W.PRN: the disk is full or failing (error 57)\n"),
            std::string::npos);
  EXPECT_EQ(bench->report(), "");  // nothing is said to be saved
}

TEST_F(ExportPhaseTest, EndOfInputAtTheFileNameEndsTheRunUnsaved) {
  MemoryDrive drive;
  drive.addFile("123/files/W.PRN", "old", true);
  // The read-only file uses up the one name given, so the repeated question finds no input left.
  run("n\nW.PRN\n", analysedWell(), &drive);
  EXPECT_TRUE(ended);
  EXPECT_EQ(bench->report(), "");
  EXPECT_EQ(drive.find("123/files/W.PRN")->contents, "old");
}

TEST_F(ExportPhaseTest, AFullHostDiskIsNamedOnTheScreenAndLeavesTheOldExportWhole) {
  disk.addFile("123/files/W.PRN", "the old export\r\n");
  {
    // Lives in its own block so that it is gone before the checks below read the disk.
    const testsupport::DiskRoom room(1000);
    run("n\nW.PRN\n");
  }
  EXPECT_FALSE(fault);
  EXPECT_TRUE(ended);  // the answers run out at the second name
  EXPECT_NE(bench->transcript().find("Cannot write W.PRN: the disk is full or failing (error 57)\n"),
            std::string::npos)
      << bench->transcript();
  // A failed write must not cut short or replace the export already stored under that name.
  EXPECT_EQ(disk.read("123/files/W.PRN"), "the old export\r\n");
  EXPECT_EQ(bench->report(), "");
}

TEST_F(ExportPhaseTest, AReadOnlyHostFileThenAGoodNameSavesTheSecond) {
  disk.addFile("123/files/W.PRN", "old");
  // The same refusal as on the memory drive, here coming from the host's own file permissions.
  std::filesystem::permissions(disk.root / "123/files/W.PRN", std::filesystem::perms::owner_read);
  run("n\nw.prn\nwell2.prn\n\n");
  ASSERT_FALSE(fault);
  EXPECT_FALSE(ended);
  EXPECT_EQ(bench->report(), "      Data saved under:     well2.prn\r\n");
  EXPECT_EQ(disk.read("123/files/W.PRN"), "old");
  EXPECT_EQ(fileRows(disk.read("123/files/WELL2.PRN")).size(), 500u);
}

/// The export read back by a real spreadsheet program.
TEST_F(ExportPhaseTest, ASpreadsheetReadsSixNumericColumns) {
  ASSERT_TOOL_INSTALLED("ssconvert", "gnumeric");
  const AnalysisState state = analysedWell();
  run("n\nSHEET.PRN\n\n", state);
  ASSERT_FALSE(fault) << fault->what();
  const std::filesystem::path exported = disk.root / "123/files/SHEET.PRN";
  const std::filesystem::path sheet = disk.root / "sheet.xml";
  // The importer is named outright, so the result does not rest on how the program would guess the
  // type of a .PRN file.
  const std::string command = "ssconvert -I Gnumeric_stf:stf_csvtab -T Gnumeric_XmlIO:sax:0 '" +
                              exported.string() + "' '" + sheet.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const std::string xml = disk.read("sheet.xml");
  const std::regex cellPattern("<gnm:Cell Row=\"([0-9]+)\" Col=\"([0-9]+)\" ValueType=\"([0-9]+)\">([^<]*)<");
  int cells = 0;
  int lastRow = -1;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cellPattern); it != std::sregex_iterator(); ++it) {
    const int row = std::stoi((*it)[1]);
    const int column = std::stoi((*it)[2]);
    ASSERT_EQ((*it)[3], "40") << "not a number: row " << row << " column " << column << ": " << (*it)[4];
    // Guards the index into the six expected values below.
    ASSERT_LT(column, 6);
    const double value = std::strtod((*it)[4].str().c_str(), nullptr);
    // The sheet counts rows from 0 and the state's tables from 1, so sheet row 0 is grid step 1.
    const int k = row + 1;
    const double expected[] = {static_cast<double>(k), state.GridTime[k],
                               state.PumpPosition[static_cast<std::size_t>(k)], state.PumpLoad[static_cast<std::size_t>(k)],
                               state.CrankAngle[k], state.Torque[k]};
    // The tolerance is relative for large values and 1e-9 absolute below 1: a load of 3000 may be
    // off by 3e-6.
    EXPECT_NEAR(value, expected[column], 1e-9 * std::max(1.0, std::fabs(expected[column])))
        << "row " << k << " column " << column + 1;
    lastRow = std::max(lastRow, row);
    ++cells;
  }
  // The loop passes over cells that are absent, so the last row and the total, 6 x 500 = 3000,
  // show that none is missing.
  EXPECT_EQ(lastRow + 1, state.GridCount);
  EXPECT_EQ(cells, 6 * state.GridCount);
}

}  // namespace
}  // namespace pumpcard
