#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace pumpcard {
namespace {

std::string systemError(int number) { return std::error_code(number, std::generic_category()).message(); }

/// A name no other writer of this process or another one uses at the same
/// time: the process id and a count of this process's part files.
std::filesystem::path partFileFor(const std::filesystem::path& path) {
  static std::atomic<unsigned long> count{0};
  std::string name = ".";
  name.append(path.filename().string()).append(".part-").append(std::to_string(::getpid()));
  name.append("-").append(std::to_string(count.fetch_add(1)));
  return path.parent_path() / name;
}

/// Writes every byte, going on after a signal or a short write.
int writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path part = partFileFor(path);
  const int descriptor = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return "cannot write " + path.string() + ": " + systemError(errno);
  int failure = writeAll(descriptor, bytes);
  // A full disk may show only when the file is closed.
  if (::close(descriptor) != 0 && failure == 0) failure = errno;
  if (failure == 0 && std::rename(part.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(part.c_str());
    return "cannot write " + path.string() + ": " + systemError(failure);
  }
  return "";
}

}  // namespace pumpcard
