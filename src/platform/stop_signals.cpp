#include "platform/stop_signals.h"

#include <atomic>

namespace pumpcard {
namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores into it");

/// The first signal asks for a stop; a second one, from an operator who will
/// not wait for the wells under way, ends the process as it would have.
extern "C" void askToStop(int signal) {
  if (stopSignal.exchange(signal) == 0) return;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void ignoreFileSizeSignal(struct sigaction& saved) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved);
}

}  // namespace

StopRequests::StopRequests() {
  stopSignal.store(0);
  struct sigaction stop {};
  stop.sa_handler = askToStop;
  sigemptyset(&stop.sa_mask);
  // Calls under way go on: the workers look at the request between wells.
  stop.sa_flags = SA_RESTART;
  sigaction(SIGINT, &stop, &savedInterrupt_);
  sigaction(SIGTERM, &stop, &savedTerminate_);
  ignoreFileSizeSignal(savedFileSize_);
}

StopRequests::~StopRequests() {
  sigaction(SIGINT, &savedInterrupt_, nullptr);
  sigaction(SIGTERM, &savedTerminate_, nullptr);
  sigaction(SIGXFSZ, &savedFileSize_, nullptr);
}

int StopRequests::requested() { return stopSignal.load(); }

SignalsDeferred::SignalsDeferred() {
  sigset_t deferred;
  sigemptyset(&deferred);
  sigaddset(&deferred, SIGINT);
  sigaddset(&deferred, SIGTERM);
  sigaddset(&deferred, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &deferred, &savedMask_);
  ignoreFileSizeSignal(savedFileSize_);
}

SignalsDeferred::~SignalsDeferred() {
  sigaction(SIGXFSZ, &savedFileSize_, nullptr);
  pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
}

}  // namespace pumpcard
