#pragma once
// The ReportPrinter as a file: bytes are appended, like pages on a printer
// that keep what was printed before.

#include <cstdio>
#include <string>

#include "base/printer.h"

namespace pumpcard {

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;
  /// Opens the file on the first write. No space on the device (the printer's
  /// out of paper) is OutOfPaper, a device that stops accepting is
  /// NotAnswering, any other failure IoError.
  PrinterStatus write(std::string_view bytes) override;
  std::string deviceName() const override { return "printer file " + path_; }
  std::string failureReason() const override { return failure_; }

 private:
  PrinterStatus failed(int hostError);

  std::string path_;
  int fd_ = -1;
  std::string failure_;  ///< the system's text for the last failed write
};

/// A printer that keeps what it prints, for tests.
}  // namespace pumpcard
