// The pump condition of pumpcard simulate: any text is a condition or a
// refusal of one short line; a condition read writes back as a text that
// reads as the same condition.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/simulated_card_files.h"
#include "fuzz/fuzz_check.h"

using namespace pumpcard;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const InputReading<SimulatedCondition> reading = readPumpCondition(text);
  if (!reading.ok()) {
    FUZZ_REQUIRE(!reading.error.message.empty() && reading.error.message.size() < 400);
    return 0;
  }
  const InputReading<SimulatedCondition> again = readPumpCondition(pumpConditionText(*reading.record));
  FUZZ_REQUIRE(again.ok());
  FUZZ_REQUIRE(again.record->kind == reading.record->kind && again.record->value == reading.record->value);
  return 0;
}
