/*
 * Turns texts, numbers and zone advances into output that keeps to 80 columns, on the screen or on
 * the report. Number and formatted items are first made into text, then go through printText,
 * which starts a new line when the whole item would not fit. The screen's column is read from its
 * display, while the report's is counted in printer.column, so report bytes must go through these
 * functions for the count to stay right.
 */
#include "base/print_items.h"

#include <cassert>
#include <string>

#include "base/fault.h"
#include "base/number_text.h"
#include "base/text_columns.h"

namespace pumpcard {
namespace {

// A device takes precedence over the text. The fault cases have no break, so they rely on
// raiseFault not returning.
void sendToPrinter(ReportPrinter& printer, std::string_view bytes) {
  assert(printer.device != nullptr || printer.text != nullptr);
  if (printer.device == nullptr) {
    printer.text->append(bytes);
    return;
  }
  const PrinterStatus status = printer.device->write(bytes);
  if (status == PrinterStatus::Ready) return;
  const std::string reason = printer.device->failureReason();
  std::string cause = printer.device->deviceName() + ": ";
  switch (status) {
    case PrinterStatus::Ready:
      return;
    case PrinterStatus::OutOfPaper:
      raiseFault(error::kOutOfPaper, Location::PrinterWrite, cause + (reason.empty() ? "out of paper" : reason));
    case PrinterStatus::NotAnswering:
      raiseFault(error::kDeviceTimeout, Location::PrinterWrite,
                 cause + (reason.empty() ? "not answering" : reason));
    case PrinterStatus::IoError:
      raiseFault(error::kDeviceIoError, Location::PrinterWrite, cause + (reason.empty() ? "I/O error" : reason));
  }
}

}  // namespace

bool itemNeedsNewLine(int column, std::size_t length) {
  // An item may end exactly at the edge: at column 78 two characters fit, three do not. At column
  // 0 the answer is false for any length, since a new line would give no more room.
  return column > 0 && static_cast<std::size_t>(column) + length > kLineWidth;
}

int zoneAdvanceBlanks(int column) {
  // A column already at a zone start advances a full zone: 0 gives 14 blanks, 52 gives 4. From
  // column 56 on the result is -1, as 56 + 14 + 14 passes 80.
  const int blanks = kZoneWidth - column % kZoneWidth;
  return column + blanks + kZoneWidth >= kLineWidth ? -1 : blanks;
}

void printText(Screen& screen, std::string_view text) {
  if (itemNeedsNewLine(screenColumn(screen), textColumns(text))) screenLineEnd(screen);
  writeScreen(screen, text);
}
void printNumber(Screen& screen, float value) { printText(screen, standardNumberText(value)); }
void printNumber(Screen& screen, double value) { printText(screen, standardNumberText(value)); }
void printNumber(Screen& screen, int16_t value) { printText(screen, standardNumberText(value)); }

void printZone(Screen& screen) {
  const int blanks = zoneAdvanceBlanks(screenColumn(screen));
  if (blanks < 0) {
    screenLineEnd(screen);
  } else {
    writeScreen(screen, std::string(static_cast<std::size_t>(blanks), ' '));
  }
}

void printLineEnd(Screen& screen) { screenLineEnd(screen); }

void printText(ReportPrinter& printer, std::string_view text) {
  if (itemNeedsNewLine(printer.column, textColumns(text))) printLineEnd(printer);
  // The printer ends a line by itself as soon as its 80th character is printed.
  while (!text.empty()) {
    // Room is at least 1 because a full line resets the column at once. From column 0, 200 columns
    // go out as 80, 80 and 40.
    const std::size_t room = static_cast<std::size_t>(kLineWidth - printer.column);
    const std::string_view piece = text.substr(0, bytesOfColumns(text, room));
    sendToPrinter(printer, piece);
    printer.column += static_cast<int>(textColumns(piece));
    text.remove_prefix(piece.size());
    if (printer.column == kLineWidth) printLineEnd(printer);
  }
}
// The blanks around the digits count towards the width: 5 takes three columns, so at column 78 it
// moves to the next line.
void printNumber(ReportPrinter& printer, float value) { printText(printer, standardNumberText(value)); }
void printNumber(ReportPrinter& printer, double value) { printText(printer, standardNumberText(value)); }
void printNumber(ReportPrinter& printer, int16_t value) { printText(printer, standardNumberText(value)); }

void printFormatted(ReportPrinter& printer, std::string_view format, float value) {
  printText(printer, formattedNumber(format, value));
}

void printZone(ReportPrinter& printer) {
  const int blanks = zoneAdvanceBlanks(printer.column);
  if (blanks < 0) {
    printLineEnd(printer);
  } else {
    printText(printer, std::string(static_cast<std::size_t>(blanks), ' '));
  }
}

void printLineEnd(ReportPrinter& printer) {
  sendToPrinter(printer, "\r\n");
  printer.column = 0;
}

void printSeparator(ReportPrinter& printer) {
  printText(printer, "     *********************************");
  printLineEnd(printer);
}

void printReportHeader(ReportPrinter& printer, std::string_view wellName) {
  printSeparator(printer);
  printLineEnd(printer);
  printText(printer, "     ");
  // The name is an item of its own: wider than 75 columns, it starts on a new line without the
  // indent.
  printText(printer, wellName);
  printLineEnd(printer);
  printLineEnd(printer);
  printSeparator(printer);
  printLineEnd(printer);
}

void showLine(Screen& screen, std::string_view text) {
  printText(screen, text);
  printLineEnd(screen);
}

}  // namespace pumpcard
