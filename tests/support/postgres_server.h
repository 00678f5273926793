#pragma once
// A real PostgreSQL server for the tests and benchmarks of the card history:
// a throwaway cluster in a temporary folder, reached only through a Unix
// socket in that folder, started on first use and stopped with the process.
// The server refuses to run as root: as root (as CI runs) it is run as the
// `postgres` user that Debian's package makes, owning the folder.

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    if (started_) run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"});
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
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
    char pattern[] = "/tmp/pumpcard-pg-XXXXXX";
    if (!::mkdtemp(pattern)) {
      failure = "cannot make a folder for the PostgreSQL cluster";
      return;
    }
    folder_ = pattern;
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
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char*> argv;
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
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
};

}  // namespace pumpcard::testsupport
