#pragma once
// The host's clock, counted in the machine's ticks of 18.2 a second.

#include "base/clock.h"

namespace pumpcard {

/// The real clock: ticks of 1/18.2 s since the program started.
class SystemClock : public Clock {
 public:
  SystemClock();
  uint32_t ticks() override;
  void waitForNextTick() override;

 private:
  long long startNanoseconds_;
};

}  // namespace pumpcard
