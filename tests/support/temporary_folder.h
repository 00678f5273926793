#pragma once
// A fresh temporary folder named after the running test and its process, for
// tests that read or write files: two test runs at once (two builds' suites,
// two checkouts) never share one. The folder goes with the object.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace pumpcard::testsupport {

struct TemporaryFolder {
  TemporaryFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "pumpcard-drive-";
    if (test) name += std::string(test->test_suite_name()) + "-" + test->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    name += '-';
    name += std::to_string(::getpid());
    root = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  ~TemporaryFolder() {
    std::error_code error;
    // Read-only files and folders made by a test must not stop the clean-up.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(root, error);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  /// Puts a file with `content` at `relative` ("123/files/A.PRN").
  void addFile(const std::string& relative, const std::string& content = "") const {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << content;
  }

  std::string read(const std::string& relative) const {
    std::ifstream in(root / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool exists(const std::string& relative) const { return std::filesystem::exists(root / relative); }

  std::filesystem::path root;
};

}  // namespace pumpcard::testsupport
