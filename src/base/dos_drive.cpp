#include "base/dos_drive.h"

#include <algorithm>
#include <optional>

#include "base/fault.h"
#include "base/text_columns.h"

namespace pumpcard {
namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// The characters DOS allows in a name besides letters and digits. The
/// bytes 128..255 were its code page's letters; here they are the bytes of
/// UTF-8 letters, which a name keeps.
bool isNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  if (static_cast<unsigned char>(c) >= 0x80) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

struct DosName {
  std::string name;       ///< upper case, 1..8 characters
  std::string extension;  ///< upper case, 0..3 characters
};

enum class NameUse {
  Exact,     ///< a name as a directory holds it: nothing is cut
  Typed,     ///< a name the operator typed: cut to 8.3 as DOS does
  Wildcard,  ///< a pattern: "?" and "*" allowed, cut to 8.3
};

/// The DOS name of `text`, or nothing when it is not a valid name.
std::optional<DosName> parseDosName(std::string_view text, NameUse use) {
  const std::size_t point = text.find('.');
  std::string_view name = text.substr(0, point);
  std::string_view extension = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (name.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
  if (point != std::string_view::npos && extension.empty() && use == NameUse::Exact) return std::nullopt;
  const auto allowed = [use](char c) {
    return isNameCharacter(c) || (use == NameUse::Wildcard && (c == '?' || c == '*'));
  };
  if (!std::all_of(name.begin(), name.end(), allowed)) return std::nullopt;
  if (!std::all_of(extension.begin(), extension.end(), allowed)) return std::nullopt;
  // Eight and three letters, a UTF-8 letter counted once and never cut.
  if (textColumns(name) > kNameLength || textColumns(extension) > kExtensionLength) {
    if (use == NameUse::Exact) return std::nullopt;
    name = name.substr(0, bytesOfColumns(name, kNameLength));
    extension = extension.substr(0, bytesOfColumns(extension, kExtensionLength));
  }
  DosName result;
  std::transform(name.begin(), name.end(), std::back_inserter(result.name), upperCase);
  std::transform(extension.begin(), extension.end(), std::back_inserter(result.extension), upperCase);
  return result;
}

std::string dosFileName(const DosName& name) {
  return name.extension.empty() ? name.name : name.name + "." + name.extension;
}

/// A name in the blank-padded eleven-character form of a directory entry,
/// the form in which DOS matches patterns.
std::string paddedForm(std::string_view name, std::string_view extension) {
  std::string form(name);
  form.resize(kNameLength, ' ');
  form += extension;
  form.resize(kNameLength + kExtensionLength, ' ');
  return form;
}

/// A pattern in padded form: "*" becomes "?" to the end of its part.
std::string patternForm(const DosName& pattern) {
  std::string form = paddedForm(pattern.name, pattern.extension);
  const auto spread = [&form](std::size_t from, std::size_t length) {
    const std::size_t star = form.find('*', from);
    if (star != std::string::npos && star < from + length) {
      std::fill(form.begin() + static_cast<std::ptrdiff_t>(star),
                form.begin() + static_cast<std::ptrdiff_t>(from + length), '?');
    }
  };
  spread(0, kNameLength);
  spread(kNameLength, kExtensionLength);
  return form;
}

bool matchesPattern(const std::string& patternPadded, const std::string& entryPadded) {
  for (std::size_t i = 0; i < patternPadded.size(); ++i) {
    if (patternPadded[i] != '?' && patternPadded[i] != entryPadded[i]) return false;
  }
  return true;
}

/// A host directory entry that DOS can see.
struct DosEntry {
  DosName dos;
  std::string hostName;
  bool isDirectory = false;
};

/// The entries of a host folder with valid 8.3 names, in DOS name order. Of
/// host names that differ only in case, the first in byte order stands for
/// the DOS name and the others are not seen.
std::vector<DosEntry> dosEntries(const std::vector<HostEntry>& hostEntries) {
  std::vector<DosEntry> entries;
  for (const HostEntry& host : hostEntries) {
    const std::optional<DosName> dos = parseDosName(host.name, NameUse::Exact);
    if (dos) entries.push_back(DosEntry{*dos, host.name, host.isDirectory});
  }
  std::sort(entries.begin(), entries.end(), [](const DosEntry& a, const DosEntry& b) {
    if (a.dos.name != b.dos.name) return a.dos.name < b.dos.name;
    if (a.dos.extension != b.dos.extension) return a.dos.extension < b.dos.extension;
    return a.hostName < b.hostName;
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const DosEntry& a, const DosEntry& b) {
                              return a.dos.name == b.dos.name && a.dos.extension == b.dos.extension;
                            }),
                entries.end());
  return entries;
}

std::string folderText(const DriveFolders& folders);

/// The DOS entries of a folder. A refusal of the host ends the run with its
/// own number, or with `anyRefusal` where that is given.
std::vector<DosEntry> readDosFolder(const DosDrive& drive, const DriveFolders& folders, Location location,
                                    int16_t anyRefusal = 0) {
  std::vector<HostEntry> hostEntries;
  const DriveRefusal refusal = drive.host->readFolder(folders, hostEntries);
  if (refusal.errorNumber != 0) {
    raiseFault(anyRefusal != 0 ? anyRefusal : refusal.errorNumber, location,
               "drive " + folderText(folders) + ": " + refusal.reason);
  }
  return dosEntries(hostEntries);
}

const DosEntry* findEntry(const std::vector<DosEntry>& entries, const DosName& name) {
  for (const DosEntry& entry : entries) {
    if (entry.dos.name == name.name && entry.dos.extension == name.extension) return &entry;
  }
  return nullptr;
}


DriveFolders currentFolders(const DosDrive& drive) {
  DriveFolders folders;
  std::string_view rest = drive.currentDirectory;
  while (!rest.empty()) {
    const std::size_t separator = rest.find('\\');
    if (separator != 0) folders.emplace_back(rest.substr(0, separator));
    if (separator == std::string_view::npos) break;
    rest.remove_prefix(separator + 1);
  }
  return folders;
}

/// A drive without a host folder has no folders at all.
void requireDriveFolder(const DosDrive& drive, Location location) {
  if (!drive.host) raiseFault(error::kPathNotFound, location, "drive C: no host folder stands for it");
}

/// A folder as DOS names it, for the reason of a fault: "C:\123\files".
std::string folderText(const DriveFolders& folders) {
  std::string text = "C:";
  for (const std::string& folder : folders) text += "\\" + folder;
  return text == "C:" ? "C:\\" : text;
}

/// A typed path taken apart: where it starts and its names in order.
struct TypedPath {
  DriveFolders start;
  std::vector<std::string_view> names;
  bool endsInSeparator = false;
};

/// Takes apart a path as DOS reads it: trailing blanks dropped, an optional
/// "c:", a leading separator for the root, names between separators.
TypedPath splitTypedPath(const DosDrive& drive, std::string_view text, Location location) {
  requireDriveFolder(drive, location);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) raiseFault(error::kBadFileName, location, "drive C: an empty file name");
  if (text.size() >= 2 && text[1] == ':') {
    // Drive C is the only drive of this machine.
    if (upperCase(text[0]) != 'C') raiseFault(error::kBadFileName, location, "drive C: " + std::string(text) + " is not on drive C");
    text.remove_prefix(2);
  }
  TypedPath path;
  if (!text.empty() && isSeparator(text.front())) {
    text.remove_prefix(1);
  } else {
    path.start = currentFolders(drive);
  }
  path.endsInSeparator = !text.empty() && isSeparator(text.back());
  while (!text.empty()) {
    std::size_t end = 0;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    if (end > 0) path.names.push_back(text.substr(0, end));
    text.remove_prefix(end < text.size() ? end + 1 : end);
  }
  return path;
}

