#pragma once
// The screen as a plain transcript, for runs whose standard input is not a
// terminal: text as it is written, a line end as a new line, a cleared screen
// as a form feed, a cursor move as the new lines and blanks that reach it, a
// character taken back by the line editor as a backspace (8). Graphics are
// not shown.
//
// The transcript is written in blocks: it is held until a block is full or
// the program waits for an answer, and whatever is held is written when the
// front end ends and, for a transcript that asks for it, when a signal ends
// the run.

#include <csignal>
#include <cstddef>
#include <ostream>

#include "base/screen.h"

namespace pumpcard {

class TranscriptFrontEnd : public ScreenFrontEnd {
 public:
  static constexpr std::size_t kBlockSize = 4096;

  explicit TranscriptFrontEnd(std::ostream& out) : out_(out) {}
  /// As above; while it lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT first
  /// write what is held to `signalFd` (the descriptor behind `out`, which
  /// holds nothing of its own after a flush) with async-signal-safe calls
  /// only, then take their default action. One such transcript at a time.
  TranscriptFrontEnd(std::ostream& out, int signalFd);
  ~TranscriptFrontEnd() override;
  TranscriptFrontEnd(const TranscriptFrontEnd&) = delete;
  TranscriptFrontEnd& operator=(const TranscriptFrontEnd&) = delete;

  void cleared(const VirtualDisplay& display) override;
  void cursorMoved(const VirtualDisplay& display) override;
  void wrote(const VirtualDisplay& display, std::string_view text) override;
  void lineEnded(const VirtualDisplay& display) override;
  void erased(const VirtualDisplay& display) override;
  void pixelsChanged(const VirtualDisplay& display) override;
  /// Everything held goes out before the program waits for the operator.
  void inputAwaited(const VirtualDisplay& display) override;

  /// Writes what is held to the stream and flushes it.
  void flush();

  /// For the signal handler: what is held and where it goes.
  const char* heldBytes() const { return held_; }
  std::size_t heldCount() const { return static_cast<std::size_t>(heldCount_); }
  int signalFd() const { return signalFd_; }

 private:
  void append(std::string_view bytes);
  void append(char byte) { append(std::string_view(&byte, 1)); }

  std::ostream& out_;
  char held_[kBlockSize];
  volatile std::sig_atomic_t heldCount_ = 0;  ///< read by the signal handler
  int signalFd_ = -1;
  int transcriptColumn_ = 0;  ///< characters on the current transcript line
};

}  // namespace pumpcard
