#pragma once
// The signals of a batch that writes files. While a StopRequests lives,
// SIGINT and SIGTERM do not end the process but ask the batch to stop, so
// that it can finish what it has begun and leave whole files (a second one
// ends the process at once, as the first would have; the part files it
// leaves are removed by the next run); while a
// SignalsDeferred lives, they wait, and take effect once the files in hand
// are whole. Both ignore SIGXFSZ, so that a file over the process's size
// limit (`ulimit -f`) is a write refused (EFBIG), as on a full disk, rather
// than an end without a word.

#include <signal.h>

namespace pumpcard {

class StopRequests {
 public:
  StopRequests();
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  /// The signal that asked for a stop, or 0; safe from any thread.
  static int requested();

 private:
  struct sigaction savedInterrupt_ {};
  struct sigaction savedTerminate_ {};
  struct sigaction savedFileSize_ {};
};

class SignalsDeferred {
 public:
  SignalsDeferred();
  /// A SIGINT or SIGTERM that came meanwhile acts now.
  ~SignalsDeferred();
  SignalsDeferred(const SignalsDeferred&) = delete;
  SignalsDeferred& operator=(const SignalsDeferred&) = delete;

 private:
  sigset_t savedMask_ {};
  struct sigaction savedFileSize_ {};
};

}  // namespace pumpcard
