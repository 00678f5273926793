#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/disk_room.h"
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

// A folder is replaced whole: after the swap it holds exactly the new files;
// when a file cannot be written (the disk full), or the place holds a file,
// the old stands as it was and nothing written aside stays.
TEST(AtomicFile, AFolderIsReplacedWholeOrNotAtAll) {
  const std::string large(5000, 'x');
  const struct {
    const char* what;
    bool oldFolder;
    bool fileInItsPlace;
    std::size_t room;  ///< 0: room enough
    std::vector<std::string> after;
  } cases[] = {
      {"new", false, false, 0, {"report.prn", "result.json"}},
      {"over an old one", true, false, 0, {"report.prn", "result.json"}},
      {"a file too large for the disk", true, false, 1000, {"old.txt", "report.prn"}},
      {"a file in its place", false, true, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TemporaryFolder folder;
    const fs::path target = folder.root / "well";
    if (c.oldFolder) {
      folder.addFile("well/report.prn", "old report");
      folder.addFile("well/old.txt", "old");
    }
    if (c.fileInItsPlace) folder.addFile("well", "a file");
    FileWrite written;
    {
      std::optional<testsupport::DiskRoom> room;
      if (c.room > 0) room.emplace(c.room);
      written = replaceFolderAtomically(target, {{"report.prn", "new report"}, {"result.json", large}});
    }
    const bool done = !c.room && !c.fileInItsPlace;
    EXPECT_EQ(written.failure.empty(), done) << written.failure;
    EXPECT_EQ(namesIn(folder.root), std::vector<std::string>{"well"});
    if (c.fileInItsPlace) {
      EXPECT_EQ(written.error, ENOTDIR);
      EXPECT_EQ(folder.read("well"), "a file");
      continue;
    }
    EXPECT_EQ(namesIn(target), c.after);
    EXPECT_EQ(folder.read("well/report.prn"), done ? "new report" : "old report");
    if (c.room) {
      EXPECT_TRUE(isNoRoomError(written.error));
      EXPECT_EQ(written.failure, "cannot write " + (target / "result.json").string() +
                                     ": File too large (the file size limit of the process, ulimit -f, is reached)");
    }
  }
  testsupport::TemporaryFolder folder;
  folder.addFile("well/report.prn", "old");
  withdrawFolder(folder.root / "well");
  withdrawFolder(folder.root / "missing");
  EXPECT_EQ(namesIn(folder.root), std::vector<std::string>{});
}

// Files written as one: a full disk on the last leaves every old file.
TEST(AtomicFile, SeveralFilesAreWrittenAllOrNone) {
  testsupport::TemporaryFolder folder;
  folder.addFile("a.csv", "old a");
  folder.addFile("a.toml", "old toml");
  FileWrite written;
  {
    const testsupport::DiskRoom room(100);
    written = writeFilesAtomically({{folder.root / "a.csv", "new a"}, {folder.root / "a.toml", "new toml"},
                                    {folder.root / "a.truth.json", std::string(200, 'x')}});
  }
  EXPECT_EQ(written.error, EFBIG);
  EXPECT_EQ(folder.read("a.csv"), "old a");
  EXPECT_EQ(folder.read("a.toml"), "old toml");
  EXPECT_EQ(namesIn(folder.root), (std::vector<std::string>{"a.csv", "a.toml"}));
  EXPECT_EQ(writeFilesAtomically({{folder.root / "a.csv", "new a"}, {folder.root / "a.toml", "new toml"}}).failure, "");
  EXPECT_EQ(folder.read("a.toml"), "new toml");
}

// A file aside grows by whole pieces: one the disk cannot take is taken
// back, and what is committed ends on the last whole piece.
TEST(AtomicFile, AFileAsideKeepsOnlyWholePieces) {
  testsupport::TemporaryFolder folder;
  FileAside file;
  ASSERT_EQ(file.open(folder.root / "summary.csv").failure, "");
  {
    const testsupport::DiskRoom room(100);
    EXPECT_EQ(file.append(std::string(60, 'a')).failure, "");
    EXPECT_EQ(file.append(std::string(60, 'b')).error, EFBIG);
  }
  EXPECT_EQ(file.length(), 60u);
  EXPECT_EQ(file.append("\n").failure, "");
  EXPECT_EQ(namesIn(folder.root).size(), 1u);
  EXPECT_EQ(file.commit().failure, "");
  EXPECT_EQ(folder.read("summary.csv"), std::string(60, 'a') + "\n");

  FileAside abandoned;
  ASSERT_EQ(abandoned.open(folder.root / "summary.csv").failure, "");
  EXPECT_EQ(abandoned.append("torn").failure, "");
  abandoned.abandon();
  EXPECT_EQ(folder.read("summary.csv"), std::string(60, 'a') + "\n");
  EXPECT_EQ(namesIn(folder.root), std::vector<std::string>{"summary.csv"});
}

// Part files of processes that ended go; those of running processes, other
// names and files that only look like part names stay.
TEST(AtomicFile, StalePartsAreThoseOfProcessesThatEnded) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string ended = std::to_string(child);
  const std::string running = std::to_string(::getpid());
  testsupport::TemporaryFolder folder;
  const struct {
    std::string name;
    bool folder;
    bool stale;  ///< with no names given
    bool staleForCard;  ///< for the names card.csv and card.toml alone
  } cases[] = {
      {".card.csv.part-" + ended + "-0", false, true, true},
      {".card.toml.part-" + ended + "-12", false, true, true},
      {".well.part-" + ended + "-3", true, true, false},
      {".card.csv.part-" + running + "-1", false, false, false},
      {".card.csv.part-1-x", false, false, false},
      {"card.csv.part-" + ended + "-0", false, false, false},
      {".card.csv.part-" + ended, false, false, false},
      {"card.csv", false, false, false},
  };
  for (const bool forCard : {true, false}) {
    for (const auto& c : cases) folder.addFile(c.folder ? c.name + "/report.prn" : c.name);
    const int removed = forCard ? removeStaleParts(folder.root, {"card.csv", "card.toml"}) : removeStaleParts(folder.root);
    int expected = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const bool stale = forCard ? c.staleForCard : c.stale;
      expected += stale ? 1 : 0;
      EXPECT_EQ(folder.exists(c.name), !stale);
    }
    EXPECT_EQ(removed, expected);
  }
}

