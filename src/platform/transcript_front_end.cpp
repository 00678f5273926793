#include "platform/transcript_front_end.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "platform/terminal_session.h"

namespace pumpcard {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

/// The transcript that an ending signal writes out, and the handlers it replaced.
TranscriptFrontEnd* volatile gSignalTranscript = nullptr;
struct sigaction gPreviousActions[kEndingCount] = {};

sigset_t endingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : kEndingSignals) sigaddset(&set, signalNumber);
  return set;
}

extern "C" void onEndingSignalWithTranscript(int signalNumber) {
  const int savedErrno = errno;
  if (const TranscriptFrontEnd* transcript = gSignalTranscript) {
    writeToTerminal(transcript->signalFd(), std::string_view(transcript->heldBytes(), transcript->heldCount()));
  }
  raiseWithDefaultAction(signalNumber);
  errno = savedErrno;
}

}  // namespace

TranscriptFrontEnd::TranscriptFrontEnd(std::ostream& out, int signalFd) : out_(out), signalFd_(signalFd) {
  assert(gSignalTranscript == nullptr);
  const sigset_t ending = endingSet();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &ending, &before);
  gSignalTranscript = this;
  for (int i = 0; i < kEndingCount; ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &gPreviousActions[i]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (gPreviousActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onEndingSignalWithTranscript;
    action.sa_mask = ending;
    ::sigaction(kEndingSignals[i], &action, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

TranscriptFrontEnd::~TranscriptFrontEnd() {
  flush();
  if (gSignalTranscript != this) return;
  const sigset_t ending = endingSet();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &ending, &before);
  for (int i = 0; i < kEndingCount; ++i) ::sigaction(kEndingSignals[i], &gPreviousActions[i], nullptr);
  gSignalTranscript = nullptr;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TranscriptFrontEnd::append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (heldCount() == kBlockSize) flush();
    const std::size_t count = std::min(kBlockSize - heldCount(), bytes.size());
    std::memcpy(held_ + heldCount(), bytes.data(), count);
    // The bytes are in place before the signal handler may count them.
    std::atomic_signal_fence(std::memory_order_release);
    heldCount_ = static_cast<std::sig_atomic_t>(heldCount() + count);
    bytes.remove_prefix(count);
  }
}

void TranscriptFrontEnd::flush() {
  // An ending signal waits while a block is written, so that it never
  // writes a block twice.
  const bool guarded = gSignalTranscript == this;
  const sigset_t ending = endingSet();
  sigset_t before;
  if (guarded) ::sigprocmask(SIG_BLOCK, &ending, &before);
  out_.write(held_, static_cast<std::streamsize>(heldCount()));
  out_.flush();
  heldCount_ = 0;
  if (guarded) ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TranscriptFrontEnd::cleared(const VirtualDisplay&) {
  if (transcriptColumn_ > 0) append('\n');
  append('\f');
  transcriptColumn_ = 0;
}

void TranscriptFrontEnd::cursorMoved(const VirtualDisplay& display) {
  if (transcriptColumn_ > 0) append('\n');
  for (int i = 1; i < display.column; ++i) append(' ');
  transcriptColumn_ = display.column - 1;
}

void TranscriptFrontEnd::wrote(const VirtualDisplay&, std::string_view text) {
  append(text);
  transcriptColumn_ += static_cast<int>(text.size());
}

void TranscriptFrontEnd::lineEnded(const VirtualDisplay&) {
  append('\n');
  transcriptColumn_ = 0;
}

void TranscriptFrontEnd::erased(const VirtualDisplay&) {
  // One backspace byte for each character the line editor takes back: the
  // transcript keeps what was typed and what was taken back, and shown on a
  // terminal the cursor steps back over it.
  append('\b');
  if (transcriptColumn_ > 0) --transcriptColumn_;
}

void TranscriptFrontEnd::pixelsChanged(const VirtualDisplay&) {}

void TranscriptFrontEnd::inputAwaited(const VirtualDisplay&) { flush(); }

}  // namespace pumpcard
