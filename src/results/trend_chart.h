#pragma once
// trend.svg: a well's cards against time, the figures an engineer follows
// from week to week one above the other: fillage, pump intake pressure,
// production and peak polished-rod load, each change of the pump's condition
// marked on all four.

#include <string>
#include <vector>

#include "store/stored_card.h"

namespace pumpcard {

/// The trend of `cards` (in time order) as one SVG document of four charts.
/// Time runs in days from the midnight (UTC) before the first card, in hours
/// when the cards span less than two days; a card that lacks a figure is
/// left out of that figure's line.
std::string trendSvg(const std::vector<StoredCard>& cards, const std::string& title);

}  // namespace pumpcard
