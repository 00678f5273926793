/*
 * Derives ticks from the steady clock, so setting the system time does not disturb them.
 */
#include "platform/system_clock.h"

#include <chrono>
#include <thread>

namespace pumpcard {
namespace {

constexpr long double kTicksPerSecond = 18.2L;

long long nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SystemClock::SystemClock() : startNanoseconds_(nowNanoseconds()) {}

uint32_t SystemClock::ticks() {
  const long double seconds = (nowNanoseconds() - startNanoseconds_) / 1e9L;
  // Rounds down to whole ticks: 1 s gives 18, 2 s (36.4) gives 36.
  return static_cast<uint32_t>(seconds * kTicksPerSecond);
}

// Returns when the count changes, so a call late in a tick waits only its remainder.
void SystemClock::waitForNextTick() {
  const uint32_t start = ticks();
  while (ticks() == start) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace pumpcard
