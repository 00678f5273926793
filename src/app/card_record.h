#pragma once
// What the card history keeps of an analysed well: its figures taken from
// the analysis as result.json writes them (a finite value, else absent), and
// the very result.json that `pumpcard analyse` writes beside the card, so
// that the history holds what the engineer can open in the well's folder.

#include <string>
#include <vector>

#include "base/utc_time.h"
#include "digital/card_analysis.h"
#include "store/stored_card.h"

namespace pumpcard {

/// The version of the program, as `--version` shows it and the history
/// records it with each card.
inline constexpr const char* kProgramVersion = "0.1.0";

/// The history's record of an analysed well (`outcome.analysis` present):
/// its key from the well file's `id` (or name) and `recorded_at`, else the
/// card's "# recorded_at:" line, else `runTime` with a warning added to
/// `warnings` (which may be the outcome's own: the record keeps the
/// warnings of the outcome before that one, as `resultJson` has them); its
/// figures from the analysis, each the value result.json holds, without
/// reading `resultJson` back; `resultJson` and `cardText` kept as they are.
/// The worst loading is the highest of the rod, gearbox and structure
/// loadings.
StoredCard storedCardOf(const WellOutcome& outcome, const std::string& resultJson, std::string cardText,
                        UtcTime runTime, std::vector<std::string>& warnings);

}  // namespace pumpcard
