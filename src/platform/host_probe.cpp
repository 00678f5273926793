#include "platform/host_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pumpcard {

PathFacts SystemHostProbe::pathFacts(const std::string& path) {
  PathFacts facts;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    facts.missing = std::strerror(errno);
    return facts;
  }
  facts.isFolder = S_ISDIR(status.st_mode);
  // A folder is read by listing it and written by making a file in it,
  // both of which need it to be searchable.
  const int searchable = facts.isFolder ? X_OK : 0;
  if (::access(path.c_str(), R_OK | searchable) != 0) facts.readProblem = std::strerror(errno);
  if (::access(path.c_str(), W_OK | searchable) != 0) facts.writeProblem = std::strerror(errno);
  return facts;
}

std::vector<std::string> SystemHostProbe::subfolders(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(path, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code statusError;
    if (it->is_directory(statusError)) names.push_back(it->path().filename().string());
  }
  return names;
}

std::string serialOpenReason(int hostError) {
  switch (hostError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no such device";
    case EACCES:
    case EPERM:
      return "no permission (the user must be allowed to use the device, usually through the dialout group)";
    case EBUSY:
      return "busy (another program holds the port)";
    default:
      return std::strerror(hostError);
  }
}

std::string SystemHostProbe::serialPortProblem(const std::string& path) {
  // Not blocking on the opening: a modem port without carrier-detect would
  // otherwise wait for ever.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return serialOpenReason(errno);
  const bool terminal = ::isatty(fd) != 0;
  ::close(fd);
  return terminal ? "" : "not a serial device";
}

}  // namespace pumpcard
