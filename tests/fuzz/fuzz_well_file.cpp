// Well files: any text is read or refused, never thrown out of the reader
// nor sent down the TOML reader's stack however deep it nests; a well read
// keeps every value within its bounds; a refusal is one short line.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "intake/well_file.h"

using namespace pumpcard;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const InputReading<Well> reading = readWellFile(fuzz::inputFile("well.toml", data, size), CardKey::Optional);
  if (!reading.ok()) {
    FUZZ_REQUIRE(!reading.error.message.empty());
    FUZZ_REQUIRE(inputErrorText(reading.error).size() < 1000);
    return 0;
  }
  const Well& well = *reading.record;
  FUZZ_REQUIRE(!well.rods.empty() && well.rods.size() <= 32767);
  double totalFt = 0;
  for (const RodSection& rod : well.rods) {
    FUZZ_REQUIRE(rod.diameterIn >= 0.25 && rod.diameterIn <= 2.5 && rod.lengthFt > 0);
    totalFt += rod.lengthFt;
  }
  FUZZ_REQUIRE(totalFt <= 20000);
  FUZZ_REQUIRE(well.plungerDiameterIn >= 0.5 && well.plungerDiameterIn <= 10);
  FUZZ_REQUIRE(well.tubingHeadPressurePsi >= 0 && well.tubingHeadPressurePsi <= 10000);
  FUZZ_REQUIRE(well.damping >= 0 && well.damping <= 10);
  FUZZ_REQUIRE(!well.strokesPerMinute || (*well.strokesPerMinute >= 0.5 && *well.strokesPerMinute <= 60));
  FUZZ_REQUIRE(!well.strokeLengthIn || (*well.strokeLengthIn >= 5 && *well.strokeLengthIn <= 600));
  FUZZ_REQUIRE(!well.fluidGravity || (*well.fluidGravity >= 0.1 && *well.fluidGravity <= 2));
  FUZZ_REQUIRE(!well.pumpDepthFt || (*well.pumpDepthFt > 0 && *well.pumpDepthFt <= 20000));
  FUZZ_REQUIRE(well.travellingValveLb >= 0 && well.standingValveLb >= 0 && well.counterbalanceLb >= 0);
  return 0;
}
