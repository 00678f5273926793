/*
 * Checks the HTML pages built for a fleet index, a single well and a well's card history. Rows and
 * outcomes are mostly made up by small helpers, though two tests analyse example wells from the
 * source tree. Each page comes back as one string, and the tests search it for exact fragments or
 * count them. The expected strings therefore fix the markup itself, down to attribute order and
 * spacing, and a harmless change of layout in the writer has to be followed here.
 */
#include "results/html_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pumpcard {
namespace {

// Built from the source directory given at compile time, so the tests find the examples from any
// working directory.
const std::filesystem::path kExamples = std::filesystem::path(PUMPCARD_SOURCE_DIR) / "examples";

// The name also serves as the folder. No loading is set, which the test of the loading column
// relies on.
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

// Leaves the analysed flag and the figures at their defaults, so the error text is what marks the
// row as failed.
FleetRow failedRow(const std::string& name, const std::string& error) {
  FleetRow row;
  row.name = name;
  row.folder = name;
  row.error = error;
  return row;
}

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(HtmlReport, EveryOutsideTextIsEscapedOnBothPages) {
  // Holds all five characters that have a named entity in XML, so one string tries every
  // replacement.
  const std::string markup = "Smith <script>alert(1)</script> & \"Sons\" 'A'";
  const std::string escaped = "Smith &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;Sons&quot; &apos;A&apos;";
  FleetRow failed = failedRow(markup, "line 3: " + markup);
  failed.warnings = {"warned " + markup};
  FleetRow analysed = analysedRow(markup, PumpCondition::FluidPound);
  // A fragment that would close the cell and row and start new ones if it were written raw.
  analysed.warnings = {"</td></tr><tr><td>"};
  const std::string index = fleetIndexHtml({failed, analysed});

  WellOutcome outcome;
  outcome.name = markup;
  outcome.failure = "line 3: " + markup;
  outcome.warnings = {"warned " + markup};
  const std::string page = wellPageHtml(outcome, true);

  // At least three hits are asked of each page because the text goes in as name, error and
  // warning.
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
  // The names are listed in the order expected on the page: failed wells first, then analysed
  // ones, each group as it was given.
  std::vector<std::size_t> at;
  for (const char* name : {"bravo", "delta", "alpha", "charlie"}) {
    // The name is searched between > and <, so it must be the whole text of an element and not
    // part of an attribute.
    at.push_back(index.find(std::string(">").append(name).append("<")));
  }
  // A missing first name is caught as well, although the loop starts at 1: npos is the largest
  // value, so it can't be less than the next position.
  for (std::size_t k = 1; k < at.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(at[k], std::string::npos);
    EXPECT_LT(at[k - 1], at[k]);
  }
  EXPECT_NE(index.find("<p class=\"error\">no card</p>"), std::string::npos);
  // Only the conditions present are offered by the filter; the figures are grouped by thousands.
  EXPECT_NE(index.find("<option value=\"gas_interference\">"), std::string::npos);
  // No row has this condition, so the filter must not offer it.
  EXPECT_EQ(index.find("<option value=\"tv_leak\">"), std::string::npos);
  EXPECT_NE(index.find("data-value=\"1234.5\">1,235</td>"), std::string::npos);
}

TEST(HtmlReport, TheLoadingColumnOnlyWhenSomeWellHasALoading) {
  // Just one of the three rows gets a loading; that is enough to bring in the column for all of
  // them.
  FleetRow loaded = analysedRow("b", PumpCondition::FullPump);
  loaded.worstLoadingPct = 87.5;
  const std::string without = fleetIndexHtml({analysedRow("a", PumpCondition::FullPump), failedRow("c", "x")});
  const std::string with = fleetIndexHtml({analysedRow("a", PumpCondition::FullPump), loaded, failedRow("c", "x")});
  EXPECT_EQ(without.find("Worst loading"), std::string::npos);
  EXPECT_NE(with.find("Worst loading (%)"), std::string::npos);
  EXPECT_NE(with.find("data-value=\"87.5\">87.5</td>"), std::string::npos);
  // Every row has a cell in it, empty ones a dash.
  EXPECT_EQ(count(with, "<tr data-status="), 3u);
  // Three rows of four number cells make 12. A row that left out its empty cell would shift the
  // later columns and lower this count.
  EXPECT_EQ(count(with, "<td class=\"number\""), 3u * 4u);
}

// A percent sign must itself be encoded, or "100%" would not decode back to the folder's name.
// Other scripts are encoded byte by byte, so the two UTF-8 bytes of the first letter in
// "\xc3\x96lquelle" become %C3%96. A backslash is encoded because browsers read it as a slash in a
// web address, which would make two segments of one.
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
  // Stops the test here on failure, because the analysis is dereferenced further down.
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
  // A row with value, unit and source cells has two joins between cells, so 30 rows give 60 joins.
  // A row lacking a cell breaks the equality.
  EXPECT_EQ(count(page, "<tr><th scope=\"row\">"), count(page, "</td><td>") / 2);
  EXPECT_NE(page.find("<th scope=\"row\">Pump intake pressure</th>"), std::string::npos);

