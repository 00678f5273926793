/*
 * Pauses through repeated single-tick waits; a zero or negative count returns at once.
 */
#include "base/clock.h"

namespace pumpcard {

void pauseTicks(Clock& clock, int count) {
  for (int i = 0; i < count; ++i) clock.waitForNextTick();
}

}  // namespace pumpcard
