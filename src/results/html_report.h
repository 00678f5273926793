#pragma once
// The report of a batch to look at in a browser: index.html with one row a
// well, sortable and filterable by a script in the page itself, and a page
// for each well with its cards, its figures and its diagnosis. The pages need
// nothing but the files beside them: no network, no script or style from
// elsewhere, so they open from a folder on a machine without internet.
//
// Every text that comes from outside (well names, warnings, error texts) is
// escaped for HTML; links to a well's folder are percent-encoded.

#include <optional>
#include <string>
#include <vector>

#include "digital/card_analysis.h"

namespace pumpcard {

/// The name of a well's page in its folder.
inline constexpr const char* kWellPageName = "well.html";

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
/// written beside it), every figure with its unit and where it comes from,
/// the warnings, the diagnosis in words, links to the index and to the
/// well's files; or, for a well not analysed, its error.
std::string wellPageHtml(const WellOutcome& outcome, bool plots);

namespace detail {

/// A folder name as one segment of a relative link: every byte but letters,
/// digits and - . _ ~ percent-encoded ("a b#1" -> "a%20b%231").
std::string linkSegment(const std::string& name);

}  // namespace detail

}  // namespace pumpcard
