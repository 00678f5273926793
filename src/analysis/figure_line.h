#pragma once
// A figure of an analysis block on the report: its formatted number on a line
// of its own, then an empty line.

#include <string_view>

#include "base/print_items.h"

namespace pumpcard {

/// The formatted number of `format` with `value`, a line end and an empty line.
void printFigureLine(ReportPrinter& printer, std::string_view format, float value);

}  // namespace pumpcard
