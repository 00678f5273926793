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
  /// The printer as the line after a fault message names it.
  virtual std::string deviceName() const { return "the printer"; }
  /// The system's reason for the last write that failed, or empty.
  virtual std::string failureReason() const { return ""; }
};

/// A printer that keeps what it is sent: the report of a run without paper.
class MemoryPrinter : public Printer {
 public:
  PrinterStatus write(std::string_view bytes) override {
    printed += bytes;
    return PrinterStatus::Ready;
  }
  std::string printed;
};

}  // namespace pumpcard
