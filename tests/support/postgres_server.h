#pragma once
// A real PostgreSQL server for the tests and benchmarks of the card history:
// a throwaway cluster in a temporary folder, reached only through a Unix
// socket in that folder, started on first use and stopped with the process.
// The server refuses to run as root: as root (as CI runs) it is run as the
// `postgres` user that Debian's package makes, owning the folder.
//
// The server outlives a test process that is killed: a guard, a shell in a
// session of its own, waits for the end of a pipe that only this process
// holds, which the kernel closes however the process ends, and then stops
// the server and removes the folder. A folder that even the guard left (a
// machine switched off) names its process in `owner`; the next process to
// start a cluster stops and removes each folder whose owner is gone.

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "store/sql_connection.h"

namespace pumpcard::testsupport {

class PostgresServer {
 public:
  /// The server of this process; `failure` says why there is none.
  static PostgresServer& shared(bool durable = false) {
    static PostgresServer server(durable);
    return server;
  }

  std::string failure;

  /// The cluster's folder.
  const std::string& folder() const { return folder_; }

  /// A fresh empty database of its own, as a postgresql:// URL.
  std::string freshDatabaseUrl() {
    if (!failure.empty()) return "";
    const std::string name = "pumpcard_test_" + std::to_string(++databases_);
    OpenedConnection admin = openPostgresConnection(url("postgres"));
    if (!admin.connection) {
      failure = admin.failure;
      return "";
    }
    const SqlAnswer made = admin.connection->run("CREATE DATABASE " + name);
    if (!made.ok()) {
      failure = made.failure;
      return "";
    }
    return url(name);
  }

  /// The processor time the server has used so far, in seconds: its main
  /// process and every process of its own, those that ended among them (a
  /// connection's process ends with the connection and is counted once the
  /// server has reaped it). For the benchmarks, which put a store's cost on
  /// the server beside its cost in the client.
  double cpuSeconds() const {
    std::ifstream pidFile(folder_ + "/data/postmaster.pid");
    long server = 0;
    if (!(pidFile >> server)) return 0;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double seconds = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      std::ifstream statFile(entry.path() / "stat");
      std::string stat;
      if (!std::getline(statFile, stat)) continue;
      // After the name in parentheses: state, ppid, ... utime is field 14.
      std::istringstream fields(stat.substr(stat.rfind(')') + 2));
      std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
      if (field.size() < 15) continue;
      const long pid = std::atol(entry.path().filename().c_str());
      const long parent = std::atol(field[1].c_str());
      if (pid == server) {
        for (std::size_t k : {11, 12, 13, 14}) seconds += std::atof(field[k].c_str()) / tick;  // with reaped children
      } else if (parent == server) {
        for (std::size_t k : {11, 12}) seconds += std::atof(field[k].c_str()) / tick;
      }
    }
    return seconds;
  }

  ~PostgresServer() {
    if (guard_ > 0) {
      // The guard stops the server and removes the folder, as it would
      // at a crash; it is waited for, so that both are done when the
      // process ends.
      ::close(guardPipe_);
      int status = 0;
      ::waitpid(guard_, &status, 0);
      return;
    }
    if (started_) run(stopCommand(bin_, folder_, false));  // run() adds the user
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
  }

