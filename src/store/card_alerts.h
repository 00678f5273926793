#pragma once
// What makes a well's latest card need an engineer: a change against the
// week of cards before it, a loading over its rating, or a well that has
// stopped sending cards.

#include <string>
#include <vector>

#include "store/stored_card.h"

namespace pumpcard {

/// Fillage down by more than this many percentage points against the mean
/// of the week before.
inline constexpr double kFillageDropPoints = 15;
/// Pump intake pressure up by more than this fraction of the week's mean.
inline constexpr double kIntakeRise = 0.20;
/// A loading above this is over the rating.
inline constexpr double kLoadingLimitPct = 100;
/// A well whose latest card is older than this has stopped sending cards.
inline constexpr std::chrono::hours kSilenceLimit{24};

enum class AlertKind { ConditionChanged, FillageDown, IntakePressureUp, Overloaded, NoRecentCard };

/// One alert: the well, the time of its latest card, what changed, and the
/// value it is judged against beside the value now.
struct Alert {
  std::string wellId;
  UtcTime at{};          ///< the latest card's time
  AlertKind kind{};
  std::string was, now;  ///< the two values as the line shows them ("80.5 %", "normal")
};

/// The alerts of each well, in the order of the wells given, a well's in the
/// order of AlertKind. `now` is the moment the silence is measured to.
std::vector<Alert> fleetAlerts(const std::vector<WellStanding>& wells, UtcTime now);

/// The alert as one line: `smith-4  2026-03-01 06:15  fillage down: 80.5 %
/// over the week before, now 62.1 %`. The well id is shown with its control
/// characters as blanks and shortened to 60 characters.
std::string alertLine(const Alert& alert);

}  // namespace pumpcard
