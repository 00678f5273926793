// The layers of src/ as the includes draw them: every #include of a source
// file names its own folder or one that src/layers.txt lets that folder use.
// The build links each folder only to those libraries, but a header-only
// arrow links nothing, so the includes themselves are read here.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

using LayerTable = std::map<std::string, std::set<std::string>>;

/// The table of layers: "folder: used used ..." a line, "#" starting a comment.
LayerTable readLayerTable(const std::string& text) {
  LayerTable table;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    std::set<std::string>& uses = table[line.substr(0, colon)];
    std::istringstream words(line.substr(colon + 1));
    for (std::string word; words >> word;) uses.insert(word);
  }
  return table;
}

/// Every include of the sources under `sourceRoot` that the table does not
/// allow, as "file:line: folder -> used"; a folder the table lacks is named too.
std::vector<std::string> wrongArrows(const fs::path& sourceRoot, const LayerTable& table) {
  std::vector<std::string> wrong;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(sourceRoot)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp" || extension == ".in")) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const fs::path relative = fs::relative(file, sourceRoot);
    const std::string folder = relative.begin()->string();
    const std::string name = relative.generic_string();
    const auto layer = table.find(folder);
    if (relative.has_parent_path() && layer == table.end()) {
      wrong.push_back(name + ": folder " + folder + " is no layer");
      continue;
    }
    std::istringstream lines(testsupport::readWholeFile(file));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      const std::string directive = "#include \"";
      if (line.rfind(directive, 0) != 0) continue;
      const std::string target = line.substr(directive.size(), line.find('"', directive.size()) - directive.size());
      const std::size_t slash = target.find('/');
      if (slash == std::string::npos) continue;  // a header beside the file
      const std::string used = target.substr(0, slash);
      if (layer != table.end() && (used == folder || layer->second.count(used) != 0)) continue;
      wrong.push_back(name + ":" + std::to_string(number) + ": " + folder + " -> " + used);
    }
  }
  return wrong;
}

const fs::path kSourceRoot = fs::path(PUMPCARD_SOURCE_DIR) / "src";

TEST(Layers, EveryIncludeOfTheSourcesFollowsTheTable) {
  const LayerTable table = readLayerTable(testsupport::readWholeFile(kSourceRoot / "layers.txt"));
  ASSERT_TRUE(table.count("base"));
  EXPECT_TRUE(table.at("base").empty()) << "the base includes nothing above it";
  for (const char* adapter : {"platform", "emulated"}) {
    EXPECT_EQ(table.at(adapter), std::set<std::string>{"base"}) << adapter << " stands on the base alone";
  }
  for (const std::string& arrow : wrongArrows(kSourceRoot, table)) ADD_FAILURE() << arrow;
}

/// Every arrow of the table that no include of `sourceRoot` draws, as
/// "folder -> used": a link the table allows and nothing needs.
std::vector<std::string> unusedArrows(const fs::path& sourceRoot, const LayerTable& table) {
  std::set<std::pair<std::string, std::string>> drawn;
  for (const auto& entry : fs::recursive_directory_iterator(sourceRoot)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), sourceRoot);
    if (!relative.has_parent_path()) continue;
    std::istringstream lines(testsupport::readWholeFile(entry.path()));
    for (std::string line; std::getline(lines, line);) {
      const std::string directive = "#include \"";
      if (line.rfind(directive, 0) != 0) continue;
      const std::size_t slash = line.find('/', directive.size());
      if (slash == std::string::npos) continue;
      drawn.emplace(relative.begin()->string(), line.substr(directive.size(), slash - directive.size()));
    }
  }
  std::vector<std::string> unused;
  for (const auto& [folder, uses] : table) {
    for (const std::string& used : uses) {
      if (!drawn.count({folder, used})) unused.push_back(folder + " -> " + used);
    }
  }
  return unused;
}

TEST(Layers, EveryArrowOfTheTableIsDrawnBySomeInclude) {
  const LayerTable table = readLayerTable(testsupport::readWholeFile(kSourceRoot / "layers.txt"));
  for (const std::string& arrow : unusedArrows(kSourceRoot, table)) ADD_FAILURE() << "unused: " << arrow;
}

TEST(Layers, APlantedWrongIncludeIsNamedWithItsFileAndLine) {
  const fs::path root = fs::path(::testing::TempDir()) / "pumpcard-layers-planted";
  fs::remove_all(root);
  testsupport::writeWholeFile(root / "base/fault.h", "#pragma once\n#include <string>\n");
  testsupport::writeWholeFile(root / "well/rod_string.cpp",
                              "#include \"well/rod_string.h\"\n\n#include \"base/fault.h\"\n#include \"app/devices.h\"\n");
  testsupport::writeWholeFile(root / "sim/tablet.cpp", "#include \"platform/port.h\"\n");
  testsupport::writeWholeFile(root / "extra/thing.cpp", "\n");
  const LayerTable table = readLayerTable("base:\nwell: base\nsim: base\nplatform: base\n");
  EXPECT_EQ(wrongArrows(root, table), (std::vector<std::string>{"extra/thing.cpp: folder extra is no layer",
                                                                "sim/tablet.cpp:1: sim -> platform",
                                                                "well/rod_string.cpp:4: well -> app"}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace pumpcard
