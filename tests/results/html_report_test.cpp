#include "results/html_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pumpcard {
namespace {

const std::filesystem::path kExamples = std::filesystem::path(PUMPCARD_SOURCE_DIR) / "examples";

FleetRow analysedRow(const std::string& name, PumpCondition condition) {
  FleetRow row;
  row.name = name;
  row.folder = name;
  row.analysed = true;
  row.condition = condition;
  row.confidence = 0.8;
  row.fillagePct = 91.25;
  row.intakePressurePsi = 1234.5;
  row.productionBblDay = 180;
  return row;
}

FleetRow failedRow(const std::string& name, const std::string& error) {
  FleetRow row;
  row.name = name;
  row.folder = name;
  row.error = error;
  return row;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(HtmlReport, EveryOutsideTextIsEscapedOnBothPages) {
  const std::string markup = "Smith <script>alert(1)</script> & \"Sons\" 'A'";
  const std::string escaped = "Smith &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;Sons&quot; &apos;A&apos;";
  FleetRow failed = failedRow(markup, "line 3: " + markup);
  failed.warnings = {"warned " + markup};
  FleetRow analysed = analysedRow(markup, PumpCondition::FluidPound);
  analysed.warnings = {"</td></tr><tr><td>"};
  const std::string index = fleetIndexHtml({failed, analysed});

  WellOutcome outcome;
  outcome.name = markup;
  outcome.failure = "line 3: " + markup;
  outcome.warnings = {"warned " + markup};
  const std::string page = wellPageHtml(outcome, true);

  for (const std::string* html : {&index, &page}) {
    EXPECT_EQ(html->find("<script>alert"), std::string::npos);
    EXPECT_EQ(html->find("\"Sons\""), std::string::npos);
    EXPECT_GE(count(*html, escaped), 3u);
  }
  EXPECT_EQ(index.find("</td></tr><tr><td>"), std::string::npos);
  EXPECT_NE(index.find("&lt;/td&gt;&lt;/tr&gt;&lt;tr&gt;&lt;td&gt;"), std::string::npos);
  EXPECT_EQ(count(index, "<script>"), 1u);  // the page's own
  EXPECT_EQ(count(page, "<script>"), 0u);
}

TEST(HtmlReport, FailedWellsComeFirstAndTheOthersKeepTheirOrder) {
  const std::string index =
      fleetIndexHtml({analysedRow("alpha", PumpCondition::FullPump), failedRow("bravo", "no card"),
                      analysedRow("charlie", PumpCondition::GasInterference), failedRow("delta", "not TOML")});
  std::vector<std::size_t> at;
  for (const char* name : {"bravo", "delta", "alpha", "charlie"}) {
    at.push_back(index.find(std::string(">").append(name).append("<")));
  }
  for (std::size_t k = 1; k < at.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(at[k], std::string::npos);
    EXPECT_LT(at[k - 1], at[k]);
  }
  EXPECT_NE(index.find("<p class=\"error\">no card</p>"), std::string::npos);
  // Only the conditions present are offered by the filter; the figures are grouped by thousands.
  EXPECT_NE(index.find("<option value=\"gas_interference\">"), std::string::npos);
  EXPECT_EQ(index.find("<option value=\"tv_leak\">"), std::string::npos);
  EXPECT_NE(index.find("data-value=\"1234.5\">1,235</td>"), std::string::npos);
}

TEST(HtmlReport, TheLoadingColumnOnlyWhenSomeWellHasALoading) {
  FleetRow loaded = analysedRow("b", PumpCondition::FullPump);
  loaded.worstLoadingPct = 87.5;
  const std::string without = fleetIndexHtml({analysedRow("a", PumpCondition::FullPump), failedRow("c", "x")});
  const std::string with = fleetIndexHtml({analysedRow("a", PumpCondition::FullPump), loaded, failedRow("c", "x")});
  EXPECT_EQ(without.find("Worst loading"), std::string::npos);
  EXPECT_NE(with.find("Worst loading (%)"), std::string::npos);
  EXPECT_NE(with.find("data-value=\"87.5\">87.5</td>"), std::string::npos);
  // Every row has a cell in it, empty ones a dash.
  EXPECT_EQ(count(with, "<tr data-status="), 3u);
  EXPECT_EQ(count(with, "<td class=\"number\""), 3u * 4u);
}

TEST(HtmlReport, LinksToAWellsFolderAreOneEncodedSegment) {
  const struct {
    std::string folder, link;
  } cases[] = {
      {"well-0001", "well-0001"},
      {"a b#1?", "a%20b%231%3F"},
      {"100%", "100%25"},
      {"x.y_z~", "x.y_z~"},
      {"\xc3\x96lquelle", "%C3%96lquelle"},
      {"..\\up", "..%5Cup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(detail::linkSegment(c.folder), c.link);
    FleetRow row = analysedRow("w", PumpCondition::FullPump);
    row.folder = c.folder;
    EXPECT_NE(fleetIndexHtml({row}).find("href=\"" + c.link + "/well.html\""), std::string::npos);
  }
}

TEST(HtmlReport, AWellsPageShowsItsPlotsFiguresDiagnosisAndFiles) {
  const WellOutcome outcome = analyseWellFile(kExamples / "fluid-pound" / "well.toml", std::nullopt);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;
  const std::string page = wellPageHtml(outcome, true);
  EXPECT_NE(page.find("<a href=\"../index.html\">"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"card.svg\""), std::string::npos);
  EXPECT_NE(page.find("<img src=\"torque.svg\""), std::string::npos);
  for (const char* file : {"report.prn", "export.prn", "result.json", "diagnosis.txt", "card.svg", "torque.svg"}) {
    EXPECT_NE(page.find("<a href=\"" + std::string(file) + "\">"), std::string::npos) << file;
  }
  EXPECT_NE(page.find(std::string(conditionText(outcome.analysis->diagnosis.condition))), std::string::npos);
  // Every figure's row has its value, its unit and its source.
  EXPECT_GE(count(page, "<tr><th scope=\"row\">"), 30u);
  EXPECT_EQ(count(page, "<tr><th scope=\"row\">"), count(page, "</td><td>") / 2);
  EXPECT_NE(page.find("<th scope=\"row\">Pump intake pressure</th>"), std::string::npos);

  const std::string withoutPlots = wellPageHtml(outcome, false);
  EXPECT_EQ(withoutPlots.find("<img"), std::string::npos);
  EXPECT_EQ(withoutPlots.find("card.svg"), std::string::npos);
}

}  // namespace
}  // namespace pumpcard
