/*
 * Runs DOS file operations against a real host folder, then looks at that folder directly to see
 * what was left there. DriveRun joins a HostDrive to a DosDrive standing in C:\123\files, which is
 * 123/files under the fixture's temporary root, and a test makes one for each simulated run. A
 * file goes through createFile, writeFile and closeFile in that order. New contents take over the
 * name only at the close, so a file dropped before it must leave the folder as it was.
 */
#include "platform/host_drive.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "base/dos_drive.h"
#include "base/fault.h"
#include "support/disk_room.h"
#include "support/error_of.h"
#include "support/temporary_drive.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using testsupport::errorOf;
using testsupport::TemporaryDrive;

/// One run's drive C on the shared folder, in the spreadsheet folder.
struct DriveRun {
  // The drive keeps a pointer to the host member beside it, so host must stay declared first, and
  // a copied DriveRun would still point into the one it was copied from.
  explicit DriveRun(const fs::path& root) : host(root.string()), drive{&host, ""} {
    changeDirectory(drive, "c:\\123\\files", Location::Unknown);
  }
  HostDrive host;
  DosDrive drive;
};

class HostDriveTest : public ::testing::Test {
 protected:
  /// The host names in the spreadsheet folder, hidden ones included.
  std::vector<std::string> hostNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk.root / "123/files")) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no specified order, so they are sorted to compare
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  TemporaryDrive disk;
};

TEST_F(HostDriveTest, TwoRunsSavingOneNameLeaveOneOfTheWholeFiles) {
  // Two runs write the same name in turns; the one that closes last owns
  // the name, and the file is its file from the first byte to the last.
  const std::string longer(20000, 'a');
  // The lengths differ so that a short file laid over the long one would show: 7000 'b' would be
  // followed by 13000 left-over 'a'.
  const std::string shorter(7000, 'b');
  for (const bool longerClosesLast : {false, true}) {
    SCOPED_TRACE(longerClosesLast ? "the longer file closes last" : "the shorter file closes last");
    // The two runs have separate HostDrive objects and share nothing but the folder, as two
    // processes would.
    DriveRun first(disk.root), second(disk.root);
    DriveFile a, b;
    createFile(a, first.drive, "same.prn", Location::Unknown);
    createFile(b, second.drive, "SAME.PRN", Location::Unknown);
    writeFile(a, std::string_view(longer).substr(0, 10000), Location::Unknown);
    writeFile(b, std::string_view(shorter).substr(0, 3000), Location::Unknown);
    writeFile(a, std::string_view(longer).substr(10000), Location::Unknown);
    writeFile(b, std::string_view(shorter).substr(3000), Location::Unknown);
    closeFile(longerClosesLast ? b : a, Location::Unknown);
    closeFile(longerClosesLast ? a : b, Location::Unknown);
    EXPECT_EQ(disk.read("123/files/SAME.PRN"), longerClosesLast ? longer : shorter);
    // A single entry shows that both spellings came to one name and that neither run left a
    // working file behind.
    EXPECT_EQ(hostNames(), std::vector<std::string>{"SAME.PRN"});
  }
}

