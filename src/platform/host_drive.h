#pragma once
// Drive C standing on a folder of the host: the folder tree, its files and
// the free space of its disk, behind the drive interface.
//
// Nothing the operator names reaches outside the drive's folder: a folder or
// file whose links lead out of it is refused as a path the drive does not
// have. A file is written aside, under a hidden name in its own folder that
// no DOS listing shows, and renamed over its name only once it is whole and
// on the disk; until then, and after any failure, the old file stands as it
// was, and two runs saving one name leave one of the two whole files.

#include <map>
#include <string>

#include "base/drive.h"

namespace pumpcard {

class HostDrive : public Drive {
 public:
  explicit HostDrive(std::string root) : root_(std::move(root)) {}
  DriveRefusal readFolder(const DriveFolders& folders, std::vector<HostEntry>& entries) override;
  bool isFolder(const DriveFolders& folders) override;
  std::uint64_t freeBytes(const DriveFolders& folders) override;
  DriveRefusal openFile(const DriveFolders& folders, const std::string& name, int& handle) override;
  DriveRefusal writeFile(int handle, std::string_view bytes) override;
  DriveRefusal closeFile(int handle) override;
  void abandonFile(int handle) override;

 private:
  /// A file being written: the hidden name it is written under, and the
  /// name it takes once it is whole.
  struct FileAside {
    std::string writtenAs;
    std::string target;
  };

  std::string root_;  ///< the host folder that stands for "c:\"
  std::map<int, FileAside> open_;
};

/// Where drive C stands when the command line names no folder:
/// $XDG_DATA_HOME/pumpcard/drive-c, else ~/.local/share/pumpcard/drive-c,
/// else "drive-c" in the working folder.
std::string defaultDriveRoot();

/// The host folder for drive C: the one the command line chose, else the
/// default, which is given the program's two folders the first time it is used.
std::string driveCFolder(const std::string& chosenFolder);

/// Creates the program's two folders, "123\files" (spreadsheet files) and
/// "wells\files" (the program's own), under `root` where they are missing.
/// Returns false when they could not be made.
bool createDriveFolders(const std::string& root);

}  // namespace pumpcard
