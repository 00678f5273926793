#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temporary_folder.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

// One holder at a time: a second taker (another opening, as another process
// would make) is told the holder's process id and name; once let go, the
// folder can be taken again and the lock file is gone.
TEST(FolderLock, ASecondTakerIsToldTheHolderUntilItLetsGo) {
  testsupport::TemporaryFolder folder;
  FolderLock first;
  ASSERT_TRUE(first.take(folder.root, ".lock")) << first.failure();
  EXPECT_EQ(folder.read(".lock"), std::to_string(::getpid()) + "\n");
  FolderLock second;
  EXPECT_FALSE(second.take(folder.root, ".lock"));
  EXPECT_EQ(second.failure(), "in use by process " + std::to_string(::getpid()) + " (pumpcard_tests)");
  first.release();
  EXPECT_FALSE(folder.exists(".lock"));
  EXPECT_TRUE(second.take(folder.root, ".lock")) << second.failure();
}

// A lock file that cannot be made says the system's reason.
TEST(FolderLock, ALockThatCannotBeMadeSaysWhy) {
  testsupport::TemporaryFolder folder;
  const struct {
    fs::path folder;
    std::string failure;
  } cases[] = {
      {folder.root / "missing", "No such file or directory"},
      {"/sys", "Permission denied"},  // sysfs takes no new file from anyone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    FolderLock lock;
    EXPECT_FALSE(lock.take(c.folder, ".lock"));
    EXPECT_EQ(lock.failure(), c.failure);
  }
}

TEST(FolderLock, TheHolderIsNamedFromTheLockFile) {
  const std::string self = std::to_string(::getpid());
  EXPECT_EQ(lockHolderText(self + "\n"), "process " + self + " (pumpcard_tests)");
  EXPECT_EQ(lockHolderText(""), "");
  EXPECT_EQ(lockHolderText("x12"), "");
  EXPECT_EQ(lockHolderText("12345678901\n"), "");
}

}  // namespace
}  // namespace pumpcard
