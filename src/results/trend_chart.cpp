/*
 * Draws the cards of one well against a common time axis, as charts stacked in a single SVG
 * document. The time origin, the time unit and the marks for changed conditions are worked out
 * once from the whole list and then shared by the charts. A small table of figures, each with a
 * function that reads it off a card, drives the loop that builds them. The cards must come in time
 * order, since the span is taken from the first and the last card and a change is found by
 * comparing neighbours.
 */
#include "results/trend_chart.h"

#include <cmath>
#include <limits>

#include "results/svg_chart.h"

namespace pumpcard {
namespace {

/// So many changes of condition are labelled each with the condition it
/// changed to; more would cover each other, and are drawn with one name for
/// them all, on the first, so that the legend still names the mark.
constexpr std::size_t kMostLabelledChanges = 12;

}  // namespace

std::string trendSvg(const std::vector<StoredCard>& cards, const std::string& title) {
  using namespace std::chrono;
  const UtcTime origin = cards.empty() ? UtcTime{} : UtcTime{floor<days>(cards.front().recordedAt)};
  // A span of exactly 48 hours is already shown in days; 47 hours 59 minutes is still in hours.
  const bool inHours = !cards.empty() && cards.back().recordedAt - cards.front().recordedAt < hours{48};
  const double unitMs = inHours ? 3600e3 : 86400e3;
  const std::string timeTitle =
      std::string(inHours ? "hours" : "days") + " from " + minuteText(origin) + " UTC";
  auto timeOf = [&](const StoredCard& card) { return static_cast<double>((card.recordedAt - origin).count()) / unitMs; };

  struct Figure {
    const char* name;
    const char* yTitle;
    const char* colour;
    std::optional<double> (*of)(const StoredCard&);
  };
  const Figure figures[] = {
      {"fillage", "pump fillage (%)", "#1f5fa8", [](const StoredCard& c) { return c.fillagePct; }},
      {"intake pressure", "pump intake pressure (psi)", "#8e44ad",
       [](const StoredCard& c) { return c.intakePressurePsi; }},
      {"production", "production at the measured fillage (bbl/day)", "#27ae60",
       [](const StoredCard& c) { return c.productionBblDay; }},
      {"peak load", "peak polished-rod load (lb)", "#c0392b",
       [](const StoredCard& c) { return std::optional<double>(c.peakLoadLb); }},
  };
  std::vector<ChartLine> changes;
  std::size_t changeCount = 0;
  // The changes are counted before any is drawn, because the label of the first one depends on how
  // many there are.
  for (std::size_t k = 1; k < cards.size(); ++k) changeCount += cards[k].condition != cards[k - 1].condition;
  for (std::size_t k = 1; k < cards.size(); ++k) {
    if (cards[k].condition == cards[k - 1].condition) continue;
    const std::string label = changeCount <= kMostLabelledChanges ? cards[k].condition
                              : changes.empty()                    ? "condition changes (" + std::to_string(changeCount) + ")"
                                                                   : "";
    changes.push_back({false, timeOf(cards[k]), label, "#e67e22"});
  }
  std::vector<Chart> charts;
  for (const Figure& figure : figures) {
    Chart chart;
    chart.title = title + ": " + figure.name;
    chart.xTitle = timeTitle;
    chart.yTitle = figure.yTitle;
    ChartSeries series{figure.name, {}, {}, figure.colour};
    for (const StoredCard& card : cards) {
      series.x.push_back(timeOf(card));
      // A missing figure becomes NaN instead of being skipped, so x and y stay equally long; the
      // chart drops the point and joins its neighbours.
      series.y.push_back(figure.of(card).value_or(std::numeric_limits<double>::quiet_NaN()));
    }
    chart.series.push_back(std::move(series));
    if (!cards.empty()) {
      chart.markers.push_back({timeOf(cards.front()), figure.of(cards.front()).value_or(NAN),
                               cards.front().condition, "#e67e22"});
    }
    chart.lines = changes;
    charts.push_back(std::move(chart));
  }
  return chartColumnSvg(charts, title);
}

}  // namespace pumpcard
