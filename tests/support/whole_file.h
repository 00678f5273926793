#pragma once
// Whole files as text, for tests that compare outputs with reviewed files.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pumpcard::testing {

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

}  // namespace pumpcard::testing
