#pragma once
// The error number of the fault an action raises, for tables of refusals.

#include <functional>

#include "base/fault.h"

namespace pumpcard::testsupport {

/// The fault's error number, or 0 when the action ends normally.
inline int16_t errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Fault& fault) {
    return fault.errorNumber;
  }
  return 0;
}

}  // namespace pumpcard::testsupport