/// Walks the folder names from `folders` down; ".." at the root stays there.
/// A name that is no folder of the drive is error 76.
DriveFolders walkFolders(const DosDrive& drive, DriveFolders folders, const std::vector<std::string_view>& names,
                    Location location) {
  for (const std::string_view name : names) {
    if (name == ".") continue;
    if (name == "..") {
      if (!folders.empty()) folders.pop_back();
      continue;
    }
    const std::optional<DosName> dos = parseDosName(name, NameUse::Typed);
    if (!dos) raiseFault(error::kBadFileName, location, "drive C: not a DOS name: " + std::string(name));
    const std::vector<DosEntry> entries = readDosFolder(drive, folders, location, error::kPathNotFound);
    const DosEntry* entry = findEntry(entries, *dos);
    if (!entry || !entry->isDirectory) {
      const std::string above = folderText(folders);
      raiseFault(error::kPathNotFound, location,
                 "drive C: no folder " + above + (folders.empty() ? "" : "\\") + std::string(name));
    }
    folders.push_back(entry->hostName);
  }
  return folders;
}

}  // namespace

void changeDirectory(DosDrive& drive, std::string_view dosPath, Location location) {
  const TypedPath path = splitTypedPath(drive, dosPath, location);
  const DriveFolders folders = walkFolders(drive, path.start, path.names, location);
  if (!drive.host->isFolder(folders)) raiseFault(error::kPathNotFound, location, "drive C: no folder " + folderText(folders));
  std::string current;
  for (const std::string& folder : folders) current += "\\" + folder;
  drive.currentDirectory = current;
}

