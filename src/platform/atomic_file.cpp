#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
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

/// Creates `part` exclusively and writes `bytes` into it whole; the error
/// number, or 0. A part file that fails is removed.
int writeNewFile(const fs::path& part, std::string_view bytes) {
  const int descriptor = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return errno;
  int failure = writeAll(descriptor, bytes);
  // A full disk may show only when the file is closed.
  if (::close(descriptor) != 0 && failure == 0) failure = errno;
  if (failure != 0) ::unlink(part.c_str());
  return failure;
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

fs::path partPathFor(const fs::path& path) {
  static std::atomic<unsigned long> count{0};
  std::string name = ".";
  name.append(path.filename().string()).append(".part-").append(std::to_string(::getpid()));
  name.append("-").append(std::to_string(count.fetch_add(1)));
  return path.parent_path() / name;
}

std::string writeFileAtomically(const fs::path& path, std::string_view bytes) {
  return writeFilesAtomically({{path, bytes}}).failure;
}

FileWrite writeFilesAtomically(const std::vector<std::pair<fs::path, std::string_view>>& files) {
  std::vector<fs::path> parts;
  for (const auto& [path, bytes] : files) {
    parts.push_back(partPathFor(path));
    const int failure = writeNewFile(parts.back(), bytes);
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
  return aside.replace(folder, files);
}

FolderAside::~FolderAside() {
  std::error_code ignored;
  if (!aside_.empty()) fs::remove_all(aside_, ignored);
}

void FolderAside::clear() {
  std::error_code error;
  for (fs::directory_iterator it(aside_, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code removal;
    fs::remove_all(it->path(), removal);
    if (removal) error = removal;
  }
  if (error || !fs::is_empty(aside_, error)) {
    // What cannot be emptied is no place for the next folder's files.
    fs::remove_all(aside_, error);
    aside_.clear();
  }
}

FileWrite FolderAside::replace(const fs::path& folder, const FolderFiles& files) {
  assert(folder.parent_path() == parent_);
  struct stat old {};
  const bool oldThere = ::lstat(folder.c_str(), &old) == 0;
  if (oldThere && !S_ISDIR(old.st_mode)) return refusal(folder, ENOTDIR);
  if (aside_.empty()) {
    const fs::path made = partPathFor(parent_ / "folder");
    if (::mkdir(made.c_str(), 0777) != 0) return refusal(folder, errno);
    aside_ = made;
  }
  for (const auto& [name, bytes] : files) {
    const int failure = writeNewFile(aside_ / name, bytes);
    if (failure != 0) {
      clear();
      return refusal(folder / name, failure);
    }
  }
  if (!oldThere) {
    if (std::rename(aside_.c_str(), folder.c_str()) == 0) {
      aside_.clear();
      return {};
    }
  } else if (::renameat2(AT_FDCWD, aside_.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) {
    clear();  // of the old folder's files, now aside
    return {};
  } else if (errno == EINVAL || errno == ENOSYS) {
    // A file system that cannot exchange two names: the old folder goes
    // aside first, so the place is for a moment empty but never mixed.
    const fs::path previous = partPathFor(folder);
    if (std::rename(folder.c_str(), previous.c_str()) == 0) {
      if (std::rename(aside_.c_str(), folder.c_str()) == 0) {
        aside_ = previous;
        clear();
        return {};
      }
      const int failure = errno;
      std::rename(previous.c_str(), folder.c_str());
      clear();
      return refusal(folder, failure);
    }
  }
  const int failure = errno;
  clear();
  return refusal(folder, failure);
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
