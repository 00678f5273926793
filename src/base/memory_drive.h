#pragma once
// A drive C held in memory: the drive of a run that keeps its files (the
// digital-card path takes the export from it), and of tests whose refusals
// (a read-only file or folder, a full disk, a folder that is not there) are
// set in the test instead of made with chmod and /dev/full.

#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "base/drive.h"
#include "base/fault.h"

namespace pumpcard {

class MemoryDrive : public Drive {
 public:
  struct Node {
    bool isDirectory = true;
    bool readOnly = false;
    std::string contents;
    std::map<std::string, Node> children;
  };

  /// A drive with the program's two folders, "123/files" and "wells/files".
  MemoryDrive() {
    addFolder("123/files");
    addFolder("wells/files");
  }

  /// Makes the folders of a "/"-separated path.
  Node& addFolder(const std::string& path) {
    Node* node = &root;
    std::istringstream names(path);
    for (std::string name; std::getline(names, name, '/');) {
      if (!name.empty()) node = &node->children[name];
    }
    return *node;
  }

  /// Puts a file at a "/"-separated path, its folders made as needed.
  Node& addFile(const std::string& path, const std::string& contents = "", bool readOnly = false) {
    const std::size_t slash = path.rfind('/');
    Node& folder = slash == std::string::npos ? root : addFolder(path.substr(0, slash));
    Node& file = folder.children[path.substr(slash + 1)];
    file = Node{false, readOnly, contents, {}};
    return file;
  }

  /// The node at a "/"-separated path, or null.
  const Node* find(const std::string& path) const {
    const Node* node = &root;
    std::istringstream names(path);
    for (std::string name; std::getline(names, name, '/');) {
      if (name.empty()) continue;
      const auto child = node->children.find(name);
      if (child == node->children.end()) return nullptr;
      node = &child->second;
    }
    return node;
  }

  DriveRefusal readFolder(const DriveFolders& folders, std::vector<HostEntry>& entries) override {
    entries.clear();
    Node* folder = walk(folders);
    if (!folder) return {error::kPathNotFound, "no such folder"};
    for (const auto& [name, node] : folder->children) entries.push_back(HostEntry{name, node.isDirectory});
    return {};
  }

  bool isFolder(const DriveFolders& folders) override { return walk(folders) != nullptr; }

  std::uint64_t freeBytes(const DriveFolders&) override { return roomLeft == kUnlimited ? 1234567 : roomLeft; }

  DriveRefusal openFile(const DriveFolders& folders, const std::string& name, int& handle) override {
    Node* folder = walk(folders);
    if (!folder) return {error::kPathNotFound, "no such folder"};
    const auto existing = folder->children.find(name);
    if (existing != folder->children.end() ? existing->second.readOnly : folder->readOnly) {
      return {error::kPathFileAccess, "read-only"};
    }
    // Written aside, as the host drive does: the name gets the file on closing.
    handle = nextHandle++;
    open[handle] = Aside{folder, name, ""};
    return {};
  }

  DriveRefusal writeFile(int handle, std::string_view bytes) override {
    Aside& file = open.at(handle);
    const std::size_t fits = static_cast<std::size_t>(std::min<std::uint64_t>(roomLeft, bytes.size()));
    file.contents.append(bytes.substr(0, fits));
    if (roomLeft != kUnlimited) roomLeft -= fits;
    if (fits < bytes.size()) return {error::kDeviceIoError, "No space left on device"};
    return {};
  }

  DriveRefusal closeFile(int handle) override {
    Aside& file = open.at(handle);
    file.folder->children[file.name] = Node{false, false, file.contents, {}};
    open.erase(handle);
    return {};
  }

  void abandonFile(int handle) override { open.erase(handle); }

  static constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

  /// A file being written: its folder, its name and what it holds so far.
  struct Aside {
    Node* folder = nullptr;
    std::string name;
    std::string contents;
  };

  Node root;
  std::uint64_t roomLeft = kUnlimited;  ///< bytes the disk still takes; a write beyond them is refused
  std::map<int, Aside> open;
  int nextHandle = 3;

 private:
  Node* walk(const DriveFolders& folders) {
    Node* node = &root;
    for (const std::string& name : folders) {
      const auto child = node->children.find(name);
      if (child == node->children.end() || !child->second.isDirectory) return nullptr;
      node = &child->second;
    }
    return node;
  }
};

}  // namespace pumpcard
