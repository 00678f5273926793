#include "results/trend_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pumpcard {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

/// `count` cards an hour apart, the condition changing every `run` cards.
std::vector<StoredCard> hourlyCards(int count, int run) {
  std::vector<StoredCard> cards;
  for (int k = 0; k < count; ++k) {
    StoredCard card;
    card.wellId = "pad-1";
    card.recordedAt = *rfc3339Time("2026-03-01T06:00:00Z") + std::chrono::hours{k};
    card.condition = (k / run) % 2 == 0 ? "full_pump" : "fluid_pound";
    card.fillagePct = (k / run) % 2 == 0 ? 98 : 62;
    card.intakePressurePsi = 1200 + k;
    card.productionBblDay = 150;
    card.peakLoadLb = 21500 + 10 * k;
    cards.push_back(card);
  }
  return cards;
}

TEST(TrendChart, TheFourChartsStandOneBelowTheOtherEachItsOwnHeight) {
  const std::string svg = trendSvg(hourlyCards(30, 10), "Pad 1");
  EXPECT_NE(svg.find("height=\"2080\" viewBox=\"0 0 900 2080\""), std::string::npos) << svg.substr(0, 300);
  for (const char* place : {"<svg y=\"0\" height=\"520\" ", "<svg y=\"520\" height=\"520\" ",
                            "<svg y=\"1040\" height=\"520\" ", "<svg y=\"1560\" height=\"520\" "}) {
    EXPECT_EQ(count(svg, place), 1u) << place;
  }
  // The peak load's axis in thousands grouped; each change named on the plot
  // and in the legend of each chart.
  EXPECT_NE(svg.find(">21,500<"), std::string::npos);
  EXPECT_EQ(count(svg, ">fluid_pound</text>"), 4u * 2u);  // on the plot and in the legend
  EXPECT_EQ(count(svg, ">full_pump</text>"), 4u * 2u * 2u);  // the first card's mark and the change back
}

TEST(TrendChart, ManyChangesAreNamedOnceSoTheLegendStillNamesTheirMark) {
  const std::string svg = trendSvg(hourlyCards(60, 2), "Pad 1");
  EXPECT_EQ(count(svg, "condition changes (29)</text>"), 4u * 2u);
  EXPECT_EQ(count(svg, ">fluid_pound</text>"), 0u);
}

}  // namespace
}  // namespace pumpcard