  // Without plots the page must drop the links to the drawings as well as the images, or it would
  // point to files that were not written.
  const std::string withoutPlots = wellPageHtml(outcome, false);
  EXPECT_EQ(withoutPlots.find("<img"), std::string::npos);
  EXPECT_EQ(withoutPlots.find("card.svg"), std::string::npos);
}

TEST(HtmlReport, EveryRowOfALongIndexIsThereAndShown) {
  std::vector<FleetRow> rows;
  for (int k = 0; k < 600; ++k) {
    std::string name = "w";
    name += std::to_string(k);
    rows.push_back(analysedRow(name, PumpCondition::FullPump));
  }
  const std::string index = fleetIndexHtml(rows);
  EXPECT_EQ(count(index, "<tr data-status=\"ok\""), 600u);
  // The leading space makes this match a hidden attribute in a tag rather than any word containing
  // those letters.
  EXPECT_EQ(count(index, " hidden"), 0u);
  EXPECT_NE(index.find(">600 of 600 wells shown<"), std::string::npos);
  // Each row is laid out on its own, in the columns the page names for all.
  EXPECT_NE(index.find("content-visibility: auto"), std::string::npos);
  // The column widths must stand once in the style sheet and not be repeated for the 600 rows.
  EXPECT_EQ(count(index, "table.listing tr { grid-template-columns:"), 1u);
}

TEST(HtmlReport, AWellsPageShowsItsTrendOnlyWhenAsked) {
  // The same outcome is rendered with and without the flag, so a difference can come from the flag
  // alone.
  const WellOutcome outcome = analyseWellFile(kExamples / "steel-normal" / "well.toml", std::nullopt);
  ASSERT_TRUE(outcome.analysis) << outcome.failure;
  EXPECT_NE(wellPageHtml(outcome, true, true).find("<img src=\"trend.svg\""), std::string::npos);
  EXPECT_NE(wellPageHtml(outcome, true, true).find("<a href=\"trend.svg\">"), std::string::npos);
  EXPECT_EQ(wellPageHtml(outcome, true, false).find("trend.svg"), std::string::npos);
}

// The time must be valid RFC 3339, since the parsed result is dereferenced unchecked. The name
// carries markup so that pages made from the card also show whether it is escaped.
StoredCard storedAt(const std::string& time, const std::string& condition) {
  StoredCard card;
  card.wellId = "pad-1";
  card.wellName = "Pad <1>";
  card.recordedAt = *rfc3339Time(time);
  card.condition = condition;
  card.confidence = 0.75;
  card.fillagePct = 88.5;
  card.intakePressurePsi = 1500;
  card.productionBblDay = 120;
  card.peakLoadLb = 15000;
  return card;
}

