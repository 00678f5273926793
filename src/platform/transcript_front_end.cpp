#include "platform/transcript_front_end.h"

#include <string>

namespace pumpcard {

void TranscriptFrontEnd::cleared(const VirtualDisplay&) {
  if (transcriptColumn_ > 0) out_ << '\n';
  out_ << '\f' << std::flush;
  transcriptColumn_ = 0;
}

void TranscriptFrontEnd::cursorMoved(const VirtualDisplay& display) {
  if (transcriptColumn_ > 0) out_ << '\n';
  out_ << std::string(static_cast<std::size_t>(display.column - 1), ' ');
  transcriptColumn_ = display.column - 1;
}

void TranscriptFrontEnd::wrote(const VirtualDisplay&, std::string_view text) {
  out_ << text << std::flush;
  transcriptColumn_ += static_cast<int>(text.size());
}

void TranscriptFrontEnd::lineEnded(const VirtualDisplay&) {
  out_ << '\n' << std::flush;
  transcriptColumn_ = 0;
}

void TranscriptFrontEnd::erased(const VirtualDisplay&) {
  // One backspace byte for each character the line editor takes back: the
  // transcript keeps what was typed and what was taken back, and shown on a
  // terminal the cursor steps back over it.
  out_ << '\b' << std::flush;
  if (transcriptColumn_ > 0) --transcriptColumn_;
}

void TranscriptFrontEnd::pixelsChanged(const VirtualDisplay&) {}

}  // namespace pumpcard
