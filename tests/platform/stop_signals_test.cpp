#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>

namespace pumpcard {
namespace {

std::atomic<int> counted{0};
extern "C" void countSignal(int) { counted.fetch_add(1); }

/// Counts a signal for the test's span, then gives back what was before.
struct CountedSignal {
  explicit CountedSignal(int signal) : number(signal) {
    struct sigaction count {};
    count.sa_handler = countSignal;
    sigemptyset(&count.sa_mask);
    sigaction(number, &count, &saved);
    counted = 0;
  }
  ~CountedSignal() { sigaction(number, &saved, nullptr); }
  int number;
  struct sigaction saved {};
};

// While a stop is asked for by signal, SIGINT and SIGTERM only ask: the
// process goes on, and the handler before is back afterwards; SIGXFSZ is
// ignored meanwhile.
TEST(StopSignals, InterruptAndTerminateAskForAStopAndTheHandlersComeBack) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const CountedSignal before(signal);
    {
      const StopRequests stop;
      EXPECT_EQ(StopRequests::requested(), 0);
      ::raise(SIGXFSZ);  // would end the process were it not ignored
      ::raise(signal);
      EXPECT_EQ(StopRequests::requested(), signal);
      EXPECT_EQ(counted, 0);
    }
    ::raise(signal);
    EXPECT_EQ(counted, 1);
    // A second signal ends the process as the first would have.
    EXPECT_EXIT(
        {
          const StopRequests stop;
          ::raise(signal);
          ::raise(signal);
          std::_Exit(0);
        },
        testing::KilledBySignal(signal), "");
    const StopRequests again;
    EXPECT_EQ(StopRequests::requested(), 0);
  }
}

// A signal that comes while files are being put in place waits for them,
// and then acts as it would have.
TEST(StopSignals, DeferredSignalsActOnceTheWritesAreDone) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const CountedSignal before(signal);
    {
      const SignalsDeferred deferred;
      ::raise(SIGXFSZ);
      ::raise(signal);
      EXPECT_EQ(counted, 0);
    }
    EXPECT_EQ(counted, 1);
  }
}

}  // namespace
}  // namespace pumpcard
