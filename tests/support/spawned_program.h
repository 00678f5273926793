#pragma once
// The built program started as a process of its own with the descriptors a
// test gives it, for tests of what only a whole process shows: its exit
// status, its signals, its terminal, a second run beside it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace pumpcard::testsupport {

struct SpawnedProgram {
  pid_t pid = -1;

  /// Starts the program with `arguments` in `folder`, its standard input,
  /// output and error on the given descriptors. With `terminal` >= 0 the
  /// process leads a session of its own whose controlling terminal is that
  /// descriptor (the slave of a pseudo-terminal). With `diskRoom` > 0 no
  /// file of the process grows beyond that many bytes, as on a disk that
  /// fills up (the write is refused, its signal ignored); with
  /// `fileSizeSignal` its signal SIGXFSZ is left as the shell's `ulimit -f`
  /// leaves it, ending the process unless the process itself ignores it.
  static SpawnedProgram start(const std::string& binary, const std::vector<std::string>& arguments,
                              const std::string& folder, int input, int output, int errors, int terminal = -1,
                              std::size_t diskRoom = 0, bool fileSizeSignal = false) {
    std::vector<std::string> all{binary};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    SpawnedProgram program;
    program.pid = ::fork();
    if (program.pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (terminal >= 0) {
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
      }
      if (diskRoom > 0) {
        ::signal(SIGXFSZ, fileSizeSignal ? SIG_DFL : SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(diskRoom);
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::dup2(input, 0);
      ::dup2(output, 1);
      ::dup2(errors, 2);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return program;
  }

  /// The wait status once the process has ended; -1 if it has not ended
  /// within `limit` (then it is killed).
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
      }
      ::poll(nullptr, 0, 2);
    }
    return status;
  }
};

}  // namespace pumpcard::testsupport
