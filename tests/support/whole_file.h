#pragma once
// Whole files as text, for tests that compare outputs with reviewed files.
// After a deliberate change of behaviour, review the differences and renew
// the reviewed files by running the tests with PUMPCARD_UPDATE_EXPECTED=1.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pumpcard::testsupport {

/// Every byte of a file; empty when it cannot be read.
inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Writes a file whole, making its folder first.
inline void writeWholeFile(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

/// Compares an output with its reviewed file, or renews the file when
/// PUMPCARD_UPDATE_EXPECTED is set.
inline void expectSameAsReviewed(const std::string& actual, const std::filesystem::path& reviewed) {
  if (std::getenv("PUMPCARD_UPDATE_EXPECTED")) {
    writeWholeFile(reviewed, actual);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(reviewed)) << reviewed;
  EXPECT_TRUE(actual == readWholeFile(reviewed)) << "differs from " << reviewed;
}

}  // namespace pumpcard::testsupport
