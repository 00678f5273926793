#pragma once
// The one way a run ends on a fault: an error number with its meaning, and a
// location number that leads a reader to the step where it happened.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/fault_location.h"

namespace pumpcard {

/// Error numbers of the faults that end a run.
namespace error {
inline constexpr int16_t kInvalidOperation = 5;
inline constexpr int16_t kOverflow = 6;
inline constexpr int16_t kDivisionByZero = 11;
inline constexpr int16_t kDeviceTimeout = 24;
inline constexpr int16_t kOutOfPaper = 27;
inline constexpr int16_t kFileNotFound = 53;
inline constexpr int16_t kFileAlreadyOpen = 55;
inline constexpr int16_t kDeviceIoError = 57;
inline constexpr int16_t kBadFileName = 64;
inline constexpr int16_t kTooManyFiles = 67;
inline constexpr int16_t kDeviceUnavailable = 68;
inline constexpr int16_t kBufferOverflow = 69;
inline constexpr int16_t kPathFileAccess = 75;
inline constexpr int16_t kPathNotFound = 76;
}  // namespace error

/// A fault that ends the run. The top level shows "Error", the number,
/// " at pgm-ctr:" and the location, closes every channel and exits non-zero.
struct Fault : std::runtime_error {
  Fault(int16_t errorNumber, Location location, const std::string& detail = "");
  int16_t errorNumber;
  Location location;
  /// The device or file and the system's reason ("printer file report.prn:
  /// No space left on device"), shown on a line of its own on standard
  /// error after the fault message, never in it; empty for a fault of the
  /// arithmetic, which has no device behind it.
  std::string detail;
};

[[noreturn]] void raiseFault(int16_t errorNumber, Location location, const std::string& detail = "");

/// An end of the run that is not a fault: "Error in Interpolation", a closed
/// keyboard, Ctrl-C, a simulated device that has nothing more to say.
/// The message (if any) has already been shown or is shown by the top level.
struct RunEnded : std::runtime_error {
  RunEnded(int exitStatus, const std::string& message);
  int exitStatus;
};

/// The fault message as the screen shows it, without the leading line end:
/// "Error 11  at pgm-ctr: 512 ".
std::string faultMessage(const Fault& fault);

}  // namespace pumpcard
