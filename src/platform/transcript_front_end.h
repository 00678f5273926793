#pragma once
// The screen as a plain transcript, for runs whose standard input is not a
// terminal: text as it is written, a line end as a new line, a cleared screen
// as a form feed, a cursor move as the new lines and blanks that reach it, a
// character taken back by the line editor as a backspace (8). Graphics are
// not shown.

#include <ostream>

#include "base/screen.h"

namespace pumpcard {

class TranscriptFrontEnd : public ScreenFrontEnd {
 public:
  explicit TranscriptFrontEnd(std::ostream& out) : out_(out) {}
  void cleared(const VirtualDisplay& display) override;
  void cursorMoved(const VirtualDisplay& display) override;
  void wrote(const VirtualDisplay& display, std::string_view text) override;
  void lineEnded(const VirtualDisplay& display) override;
  void erased(const VirtualDisplay& display) override;
  void pixelsChanged(const VirtualDisplay& display) override;

 private:
  std::ostream& out_;
  int transcriptColumn_ = 0;  ///< characters on the current transcript line
};

}  // namespace pumpcard
