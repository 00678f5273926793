// The table of fault locations: every number that a fault message shows
// after " at pgm-ctr:" leads to one place in the program.

#include "base/fault_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/fault.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(PUMPCARD_SOURCE_DIR) / "src";

std::string contents(const fs::path& path) { return testsupport::readWholeFile(path); }

struct TableEntry {
  std::string name;
  int number;
  int block;  ///< the hundreds of the block heading it stands under
};

/// The entries of the table as the header lists them, with their block.
std::vector<TableEntry> tableEntries() {
  std::vector<TableEntry> entries;
  std::istringstream header(contents(kSource / "base/fault_location.h"));
  const std::regex heading(R"(^\s*// ([1-9])xx )");
  const std::regex entry(R"(^\s*([A-Za-z0-9]+) = ([0-9]+),)");
  int block = 0;
  for (std::string line; std::getline(header, line);) {
    std::smatch match;
    if (std::regex_search(line, match, heading)) block = std::stoi(match[1]);
    if (std::regex_search(line, match, entry)) entries.push_back({match[1], std::stoi(match[2]), block});
  }
  return entries;
}

/// Every source file of the program with the text of each.
std::map<std::string, std::string> programSources() {
  std::map<std::string, std::string> sources;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".cpp" || extension == ".h") {
      sources[fs::relative(entry.path(), kSource).string()] = contents(entry.path());
    }
  }
  return sources;
}

TEST(FaultLocations, EveryNumberIsUniqueAndInTheBlockOfItsSubsystem) {
  const std::vector<TableEntry> entries = tableEntries();
  ASSERT_GT(entries.size(), 50u);
  std::map<int, std::string> byNumber;
  for (const TableEntry& e : entries) {
    const auto [it, fresh] = byNumber.emplace(e.number, e.name);
    EXPECT_TRUE(fresh) << e.name << " and " << it->second << " share " << e.number;
    EXPECT_EQ(e.number / 100, e.block) << e.name << " = " << e.number << " stands in the " << e.block << "xx block";
  }
  // The message shows the number the enumerator holds.
  EXPECT_EQ(faultMessage(Fault(error::kDeviceIoError, Location::SerialLineGone)), "Error 57  at pgm-ctr: 310 ");
}

TEST(FaultLocations, EachLocationIsRaisedInOneSourceOnlyAndNeverAsUnknown) {
  const std::regex used(R"(Location::([A-Za-z0-9]+))");
  std::map<std::string, std::set<std::string>> filesOf;
  for (const auto& [file, text] : programSources()) {
    if (file == "base/fault_location.h") continue;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), used); it != std::sregex_iterator(); ++it) {
      filesOf[(*it)[1]].insert(file);
    }
  }
  EXPECT_EQ(filesOf.count("Unknown"), 0u) << "a fault raised at no particular step";
  for (const auto& [name, files] : filesOf) {
    // A header names the location its source raises, as a default or in a doc comment.
    std::set<std::string> sources;
    for (const std::string& file : files) sources.insert(fs::path(file).replace_extension().string());
    EXPECT_EQ(sources.size(), 1u) << "Location::" << name << " is raised in more than one place";
  }
}

}  // namespace
}  // namespace pumpcard
