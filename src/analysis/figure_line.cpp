/*
 * Prints one figure; the second line end makes the empty line after it.
 */
#include "analysis/figure_line.h"

namespace pumpcard {

void printFigureLine(ReportPrinter& printer, std::string_view format, float value) {
  printFormatted(printer, format, value);
  printLineEnd(printer);
  printLineEnd(printer);
}

}  // namespace pumpcard
