#pragma once
// What the card reader promises of any text, in either form: a card of at
// least 20 finite samples in three columns of one length, the times (when
// given) increasing, each sample at its own line of a CSV file; or a refusal
// naming this file, one line long, at a line the file has. A card that is
// read is then analysed on a fixed well, which ends in an analysis or a
// failure of its own and never in an exception.

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digital/card_analysis.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_support.h"
#include "intake/card_file.h"

namespace pumpcard::fuzzing {

inline bool allFinite(const std::vector<double>& values) {
  for (double value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

inline void checkCardReading(std::string_view text, const std::filesystem::path& file,
                             const InputReading<CardSamples>& reading, bool csv) {
  const int lines = lineCount(text);
  if (!reading.ok()) {
    FUZZ_REQUIRE(reading.error.file == file);
    FUZZ_REQUIRE(!reading.error.message.empty());
    FUZZ_REQUIRE(reading.error.line >= 0 && reading.error.line <= lines);
    FUZZ_REQUIRE(isOneLine(inputErrorText(reading.error)));
    return;
  }
  FUZZ_REQUIRE(reading.error.message.empty());
  const CardSamples& card = *reading.record;
  FUZZ_REQUIRE(card.file == file);
  FUZZ_REQUIRE(card.position.size() >= kMinimumCardSamples);
  FUZZ_REQUIRE(card.load.size() == card.position.size());
  FUZZ_REQUIRE(card.time.empty() || card.time.size() == card.position.size());
  FUZZ_REQUIRE(allFinite(card.time) && allFinite(card.position) && allFinite(card.load));
  for (std::size_t i = 1; i < card.time.size(); ++i) FUZZ_REQUIRE(card.time[i] > card.time[i - 1]);
  if (!csv) {
    FUZZ_REQUIRE(card.lines.empty());
    return;
  }
  FUZZ_REQUIRE(card.lines.size() == card.position.size());
  for (std::size_t i = 0; i < card.lines.size(); ++i) {
    FUZZ_REQUIRE(card.lines[i] >= 1 && card.lines[i] <= lines);
    if (i > 0) FUZZ_REQUIRE(card.lines[i] > card.lines[i - 1]);
  }
}

/// A sound well in the fuzzing folder whose card is `cardName` beside it.
inline std::filesystem::path wellFileFor(const std::string& cardName) {
  return writeFuzzFile(cardName + ".toml",
                       "name = \"fuzzed card\"\ncard = \"" + cardName +
                           "\"\nstrokes_per_minute = 8.5\ndamping = 0.1\nplunger_diameter_in = 1.5\n"
                           "tubing_head_pressure_psi = 100\nfluid_gravity = 1\n"
                           "[[rods]]\ndiameter_in = 0.875\nlength_ft = 2000\nmaterial = \"steel\"\n"
                           "[[rods]]\ndiameter_in = 0.75\nlength_ft = 2600\nmaterial = \"steel\"\n");
}

/// The analysis of a well ends in exactly one of an analysis and a failure
/// of one line; an exception escaping it is a finding.
inline void checkWellOutcome(const WellOutcome& outcome) {
  FUZZ_REQUIRE(outcome.analysis.has_value() == outcome.failure.empty());
  FUZZ_REQUIRE(isOneLine(outcome.failure));
  if (outcome.analysis) FUZZ_REQUIRE(!outcome.analysis->report.empty());
}

/// Reads the card of `text` as the file `cardName`, checks the reader's
/// promises, and analyses a card that is read.
inline InputReading<CardSamples> readAndAnalyseCard(std::string_view text, const std::string& cardName, bool csv) {
  const std::filesystem::path file = writeFuzzFile(cardName, text);
  InputReading<CardSamples> reading = readCardFile(file);
  checkCardReading(text, file, reading, csv);
  if (reading.ok()) {
    static const std::filesystem::path well = wellFileFor(cardName);
    checkWellOutcome(analyseWellFile(well, std::nullopt));
  }
  return reading;
}

}  // namespace pumpcard::fuzzing
