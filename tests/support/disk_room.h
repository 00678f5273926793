#pragma once
// A disk that takes only so many more bytes in a file, for tests of what a
// full disk leaves behind on the host: the file size limit of the process
// refuses a write beyond it (EFBIG, as ENOSPC refuses one on a full disk)
// and its signal is ignored while the limit holds.

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

namespace pumpcard::testsupport {

struct DiskRoom {
  explicit DiskRoom(std::size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved);
    previousSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~DiskRoom() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousSignal);
  }
  DiskRoom(const DiskRoom&) = delete;
  DiskRoom& operator=(const DiskRoom&) = delete;

  rlimit saved{};
  sighandler_t previousSignal = SIG_DFL;
};

}  // namespace pumpcard::testsupport
