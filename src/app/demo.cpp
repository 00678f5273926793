/*
 * Runs the bundled examples unattended into a fresh folder: one well through the interactive
 * program twice, first with the file branch's answers and then with the plotter's, and after that
 * the digital wells as one batch. Each stage starts only if the ones before it returned 0, and the
 * first non-zero status is the one returned. The batch's inputs, its summary rows and the bundled
 * wells are matched by position, so their order must stay the same throughout.
 */
#include "app/demo.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analyse_command.h"
#include "app/program.h"
#include "base/decimal_text.h"
#include "emulated/simulated_tablet.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

/// The answer to "Was the digitized shape correct?", after the well name.
constexpr int kShapeAnswer = 1;

// A blank line is kept as an empty answer, and the newline that ends the text adds none: "a\n\n"
// gives "a" and "".
std::vector<std::string> answerLines(const std::string& answers) {
  std::vector<std::string> lines;
  std::istringstream in(answers);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// A folder name that no earlier demo has taken: pumpcard-demo-20261220-031500.
fs::path newDemoFolder() {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  fs::path folder = fs::current_path() / (std::string("pumpcard-demo-") + stamp);
  // The stamp counts whole seconds, so a second demo within the same second finds the name taken
  // and becomes "-2", the next "-3".
  for (int n = 2; fs::exists(folder); ++n) {
    folder = fs::current_path() / (std::string("pumpcard-demo-") + stamp + "-" + std::to_string(n));
  }
  return folder;
}

/// Drive C as the demo's machine has it: the spreadsheet folder with one
/// earlier card in it, and the program's own folder.
void prepareDrive(const fs::path& driveC) {
  fs::create_directories(driveC / "123" / "files");
  fs::create_directories(driveC / "wells" / "files");
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // program looks at the drive.
  std::ofstream(driveC / "123" / "files" / "LASTWEEK.PRN")
      << "1,0,-43.6,496.3,0,0\r\n2,1.2E-002,-43.5,662,9.6,7880\r\n";
}

}  // namespace

std::string statedAndCalledText(const std::vector<DemoDigitalWell>& wells, const std::string& summaryJson) {
  // With exceptions turned off, text that is not JSON yields a discarded value, which is no array,
  // and each well is then reported as not analysed.
  const nlohmann::json rows = nlohmann::json::parse(summaryJson, nullptr, false);
  std::string text;
  for (std::size_t i = 0; i < wells.size(); ++i) {
    std::string line = "  " + wells[i].name;
    // Pads the name to 22 characters, indent included, so that the calls line up; "  steel-normal"
    // has 14 and gets eight spaces. A longer name still gets one.
    line.resize(std::max<std::size_t>(line.size() + 1, 22), ' ');
    line += "stated " + wells[i].statedCondition + ", ";
    // Row i belongs to well i by position alone; no name is compared. A summary shorter than the
    // list leaves the last wells without a row.
    const nlohmann::json* row = rows.is_array() && i < rows.size() ? &rows[i] : nullptr;
    if (row == nullptr || !row->is_object()) {
      line += "not analysed";
    } else if (row->value("status", "") != "ok" || !row->value("condition", nlohmann::json()).is_string() ||
               !row->value("condition_confidence", nlohmann::json()).is_number()) {
      // A row also comes here with status "ok" when its condition is not a string or its
      // confidence not a number, as when either is null. Without an "error" entry the reason reads
      // "no condition".
      line += "pumpcard could not read it: " + row->value("error", std::string("no condition"));
    } else {
      // Both types were checked above, so neither get() can throw.
      line += "pumpcard says " + (*row)["condition"].get<std::string>() + " (confidence " +
              fixedDecimalText((*row)["condition_confidence"].get<double>(), 2) + ")";
    }
    text += line + "\n";
  }
  return text;
}

std::string plotterBranchAnswers(const std::string& fileBranchAnswers) {
  std::vector<std::string> lines = answerLines(fileBranchAnswers);
  // Ten answers stay ten, with the last three exchanged for "y" and two blank lines. A script of
  // fewer than three is kept whole and the new ones are added after it.
  if (lines.size() >= 3) lines.resize(lines.size() - 3);
  lines.insert(lines.end(), {"y", "", ""});
  std::string answers;
  for (const std::string& line : lines) answers += line + "\n";
  return answers;
}

