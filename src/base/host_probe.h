#pragma once
// What the start-up checks ask of the host about the paths on the command
// line, before anything is created: whether a path is there, what it is, and
// whether it can be read or written. The host answers with its own reasons
// ("No such file or directory", "Permission denied"); a test answers from a
// table.

#include <string>
#include <vector>

namespace pumpcard {

/// One path as the host sees it. Every reason is the system's own text;
/// an empty reason means "none": the path is there, or can be read, or written.
struct PathFacts {
  std::string missing;       ///< why the path cannot be looked at; empty when it is there
  bool isFolder = false;
  std::string readProblem;   ///< why it cannot be read
  std::string writeProblem;  ///< why it cannot be written (a folder: why no file can be made in it)
};

class HostProbe {
 public:
  virtual ~HostProbe() = default;
  virtual PathFacts pathFacts(const std::string& path) = 0;
  /// The names of the folders directly inside `path` (none when it cannot be read).
  virtual std::vector<std::string> subfolders(const std::string& path) = 0;
  /// Why the serial device at `path` cannot be taken ("no such device",
  /// "no permission", "busy", "not a serial device"), or empty when it can.
  /// The device is opened and let go again at once.
  virtual std::string serialPortProblem(const std::string& path) = 0;
};

}  // namespace pumpcard
