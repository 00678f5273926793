#pragma once
// The machine's clock, counted in its ticks of 18.2 a second.

#include <cstdint>

namespace pumpcard {

class Clock {
 public:
  virtual ~Clock() = default;
  /// Ticks counted so far.
  virtual uint32_t ticks() = 0;
  /// Waits until the clock next advances.
  virtual void waitForNextTick() = 0;
};

/// Waits for `count` advances of the clock (18 ticks are about one second).
void pauseTicks(Clock& clock, int count);

/// A clock for tests and simulated runs: waiting for a tick advances it at once.
class FakeClock : public Clock {
 public:
  uint32_t ticks() override { return count_; }
  void waitForNextTick() override { ++count_; }

 private:
  uint32_t count_ = 0;
};

}  // namespace pumpcard
