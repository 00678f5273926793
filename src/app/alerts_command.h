#pragma once
// `pumpcard alerts`: the wells whose latest card needs an engineer, a line
// each, for a person or a scheduler that acts on the exit status.

#include <iosfwd>
#include <string>
#include <vector>

namespace pumpcard {

/// Runs `pumpcard alerts [--db PATH|URL] [--since DATE]` (its arguments
/// after "alerts"): a line for each alert of the wells whose latest card is
/// from DATE on (all wells without --since); 1 when there is any alert, 0
/// when there is none, 2 a usage error or a history that could not be had.
int runAlertsCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors);

}  // namespace pumpcard
