#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temporary_folder.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

/// The names in a folder, to show that no part file was left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOneWhole) {
  testsupport::TemporaryFolder folder;
  const fs::path target = folder.root / "card.csv";
  EXPECT_EQ(writeFileAtomically(target, "first\n"), "");
  EXPECT_EQ(folder.read("card.csv"), "first\n");
  const std::string longer(100000, 'x');
  EXPECT_EQ(writeFileAtomically(target, longer), "");
  EXPECT_EQ(folder.read("card.csv"), longer);
  EXPECT_EQ(writeFileAtomically(target, ""), "");
  EXPECT_EQ(folder.read("card.csv"), "");
  EXPECT_EQ(namesIn(folder.root), std::vector<std::string>{"card.csv"});
}

// Writers on threads of their own never meet on a part file: every target
// ends whole, with its own writer's bytes.
TEST(AtomicFile, WritersOnSeveralThreadsEachWriteTheirOwnFileWhole) {
  testsupport::TemporaryFolder folder;
  std::vector<std::thread> writers;
  std::vector<std::string> failures(8);
  for (int w = 0; w < 8; ++w) {
    writers.emplace_back([&, w] {
      for (int round = 0; round < 20 && failures[w].empty(); ++round) {
        failures[w] = writeFileAtomically(folder.root / ("well-" + std::to_string(w) + ".toml"),
                                          std::string(1000 + round, static_cast<char>('a' + w)));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (int w = 0; w < 8; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(failures[w], "");
    EXPECT_EQ(folder.read("well-" + std::to_string(w) + ".toml"), std::string(1019, static_cast<char>('a' + w)));
  }
  EXPECT_EQ(namesIn(folder.root).size(), 8u);
}

// A file that cannot be put in place says why and names the path; the place
// keeps what it had and no part file stays behind.
TEST(AtomicFile, AFailureNamesThePathAndLeavesNothingBehind) {
  testsupport::TemporaryFolder folder;
  const fs::path missingFolder = folder.root / "no-such-folder" / "card.csv";
  const std::string missing = writeFileAtomically(missingFolder, "bytes");
  EXPECT_NE(missing.find("cannot write " + missingFolder.string() + ": "), std::string::npos) << missing;

  fs::create_directories(folder.root / "card.csv" / "inside");  // a folder where the file should go
  const std::string occupied = writeFileAtomically(folder.root / "card.csv", "bytes");
  EXPECT_NE(occupied.find("cannot write " + (folder.root / "card.csv").string() + ": "), std::string::npos)
      << occupied;
  EXPECT_TRUE(fs::is_directory(folder.root / "card.csv" / "inside"));
  EXPECT_EQ(namesIn(folder.root), std::vector<std::string>{"card.csv"});
}

}  // namespace
}  // namespace pumpcard
