// The pump condition of `pumpcard simulate --condition`: any text is either a
// condition whose value lies in its range and whose text reads back as the
// same condition, or refused with one line; never with an exception.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/simulated_card_files.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace pumpcard;

bool valueInRange(const SimulatedCondition& condition) {
  const double v = condition.value;
  switch (condition.kind) {
    case PumpConditionKind::Full:
    case PumpConditionKind::Unanchored:
    case PumpConditionKind::GasLock:
      return v == 0;
    case PumpConditionKind::FluidPound:
      return v > 0 && v <= 1;
    case PumpConditionKind::Gas:
    case PumpConditionKind::WornBarrel:
    case PumpConditionKind::TravellingValveLeak:
    case PumpConditionKind::StandingValveLeak:
      return v >= 0 && v < 1;
    case PumpConditionKind::TagDown:
    case PumpConditionKind::TagUp:
    case PumpConditionKind::RodPart:
      return v > 0 && std::isfinite(v);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const InputReading<SimulatedCondition> reading = readPumpCondition(text);
  FUZZ_REQUIRE(reading.ok() == reading.error.message.empty());
  if (!reading.ok()) {
    FUZZ_REQUIRE(fuzzing::isOneLine(inputErrorText(reading.error)));
    return 0;
  }
  const SimulatedCondition& condition = *reading.record;
  FUZZ_REQUIRE(valueInRange(condition));
  FUZZ_REQUIRE(text.rfind(pumpConditionName(condition.kind), 0) == 0);
  const std::string written = pumpConditionText(condition);
  const InputReading<SimulatedCondition> again = readPumpCondition(written);
  FUZZ_REQUIRE(again.ok() && again.record->kind == condition.kind && again.record->value == condition.value);
  FUZZ_REQUIRE(pumpConditionText(*again.record) == written);
  return 0;
}
