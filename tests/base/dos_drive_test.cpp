/*
 * Tests a DOS-style drive C: that lives in a folder of the host: changing directory, listing,
 * creating and writing files, and setting up the default folder. The fixture tests send DOS paths
 * through a DosDrive, which reaches a temporary folder through a HostDrive, and then look at the
 * result from the DOS side or directly on the host. The current directory is state kept in the
 * drive, so relative names depend on the changeDirectory calls before them. Failures are compared
 * as error numbers obtained through errorOf.
 */
#include "base/dos_drive.h"
#include "platform/host_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/fault.h"
#include "support/disk_room.h"
#include "support/error_of.h"
#include "support/temporary_drive.h"

namespace pumpcard {
namespace {

using testsupport::errorOf;
using testsupport::TemporaryDrive;

// Gives each test a fresh temporary drive whose current directory is C:\123\FILES, the place from
// which the relative paths in the tests are resolved.
class DosDriveTest : public ::testing::Test {
 protected:
  // The members are fully built before this body runs, although they are declared further down.
  // The temporary drive must already hold 123/files, since changing to a missing folder is a
  // fault.
  DosDriveTest() {
    changeDirectory(drive, "c:\\123\\files", Location::Unknown);
  }

  // Flattens the entries into comparable strings: the point appears only with an extension, and a
  // folder ends in a slash, so "./" and "../" are the two dot entries. The order of the listing is
  // kept and is therefore tested too.
  std::vector<std::string> listedNames(std::string_view pattern) {
    std::vector<std::string> names;
    for (const DriveEntry& entry : listDirectory(drive, pattern, Location::Unknown).entries) {
      names.push_back(entry.name + (entry.extension.empty() ? "" : "." + entry.extension) +
                      (entry.isDirectory ? "/" : ""));
    }
    return names;
  }

