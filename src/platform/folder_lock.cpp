/*
 * Guards a folder with an flock on a file inside it. take() opens and locks the file, checks that
 * the name still leads to it, and only then writes the pid and keeps the descriptor. A refused
 * take() reads that pid back to name the holder. descriptor_ is 0 or more only while the lock is
 * held, which release() relies on.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace pumpcard {
namespace {

std::string systemError(int number) { return std::error_code(number, std::generic_category()).message(); }

// Reads the first line only, without its newline; a file that cannot be opened gives an empty
// string.
std::string wholeText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  std::getline(in, text);
  return text;
}

}  // namespace

std::string lockHolderText(const std::string& lockText) {
  const std::size_t end = lockText.find_first_not_of("0123456789");
  const std::string pid = lockText.substr(0, end);
  // "1234\n" gives "1234"; text that starts with no digit, or with more than nine, names no
  // process.
  if (pid.empty() || pid.size() > 9) return {};
  const std::string comm = wholeText("/proc/" + pid + "/comm");
  return "process " + pid + (comm.empty() ? "" : " (" + comm + ")");
}

bool FolderLock::take(const std::filesystem::path& folder, const std::string& name) {
  // Must come before path_ changes, since release() unlinks whatever path_ names.
  release();
  failure_.clear();
  path_ = folder / name;
  // A holder that lets go removes the file; a taker that locked the file
  // just removed holds nothing, so it looks again until the file it locked
  // is the one under the name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Without O_TRUNC, a taker about to be refused leaves the holder's pid readable.
    const int descriptor = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor < 0) {
      failure_ = systemError(errno);
      return false;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      // Saved because close() may overwrite errno.
      const int error = errno;
      ::close(descriptor);
      if (error != EWOULDBLOCK) {
        failure_ = systemError(error);
        return false;
      }
      // The text is still empty if the holder has locked the file but not yet written its pid.
      const std::string holder = lockHolderText(wholeText(path_));
      failure_ = holder.empty() ? "in use by another process" : "in use by " + holder;
      return false;
    }
    struct stat locked {};
    struct stat named {};
    if (::fstat(descriptor, &locked) == 0 && ::stat(path_.c_str(), &named) == 0 && locked.st_ino == named.st_ino &&
        locked.st_dev == named.st_dev) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(descriptor, 0) != 0 || ::write(descriptor, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
        failure_ = systemError(errno);
        ::close(descriptor);
        ::unlink(path_.c_str());
        return false;
      }
      descriptor_ = descriptor;
      return true;
    }
    ::close(descriptor);
  }
  failure_ = "the lock file keeps changing";
  return false;
}

// Unlinks while still holding the lock; closing first would let another process lock the file and
// then lose its name. Calling it again does nothing.
void FolderLock::release() {
  if (descriptor_ < 0) return;
  ::unlink(path_.c_str());
  ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace pumpcard
