#include "platform/host_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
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
  std::error_code error;
  fs::directory_iterator it(hostPath(root_, folders), error);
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
  std::error_code error;
  return fs::is_directory(hostPath(root_, folders), error);
}

std::uint64_t HostDrive::freeBytes(const DriveFolders& folders) {
  std::error_code error;
  const fs::space_info space = fs::space(hostPath(root_, folders), error);
  return error ? 0 : space.available;
}

DriveRefusal HostDrive::openFile(const DriveFolders& folders, const std::string& name, int& handle) {
  const fs::path folder = hostPath(root_, folders);
  const fs::path filePath = folder / name;
  std::error_code error;
  const bool exists = fs::exists(filePath, error);
  const fs::path& mustBeWritable = exists ? filePath : folder;
  const fs::perms permissions = fs::status(mustBeWritable, error).permissions();
  const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (!error && (permissions & writable) == fs::perms::none) {
    return DriveRefusal{error::kPathFileAccess, "read-only " + mustBeWritable.string()};
  }
  handle = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle < 0) {
    const int hostError = errno;
    return DriveRefusal{createErrorNumber(hostError),
                        filePath.string() + ": " + std::generic_category().message(hostError)};
  }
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
  int hostError = 0;
  if (::fsync(handle) != 0 && errno != EINVAL) hostError = errno;
  if (::close(handle) != 0 && hostError == 0 && errno != EINTR) hostError = errno;
  if (hostError != 0) return hostRefusal(error::kDeviceIoError, hostError);
  return {};
}

void HostDrive::abandonFile(int handle) { ::close(handle); }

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