  // The order of these three matters: host takes the root path of disk, and drive keeps the
  // address of host. Destruction runs backwards, so neither is gone while the next still refers to
  // it.
  TemporaryDrive disk;
  HostDrive host{disk.root.string()};
  DosDrive drive{&host, ""};
};

TEST_F(DosDriveTest, ChangingDirectoryFollowsDosPaths) {
  const struct {
    std::string_view from;
    std::string_view path;
    std::string_view current;
  } cases[] = {
      {"\\", "c:\\wells\\files", "C:\\WELLS\\FILES"},
      {"\\", "C:/WELLS/FILES", "C:\\WELLS\\FILES"},  // any case, either separator
      {"c:\\123\\files", "..\\..\\wells", "C:\\WELLS"},
      {"c:\\123\\files", "..\\..\\..\\..\\..", "C:\\"},  // ".." at the root stays at the root
      {"c:\\123\\files", "\\", "C:\\"},
      {"c:\\123\\files", "c:", "C:\\123\\FILES"},
      {"c:\\123", "files\\", "C:\\123\\FILES"},  // a trailing separator is harmless
  };
  for (const auto& c : cases) {
    // Every row starts from an absolute path, so the directory left by the row before has no
    // influence.
    changeDirectory(drive, c.from, Location::Unknown);
    changeDirectory(drive, c.path, Location::Unknown);
    EXPECT_EQ(currentDirectoryText(drive), c.current) << c.path;
  }
}

TEST_F(DosDriveTest, MissingFoldersAreError76AndKeepTheCurrentDirectory) {
  disk.addFile("123/files/A.PRN");
  // The second path ends in a file that exists, and the third passes through existing folders
  // before it fails. Neither may leave the drive part of the way along.
  for (std::string_view path : {"c:\\nothere", "c:\\123\\files\\a.prn", "..\\..\\..\\wells\\nothere"}) {
    EXPECT_EQ(errorOf([&] { changeDirectory(drive, path, Location::Unknown); }), error::kPathNotFound) << path;
  }
  EXPECT_EQ(currentDirectoryText(drive), "C:\\123\\FILES");

  HostDrive gone((disk.root / "gone").string());
  // Two ways to have no drive folder: a host path that does not exist and a DosDrive without a
  // host. Even the root is then error 76, though it needs no folder below it.
  for (DosDrive missing : {DosDrive{&gone, ""}, DosDrive{}}) {
    EXPECT_EQ(errorOf([&] { changeDirectory(missing, "c:\\123\\files", Location::Unknown); }),
              error::kPathNotFound);
    EXPECT_EQ(errorOf([&] { changeDirectory(missing, "c:\\", Location::Unknown); }), error::kPathNotFound);
  }
}

TEST_F(DosDriveTest, ListingShowsOnlyValidDosNamesThatMatch) {
  // The rejected names each break 8.3 in their own way: a stem over eight characters, a blank, a
  // second point, an extension of four letters. WELL1.PRN and Well1.prn, two files where the host
  // tells case apart, are the same DOS name and must appear once.
  for (const char* name : {"WELL1.PRN", "well2.prn", "a.prn", "noext", "c.csv", "toolongname.prn",
                           "two words.prn", "b.prn.bak", "x.prnn", "Well1.prn"}) {
    disk.addFile(std::string("123/files/") + name);
  }
  std::filesystem::create_directories(disk.root / "123/files/old.prn");

  EXPECT_EQ(listedNames("*.prn"),
            (std::vector<std::string>{"A.PRN", "OLD.PRN/", "WELL1.PRN", "WELL2.PRN"}));
  EXPECT_EQ(listedNames("*"), (std::vector<std::string>{"./", "../", "NOEXT"}));  // no extension
  EXPECT_EQ(listedNames("well?.*"), (std::vector<std::string>{"WELL1.PRN", "WELL2.PRN"}));
  EXPECT_EQ(listedNames("*.*"), (std::vector<std::string>{"./", "../", "A.PRN", "C.CSV", "NOEXT", "OLD.PRN/",
                                                           "WELL1.PRN", "WELL2.PRN"}));

  // The root has no parent, so the dot entries seen in the subfolder are absent here.
  changeDirectory(drive, "\\", Location::Unknown);
  EXPECT_EQ(listedNames("*.*"), (std::vector<std::string>{"123/", "WELLS/"}));
}

TEST_F(DosDriveTest, ListingOfAFolderThatHasGoneIsError76) {
  std::filesystem::remove_all(disk.root / "123/files");
  EXPECT_EQ(errorOf([&] { listDirectory(drive, "*.prn", Location::Unknown); }), error::kPathNotFound);
}

TEST_F(DosDriveTest, ListingTellsTheFreeSpaceOfTheHostDisk) {
  const auto available = std::filesystem::space(disk.root).available;
  const auto listed = listDirectory(drive, "*.prn", Location::Unknown).freeBytes;
  EXPECT_GT(listed, 0u);
  // The two readings are taken at different moments and other processes may write in between,
  // hence a tolerance of 64 MiB instead of equality.
  EXPECT_NEAR(static_cast<double>(listed), static_cast<double>(available), 64.0 * 1024 * 1024);
}

TEST_F(DosDriveTest, TypedNamesAreCreatedInsideTheDrive) {
  disk.addFile("123/files/Old.Prn", "old contents");
  const struct {
    std::string_view typed;
    std::string_view created;  ///< host path under the drive folder
  } cases[] = {
      {"well1.prn", "123/files/WELL1.PRN"},
      {"well1", "123/files/WELL1"},  // no extension is added
      {"well3.prn   ", "123/files/WELL3.PRN"},  // trailing blanks of the answer are not part of the name
      {"c:well4.prn", "123/files/WELL4.PRN"},
      {"c:\\wells\\files\\w.prn", "wells/files/W.PRN"},
      {"../../wells/files/x.prn", "wells/files/X.PRN"},
      {"..\\..\\..\\..\\y.prn", "Y.PRN"},  // stays inside the drive
      {"verylongname.text", "123/files/VERYLONG.TEX"},  // cut to 8.3 as DOS does
      {"OLD.PRN", "123/files/Old.Prn"},  // an existing name matches in any case
      // UTF-8 letters are kept, counted once and never cut in two.
      {"f\xC3\xB6rde.prn", "123/files/F\xC3\xB6RDE.PRN"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.prn",
       "123/files/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.PRN"},
  };
  for (const auto& c : cases) {
    {
      DriveFile file;
      // All rows write to the same drive, and the file is closed before the host reads it. For
      // OLD.PRN the new text must have replaced "old contents" under the host's own spelling,
      // Old.Prn.
      createFile(file, drive, c.typed, Location::Unknown);
      writeFile(file, "1,0\r\n", Location::Unknown);
      closeFile(file, Location::Unknown);
    }
    EXPECT_EQ(disk.read(std::string(c.created)), "1,0\r\n") << c.typed;
  }
  // Reusing the existing file must not leave a second one beside it that differs only in case.
  EXPECT_FALSE(disk.exists("123/files/OLD.PRN"));
}

TEST_F(DosDriveTest, NamesThatCannotBeCreatedHaveTheirErrorNumbers) {
  disk.addFile("123/files/LOCKED.PRN", "kept");
  // Takes the write permission from everybody, the owner included, so that the attempt on
  // locked.prn meets a read-only file.
  std::filesystem::permissions(disk.root / "123/files/LOCKED.PRN", std::filesystem::perms::owner_read |
                                                                        std::filesystem::perms::group_read |
                                                                        std::filesystem::perms::others_read);
  std::filesystem::create_directories(disk.root / "123/files/old.prn");
  const struct {
    std::string_view typed;
    int16_t error;
  } cases[] = {
      {"nofolder\\a.prn", error::kPathNotFound},
      {"c:\\123\\nofiles\\a.prn", error::kPathNotFound},
      {"locked.prn", error::kPathFileAccess},  // read-only file
      {"old.prn", error::kPathFileAccess},     // a folder of that name
      {"..", error::kPathFileAccess},
      {"", error::kBadFileName},
      {"   ", error::kBadFileName},
      {"a b.prn", error::kBadFileName},
      {"a*.prn", error::kBadFileName},
      {"a.b.c", error::kBadFileName},
      {".prn", error::kBadFileName},
      {"d:a.prn", error::kBadFileName},
      {"files\\", error::kBadFileName},
  };
  for (const auto& c : cases) {
    DriveFile file;
    EXPECT_EQ(errorOf([&] { createFile(file, drive, c.typed, Location::Unknown); }), c.error) << c.typed;
  }
  // A refused creation must not have emptied the file on the way to its error.
  EXPECT_EQ(disk.read("123/files/LOCKED.PRN"), "kept");
}

TEST_F(DosDriveTest, AFullDiskWhileWritingIsError57AndTheOldFileStands) {
  disk.addFile("123/files/FULL.PRN", "the old export\r\n");
  {
    // Declared before the file, so it outlives it: the file is destroyed while the restriction
    // still holds, and the checks after the block run without it.
    const testsupport::DiskRoom room(1000);
    DriveFile file;
    createFile(file, drive, "full.prn", Location::Unknown);
    EXPECT_EQ(errorOf([&] { writeFile(file, std::string(100000, 'x'), Location::Unknown); }),
              error::kDeviceIoError);
  }
  // The file was dropped after a failed write with no closeFile, so the new contents must not have
  // taken the old name. The listing then shows that no other listable file was left behind.
  EXPECT_EQ(disk.read("123/files/FULL.PRN"), "the old export\r\n");
  EXPECT_EQ(listedNames("*.*"), (std::vector<std::string>{"./", "../", "FULL.PRN"}));
}

TEST(DriveCFolder, TheDefaultFolderIsSetUpOnItsFirstUse) {
  TemporaryDrive home;
  const char* savedData = std::getenv("XDG_DATA_HOME");
  // Copied now because the pointer from getenv may no longer be valid once setenv has changed the
  // variable. The pointer itself serves later only to tell an unset variable from an empty one.
  const std::string saved = savedData ? savedData : "";
  ::setenv("XDG_DATA_HOME", home.root.c_str(), 1);

  EXPECT_EQ(driveCFolder("/some/folder"), "/some/folder");  // the command line's folder is used as it is
  const std::filesystem::path root = home.root / "pumpcard/drive-c";
  EXPECT_EQ(driveCFolder(""), root.string());
  EXPECT_TRUE(std::filesystem::is_directory(root / "123/files"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "wells/files"));
  // Removes part of the drive while its root remains; the next call must find the root and leave
  // the gap alone, so a folder the user deleted does not come back.
  std::filesystem::remove_all(root / "123");
  driveCFolder("");
  EXPECT_FALSE(std::filesystem::exists(root / "123"));  // later runs find the drive as it was left

  // The environment belongs to the whole process, so later tests would see the temporary path. The
  // checks above are EXPECTs, which let the test run on to this point after a failure.
  if (savedData) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace pumpcard
