#pragma once
// The report of a batch to look at in a browser: index.html with one row a
// well, sortable and filterable by a script in the page itself, and a page
// for each well with its cards, its figures and its diagnosis. The pages need
// nothing but the files beside them: no network, no script or style from
// elsewhere, so they open from a folder on a machine without internet.
//
// A well's card history has a page of the same kind: one row a stored card,
// sorted and filtered by the same script, above the well's trend plots.
//
// Every text that comes from outside (well names, warnings, error texts) is
// escaped for HTML; links to a well's folder are percent-encoded.

#include <optional>
#include <string>
#include <vector>

#include "base/utc_time.h"
#include "digital/card_analysis.h"
#include "store/stored_card.h"

namespace pumpcard {

/// The name of a well's page in its folder.
inline constexpr const char* kWellPageName = "well.html";
/// The name of a well's trend plot, beside its page or its history's page.
inline constexpr const char* kTrendPlotName = "trend.svg";
/// The name of the page of a well's card history in its folder.
inline constexpr const char* kHistoryPageName = "history.html";

/// What the index shows of one well.
struct FleetRow {
  std::string name;
  std::string folder;  ///< the well's folder under the output folder
  bool analysed = false;
  std::string error;   ///< why it was not analysed
  PumpCondition condition = PumpCondition::Unclear;
  double confidence = 0;
  std::optional<double> fillagePct, intakePressurePsi, productionBblDay;
  std::optional<double> worstLoadingPct;  ///< the most loaded rod's share of its allowed stress, when known
  std::vector<std::string> warnings;
  std::string pumpCardSvg;  ///< the small drawing of the pump card, an inline <svg> element; empty without a card
};

/// The row of a well analysed (or not) into `folder`.
FleetRow fleetRow(const WellOutcome& outcome, const std::string& folder);

/// index.html: a row for each well, the failed ones first and the others in
/// the order given; a column of the worst loading only when some row has
/// one.
std::string fleetIndexHtml(const std::vector<FleetRow>& rows);

/// The well's page in its folder: the cards and torque (when `plots` were
/// written beside it), the trend of the well's history (when `trend`:
/// trend.svg beside it), every figure with its unit and where it comes from,
/// the warnings, the diagnosis in words, links to the index and to the
/// well's files; or, for a well not analysed, its error.
std::string wellPageHtml(const WellOutcome& outcome, bool plots, bool trend = false);

/// What a history's page shows of one stored card.
struct HistoryRow {
  UtcTime recordedAt{};
  std::string condition;  ///< the condition's key as stored: "full_pump", "fluid_pound", ...
  double confidence = 0;
  std::optional<double> fillagePct, intakePressurePsi, productionBblDay, worstLoadingPct;
  std::vector<std::string> warnings;
  std::string pumpCardSvg;  ///< the small drawing of the pump card, an inline <svg> element; empty without one
};

/// The row of a stored card. Its pump card is drawn from the downhole card
/// of the result.json it holds; a card read without its result, or whose
/// result has no downhole card, has no drawing.
HistoryRow historyRow(const StoredCard& card);

/// The page of a well's card history: a row for each card, the latest
/// first, sortable and filterable as the index is, then the trend plots of
/// `trendPlot` (a file beside the page; none when empty). A column of the
/// worst loading only when some card has one.
std::string wellHistoryHtml(const std::string& wellName, const std::vector<HistoryRow>& rows,
                            const std::string& trendPlot);

namespace detail {

/// A folder name as one segment of a relative link: every byte but letters,
/// digits and - . _ ~ percent-encoded ("a b#1" -> "a%20b%231").
std::string linkSegment(const std::string& name);

}  // namespace detail

}  // namespace pumpcard
