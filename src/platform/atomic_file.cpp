#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

/// The system's reason for an error number; the file size limit, whose
/// own text ("File too large") does not say what limit, is named.
std::string systemError(int number) {
  const std::string text = std::error_code(number, std::generic_category()).message();
  if (number == EFBIG) return text + " (the file size limit of the process, ulimit -f, is reached)";
  return text;
}

FileWrite refusal(const fs::path& path, int error) { return {"cannot write " + path.string() + ": " + systemError(error), error}; }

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

/// Creates `part` exclusively in the folder open as `folder` (or from the
/// working folder, AT_FDCWD) and writes `bytes` into it whole; the error
/// number, or 0. A part file that fails is removed.
int writeNewFile(int folder, const char* part, std::string_view bytes) {
  const int descriptor = ::openat(folder, part, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return errno;
  int failure = writeAll(descriptor, bytes);
  // A full disk may show only when the file is closed.
  if (::close(descriptor) != 0 && failure == 0) failure = errno;
  if (failure != 0) ::unlinkat(folder, part, 0);
  return failure;
}

void closeDescriptor(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

/// Removes every name in the folder open as `folder` (found at `path`, for
/// a subfolder's removal), its listing read from the start; whether it is
/// empty after. Each name is removed as the listing gives it, with no probe
/// first: a file goes with one unlink, and only what the listing calls a
/// folder, or what refuses the unlink as one, is removed whole. A name
/// removed never hides one not yet listed, but a listing that came in more
/// than one piece is read once more, to be sure that nothing was passed by.
bool emptyFolder(int folder, const fs::path& path, bool fromStart) {
  alignas(dirent64) char listing[16384];
  for (int pass = 0; pass < 4; ++pass) {
    if ((fromStart || pass > 0) && ::lseek(folder, 0, SEEK_SET) != 0) return false;
    int pieces = 0;
    for (;;) {
      const ssize_t size = ::getdents64(folder, listing, sizeof listing);
      if (size < 0) return false;
      if (size == 0) break;
      ++pieces;
      for (ssize_t at = 0; at < size;) {
        const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (entry->d_type != DT_DIR) {
          if (::unlinkat(folder, name, 0) == 0) continue;
          if (errno != EISDIR && errno != EPERM) return false;
        }
        std::error_code error;
        fs::remove_all(path / name, error);
        if (error) return false;
      }
    }
    if (pieces <= 1) return true;
  }
  return false;
}

/// The process id of a part name ".NAME.part-PID-N", or 0 when the name is
/// none; with `names`, only a part of one of these targets counts.
long partOwner(const std::string& entry, const std::vector<std::string>& names) {
  if (entry.size() < 2 || entry[0] != '.') return 0;
  const std::size_t marker = entry.rfind(".part-");
  if (marker == std::string::npos || marker == 0) return 0;
  const std::string target = entry.substr(1, marker - 1);
  if (!names.empty()) {
    bool named = false;
    for (const std::string& name : names) named = named || name == target;
    if (!named) return 0;
  }
  const std::string rest = entry.substr(marker + 6);
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 == rest.size()) return 0;
  if (rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos) {
    return 0;
  }
  return std::stol(rest.substr(0, dash));
}

bool processRuns(long pid) { return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

bool isNoRoomError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

std::string partNameFor(std::string_view name) {
  static std::atomic<unsigned long> count{0};
  std::string part = ".";
  part.append(name).append(".part-").append(std::to_string(::getpid()));
  part.append("-").append(std::to_string(count.fetch_add(1)));
  return part;
}

fs::path partPathFor(const fs::path& path) { return path.parent_path() / partNameFor(path.filename().string()); }

std::string writeFileAtomically(const fs::path& path, std::string_view bytes) {
  return writeFilesAtomically({{path, bytes}}).failure;
}

FileWrite writeFilesAtomically(const std::vector<std::pair<fs::path, std::string_view>>& files) {
  std::vector<fs::path> parts;
  for (const auto& [path, bytes] : files) {
    parts.push_back(partPathFor(path));
    const int failure = writeNewFile(AT_FDCWD, parts.back().c_str(), bytes);
    if (failure != 0) {
      parts.pop_back();
      for (const fs::path& part : parts) ::unlink(part.c_str());
      return refusal(path, failure);
    }
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (std::rename(parts[k].c_str(), files[k].first.c_str()) != 0) {
      const int failure = errno;
      for (std::size_t rest = k; rest < files.size(); ++rest) ::unlink(parts[rest].c_str());
      return refusal(files[k].first, failure);
    }
  }
  return {};
}

FileWrite replaceFolderAtomically(const fs::path& folder, const FolderFiles& files) {
  FolderAside aside(folder.parent_path());
  return aside.replace(folder.filename().string(), files);
}

FolderAside::~FolderAside() {
  letGo();
  closeDescriptor(parentDescriptor_);
}

void FolderAside::letGo() {
  if (asideName_.empty()) return;
  closeDescriptor(asideDescriptor_);
  if (::unlinkat(parentDescriptor_, asideName_.c_str(), AT_REMOVEDIR) != 0) {
    std::error_code ignored;
    fs::remove_all(parent_ / asideName_, ignored);
  }
  asideName_.clear();
}

void FolderAside::clear() {
  if (emptyFolder(asideDescriptor_, parent_ / asideName_, asideListed_)) {
    asideListed_ = true;
    return;
  }
  // What cannot be emptied is no place for the next folder's files.
  letGo();
}

void FolderAside::takeOldFolder() {
  closeDescriptor(asideDescriptor_);  // the new folder, now in its place
  asideDescriptor_ = ::openat(parentDescriptor_, asideName_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  asideListed_ = false;
  if (asideDescriptor_ < 0) {
    letGo();
    return;
  }
  clear();
}

FileWrite FolderAside::replace(const std::string& name, const FolderFiles& files) {
  assert(!name.empty() && name.find('/') == std::string::npos);
  const auto refused = [&](int error) { return refusal(parent_ / name, error); };
  if (parentDescriptor_ < 0) {
    // A folder named with no parent is one of the working folder.
    parentDescriptor_ = ::open(parent_.empty() ? "." : parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentDescriptor_ < 0) return refused(errno);
  }
  struct stat old {};
  const bool oldThere = ::fstatat(parentDescriptor_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (oldThere && !S_ISDIR(old.st_mode)) return refused(ENOTDIR);
  if (asideName_.empty()) {
    std::string made = partNameFor("folder");
    if (::mkdirat(parentDescriptor_, made.c_str(), 0777) != 0) return refused(errno);
    asideName_ = std::move(made);
    asideDescriptor_ = ::openat(parentDescriptor_, asideName_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    asideListed_ = false;
    if (asideDescriptor_ < 0) {
      const int failure = errno;
      letGo();
      return refused(failure);
    }
  }
  for (const auto& [file, bytes] : files) {
    const int failure = writeNewFile(asideDescriptor_, file.c_str(), bytes);
    if (failure != 0) {
      clear();
      return refusal(parent_ / name / file, failure);
    }
  }
  const int parent = parentDescriptor_;
  if (!oldThere) {
    if (::renameat(parent, asideName_.c_str(), parent, name.c_str()) == 0) {
      closeDescriptor(asideDescriptor_);
      asideName_.clear();
      return {};
    }
  } else if (::renameat2(parent, asideName_.c_str(), parent, name.c_str(), RENAME_EXCHANGE) == 0) {
    takeOldFolder();
    return {};
  } else if (errno == EINVAL || errno == ENOSYS) {
    // A file system that cannot exchange two names: the old folder goes
    // aside first, so the place is for a moment empty but never mixed.
    std::string previous = partNameFor(name);
    if (::renameat(parent, name.c_str(), parent, previous.c_str()) == 0) {
      if (::renameat(parent, asideName_.c_str(), parent, name.c_str()) == 0) {
        asideName_ = std::move(previous);
        takeOldFolder();
        return {};
      }
      const int failure = errno;
      ::renameat(parent, previous.c_str(), parent, name.c_str());
      clear();
      return refused(failure);
    }
  }
  const int failure = errno;
  clear();
  return refused(failure);
}

void withdrawFolder(const fs::path& folder) {
  const fs::path aside = partPathFor(folder);
  std::error_code ignored;
  if (std::rename(folder.c_str(), aside.c_str()) == 0) fs::remove_all(aside, ignored);
}

int removeStaleParts(const fs::path& folder, const std::vector<std::string>& names) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const long owner = partOwner(it->path().filename().string(), names);
    if (owner <= 0 || processRuns(owner)) continue;
    std::error_code ignored;
    if (fs::remove_all(it->path(), ignored) > 0) ++removed;
  }
  return removed;
}

FileWrite FileAside::refused(int error) { return refusal(path_, error); }

FileWrite FileAside::open(const fs::path& path) {
  abandon();
  path_ = path;
  part_ = partPathFor(path);
  length_ = 0;
  descriptor_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor_ < 0) return refused(errno);
  return {};
}

FileWrite FileAside::append(std::string_view bytes) {
  if (descriptor_ < 0) return refused(EBADF);
  const int failure = writeAll(descriptor_, bytes);
  if (failure == 0) {
    length_ += bytes.size();
    return {};
  }
  // What went of the piece is taken back; the file ends on the last whole one.
  truncate(length_);
  return refused(failure);
}

FileWrite FileAside::truncate(std::uint64_t length) {
  if (descriptor_ < 0) return refused(EBADF);
  if (::ftruncate(descriptor_, static_cast<off_t>(length)) != 0 ||
      ::lseek(descriptor_, static_cast<off_t>(length), SEEK_SET) < 0) {
    return refused(errno);
  }
  length_ = length;
  return {};
}

FileWrite FileAside::commit() {
  if (descriptor_ < 0) return refused(EBADF);
  const int descriptor = descriptor_;
  descriptor_ = -1;
  int failure = ::close(descriptor) != 0 ? errno : 0;
  if (failure == 0 && std::rename(part_.c_str(), path_.c_str()) != 0) failure = errno;
  if (failure == 0) return {};
  ::unlink(part_.c_str());
  return refused(failure);
}

void FileAside::abandon() {
  if (descriptor_ < 0) return;
  ::close(descriptor_);
  descriptor_ = -1;
  ::unlink(part_.c_str());
}

}  // namespace pumpcard