  /// The command that stops the server of the cluster in `folder` at once.
  static std::vector<std::string> stopCommand(const std::string& bin, const std::string& folder, bool asUser) {
    std::vector<std::string> command = {bin + "/pg_ctl", "-D", folder + "/data", "-m", "immediate", "-w", "stop"};
    if (asUser) command.insert(command.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    return command;
  }

  /// Starts a guard that runs `stop` and removes `folder` once `pipe`'s
  /// writing end is closed (every copy of it). Returns the guard's process,
  /// or -1.
  static pid_t startGuard(const std::string& folder, const std::vector<std::string>& stop, int pipe) {
    std::vector<std::string> words = {"/bin/sh", "-c", "read _; \"$@\" >/dev/null 2>&1; rm -rf -- \"$0\"", folder};
    words.insert(words.end(), stop.begin(), stop.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t guard = ::fork();
    if (guard == 0) {
      ::dup2(pipe, 0);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      ::setsid();
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return guard;
  }

  /// Stops and removes each cluster folder under `root` whose owner
  /// process has ended; one without an owner file only when it is more
  /// than an hour old (a cluster may be in the making). Returns how many.
  static int removeStaleClusters(const std::filesystem::path& root, const std::string& bin, bool asUser) {
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
      if (entry.path().filename().string().rfind("pumpcard-pg-", 0) != 0) continue;
      std::ifstream ownerFile(entry.path() / "owner");
      long owner = 0;
      if (ownerFile >> owner) {
        if (owner <= 0 || ::kill(static_cast<pid_t>(owner), 0) == 0 || errno == EPERM) continue;
      } else {
        const auto age = std::filesystem::file_time_type::clock::now() -
                         std::filesystem::last_write_time(entry.path(), error);
        if (error || age < std::chrono::hours{1}) continue;
      }
      if (std::filesystem::exists(entry.path() / "data" / "postmaster.pid")) {
        std::vector<std::string> stop = stopCommand(bin, entry.path().string(), asUser);
        std::vector<char*> argv;
        for (std::string& word : stop) argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
          const int quiet = ::open("/dev/null", O_WRONLY);
          ::dup2(quiet, 1);
          ::dup2(quiet, 2);
          ::execv(argv[0], argv.data());
          ::_exit(127);
        }
        int status = 0;
        if (child > 0) ::waitpid(child, &status, 0);
      }
      std::filesystem::remove_all(entry.path(), error);
      removed += error ? 0 : 1;
    }
    return removed;
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

 private:
  explicit PostgresServer(bool durable) {
    // Debian keeps the server's programs under /usr/lib/postgresql/VERSION/bin.
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
      if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
    }
    if (found.empty()) {
      failure = "no PostgreSQL server: no /usr/lib/postgresql/*/bin/initdb (scripts/deps installs postgresql)";
      return;
    }
    std::sort(found.begin(), found.end());
    bin_ = found.back();
    removeStaleClusters("/tmp", bin_, ::geteuid() == 0);
    char pattern[] = "/tmp/pumpcard-pg-XXXXXX";
    if (!::mkdtemp(pattern)) {
      failure = "cannot make a folder for the PostgreSQL cluster";
      return;
    }
    folder_ = pattern;
    std::ofstream(folder_ + "/owner") << ::getpid() << "\n";
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam("postgres");
      if (!user) {
        failure = "running as root, but there is no postgres user to run the server as";
        return;
      }
      asUser_ = true;
      if (::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
        failure = "cannot give " + folder_ + " to the postgres user";
        return;
      }
    }
    if (run({bin_ + "/initdb", "-D", folder_ + "/data", "-A", "trust", "-U", "postgres", "-E", "UTF8",
             "--locale=C", "--no-sync"}) != 0) {
      failure = "initdb failed: see " + folder_ + "/log";
      return;
    }
    std::string settings = "-k " + folder_ + " -c listen_addresses= -c max_connections=40 -c shared_buffers=32MB";
    if (!durable) settings += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    // The guard first, so that a server started is always guarded.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      guard_ = startGuard(folder_, stopCommand(bin_, folder_, asUser_), ends[0]);
      ::close(ends[0]);
      guardPipe_ = ends[1];
    }
    if (run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/server.log", "-w", "-o", settings,
             "start"}) != 0) {
      failure = "the PostgreSQL server did not start: see " + folder_ + "/server.log";
      return;
    }
    started_ = true;
  }

  std::string url(const std::string& database) const {
    return "postgresql://postgres@/" + database + "?host=" + folder_;
  }

  /// Runs a program of the server, as the postgres user when this process
  /// is root; its output goes to the folder's log.
  int run(std::vector<std::string> command) const {
    if (asUser_) command.insert(command.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    const std::string log = folder_ + "/log";
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }

  std::string bin_;
  std::string folder_;
  bool asUser_ = false;
  bool started_ = false;
  int databases_ = 0;
  pid_t guard_ = -1;
  int guardPipe_ = -1;
};

}  // namespace pumpcard::testsupport