TEST(AtomicFile, NoRoomIsAFullDiskAQuotaOrTheFileSizeLimit) {
  for (const int error : {ENOSPC, EDQUOT, EFBIG}) EXPECT_TRUE(isNoRoomError(error)) << error;
  for (const int error : {0, EACCES, EROFS, EIO, ENOENT}) EXPECT_FALSE(isNoRoomError(error)) << error;
}

/// The hidden names of a folder: the part files and folders written aside.
std::vector<std::string> hiddenIn(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const std::string& name : namesIn(folder)) {
    if (name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

// One folder aside serves folder after folder, whatever the old folders
// held (other names, a subfolder, a link, more names than one reading of a
// listing gives): each ends with exactly its new files, and the one folder
// aside that stands beside them meanwhile (none after a folder that was
// new: it went into its place) is empty between two folders. A
// folder that cannot be written whole (the disk full) leaves the old one
// and an empty folder aside, which serves the next; all goes with the
// writer.
TEST(AtomicFile, OneFolderAsideReplacesFolderAfterFolder) {
  testsupport::TemporaryFolder folder;
  folder.addFile("b/old.txt", "old");
  folder.addFile("b/plots/card.svg", "old");
  folder.addFile("b/plots/deeper/torque.svg", "old");
  fs::create_symlink("plots", folder.root / "b" / "link");
  for (int k = 0; k < 1500; ++k) folder.addFile("many/a-long-name-for-a-file-of-an-old-folder-" + std::to_string(k), "x");
  const struct {
    const char* name;
    std::size_t room;  ///< 0: room enough
    FolderFiles files;
    std::vector<std::string> after;
  } steps[] = {
      {"a", 0, {{"result.json", "a"}}, {"result.json"}},
      {"b", 0, {{"result.json", "b"}, {"report.prn", "b"}}, {"report.prn", "result.json"}},
      {"many", 0, {{"result.json", "many"}}, {"result.json"}},
      {"a", 100, {{"result.json", "a again"}, {"export.prn", std::string(200, 'x')}}, {"result.json"}},
      {"a", 0, {{".pumpcard-run", "run"}, {"result.json", "a again"}}, {".pumpcard-run", "result.json"}},
      {"c", 0, {{"result.json", "c"}}, {"result.json"}},
  };
  {
    FolderAside aside(folder.root);
    for (const auto& step : steps) {
      SCOPED_TRACE(step.name + std::string(step.room ? ", the disk full" : ""));
      FileWrite written;
      {
        std::optional<testsupport::DiskRoom> room;
        if (step.room > 0) room.emplace(step.room);
        written = aside.replace(step.name, step.files);
      }
      EXPECT_EQ(written.failure.empty(), step.room == 0) << written.failure;
      EXPECT_EQ(namesIn(folder.root / step.name), step.after);
      EXPECT_EQ(folder.read(std::string(step.name) + "/result.json"), step.room ? "a" : step.files.back().second);
      const std::vector<std::string> hidden = hiddenIn(folder.root);
      EXPECT_LE(hidden.size(), 1u);
      for (const std::string& aside : hidden) EXPECT_EQ(namesIn(folder.root / aside), std::vector<std::string>{});
    }
  }
  EXPECT_EQ(namesIn(folder.root), (std::vector<std::string>{"a", "b", "c", "many"}));
}

// A folder written aside that cannot be swapped in (its parent gone, the
// place taken by a file meanwhile) says why, naming the folder.
TEST(AtomicFile, AFolderAsideSaysWhyAFolderCannotBeReplaced) {
  testsupport::TemporaryFolder folder;
  {
    FolderAside aside(folder.root / "missing");
    const FileWrite written = aside.replace("well", {{"result.json", "x"}});
    EXPECT_EQ(written.error, ENOENT);
    EXPECT_EQ(written.failure.rfind("cannot write " + (folder.root / "missing" / "well").string() + ": ", 0), 0u)
        << written.failure;
  }
  FolderAside aside(folder.root);
  EXPECT_EQ(aside.replace("well", {{"result.json", "x"}}).failure, "");
  {
    // A folder named with no parent is one of the working folder.
    const fs::path working = fs::current_path();
    fs::current_path(folder.root);
    EXPECT_EQ(replaceFolderAtomically("well", {{"result.json", "here"}}).failure, "");
    fs::current_path(working);
    EXPECT_EQ(folder.read("well/result.json"), "here");
  }
  fs::remove_all(folder.root / "well");
  folder.addFile("well", "a file");
  EXPECT_EQ(aside.replace("well", {{"result.json", "y"}}).error, ENOTDIR);
  EXPECT_EQ(folder.read("well"), "a file");
}

}  // namespace
}  // namespace pumpcard
