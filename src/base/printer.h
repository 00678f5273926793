#pragma once
// The ReportPrinter's port: bytes out, a status back.

#include <string>
#include <string_view>

namespace pumpcard {

enum class PrinterStatus {
  Ready,
  OutOfPaper,    ///< error 27
  NotAnswering,  ///< error 24
  IoError,       ///< error 57
};

class Printer {
 public:
  virtual ~Printer() = default;
  /// Sends bytes to the printer; anything but Ready means they were not all printed.
  virtual PrinterStatus write(std::string_view bytes) = 0;
  /// What the host said about the last failure, for the fault's detail.
  virtual std::string problem() const { return {}; }
};

}  // namespace pumpcard
