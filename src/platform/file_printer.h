#pragma once
// The ReportPrinter as a file: bytes are appended, like pages on a printer
// that keep what was printed before.
//
// Each line goes to the file in one append, with its line end, so that runs
// printing to one file at once interleave whole lines and never pieces of
// them. The file is opened without waiting: a pipe nobody reads is a printer
// that does not answer, not a run that hangs. A reader that goes away while
// the report is printed is an I/O error of the printer (the program ignores
// the signal a write to such a pipe would otherwise end it with).

#include <cstdio>
#include <string>

#include "base/printer.h"

namespace pumpcard {

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  /// Prints what is left of an unfinished line.
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;
  /// Opens the file on the first write and holds the bytes of a line until
  /// its line feed. No space on the device (the printer's out of paper) is
  /// OutOfPaper, a device that stops accepting or a pipe without a reader
  /// is NotAnswering, any other failure IoError.
  PrinterStatus write(std::string_view bytes) override;
  std::string deviceName() const override { return "printer file " + path_; }
  std::string failureReason() const override { return failure_; }

 private:
  PrinterStatus append(std::string_view bytes);

  std::string path_;
  int fd_ = -1;
  std::string line_;     ///< the bytes of the line being printed
  std::string failure_;  ///< the system's text for the last failed write
};

/// A printer that keeps what it prints, for tests.
}  // namespace pumpcard
