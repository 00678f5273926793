/*
 * Holds printed bytes until a line feed comes, appends the finished lines to a file opened at the
 * first write, and turns system errors into printer states.
 */
#include "platform/file_printer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace pumpcard {
namespace {

PrinterStatus statusOfErrno(int code) {
  switch (code) {
    case ENOSPC:
    case EDQUOT:
      return PrinterStatus::OutOfPaper;
    case EAGAIN:
    case ETIMEDOUT:
    case ENXIO:  // a pipe that nobody reads
      return PrinterStatus::NotAnswering;
    default:
      return PrinterStatus::IoError;
  }
}

}  // namespace

FilePrinter::~FilePrinter() {
  // Held bytes imply an open file, since write() opens it before keeping any; failure_ is never
  // cleared, so after one failure the remainder is dropped.
  if (!line_.empty() && failure_.empty()) append(line_);
  if (fd_ >= 0) ::close(fd_);
}

PrinterStatus FilePrinter::write(std::string_view bytes) {
  // A failed open leaves fd_ negative, so the next call tries again, without the bytes of this
  // one.
  if (fd_ < 0) {
    // Without waiting for a reader; once open, writes wait for a slow one.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) {
      const int code = errno;
      failure_ = (code == ENXIO ? "a pipe that nobody reads" : std::generic_category().message(code));
      return statusOfErrno(code);
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  }
  // With "ab" held, "c\nde" appends "abc\n" and leaves "de" held.
  const std::size_t lineEnd = bytes.rfind('\n');
  if (lineEnd == std::string_view::npos) {
    line_ += bytes;
    return PrinterStatus::Ready;
  }
  line_ += bytes.substr(0, lineEnd + 1);
  const PrinterStatus status = append(line_);
  // Runs after a failure too, so a failed line is not sent again.
  line_.assign(bytes.substr(lineEnd + 1));
  return status;
}

PrinterStatus FilePrinter::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      failure_ = (code == EPIPE ? "the reader of the pipe has gone" : std::generic_category().message(code));
      return statusOfErrno(code);
    }
    // The system may take only part; the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return PrinterStatus::Ready;
}

}  // namespace pumpcard
