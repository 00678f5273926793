#include "platform/file_printer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pumpcard {
namespace {

PrinterStatus statusOfErrno(int code) {
  switch (code) {
    case ENOSPC:
    case EDQUOT:
      return PrinterStatus::OutOfPaper;
    case EAGAIN:
    case ETIMEDOUT:
      return PrinterStatus::NotAnswering;
    default:
      return PrinterStatus::IoError;
  }
}

}  // namespace

PrinterStatus FilePrinter::failed(int hostError) {
  failure_ = std::strerror(hostError);
  return statusOfErrno(hostError);
}

FilePrinter::~FilePrinter() {
  if (fd_ >= 0) ::close(fd_);
}

PrinterStatus FilePrinter::write(std::string_view bytes) {
  if (fd_ < 0) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) return failed(errno);
  }
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return PrinterStatus::Ready;
}

}  // namespace pumpcard
