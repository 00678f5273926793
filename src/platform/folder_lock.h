#pragma once
// One writer a folder: a lock file in the folder, held locked (flock) for as
// long as the lock lives and holding the holder's process id, so that a
// second process is refused and told who holds the folder, as the serial
// port names the process that holds it. The lock goes with the process, so
// a holder that is killed frees the folder at once.

#include <filesystem>
#include <string>

namespace pumpcard {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  /// Takes the lock file `name` of `folder`. False when another process
  /// holds it (failure(): "in use by process 1234 (pumpcard)") or the file
  /// cannot be made (the system's reason: "Permission denied").
  bool take(const std::filesystem::path& folder, const std::string& name);
  /// Removes the lock file and lets the folder go.
  void release();
  const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path path_;
  int descriptor_ = -1;
  std::string failure_;
};

/// The process named by a lock file's text ("1234\n") as
/// "process 1234 (pumpcard)"; empty when the text names none.
std::string lockHolderText(const std::string& lockText);

}  // namespace pumpcard
