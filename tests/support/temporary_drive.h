#pragma once
// A drive C on a fresh temporary folder, with the program's two folders, for
// tests of the phases that use the disk. The folder goes with the object.

#include "platform/host_drive.h"
#include "support/temporary_folder.h"

namespace pumpcard::testsupport {

struct TemporaryDrive : TemporaryFolder {
  TemporaryDrive() { createDriveFolders(root.string()); }
};

}  // namespace pumpcard::testsupport