TEST_F(HostDriveTest, AFileNotWrittenWholeLeavesTheOldFileAsItWas) {
  const struct {
    const char* what;
    std::function<void(DriveFile&)> failAfterOpening;
  } cases[] = {
      {"a full disk", [](DriveFile& file) {
         // The room is limited only until this lambda returns, and 100000 bytes cannot fit in
         // 4096, so the write itself has to fail.
         const testsupport::DiskRoom room(4096);
         EXPECT_EQ(errorOf([&] { writeFile(file, std::string(100000, 'x'), Location::Unknown); }),
                   error::kDeviceIoError);
       }},
      {"a fault before the closing",
       [](DriveFile& file) { writeFile(file, std::string(100000, 'x'), Location::Unknown); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Put back for each case, so the second does not depend on what the first left.
    disk.addFile("123/files/OLD.PRN", "1,2,3\r\n");
    {
      DriveRun run(disk.root);
      // Declared after run and so destroyed before it: the abandoned file goes while its drive
      // still exists.
      DriveFile file;
      createFile(file, run.drive, "old.prn", Location::Unknown);
      c.failAfterOpening(file);
    }  // the file is abandoned, as on the way out of a fault
    EXPECT_EQ(disk.read("123/files/OLD.PRN"), "1,2,3\r\n");
    EXPECT_EQ(hostNames(), std::vector<std::string>{"OLD.PRN"});
  }
}

TEST_F(HostDriveTest, TheNewFileKeepsTheOldOnesPermissions) {
  disk.addFile("123/files/KEPT.PRN", "old");
  // Read and write for the owner alone is narrower than the 0644 a new file gets under the usual
  // umask of 022, so a replacement that did not take over the old bits would show.
  fs::permissions(disk.root / "123/files/KEPT.PRN", fs::perms::owner_read | fs::perms::owner_write);
  DriveRun run(disk.root);
  DriveFile file;
  createFile(file, run.drive, "kept.prn", Location::Unknown);
  writeFile(file, "new", Location::Unknown);
  closeFile(file, Location::Unknown);
  EXPECT_EQ(disk.read("123/files/KEPT.PRN"), "new");
  EXPECT_EQ(fs::status(disk.root / "123/files/KEPT.PRN").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(HostDriveTest, NamesNeverReachOutsideTheDriveThroughLinks) {
  // A folder beside drive C, whose name starts like the drive's own.
  const fs::path outside = disk.root.string() + "-outside";
  // Anything left by a run that stopped early would upset the count of entries made further down.
  fs::remove_all(outside);
  fs::create_directories(outside);
  std::ofstream(outside / "SECRET.PRN") << "outside";
  fs::create_symlink(outside, disk.root / "123/files/OUT");
  fs::create_symlink(outside / "SECRET.PRN", disk.root / "123/files/SECRET.PRN");
  disk.addFile("123/files/REAL.PRN", "inside");
  // A relative target is resolved from the folder holding the link, so this one stays within
  // 123/files.
  fs::create_symlink("REAL.PRN", disk.root / "123/files/ALIAS.PRN");

  DriveRun run(disk.root);
  // The error depends on where the link stands: as a folder on the way it gives path not found,
  // even when ".." steps back out of it, while as the file name itself it gives a path/file access
  // error.
  const struct {
    const char* typed;
    bool changeDirectory;
    int16_t error;
  } refused[] = {
      {"out", true, error::kPathNotFound},
      {"c:\\123\\files\\out\\..\\out", true, error::kPathNotFound},
      {"out\\secret.prn", false, error::kPathNotFound},
      {"out\\new.prn", false, error::kPathNotFound},
      {"secret.prn", false, error::kPathFileAccess},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.typed);
    DriveFile file;
    EXPECT_EQ(errorOf([&] {
                if (c.changeDirectory) changeDirectory(run.drive, c.typed, Location::Unknown);
                else createFile(file, run.drive, c.typed, Location::Unknown);
              }),
              c.error);
    // A refused change of directory must leave the current one untouched, or the cases after it
    // would start from elsewhere.
    EXPECT_EQ(currentDirectoryText(run.drive), "C:\\123\\FILES");
  }
  std::ifstream secret(outside / "SECRET.PRN");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "outside");
  // Still one entry, SECRET.PRN: the attempt at out\new.prn created nothing there, not even a file
  // to be renamed later.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  fs::remove_all(outside);

  // A link that stays inside the drive is followed: the file it names is replaced.
  DriveFile file;
  createFile(file, run.drive, "alias.prn", Location::Unknown);
  writeFile(file, "renewed", Location::Unknown);
  closeFile(file, Location::Unknown);
  EXPECT_EQ(disk.read("123/files/REAL.PRN"), "renewed");
  // The new contents went to the link's target; putting them under the typed name would have
  // turned ALIAS.PRN into a plain file.
  EXPECT_TRUE(fs::is_symlink(disk.root / "123/files/ALIAS.PRN"));
}

TEST_F(HostDriveTest, APipeOrDeviceOfTheNameIsRefusedWithoutWaiting) {
  // A pipe nobody reads would hold an opening for writing for ever.
  ASSERT_EQ(::mkfifo((disk.root / "123/files/PIPE.PRN").c_str(), 0666), 0);
  DriveRun run(disk.root);
  DriveFile file;
  EXPECT_EQ(errorOf([&] { createFile(file, run.drive, "pipe.prn", Location::Unknown); }), error::kPathFileAccess);
  // The refusal must also leave the pipe in place, not replace it with a regular file.
  EXPECT_TRUE(fs::is_fifo(disk.root / "123/files/PIPE.PRN"));
}

}  // namespace
}  // namespace pumpcard