TEST(HtmlReport, AHistoryPageHasARowACardTheLatestFirst) {
  StoredCard early = storedAt("2026-03-01T06:00:00Z", "full_pump");
  StoredCard late = storedAt("2026-03-02T06:00:00Z", "fluid_pound");
  late.warnings = {"</td><script>x</script>"};
  // A figure that is absent must show as a dash with an empty sort value, which is checked below.
  late.fillagePct.reset();
  StoredCard newer = storedAt("2026-03-01T12:00:00Z", "sand_bridge");  // a condition of a later program
  // The cards go in as early, late, newer and must come out as late, newer, early, so neither the
  // given order nor its reverse would pass.
  const std::string page =
      wellHistoryHtml("Pad <1>", {historyRow(early), historyRow(late), historyRow(newer)}, "trend.svg");
  const std::size_t first = page.find(">2026-03-02 06:00<");
  const std::size_t second = page.find(">2026-03-01 12:00<");
  const std::size_t third = page.find(">2026-03-01 06:00<");
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // Sorted by the time in milliseconds, shown to the minute.
  EXPECT_NE(page.find("data-value=\"" + std::to_string(1772431200000LL) + "\"><time datetime=\"2026-03-02T06:00:00Z\">"),
            std::string::npos);
  EXPECT_EQ(count(page, "<tr data-condition="), 3u);
  // An unknown condition is filed under "unclear" for the filter, while the next check wants its
  // stored name still shown to the reader.
  EXPECT_NE(page.find("<tr data-condition=\"unclear\"><th"), std::string::npos);
  EXPECT_NE(page.find(">sand_bridge</span>"), std::string::npos);
  EXPECT_NE(page.find("<h1>Pad &lt;1&gt;: card history</h1>"), std::string::npos);
  EXPECT_EQ(page.find("<script>x"), std::string::npos);
  // The one script is the page's own; the one in the warning must have become text.
  EXPECT_EQ(count(page, "<script>"), 1u);
  EXPECT_NE(page.find("<img src=\"trend.svg\""), std::string::npos);
  EXPECT_NE(page.find("<td class=\"number\" data-value=\"\">&#8211;</td>"), std::string::npos);
  EXPECT_EQ(page.find("Worst loading"), std::string::npos);
  EXPECT_EQ(page.find("status-filter"), std::string::npos);  // every stored card was analysed
  EXPECT_NE(page.find("<option value=\"fluid_pound\">"), std::string::npos);
  EXPECT_NE(page.find(">3 of 3 cards shown<"), std::string::npos);

  // A single loading brings in the column, and an empty trend name leaves out the image. The cell
  // shows 104 but keeps 104.25 as its sort value.
  late.worstLoadingPct = 104.25;
  const std::string loaded = wellHistoryHtml("Pad <1>", {historyRow(early), historyRow(late)}, "");
  EXPECT_NE(loaded.find("Worst loading (%)"), std::string::npos);
  EXPECT_NE(loaded.find("data-value=\"104.25\">104</td>"), std::string::npos);
  EXPECT_EQ(loaded.find("<img"), std::string::npos);
}

TEST(HtmlReport, AStoredCardIsDrawnFromTheDownholeCardOfItsResult) {
  // The surface card has other numbers, 0 to 9, and stands before the downhole card here but after
  // it in the compact form. Taking the first position list found would therefore draw the wrong
  // card in this case.
  const std::string laidOut =
      "{\n  \"well\": \"x\",\n  \"surface_card\": {\n    \"position_in\": [0, 9],\n    \"load_lb\": [0, 9]\n  },\n"
      "  \"downhole_card\": {\n    \"time_s\": [0, 1, 2, 3],\n    \"position_in\": [0, 100, 100, 0],\n"
      "    \"load_lb\": [1000, 1000, 5000, 5000]\n  },\n  \"pump_card\": {}\n}\n";
  const std::string compact = "{\"downhole_card\":{\"position_in\":[0,100,100,0],\"load_lb\":[1000,1000,5000,5000]},"
                              "\"surface_card\":{\"position_in\":[0,9],\"load_lb\":[0,9]}}";
  const struct {
    const char* what;
    std::string result;
    bool drawn;
  } cases[] = {
      {"as analyse writes it", laidOut, true},
      {"laid out otherwise", compact, true},
      {"read without its result", "", false},
      {"no downhole card", "{\"surface_card\": {}}", false},
      {"not JSON", "{\"downhole_card\": [", false},
      {"a load that is no number", "{\"downhole_card\":{\"position_in\":[0,1,2],\"load_lb\":[0,\"x\",2]}}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoredCard card = storedAt("2026-03-01T06:00:00Z", "full_pump");
    card.resultJson = c.result;
    const HistoryRow row = historyRow(card);
    // A result that can't be used gives an empty drawing rather than an exception, so one bad card
    // does not cost the whole page.
    if (!c.drawn) {
      EXPECT_EQ(row.pumpCardSvg, "");
      continue;
    }
    // The box of the card fills the drawing: positions to 3..117, loads to 57..3.
    EXPECT_NE(row.pumpCardSvg.find("points=\"3.0,57.0 117.0,57.0 117.0,3.0 3.0,3.0\""), std::string::npos)
        << row.pumpCardSvg;
    // The label is an attribute value, so the well's name must be escaped there too.
    EXPECT_NE(row.pumpCardSvg.find("aria-label=\"pump card of Pad &lt;1&gt; at 2026-03-01 06:00 UTC\""),
              std::string::npos);
  }
}

}  // namespace
}  // namespace pumpcard
