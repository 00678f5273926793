#pragma once
// One analysed card as the card history keeps it: who and when, the figures
// an engineer follows from card to card, and the whole result and card for
// whatever question comes later.

#include <optional>
#include <string>
#include <vector>

#include "base/utc_time.h"

namespace pumpcard {

/// A card of the history. A card is known by its well and the time it was
/// recorded; analysing it again replaces the record.
struct StoredCard {
  std::string wellId;           ///< the well file's `id`, by default its name
  std::string wellName;
  UtcTime recordedAt{};         ///< when the controller recorded the card
  UtcTime analysedAt{};         ///< when this analysis ran: the later analysis of a card wins
  std::string programVersion;   ///< "0.1.0"
  std::string condition;        ///< the diagnosis' condition key: "normal", "fluid_pound", ...
  double confidence = 0;        ///< 0..1
  std::optional<double> fillagePct;          ///< absent when the diagnosis could not read the card
  std::optional<double> intakePressurePsi;   ///< absent when not determinable
  std::optional<double> fluidLoadLb;
  double peakLoadLb = 0;                     ///< the peak polished-rod load
  std::optional<double> productionBblDay;
  std::optional<double> worstLoadingPct;     ///< the highest loading of rods, gearbox and structure, when analysed
  std::vector<std::string> warnings;         ///< each one line
  std::string resultJson;                    ///< result.json as written beside the card; empty in a history's rows
  std::string cardText;                      ///< the card file as read; empty in a history's rows
};

/// Where a well stands at its latest card, against the week of cards before
/// that one: what the alerts are drawn from.
struct WellStanding {
  StoredCard latest;                         ///< without the result and card texts
  int weekCards = 0;                         ///< cards in the seven days before the latest
  std::optional<double> weekFillagePct;      ///< their mean fillage
  std::optional<double> weekIntakePressurePsi;
  std::string usualCondition;                ///< their most frequent condition; "" without cards
};

}  // namespace pumpcard
