/*
 * Sends the downhole card to a comma-separated file, asking for a name until the drive has taken
 * the whole text, and then notes that name in the printed report. writeExportFile leads: it shows
 * what the folder holds, builds the text once and tries it under each name typed. One row routine
 * serves both the whole file and the single row of exportRow, so the two cannot differ in format.
 */
#include "output/export_file.h"

#include <algorithm>

#include "base/fault.h"
#include "base/number_text.h"
#include "base/print_items.h"
#include "base/prompted_input.h"

namespace pumpcard {
namespace {

// The width of one listingEntryText: 8 for the name, 4 for the extension with its point, 6 for the
// directory mark. Change them together.
constexpr int kListingEntryWidth = 18;

/// Why the drive would not take the file, in the operator's words.
std::string exportRefusal(int16_t errorNumber) {
  switch (errorNumber) {
    case error::kPathNotFound:
      return "no such folder (error 76)";
    case error::kPathFileAccess:
      return "read-only, or a folder of that name (error 75)";
    case error::kBadFileName:
      return "not a valid file name (error 64)";
    case error::kTooManyFiles:
      return "no free file handle or no room for the name (error 67)";
    default:
      return "the disk is full or failing (error " + std::to_string(errorNumber) + ")";
  }
}

std::string listingEntryText(const DriveEntry& entry) {
  std::string text = entry.name;
  text.resize(8, ' ');
  std::string extension = entry.extension.empty() ? "" : "." + entry.extension;
  extension.resize(4, ' ');
  return text + extension + (entry.isDirectory ? "<DIR> " : "      ");
}

/// Row `step` of the ExportFile put at the end of `rows`.
void appendExportRow(std::string& rows, const AnalysisState& state, int step) {
  // Room for six numbers and the line end. The five commas have no room of their own and must fit
  // in what the numbers leave, and a further column needs a further kNumberTextRoom.
  char row[6 * kNumberTextRoom + 2];
  char* at = writeDelimitedNumberText(row, static_cast<int16_t>(step));
  for (const float value : {state.GridTime[step], state.PumpPosition[static_cast<std::size_t>(step)], state.PumpLoad[static_cast<std::size_t>(step)],
                            state.CrankAngle[step], state.Torque[step]}) {
    *at++ = ',';
    at = writeDelimitedNumberText(at, value);
  }
  *at++ = '\r';
  *at++ = '\n';
  rows.append(row, static_cast<std::size_t>(at - row));
}

}  // namespace

void writeExportFile(Devices& devices, AnalysisState& state) {
  Screen& screen = devices.screen;
  clearScreen(screen);
  printText(screen, "Your downhole dynagraph data will be sent to a LOTUS 1-2-3 file");
  printLineEnd(screen);
  printText(screen, "where a graph can be made.");
  printLineEnd(screen);

  // Comes before the listing, whose pattern names no folder. It stands outside the try below, so a
  // Fault here goes to the caller and does not ask for another name.
  changeDirectory(devices.drive, "c:\\123\\files", Location::ExportDirectory);
  // An empty folder lists nothing; the operator still gets to name the file.
  showListing(screen, listDirectory(devices.drive, "*.prn", Location::ExportListing));

  const std::string rows = exportFileText(state);
  // A name the drive refuses, or a file it cannot take whole, costs the
  // operator one more name, not the analysis.
  for (;;) {
    // The question is asked outside the try, so a closed keyboard or an interrupt leaves the loop
    // instead of asking again.
    state.ExportFileName =
        promptText(screen, devices.keyboard, "LOTUS file for Downhole Pump Card?", PromptForm::Comma);
    try {
      DriveFile file;
      createFile(file, devices.drive, state.ExportFileName, Location::ExportCreate);
      writeFile(file, rows, Location::ExportWrite);
      // A failure to close counts like a failed write: the loop ends only once this call has
      // returned.
      closeFile(file, Location::ExportClose);
      break;
    } catch (const Fault& fault) {
      showLine(screen, "Cannot write " + state.ExportFileName + ": " + exportRefusal(fault.errorNumber));
    }
  }
  // Only a file that is whole on the disk is named in the report.
  printSavedUnder(devices.printer, state.ExportFileName);

  Answer answer = promptedInput(screen, devices.keyboard, "Press enter to return to system.", PromptForm::Comma);
  // The answer serves as a pause and its value is dropped.
  readNumberItem(answer);
  clearScreen(screen);
}

void showListing(Screen& screen, const DriveListing& listing) {
  printLineEnd(screen);
  for (const DriveEntry& entry : listing.entries) {
    // An entry is never split over two lines; one whose end would equal kLineWidth already starts
    // a new line.
    if (screenColumn(screen) + kListingEntryWidth >= kLineWidth) printLineEnd(screen);
    writeScreen(screen, listingEntryText(entry));
  }
  printLineEnd(screen);
  printNumber(screen, static_cast<double>(listing.freeBytes));
  printText(screen, "Bytes free");
  printLineEnd(screen);
}

std::string exportFileText(const AnalysisState& state) {
  std::string rows;
  // The count is held to kCardPoints, and rows run from 1, so element 0 of the arrays is not
  // exported. A negative count gives an empty text, and the max below keeps it from turning into a
  // huge unsigned reserve.
  const int steps = std::min<int>(state.GridCount, kCardPoints);
  rows.reserve(static_cast<std::size_t>(std::max(steps, 0)) * 100);
  for (int k = 1; k <= steps; ++k) appendExportRow(rows, state, k);
  return rows;
}

void printSavedUnder(ReportPrinter& printer, std::string_view fileName) {
  printText(printer, "      Data saved under:");
  printZone(printer);
  printText(printer, fileName);
  printLineEnd(printer);
}

std::string exportRow(const AnalysisState& state, int step) {
  std::string row;
  appendExportRow(row, state, step);
  return row;
}

}  // namespace pumpcard
