/*
 * Builds the two exceptions that end a run, and words a fault in two ways: with its detail for
 * what(), without it for the screen.
 */
#include "base/fault.h"

#include "base/number_text.h"

namespace pumpcard {

Fault::Fault(int16_t errorNumber_, Location location_, const std::string& detail_)
    : std::runtime_error("Error " + std::to_string(errorNumber_) + " at location " +
                         std::to_string(static_cast<int16_t>(location_)) +
                         (detail_.empty() ? "" : ": " + detail_)),
      errorNumber(errorNumber_),
      location(location_),
      detail(detail_) {}

void raiseFault(int16_t errorNumber, Location location, const std::string& detail) {
  throw Fault(errorNumber, location, detail);
}

RunEnded::RunEnded(int exitStatus_, const std::string& message)
    : std::runtime_error(message), exitStatus(exitStatus_) {}

std::string faultMessage(const Fault& fault) {
  // The number text brings its own blanks, " 11 " for 11, so "Error" needs none after it and two
  // stand before "at".
  return "Error" + standardNumberText(fault.errorNumber) + " at pgm-ctr:" +
         standardNumberText(static_cast<int16_t>(fault.location));
}

}  // namespace pumpcard
