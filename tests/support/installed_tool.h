#pragma once
// The independent programs some tests read our files with (an XML reader, an
// HP-GL interpreter, a spreadsheet, a JSON Schema validator). scripts/deps
// installs each; a test whose program is missing fails, saying which Debian
// package brings it, so that a machine without it never passes by skipping.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace pumpcard::testsupport {

/// Whether `command` is a program on the PATH.
inline bool toolInstalled(const std::string& command) {
  return std::system(("command -v '" + command + "' >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace pumpcard::testsupport

/// Stops the test with a failure when `command` is not installed.
#define ASSERT_TOOL_INSTALLED(command, package)                                                       \
  ASSERT_TRUE(::pumpcard::testsupport::toolInstalled(command))                                        \
      << (command) << " is not installed: scripts/deps installs it (Debian package " << (package) << ")"
