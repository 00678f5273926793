#pragma once
// The host's side of drive C: a folder tree that the program reads and writes
// through this interface alone, so that a test can stand a drive in memory
// (full, read-only, folders missing) where a real disk would need chmod and
// /dev/full. Folders are named by the host names from the drive's root down;
// the DOS rules (8.3 names, patterns, the current directory) are the DOS
// drive's own and lie above this seam.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pumpcard {

/// The host folders from the drive's root down to one folder.
using DriveFolders = std::vector<std::string>;

/// One entry of a host folder, by its host name.
struct HostEntry {
  std::string name;
  bool isDirectory = false;
};

/// A refusal of the host as DOS numbers it (0: done), with the host's reason.
struct DriveRefusal {
  int16_t errorNumber = 0;
  std::string reason;
};

class Drive {
 public:
  virtual ~Drive() = default;
  /// The entries of a folder, in any order. A folder that is missing or not
  /// a folder is refused with 76, one that cannot be read with 75.
  virtual DriveRefusal readFolder(const DriveFolders& folders, std::vector<HostEntry>& entries) = 0;
  /// Whether the folder exists and is a folder.
  virtual bool isFolder(const DriveFolders& folders) = 0;
  /// The free space of the disk that holds the folder; 0 when unknown.
  virtual std::uint64_t freeBytes(const DriveFolders& folders) = 0;
  /// Opens a file of a folder for output, to replace what it held once it is
  /// closed whole. A file nobody may write, or a folder nobody may write for
  /// a new name, is read-only as the DOS attribute is (75), even for a host
  /// user who could; so is a name that is no plain file (a device, a pipe).
  virtual DriveRefusal openFile(const DriveFolders& folders, const std::string& name, int& handle) = 0;
  /// Writes all of `bytes`; a full disk or a failing device is refused with 57.
  virtual DriveRefusal writeFile(int handle, std::string_view bytes) = 0;
  /// Puts the file on the disk and closes it, and only then lets it take the
  /// place of the old file; the handle is gone in every case.
  virtual DriveRefusal closeFile(int handle) = 0;
  /// Closes a file on the way out of a fault, without checks; the old file
  /// stands as it was.
  virtual void abandonFile(int handle) = 0;
};

}  // namespace pumpcard
