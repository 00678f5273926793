#include "platform/dos_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "io/fault.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// The characters DOS allows in a name besides letters and digits.
bool isNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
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
  if (name.size() > kNameLength || extension.size() > kExtensionLength) {
    if (use == NameUse::Exact) return std::nullopt;
    name = name.substr(0, kNameLength);
    extension = extension.substr(0, kExtensionLength);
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
struct HostEntry {
  DosName dos;
  std::string hostName;
  bool isDirectory = false;
};

/// The entries of a host folder with valid 8.3 names, in DOS name order. Of
/// host names that differ only in case, the first in byte order stands for
/// the DOS name and the others are not seen.
std::vector<HostEntry> readHostDirectory(const fs::path& folder, std::error_code& error) {
  std::vector<HostEntry> entries;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::string hostName = it->path().filename().string();
    const std::optional<DosName> dos = parseDosName(hostName, NameUse::Exact);
    if (!dos) continue;
    std::error_code statusError;
    const bool isDirectory = it->is_directory(statusError);
    entries.push_back(HostEntry{*dos, std::move(hostName), isDirectory});
  }
  if (error) return {};
  std::sort(entries.begin(), entries.end(), [](const HostEntry& a, const HostEntry& b) {
    if (a.dos.name != b.dos.name) return a.dos.name < b.dos.name;
    if (a.dos.extension != b.dos.extension) return a.dos.extension < b.dos.extension;
    return a.hostName < b.hostName;
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const HostEntry& a, const HostEntry& b) {
                              return a.dos.name == b.dos.name && a.dos.extension == b.dos.extension;
                            }),
                entries.end());
  return entries;
}

const HostEntry* findEntry(const std::vector<HostEntry>& entries, const DosName& name) {
  for (const HostEntry& entry : entries) {
    if (entry.dos.name == name.name && entry.dos.extension == name.extension) return &entry;
  }
  return nullptr;
}

/// The host folders from the root down to a directory of the drive.
using Folders = std::vector<std::string>;

Folders currentFolders(const DosDrive& drive) {
  Folders folders;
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
  if (drive.root.empty()) raiseFault(error::kPathNotFound, location, "no host folder stands for drive C");
}

fs::path hostPath(const DosDrive& drive, const Folders& folders) {
  fs::path path(drive.root);
  for (const std::string& folder : folders) path /= folder;
  return path;
}

/// A typed path taken apart: where it starts and its names in order.
struct TypedPath {
  Folders start;
  std::vector<std::string_view> names;
  bool endsInSeparator = false;
};

/// Takes apart a path as DOS reads it: trailing blanks dropped, an optional
/// "c:", a leading separator for the root, names between separators.
TypedPath splitTypedPath(const DosDrive& drive, std::string_view text, Location location) {
  requireDriveFolder(drive, location);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) raiseFault(error::kBadFileName, location, "empty name");
  if (text.size() >= 2 && text[1] == ':') {
    // Drive C is the only drive of this machine.
    if (upperCase(text[0]) != 'C') raiseFault(error::kBadFileName, location, "not drive C");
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
Folders walkFolders(const DosDrive& drive, Folders folders, const std::vector<std::string_view>& names,
                    Location location) {
  for (const std::string_view name : names) {
    if (name == ".") continue;
    if (name == "..") {
      if (!folders.empty()) folders.pop_back();
      continue;
    }
    const std::optional<DosName> dos = parseDosName(name, NameUse::Typed);
    if (!dos) raiseFault(error::kBadFileName, location, std::string(name));
    std::error_code error;
    const std::vector<HostEntry> entries = readHostDirectory(hostPath(drive, folders), error);
    if (error) raiseFault(error::kPathNotFound, location, error.message());
    const HostEntry* entry = findEntry(entries, *dos);
    if (!entry || !entry->isDirectory) raiseFault(error::kPathNotFound, location, std::string(name));
    folders.push_back(entry->hostName);
  }
  return folders;
}

/// The DOS error number of a host error met while creating a file.
int16_t createErrorNumber(int hostError) {
  switch (hostError) {
    case ENOENT:
    case ENOTDIR:
      return error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ELOOP:
      return error::kPathFileAccess;
    case EMFILE:
    case ENFILE:
    case ENOSPC:  // no room for one more name, as a full DOS directory
    case EDQUOT:
      return error::kTooManyFiles;
    case ENAMETOOLONG:
      return error::kBadFileName;
    default:
      return error::kDeviceIoError;
  }
}

}  // namespace

