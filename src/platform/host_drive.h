#pragma once
// Drive C standing on a folder of the host: the folder tree, its files and
// the free space of its disk, behind the drive interface.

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
  std::string root_;  ///< the host folder that stands for "c:\"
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
