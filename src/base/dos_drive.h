#pragma once
// Drive C of the machine as DOS shows it, over the host's drive. The program
// sees DOS names: 8.3 names matched without regard to case, "\" or "/"
// between folders, an optional "c:" in front, ".." at the root staying at the
// root. Nothing the operator types can reach outside the drive. Host names
// that are not valid 8.3 names do not exist for the program.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/drive.h"
#include "base/fault_location.h"

namespace pumpcard {

struct DosDrive {
  Drive* host = nullptr;         ///< the host's folder tree; none: the drive has no folders
  std::string currentDirectory;  ///< host names from the root, "\" before each, e.g. "\123\files"; "" or "\" is the root
};

/// Makes the folder `dosPath` ("c:\wells\files", "..\files", "\123") the
/// current directory of drive C. A folder that does not exist is error 76,
/// a path that is not made of valid names error 64.
void changeDirectory(DosDrive& drive, std::string_view dosPath, Location location);

/// The current directory as DOS shows it: "C:\", "C:\123\FILES".
std::string currentDirectoryText(const DosDrive& drive);

/// One name of a directory listing, in DOS form (upper case).
struct DriveEntry {
  std::string name;       ///< 1..8 characters, or "." and ".."
  std::string extension;  ///< 0..3 characters, without the point
  bool isDirectory = false;
};

/// The names of the current directory that match `pattern` ("*.prn", "*.*",
/// "well?.csv"; "?" matches any one character or none at the end of a part,
/// "*" the rest of its part), directories included, in name order, and the
/// free space of the drive. A current directory that has gone is error 76,
/// one that cannot be read error 75; a pattern that is not a valid name 64.
struct DriveListing {
  std::vector<DriveEntry> entries;
  std::uint64_t freeBytes = 0;
};
DriveListing listDirectory(const DosDrive& drive, std::string_view pattern, Location location);

/// A file of drive C open for output. It is closed when it goes out of scope
/// (without the checks of closeFile, for the way out of a fault).
struct DriveFile {
  DriveFile() = default;
  DriveFile(const DriveFile&) = delete;
  DriveFile& operator=(const DriveFile&) = delete;
  ~DriveFile();
  Drive* host = nullptr;
  int handle = -1;
  std::string name;  ///< "C:\123\files\STEEL.PRN", for the cause of a fault
};

/// Creates the file the operator named (relative to the current directory,
/// replacing a file of that name) for output. A name is truncated to 8.3 as
/// DOS does ("verylongname.text" is VERYLONG.TEX) and a new file is made
/// with its upper-case DOS name. Errors: 76 a folder of the path does not
/// exist; 75 a read-only file, a new name in a read-only folder, a folder
/// of that name, access refused; 67 no free file handle or no room for a new
/// name; 64 not a valid file name (empty, blanks or "*?+,;=[]<>|\"" in it,
/// another drive).
void createFile(DriveFile& file, const DosDrive& drive, std::string_view typedName, Location location);

/// Writes all of `bytes`; a full disk or a failing device is error 57.
void writeFile(DriveFile& file, std::string_view bytes, Location location);

/// Puts the file's data on the disk and closes it; a failure to do either is
/// error 57. The file is closed in every case.
void closeFile(DriveFile& file, Location location);

}  // namespace pumpcard