void changeDirectory(DosDrive& drive, std::string_view dosPath, Location location) {
  const TypedPath path = splitTypedPath(drive, dosPath, location);
  const Folders folders = walkFolders(drive, path.start, path.names, location);
  std::error_code error;
  if (!fs::is_directory(hostPath(drive, folders), error)) {
    raiseFault(error::kPathNotFound, location, "no folder " + hostPath(drive, folders).string());
  }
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
  if (!patternName) raiseFault(error::kBadFileName, location, std::string(pattern));
  const std::string wanted = patternForm(*patternName);
  requireDriveFolder(drive, location);

  const Folders folders = currentFolders(drive);
  const fs::path folder = hostPath(drive, folders);
  std::error_code error;
  const std::vector<HostEntry> entries = readHostDirectory(folder, error);
  if (error) {
    const bool missing = error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    raiseFault(missing ? error::kPathNotFound : error::kPathFileAccess, location, error.message());
  }

  DriveListing listing;
  // A folder below the root holds the entries "." and ".." as well.
  if (!folders.empty()) {
    for (const char* dots : {".", ".."}) {
      if (matchesPattern(wanted, paddedForm(dots, ""))) listing.entries.push_back(DriveEntry{dots, "", true});
    }
  }
  for (const HostEntry& entry : entries) {
    if (matchesPattern(wanted, paddedForm(entry.dos.name, entry.dos.extension))) {
      listing.entries.push_back(DriveEntry{entry.dos.name, entry.dos.extension, entry.isDirectory});
    }
  }
  const fs::space_info space = fs::space(folder, error);
  listing.freeBytes = error ? 0 : space.available;
  return listing;
}

DriveFile::~DriveFile() {
  if (descriptor >= 0) ::close(descriptor);
}

void createFile(DriveFile& file, const DosDrive& drive, std::string_view typedName, Location location) {
  const TypedPath path = splitTypedPath(drive, typedName, location);
  if (path.names.empty() || path.endsInSeparator) {
    raiseFault(error::kBadFileName, location, "no file name in " + std::string(typedName));
  }
  std::vector<std::string_view> folderNames(path.names.begin(), path.names.end() - 1);
  const Folders folders = walkFolders(drive, path.start, folderNames, location);
  const std::string_view leaf = path.names.back();
  if (leaf == "." || leaf == "..") raiseFault(error::kPathFileAccess, location, "a folder, not a file");
  const std::optional<DosName> name = parseDosName(leaf, NameUse::Typed);
  if (!name) raiseFault(error::kBadFileName, location, std::string(leaf));

  const fs::path folder = hostPath(drive, folders);
  std::error_code error;
  const std::vector<HostEntry> entries = readHostDirectory(folder, error);
  if (error) raiseFault(error::kPathNotFound, location, error.message());
  const HostEntry* existing = findEntry(entries, *name);
  if (existing && existing->isDirectory) raiseFault(error::kPathFileAccess, location, "a folder, not a file");
  const fs::path filePath = folder / (existing ? existing->hostName : dosFileName(*name));
  if (existing) {
    // A file nobody may write is read-only, as the DOS attribute is, even
    // for a user the host would let through.
    const fs::perms permissions = fs::status(filePath, error).permissions();
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (!error && (permissions & writable) == fs::perms::none) {
      raiseFault(error::kPathFileAccess, location, "read-only file " + filePath.string());
    }
  }

  if (file.descriptor >= 0) ::close(file.descriptor);
  file.descriptor = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file.descriptor < 0) {
    const int hostError = errno;
    raiseFault(createErrorNumber(hostError), location, filePath.string() + ": " + std::generic_category().message(hostError));
  }
}

void writeFile(DriveFile& file, std::string_view bytes, Location location) {
  if (file.descriptor < 0) raiseFault(error::kDeviceIoError, location, "file not open");
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      raiseFault(error::kDeviceIoError, location, std::generic_category().message(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void closeFile(DriveFile& file, Location location) {
  if (file.descriptor < 0) return;
  const int descriptor = file.descriptor;
  file.descriptor = -1;
  // The data must be on the disk before the program says it is saved.
  int hostError = 0;
  if (::fsync(descriptor) != 0 && errno != EINVAL) hostError = errno;
  if (::close(descriptor) != 0 && hostError == 0 && errno != EINTR) hostError = errno;
  if (hostError != 0) {
    raiseFault(error::kDeviceIoError, location, std::generic_category().message(hostError));
  }
}

std::string defaultDriveRoot() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/pumpcard/drive-c";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.local/share/pumpcard/drive-c";
  return "drive-c";
}

std::string driveCFolder(const std::string& chosenFolder) {
  if (!chosenFolder.empty()) return chosenFolder;
  const std::string root = defaultDriveRoot();
  std::error_code error;
  // A folder the operator has since changed is left as it is.
  if (!fs::exists(root, error) && !error) createDriveFolders(root);
  return root;
}

bool createDriveFolders(const std::string& root) {
  std::error_code spreadsheetError;
  std::error_code wellsError;
  fs::create_directories(fs::path(root) / "123" / "files", spreadsheetError);
  fs::create_directories(fs::path(root) / "wells" / "files", wellsError);
  return !spreadsheetError && !wellsError;
}

}  // namespace pumpcard
