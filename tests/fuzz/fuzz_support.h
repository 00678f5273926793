#pragma once
// What the fuzz targets share: a folder of the process's own for the files a
// target writes (an input a reader takes by path, a drive), in memory when
// the host has a folder there, removed when the process ends; and the texts
// the targets compare and check.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/fuzz_check.h"

namespace pumpcard::fuzzing {

struct FuzzFolder {
  FuzzFolder() {
    namespace fs = std::filesystem;
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string folder = (base / "pumpcard-fuzz-XXXXXX").string();
    FUZZ_REQUIRE(::mkdtemp(folder.data()) != nullptr);
    root = folder;
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path root;
};

/// The process's folder, made at its first use.
inline const FuzzFolder& fuzzFolder() {
  static const FuzzFolder folder;
  return folder;
}

/// Writes `bytes` whole to `name` in the process's folder; returns its path.
inline std::filesystem::path writeFuzzFile(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = fuzzFolder().root / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  FUZZ_REQUIRE(!out.fail());
  return path;
}

/// The text with a carriage return before every line feed.
inline std::string withDosLineEnds(std::string_view text) {
  std::string dos;
  for (char c : text) {
    if (c == '\n') dos.push_back('\r');
    dos.push_back(c);
  }
  return dos;
}

/// Whether a message is one line: no line feed or carriage return in it.
inline bool isOneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

/// The number of lines of a text as a reader counts them, from 1.
inline int lineCount(std::string_view text) {
  // A line ends with LF, CR LF or CR alone, as the readers take it.
  int lines = 1;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'))) ++lines;
  }
  return lines;
}

}  // namespace pumpcard::fuzzing
