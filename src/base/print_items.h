#pragma once
// Items written to the screen and the ReportPrinter: texts, number items,
// formatted numbers, zone advances and line ends, with the 80-column rule.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/printer.h"
#include "base/screen.h"

namespace pumpcard {

inline constexpr int kLineWidth = 80;
inline constexpr int kZoneWidth = 14;

/// Where the report goes, with the column of its current line (0 after every
/// line end): the printer of the dialogue, or, with no device, the text of a
/// report written as a file (the digital path), byte for byte what the
/// printer would have been sent.
struct ReportPrinter {
  Printer* device = nullptr;
  int column = 0;
  std::string* text = nullptr;  ///< used when `device` is null
};

/// True when an item of `length` characters written at `column` (counted
/// from 0) must start on a new line: it would run past column 80.
bool itemNeedsNewLine(int column, std::size_t length);

/// The blanks a zone advance writes at `column`, or -1 when it writes a line
/// end instead (the next zone would leave less than a zone before column 80).
int zoneAdvanceBlanks(int column);

void printText(Screen& screen, std::string_view text);
void printNumber(Screen& screen, float value);
void printNumber(Screen& screen, double value);
void printNumber(Screen& screen, int16_t value);
void printZone(Screen& screen);
void printLineEnd(Screen& screen);

/// Printer faults end the run: out of paper 27, not answering 24, other 57.
void printText(ReportPrinter& printer, std::string_view text);
void printNumber(ReportPrinter& printer, float value);
void printNumber(ReportPrinter& printer, double value);
void printNumber(ReportPrinter& printer, int16_t value);
void printFormatted(ReportPrinter& printer, std::string_view format, float value);
void printZone(ReportPrinter& printer);
/// Carriage return and line feed.
void printLineEnd(ReportPrinter& printer);

/// The report's separator between blocks: 5 blanks and 33 asterisks, and
/// its line end.
void printSeparator(ReportPrinter& printer);

/// The head of the report: the well name between two separators.
void printReportHeader(ReportPrinter& printer, std::string_view wellName);

/// A line of text on the screen with its line end.
void showLine(Screen& screen, std::string_view text);

}  // namespace pumpcard
