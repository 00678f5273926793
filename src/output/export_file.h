#pragma once
// The spreadsheet export file: the downhole card with
// the crank angles and torques, one comma-separated row per grid step, for a
// spreadsheet to draw its graph from.

#include <string>
#include <string_view>

#include "base/analysis_state.h"
#include "base/devices.h"
#include "base/dos_drive.h"
#include "base/print_items.h"
#include "base/screen.h"

namespace pumpcard {

/// A directory listing on the screen as DOS shows it: a line end; 18 columns
/// an entry (the name in 8, the extension with its point in 4, "<DIR> " or 6
/// blanks), a new line before an entry that would reach column 80, so four a
/// line; a line end; the free bytes as a number item and "Bytes free".
void showListing(Screen& screen, const DriveListing& listing);

/// Row `step` of the ExportFile with its CR LF: the row number, `GridTime`,
/// `PumpPosition`, `PumpLoad` of that grid step, then `CrankAngle` and
/// `Torque` of the card point of the same number, in the delimited form.
std::string exportRow(const AnalysisState& state, int step);

/// The whole ExportFile: rows 1 to GridCount (at most 500).
std::string exportFileText(const AnalysisState& state);

/// The report line that names the file the data was saved under.
void printSavedUnder(ReportPrinter& printer, std::string_view fileName);

/// The file branch of the output: the ExportFile is written to
/// "c:\123\files" under the name the operator types, the report names it,
/// and the run ends when the operator presses Enter (this function returns).
void writeExportFile(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
