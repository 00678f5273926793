// Well files: any text is read into a well whose values keep the ranges
// intake/well_file.h promises, or refused naming this file, one line long, at
// a line the file has; never with an exception. A well that is read is then
// analysed with the sound card beside it (card = "card.csv"), and the
// analysis ends in an analysis or a failure of its own.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/card_file_promises.h"
#include "intake/well_file.h"

namespace {

using namespace pumpcard;

bool positive(const std::optional<double>& value) { return !value || *value > 0; }
bool notNegative(const std::optional<double>& value) { return !value || *value >= 0; }

/// A card of 200 samples with times, one harmonic stroke of 86 in.
std::string soundCard() {
  std::ostringstream card;
  card << "time,position,load\n";
  for (int k = 0; k < 200; ++k) {
    const double phase = 2 * M_PI * k / 200;
    card << 7.0 * k / 200 << "," << 43 * (1 - std::cos(phase)) << "," << 9000 + 2000 * std::sin(phase) << "\n";
  }
  return card.str();
}

void checkWell(const Well& well) {
  FUZZ_REQUIRE(!well.rods.empty());
  for (const RodSection& rod : well.rods) {
    FUZZ_REQUIRE(rod.diameterIn > 0 && std::isfinite(rod.diameterIn));
    FUZZ_REQUIRE(rod.lengthFt > 0 && std::isfinite(rod.lengthFt));
  }
  FUZZ_REQUIRE(well.damping >= 0 && std::isfinite(well.damping));
  FUZZ_REQUIRE(well.plungerDiameterIn > 0 && std::isfinite(well.plungerDiameterIn));
  FUZZ_REQUIRE(well.tubingHeadPressurePsi >= 0 && std::isfinite(well.tubingHeadPressurePsi));
  FUZZ_REQUIRE(positive(well.strokesPerMinute) && positive(well.strokeLengthIn) && positive(well.fluidGravity));
  FUZZ_REQUIRE(well.fluidGravity || well.standingValveLb != 0);
  FUZZ_REQUIRE(notNegative(well.casingPressurePsi) && positive(well.pumpDepthFt));
  FUZZ_REQUIRE(notNegative(well.pumpIntakePressurePsi) && notNegative(well.fluidLevelFt));
  FUZZ_REQUIRE(!(well.pumpIntakePressurePsi && well.fluidLevelFt));
  FUZZ_REQUIRE(well.tubingOdIn.has_value() == well.tubingIdIn.has_value());
  if (well.tubingOdIn) FUZZ_REQUIRE(*well.tubingIdIn < *well.tubingOdIn);
  FUZZ_REQUIRE(std::filesystem::is_regular_file(well.card));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::filesystem::path card = fuzzing::writeFuzzFile("card.csv", soundCard());
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path file = fuzzing::writeFuzzFile("well.toml", text);
  const InputReading<Well> reading = readWellFile(file);
  for (const std::string& warning : reading.warnings) FUZZ_REQUIRE(fuzzing::isOneLine(warning));
  if (!reading.ok()) {
    FUZZ_REQUIRE(reading.error.file == file);
    FUZZ_REQUIRE(!reading.error.message.empty());
    FUZZ_REQUIRE(reading.error.line >= 0 && reading.error.line <= fuzzing::lineCount(text));
    FUZZ_REQUIRE(fuzzing::isOneLine(inputErrorText(reading.error)));
    return 0;
  }
  FUZZ_REQUIRE(reading.error.message.empty());
  checkWell(*reading.record);
  fuzzing::checkWellOutcome(analyseWellFile(file, std::nullopt));
  return 0;
}