int runDemo(const CommandLine& options) {
  const DemoWell& well = bundledDemoWell();
  std::string problem;
  // The tablet script is parsed before any folder is made, so a failure here leaves nothing behind
  // on the disk.
  const std::optional<TabletScript> tablet = parseTabletScript(well.tabletFile, &problem);
  if (!tablet) {
    std::cerr << "pumpcard: the bundled demo well is damaged: " << problem << "\n";
    return 2;
  }
  const fs::path folder = newDemoFolder();
  std::error_code failed;
  fs::create_directories(folder, failed);
  // The drive is laid out only once the folder exists; otherwise the error code still holds the
  // reason for the message below.
  if (!failed) prepareDrive(folder / "drive-c");
  if (failed) {
    std::cerr << "pumpcard: cannot make the demo folder " << folder << ": " << failed.message() << "\n";
    return 2;
  }

  // First the analysis as an operator without a plotter runs it: the report
  // and the spreadsheet file; then the same well drawn on the plotter.
  CommandLine fileRun = options;
  // Starting from a copy of the caller's options lets settings not replaced here, such as the
  // modem lines, still apply.
  fileRun.printer = (folder / "report.prn").string();
  fileRun.driveC = (folder / "drive-c").string();
  fileRun.screenPng = (folder / "screen.png").string();
  fileRun.plotter.clear();
  std::istringstream fileAnswers(well.answers);
  // The traced shape stays on the screen a while before its question is
  // answered (the second answer), so that the card can be seen.
  int status = runBoundProgram(fileRun, RunInput{&fileAnswers, &*tablet, true, kShapeAnswer});

  if (status == 0) {
    // The copy keeps the same drive C. The report gets a name of its own and the screen picture is
    // switched off, so the outputs of the first run are not overwritten.
    CommandLine plotRun = fileRun;
    plotRun.printer = (folder / "report-plotter-run.prn").string();
    plotRun.screenPng.clear();
    plotRun.plotter = (folder / "plot.hpgl").string();
    // The first run has used up its own stream of answers, so this one needs a new stream.
    std::istringstream plotAnswers(plotterBranchAnswers(well.answers));
    status = runBoundProgram(plotRun, RunInput{&plotAnswers, &*tablet, true, kShapeAnswer});
  }

  // Then the digital-card path: the three example wells from their well
  // files and cards, analysed as one batch.
  AnalyseOptions batch;
  batch.out = folder / "analyse";
  batch.html = true;
  for (const DemoDigitalWell& digital : bundledDigitalWells()) {
    const fs::path wellFolder = folder / "digital-cards" / digital.name;
    fs::create_directories(wellFolder, failed);
    // Binary mode writes the bundled bytes unchanged, with no translation of line ends.
    std::ofstream(wellFolder / "well.toml", std::ios::binary) << digital.wellFile;
    std::ofstream(wellFolder / "card.csv", std::ios::binary) << digital.card;
    // The inputs go in the order of bundledDigitalWells(), which the comparison after the batch
    // relies on.
    batch.inputs.push_back(wellFolder / "well.toml");
  }
  // The 0 for a skipped batch only fills the variable, since `status` already holds the failure to
  // return.
  const int batchStatus = status == 0 ? runAnalyse(batch) : 0;
  if (status == 0) {
    // The summary is read whatever the batch returned, so wells that failed are listed too. If the
    // file cannot be opened the text is empty, and each well shows as not analysed.
    std::ifstream summary(batch.out / "summary.json", std::ios::binary);
    const std::string summaryJson{std::istreambuf_iterator<char>(summary), std::istreambuf_iterator<char>()};
    std::cout << "\nThe pump condition each example's card was made with, and pumpcard's call on it:\n"
              << statedAndCalledText(bundledDigitalWells(), summaryJson);
  }

  std::cout << "\nThe demo analysed the example well \"" << well.name << "\". Its outputs are in\n  "
            << folder.string() << "\n"
            << "    report.prn               the printed report (file branch)\n"
            << "    drive-c/123/files/       the spreadsheet file written for LOTUS 1-2-3\n"
            << "    screen.png               the screen with the traced card\n"
            << "    report-plotter-run.prn   the printed report of the plotter run\n"
            << "    plot.hpgl                the HP-GL sent to the plotter\n"
            << "    plot.hpgl-1.svg          the pump card as the plotter drew it\n"
            << "    plot.hpgl-2.svg          the torque curve as the plotter drew it\n"
            << "and the three example wells analysed from their digital cards (pumpcard analyse):\n"
            << "    digital-cards/*/         each well's well.toml and card.csv\n"
            << "    analyse/summary.csv      one row a well: status, figures, pump condition (also summary.json)\n"
            << "    analyse/*/card.svg       surface and downhole cards with the valve events\n"
            << "    analyse/*/torque.svg     torque against crank angle\n"
            << "    analyse/*/well.html      each well's page: its cards, figures and diagnosis\n"
            << "    analyse/*/               report.prn, export.prn, result.json, diagnosis.txt\n"
            << "Open the fleet report of the three wells in a browser:\n  "
            << (batch.out / "index.html").string() << "\n";
  // A batch failure becomes the exit status only when both interactive runs succeeded.
  if (status == 0) status = batchStatus;
  if (status != 0) std::cout << "The demo did not finish: exit status " << status << ".\n";
  return status;
}

}  // namespace pumpcard
