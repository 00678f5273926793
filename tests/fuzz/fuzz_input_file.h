#pragma once
// The input of a fuzz run as a file, for the readers that take a path: one
// file a process, rewritten for every input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace pumpcard::fuzz {

inline std::filesystem::path inputFile(const char* name, const uint8_t* data, std::size_t size) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("pumpcard-fuzz-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  return file;
}

}  // namespace pumpcard::fuzz
