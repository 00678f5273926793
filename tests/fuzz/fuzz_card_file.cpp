// Card files, CSV and JSON: any text is read or refused, never thrown out
// of the reader; a card read has finite samples within the limits, columns of
// one length and times that increase, and its stroke is taken or refused
// without a fault; a refusal names what is wrong in one short line.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "intake/card_file.h"
#include "intake/stroke.h"

using namespace pumpcard;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const InputReading<CardSamples> reading = readCardFile(fuzz::inputFile("card", data, size));
  if (!reading.ok()) {
    FUZZ_REQUIRE(!reading.error.message.empty());
    FUZZ_REQUIRE(inputErrorText(reading.error).size() < 1000);
    return 0;
  }
  const CardSamples& card = *reading.record;
  FUZZ_REQUIRE(card.position.size() >= kMinimumCardSamples && card.position.size() <= kMaximumCardSamples);
  FUZZ_REQUIRE(card.load.size() == card.position.size());
  FUZZ_REQUIRE(card.time.empty() || card.time.size() == card.position.size());
  for (std::size_t i = 0; i < card.position.size(); ++i) {
    FUZZ_REQUIRE(std::isfinite(card.position[i]) && std::isfinite(card.load[i]));
    if (!card.time.empty()) FUZZ_REQUIRE(std::isfinite(card.time[i]) && (i == 0 || card.time[i] > card.time[i - 1]));
  }
  Well well;
  well.rods = {{0.875, 4000, RodMaterial::Steel}};
  well.standingValveLb = 5000;
  const InputReading<Stroke> stroke = strokeOfCard(card, well);
  if (stroke.ok()) {
    FUZZ_REQUIRE(stroke.record->bottomSample < card.position.size());
    FUZZ_REQUIRE(stroke.record->strokeLengthIn >= kShortestStrokeIn);
  } else {
    FUZZ_REQUIRE(inputErrorText(stroke.error).size() < 1000);
  }
  return 0;
}
