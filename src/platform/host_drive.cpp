#include "platform/host_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/fault.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

fs::path hostPath(const std::string& root, const DriveFolders& folders) {
  fs::path path(root);
  for (const std::string& folder : folders) path /= folder;
  return path;
}

/// Whether `path`, with every link on it followed, lies inside `root`. A
/// path that does not exist yet is judged by the part of it that does.
bool insideDrive(const std::string& root, const fs::path& path, fs::path* resolved = nullptr) {
  std::error_code error;
  const fs::path base = fs::canonical(root, error);
  if (error) return false;
  const fs::path real = fs::weakly_canonical(path, error);
  if (error) return false;
  auto inner = real.begin();
  for (auto part = base.begin(); part != base.end(); ++part, ++inner) {
    if (inner == real.end() || *inner != *part) return false;
  }
  if (resolved) *resolved = real;
  return true;
}

DriveRefusal outsideRefusal(int16_t number, const fs::path& path) {
  return DriveRefusal{number, path.string() + " leads outside drive C"};
}

/// Puts a folder's entries (a rename, a new name) on the disk.
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

/// Creates a file under a hidden name of `folder` for the file `name`, which
/// a leading point keeps out of every DOS listing: ".NAME.PRN.pumpcard-PID-N".
int createAside(const fs::path& folder, const std::string& name, std::string& writtenAs) {
  static unsigned serial = 0;
  for (;;) {
    writtenAs = (folder / ("." + name + ".pumpcard-" + std::to_string(::getpid()) + "-" +
                           std::to_string(++serial))).string();
    const int fd = ::open(writtenAs.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

/// The DOS error number of a host error met while creating a file.
int16_t createErrorNumber(int hostError) {
  switch (hostError) {
    case ENOENT:
    case ENOTDIR:
      return error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ELOOP:
      return error::kPathFileAccess;
    case EMFILE:
    case ENFILE:
    case ENOSPC:  // no room for one more name, as a full DOS directory
    case EDQUOT:
      return error::kTooManyFiles;
    case ENAMETOOLONG:
      return error::kBadFileName;
    default:
      return error::kDeviceIoError;
  }
}

DriveRefusal hostRefusal(int16_t number, int hostError) {
  return DriveRefusal{number, std::generic_category().message(hostError)};
}

}  // namespace

DriveRefusal HostDrive::readFolder(const DriveFolders& folders, std::vector<HostEntry>& entries) {
  entries.clear();
  const fs::path folder = hostPath(root_, folders);
  if (!insideDrive(root_, folder)) return outsideRefusal(error::kPathNotFound, folder);
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code statusError;
    const bool isDirectory = it->is_directory(statusError);
    entries.push_back(HostEntry{it->path().filename().string(), isDirectory});
  }
  if (!error) return {};
  entries.clear();
  const bool missing = error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
  return DriveRefusal{missing ? error::kPathNotFound : error::kPathFileAccess, error.message()};
}

bool HostDrive::isFolder(const DriveFolders& folders) {
  const fs::path folder = hostPath(root_, folders);
  std::error_code error;
  return insideDrive(root_, folder) && fs::is_directory(folder, error);
}

std::uint64_t HostDrive::freeBytes(const DriveFolders& folders) {
  std::error_code error;
  const fs::space_info space = fs::space(hostPath(root_, folders), error);
  return error ? 0 : space.available;
}

DriveRefusal HostDrive::openFile(const DriveFolders& folders, const std::string& name, int& handle) {
  const fs::path folder = hostPath(root_, folders);
  // A link inside the drive is followed, so the file it names is the one
  // replaced; one that leads out of the drive is refused.
  fs::path target;
  if (!insideDrive(root_, folder)) return outsideRefusal(error::kPathNotFound, folder);
  if (!insideDrive(root_, folder / name, &target)) return outsideRefusal(error::kPathFileAccess, folder / name);
  std::error_code error;
  const bool exists = fs::exists(target, error);
  const fs::path mustBeWritable = exists ? target : target.parent_path();
  const fs::perms permissions = fs::status(mustBeWritable, error).permissions();
  const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (!error && (permissions & writable) == fs::perms::none) {
    return DriveRefusal{error::kPathFileAccess, "read-only " + mustBeWritable.string()};
  }
  if (exists && !fs::is_regular_file(target, error)) {
    // A device, a pipe or a folder: nothing to put a whole file in place of.
    return DriveRefusal{error::kPathFileAccess, target.string() + ": not a plain file"};
  }
  FileAside aside{"", target.string()};
  handle = createAside(target.parent_path(), target.filename().string(), aside.writtenAs);
  if (handle < 0) {
    const int hostError = errno;
    return DriveRefusal{createErrorNumber(hostError),
                        target.string() + ": " + std::generic_category().message(hostError)};
  }
  if (exists) {
    // The new file keeps the old one's permissions.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) ::fchmod(handle, old.st_mode & 07777);
  }
  open_[handle] = aside;
  return {};
}

DriveRefusal HostDrive::writeFile(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(handle, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return hostRefusal(error::kDeviceIoError, errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

DriveRefusal HostDrive::closeFile(int handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return hostRefusal(error::kDeviceIoError, EBADF);
  const FileAside aside = found->second;
  open_.erase(found);
  int hostError = 0;
  if (::fsync(handle) != 0 && errno != EINVAL) hostError = errno;
  if (::close(handle) != 0 && hostError == 0 && errno != EINTR) hostError = errno;
  // Only a whole file on the disk takes the name; the old one stands till then.
  if (hostError == 0 && ::rename(aside.writtenAs.c_str(), aside.target.c_str()) != 0) hostError = errno;
  if (hostError != 0) {
    ::unlink(aside.writtenAs.c_str());
    return hostRefusal(error::kDeviceIoError, hostError);
  }
  syncFolder(fs::path(aside.target).parent_path());
  return {};
}

void HostDrive::abandonFile(int handle) {
  ::close(handle);
  const auto found = open_.find(handle);
  if (found == open_.end()) return;
  ::unlink(found->second.writtenAs.c_str());
  open_.erase(found);
}

std::string defaultDriveRoot() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/pumpcard/drive-c";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.local/share/pumpcard/drive-c";
  return "drive-c";
}

std::string driveCFolder(const std::string& chosenFolder) {
  if (!chosenFolder.empty()) return chosenFolder;
  const std::string root = defaultDriveRoot();
  std::error_code error;
  // A folder the operator has since changed is left as it is.
  if (!fs::exists(root, error) && !error) createDriveFolders(root);
  return root;
}

bool createDriveFolders(const std::string& root) {
  std::error_code spreadsheetError;
  std::error_code wellsError;
  fs::create_directories(fs::path(root) / "123" / "files", spreadsheetError);
  fs::create_directories(fs::path(root) / "wells" / "files", wellsError);
  return !spreadsheetError && !wellsError;
}

}  // namespace pumpcard
