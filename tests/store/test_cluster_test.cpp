// The throwaway PostgreSQL cluster of the tests leaves nothing behind: not
// when its test process is killed, nor when even its guard is gone.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/postgres_server.h"
#include "support/spawned_program.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

/// Started with PUMPCARD_HOLD_TEST_CLUSTER=FILE, this test program starts a
/// cluster, writes its folder into FILE and waits to be killed, before any
/// test runs.
const bool kHolding = [] {
  const char* file = std::getenv("PUMPCARD_HOLD_TEST_CLUSTER");
  if (!file) return false;
  testsupport::PostgresServer& server = testsupport::PostgresServer::shared();
  testsupport::writeWholeFile(file, server.failure.empty() ? server.folder() : "failed: " + server.failure);
  for (;;) std::this_thread::sleep_for(seconds{1});
}();

bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

template <typename Condition>
bool within(seconds limit, Condition condition) {
  const auto end = steady_clock::now() + limit;
  while (!condition()) {
    if (steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds{50});
  }
  return true;
}

TEST(TestCluster, AKilledTestProcessLeavesNoServerAndNoFolder) {
  testsupport::TemporaryFolder folder;
  const fs::path said = folder.root / "cluster";
  const int quiet = ::open("/dev/null", O_RDWR);
  testsupport::SpawnedProgram holder = testsupport::SpawnedProgram::start(
      "/usr/bin/env", {"PUMPCARD_HOLD_TEST_CLUSTER=" + said.string(), fs::read_symlink("/proc/self/exe").string()},
      folder.root.string(), quiet, quiet, quiet);
  ::close(quiet);
  ASSERT_TRUE(within(seconds{60}, [&] { return fs::exists(said) && fs::file_size(said) > 0; }))
      << "the holding process started no cluster";
  const std::string cluster = testsupport::readWholeFile(said);
  ASSERT_EQ(cluster.rfind("/tmp/pumpcard-pg-", 0), 0u) << cluster;
  std::ifstream pidFile(cluster + "/data/postmaster.pid");
  pid_t server = 0;
  ASSERT_TRUE(pidFile >> server) << "no server runs in " << cluster;
  ASSERT_TRUE(alive(server));

  ::kill(holder.pid, SIGKILL);
  holder.wait();
  EXPECT_TRUE(within(seconds{30}, [&] { return !alive(server) && !fs::exists(cluster); }))
      << "server " << server << (alive(server) ? " still runs" : " stopped") << ", " << cluster
      << (fs::exists(cluster) ? " still there" : " removed");
}

TEST(TestCluster, AFolderWhoseOwnerIsGoneIsRemovedByTheNextCluster) {
  testsupport::TemporaryFolder root;
  // A process that has ended: its number is free (and not reused this soon).
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  int status = 0;
  ::waitpid(ended, &status, 0);
  struct Case {
    const char* name;
    std::string owner;  ///< "" for no owner file
    bool removed;
  };
  const Case cases[] = {
      {"pumpcard-pg-gone", std::to_string(ended), true},
      {"pumpcard-pg-alive", std::to_string(::getpid()), false},
      {"pumpcard-pg-in-the-making", "", false},
      {"another-folder", std::to_string(ended), false},
  };
  for (const Case& c : cases) {
    fs::create_directories(root.root / c.name / "data");
    if (!c.owner.empty()) testsupport::writeWholeFile(root.root / c.name / "owner", c.owner + "\n");
  }
  EXPECT_EQ(testsupport::PostgresServer::removeStaleClusters(root.root, "/nonexistent", false), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(root.root / c.name), !c.removed);
  }
}

}  // namespace
}  // namespace pumpcard
