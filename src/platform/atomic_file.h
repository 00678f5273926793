#pragma once
// Files the program writes are never seen half-written: the bytes go into a
// fresh file beside the target, which is then renamed over it in one step,
// so a reader (or the next run) finds the old file or the whole new one. A
// folder of files is written aside the same way and swapped into place
// whole, so that it never holds files of two runs.
//
// Every name written aside is ".NAME.part-PID-N" in the target's folder: the
// process id says whose it is, so that a later run can tell the part files
// of a process that ended (killed, or its machine stopped) from those of a
// process still writing, and remove only the first.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pumpcard {

/// What a write left: an empty `failure` when done; else one line saying
/// what failed and naming the path, and the system's error number.
struct FileWrite {
  std::string failure;
  int error = 0;
};

/// Whether a write was refused for want of room: a full disk (ENOSPC), a
/// quota reached (EDQUOT), or the file size limit of the process (EFBIG,
/// `ulimit -f`, once its signal is ignored), which is a full disk as far as
/// the writer can tell.
bool isNoRoomError(int error);

/// The name a writer of this process puts `path`'s bytes under until they
/// are whole: ".NAME.part-PID-N" in the same folder, N counting this
/// process's part names, so no two writers ever share one.
std::filesystem::path partPathFor(const std::filesystem::path& path);
/// The part name alone, for a target `name` in a folder held open.
std::string partNameFor(std::string_view name);

/// Writes `bytes` to `path` whole or not at all: into a new file in the same
/// folder (created exclusively), closed, then renamed over `path`. Returns an
/// empty text on success, else one line saying what failed and naming the
/// path ("cannot write out/card.csv: No such file or directory"); then the
/// part file is gone and `path` is as it was. Safe from several threads at
/// once. The data is not forced to the disk (no fsync): a crash of the
/// program never leaves a part file in the target's place, but a crash of
/// the machine may lose the newest files.
std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

/// Several files written as one: every one is written aside first, and only
/// when all are whole are they renamed into place, so a full disk leaves all
/// the old files; nothing but a failing rename (which needs no room) can
/// leave some new and some old.
FileWrite writeFilesAtomically(const std::vector<std::pair<std::filesystem::path, std::string_view>>& files);

/// The files of a folder by name, and their bytes.
using FolderFiles = std::vector<std::pair<std::string, std::string>>;

/// Puts at `folder` a folder holding exactly `files`, in one step: they are
/// written into a new folder beside it, which is then exchanged with the old
/// one (or renamed into place when there is none), and the old one removed.
/// A reader sees the whole old folder or the whole new one, never files of
/// both. On a failure the old folder stands as it was and nothing written
/// aside stays; a `folder` that is there but no folder is refused.
FileWrite replaceFolderAtomically(const std::filesystem::path& folder, const FolderFiles& files);

/// The folder aside of one writer that replaces many folders of one parent,
/// as replaceFolderAtomically does each: kept from one folder to the next,
/// emptied of the old folder's files after each exchange, so that a folder
/// replaced costs one change of the parent (the exchange) rather than three
/// (making the folder aside, the exchange, removing the old one), which
/// writers on many threads would otherwise queue for. The parent and the
/// folder aside are held open, and every name is looked up from them, so
/// that a folder replaced walks no path. Removed with the object. One
/// thread's alone.
class FolderAside {
 public:
  explicit FolderAside(std::filesystem::path parent) : parent_(std::move(parent)) {}
  ~FolderAside();
  FolderAside(const FolderAside&) = delete;
  FolderAside& operator=(const FolderAside&) = delete;

  /// Replaces the folder `name` of the parent ("well-7", no slash) with one
  /// holding `files`.
  FileWrite replace(const std::string& name, const FolderFiles& files);

 private:
  /// Opens the old folder, now under the name aside, and empties it.
  void takeOldFolder();
  /// Empties the folder aside, or lets it go when it cannot be emptied.
  void clear();
  /// Closes and removes the folder aside; the next folder makes a new one.
  void letGo();

  std::filesystem::path parent_;
  int parentDescriptor_ = -1;  ///< the parent, open from the first folder on
  std::string asideName_;      ///< empty until made
  int asideDescriptor_ = -1;   ///< the folder aside, open while it is made
  bool asideListed_ = false;   ///< whether its listing was read, to be read again from the start
};

/// Takes `folder` away in one step (renamed aside, then removed), so that
/// nothing of it is seen in a half-removed state; nothing when it is missing.
void withdrawFolder(const std::filesystem::path& folder);

/// Removes from `folder` the part files and folders (".NAME.part-PID-N") of
/// processes that have ended; with `names`, only those for these target
/// names. The part files of running processes, this one included, stay.
/// Returns how many were removed.
int removeStaleParts(const std::filesystem::path& folder, const std::vector<std::string>& names = {});

/// A file written aside a piece at a time and put in place whole by
/// commit(): a summary that grows row by row while the rows come. A piece
/// that cannot be written whole is taken back, so the part file always ends
/// on a whole piece. Destroyed before commit(), the part file is removed
/// and the target stays as it was.
class FileAside {
 public:
  FileAside() = default;
  ~FileAside() { abandon(); }
  FileAside(const FileAside&) = delete;
  FileAside& operator=(const FileAside&) = delete;

  /// Creates the part file for `path`.
  FileWrite open(const std::filesystem::path& path);
  /// Appends `bytes` whole, or leaves the part file as it was before.
  FileWrite append(std::string_view bytes);
  /// Takes the file back to `length` bytes, a length it had before.
  FileWrite truncate(std::uint64_t length);
  /// Closes the part file and renames it over the target.
  FileWrite commit();
  /// Closes and removes the part file; the target stays as it was.
  void abandon();
  std::uint64_t length() const { return length_; }

 private:
  FileWrite refused(int error);

  std::filesystem::path path_;
  std::filesystem::path part_;
  int descriptor_ = -1;
  std::uint64_t length_ = 0;
};

}  // namespace pumpcard