std::string currentDirectoryText(const DosDrive& drive) {
  std::string text = "C:";
  for (const std::string& folder : currentFolders(drive)) {
    text += "\\";
    std::transform(folder.begin(), folder.end(), std::back_inserter(text), upperCase);
  }
  return text == "C:" ? "C:\\" : text;
}

DriveListing listDirectory(const DosDrive& drive, std::string_view pattern, Location location) {
  while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
  const std::optional<DosName> patternName = parseDosName(pattern, NameUse::Wildcard);
  if (!patternName) raiseFault(error::kBadFileName, location, "drive C: not a DOS pattern: " + std::string(pattern));
  const std::string wanted = patternForm(*patternName);
  requireDriveFolder(drive, location);

  const DriveFolders folders = currentFolders(drive);
  const std::vector<DosEntry> entries = readDosFolder(drive, folders, location);

  DriveListing listing;
  // A folder below the root holds the entries "." and ".." as well.
  if (!folders.empty()) {
    for (const char* dots : {".", ".."}) {
      if (matchesPattern(wanted, paddedForm(dots, ""))) listing.entries.push_back(DriveEntry{dots, "", true});
    }
  }
  for (const DosEntry& entry : entries) {
    if (matchesPattern(wanted, paddedForm(entry.dos.name, entry.dos.extension))) {
      listing.entries.push_back(DriveEntry{entry.dos.name, entry.dos.extension, entry.isDirectory});
    }
  }
  listing.freeBytes = drive.host->freeBytes(folders);
  return listing;
}

DriveFile::~DriveFile() {
  if (host && handle >= 0) host->abandonFile(handle);
}

void createFile(DriveFile& file, const DosDrive& drive, std::string_view typedName, Location location) {
  const TypedPath path = splitTypedPath(drive, typedName, location);
  if (path.names.empty() || path.endsInSeparator) {
    raiseFault(error::kBadFileName, location, "drive C: no file name in " + std::string(typedName));
  }
  std::vector<std::string_view> folderNames(path.names.begin(), path.names.end() - 1);
  const DriveFolders folders = walkFolders(drive, path.start, folderNames, location);
  const std::string_view leaf = path.names.back();
  if (leaf == "." || leaf == "..") raiseFault(error::kPathFileAccess, location, "drive C: " + std::string(leaf) + " is a folder, not a file");
  const std::optional<DosName> name = parseDosName(leaf, NameUse::Typed);
  if (!name) raiseFault(error::kBadFileName, location, "drive C: not a DOS name: " + std::string(leaf));

  const std::vector<DosEntry> entries = readDosFolder(drive, folders, location, error::kPathNotFound);
  const DosEntry* existing = findEntry(entries, *name);
  if (existing && existing->isDirectory) raiseFault(error::kPathFileAccess, location, "drive C: " + std::string(leaf) + " is a folder, not a file");

  if (file.host && file.handle >= 0) file.host->abandonFile(file.handle);
  file.host = nullptr;
  file.handle = -1;
  int handle = -1;
  const std::string dosPath = folderText(folders) + (folders.empty() ? "" : "\\") + dosFileName(*name);
  const DriveRefusal refusal =
      drive.host->openFile(folders, existing ? existing->hostName : dosFileName(*name), handle);
  if (refusal.errorNumber != 0) raiseFault(refusal.errorNumber, location, "drive " + dosPath + ": " + refusal.reason);
  file.host = drive.host;
  file.handle = handle;
  file.name = dosPath;
}

void writeFile(DriveFile& file, std::string_view bytes, Location location) {
  if (!file.host || file.handle < 0) raiseFault(error::kDeviceIoError, location, "file not open");
  const DriveRefusal refusal = file.host->writeFile(file.handle, bytes);
  if (refusal.errorNumber != 0) raiseFault(refusal.errorNumber, location, "drive " + file.name + ": " + refusal.reason);
}

void closeFile(DriveFile& file, Location location) {
  if (!file.host || file.handle < 0) return;
  Drive* host = file.host;
  const int handle = file.handle;
  file.host = nullptr;
  file.handle = -1;
  // The data must be on the disk before the program says it is saved.
  const DriveRefusal refusal = host->closeFile(handle);
  if (refusal.errorNumber != 0) raiseFault(refusal.errorNumber, location, "drive " + file.name + ": " + refusal.reason);
}

}  // namespace pumpcard
