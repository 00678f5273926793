/*
 * Builds three kinds of HTML page as strings: the index of a fleet, the card history of one well,
 * and the page of one well. fleetRow and historyRow first reduce an outcome or a stored card to
 * what a table row shows, its small card drawing included; the two listing pages then share their
 * columns, filters, cells and sorting script. The script finds cells by position, so the column
 * list and the order in which a row's cells are written must agree. Each page ends in page(),
 * which adds the head and the style. Images and other files are linked by name, and none is
 * written here.
 */
#include "results/html_report.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "base/decimal_text.h"
#include "intake/input_error.h"
#include "results/svg_chart.h"
#include "results/well_results.h"

namespace pumpcard {
namespace {

/// The colour of a condition's badge, white letters on it: each dark enough
/// for a contrast of 4.5 to 1 or more.
const char* badgeColour(PumpCondition condition) {
  // With no default label a compiler can warn when a new condition has no colour here. Unclear,
  // and a value outside the list, takes the grey after the switch.
  switch (condition) {
    case PumpCondition::FullPump: return "#1b6e3a";
    case PumpCondition::FluidPound: return "#a04000";
    case PumpCondition::GasInterference: return "#735400";
    case PumpCondition::TravellingValveLeak: return "#a3222b";
    case PumpCondition::StandingValveLeak: return "#8e1f5c";
    case PumpCondition::UnanchoredTubing: return "#3d4299";
    case PumpCondition::PumpTagDown: return "#5b3f8c";
    case PumpCondition::WornBarrel: return "#7a3b12";
    case PumpCondition::GasLock: return "#5c5400";
    case PumpCondition::RodPart: return "#8a1010";
    case PumpCondition::PumpTagUp: return "#4a2f7a";
    case PumpCondition::Unclear: break;
  }
  return "#555555";
}

// A condition missing from this list would get no badge style and no entry in the filter, and
// conditionOfKey would not know its key, so the history would count its cards as unclear. The
// order here is the order of the filter's choices.
constexpr std::array kConditions = {PumpCondition::FullPump,          PumpCondition::FluidPound,
                                    PumpCondition::GasInterference,   PumpCondition::TravellingValveLeak,
                                    PumpCondition::StandingValveLeak, PumpCondition::UnanchoredTubing,
                                    PumpCondition::PumpTagDown,       PumpCondition::WornBarrel,
                                    PumpCondition::GasLock,           PumpCondition::RodPart,
                                    PumpCondition::PumpTagUp,         PumpCondition::Unclear};

/// The style both pages share: dark text on white, badges of white on dark,
/// and for print one well to a sheet of paper.
const char* const kStyle = R"(
body { font-family: sans-serif; color: #1a1a1a; background: #ffffff; margin: 1.5em; line-height: 1.4; }
h1 { font-size: 1.5em; margin: 0 0 0.3em; }
h2 { font-size: 1.15em; margin: 1.2em 0 0.4em; }
a { color: #0b4f9c; }
table { border-collapse: collapse; }
th, td { border-bottom: 1px solid #c8c8c8; padding: 0.3em 0.6em; text-align: left; vertical-align: middle; }
thead th { background: #eef1f5; }
tbody th { font-weight: normal; }
td.condition { white-space: nowrap; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
.badge { display: inline-block; padding: 0.1em 0.55em; border-radius: 0.8em; color: #ffffff; font-size: 0.9em; white-space: nowrap; }
.failed { background: #b00020; }
.ok { background: #1b6e3a; }
.error { color: #8a0018; }
.note { color: #4a4a4a; }
ul.warnings { margin: 0; padding-left: 1.1em; }
figure { margin: 0.5em 0; max-width: 60em; }
figure img { width: 100%; height: auto; border: 1px solid #c8c8c8; }
figcaption { color: #4a4a4a; font-size: 0.9em; }
.figures { display: flex; flex-wrap: wrap; gap: 0 2em; align-items: flex-start; }
@media screen and (min-width: 75em) { .plots { display: grid; grid-template-columns: 1fr 1fr; gap: 1em; } }
th button { font: inherit; font-weight: bold; background: none; border: none; padding: 0; cursor: pointer; color: #1a1a1a; text-align: inherit; }
th[aria-sort="ascending"] button::after { content: " \25B2"; }
th[aria-sort="descending"] button::after { content: " \25BC"; }
.filters { margin: 0.8em 0; display: flex; gap: 1.5em; flex-wrap: wrap; align-items: center; }
svg.minicard { width: 120px; height: 60px; display: block; }
@media screen {
  table.listing, table.listing caption, table.listing thead, table.listing tbody { display: block; }
  table.listing tr { display: grid; align-items: center; border-bottom: 1px solid #c8c8c8; }
  table.listing th, table.listing td { display: block; border-bottom: none; overflow-wrap: anywhere; }
  table.listing thead tr { background: #eef1f5; position: sticky; top: 0; z-index: 1; }
  table.listing tbody tr { content-visibility: auto; contain-intrinsic-size: auto 4.5em; }
  table.listing tr[hidden] { display: none; }
}
@media print {
  @page { size: A4; margin: 12mm; }
  body { margin: 0; font-size: 9pt; line-height: 1.25; }
  nav, .filters, .files, th button::after { display: none; }
  th button { pointer-events: none; }
  tr { break-inside: avoid; }
  .badge { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  .wellpage h2 { margin: 0.5em 0 0.2em; }
  .wellpage .plots { display: flex; gap: 4mm; }
  .wellpage figure { flex: 1; margin: 0; }
  .wellpage figcaption { display: none; }
  .wellpage th, .wellpage td { padding: 0.05em 0.4em; }
  .wellpage .figures { flex-wrap: nowrap; gap: 4mm; }
  .wellpage .figures table { flex: 1; font-size: 7.5pt; }
  .wellpage .figures td, .wellpage .figures th { white-space: nowrap; }
  .wellpage p, .wellpage ul { margin: 0.2em 0; }
  .wellpage .sources { display: none; }
  .wellpage figure img { max-height: 62mm; object-fit: contain; }
  .wellpage h1 { font-size: 14pt; }
}
)";

/// The style of the conditions' badges, one class each.
std::string badgeStyle() {
  std::string style;
  for (const PumpCondition condition : kConditions) {
    // The class is the condition's key, the same one badge() puts on its span, so a key must be
    // usable as a class name: a blank in it would break both the rule and the badge.
    style += ".badge." + std::string(conditionKey(condition)) + " { background: " + badgeColour(condition) + "; }\n";
  }
  return style;
}

std::string page(const std::string& title, const std::string& bodyClass, const std::string& body,
                 const std::string& script, const std::string& style = "") {
  // The title goes through markupText here, so callers pass it plain. The body, the class, the
  // script and the style go in as they stand and must be finished markup. A page's own style comes
  // after the shared one, so that it wins over a shared rule of equal weight.
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                     markupText(title) + "</title>\n<style>" + kStyle + badgeStyle() + style +
                     "</style>\n</head>\n<body class=\"" + bodyClass + "\">\n" + body;
  // The script stands after the body, because it looks up the table as soon as it runs and would
  // find none from the head.
  if (!script.empty()) html += "<script>" + script + "</script>\n";
  return html + "</body>\n</html>\n";
}

/// The condition of a stored key, and whether the key is one this program
/// writes.
std::optional<PumpCondition> conditionOfKey(const std::string& key) {
  // The comparison is exact, so a key in another case or with a blank around it is not recognised.
  // The caller decides what an unknown key counts as.
  for (const PumpCondition condition : kConditions) {
    if (conditionKey(condition) == key) return condition;
  }
  return std::nullopt;
}

std::string badge(PumpCondition condition) {
  return "<span class=\"badge " + std::string(conditionKey(condition)) + "\">" + std::string(conditionText(condition)) + "</span>";
}

std::string statusBadge(bool analysed) {
  return analysed ? "<span class=\"badge ok\">ok</span>" : "<span class=\"badge failed\">failed</span>";
}

/// A figure of a cell, or a dash for none.
std::string shownOrDash(const std::optional<double>& value, int digits) {
  // NaN and infinity are shown like a missing value, so that a failed calculation does not put
  // such a word in a table.
  return value && std::isfinite(*value) ? shownFigure(*value, digits) : "&#8211;";
}

/// The value a column sorts by: the number's exact text, "" for none.
std::string sortValue(const std::optional<double>& value) {
  // The exact text keeps apart two values that look alike once rounded for display. The empty text
  // is what the script tests to put a row last, so it must not be replaced by a dash or a zero.
  return value && std::isfinite(*value) ? shortestDecimalText(*value) : "";
}

/// The small drawing of a pump card: its outline scaled into 120 by 60.
/// Nothing for fewer than three points, a point that is not a number, or a
/// card without a span of position or of load.
std::string miniCard(const std::vector<double>& position, const std::vector<double>& load, const std::string& name) {
  // When the lists differ in length the surplus of the longer one is ignored: 200 positions with
  // 180 loads are drawn as 180 points.
  const std::size_t count = std::min(position.size(), load.size());
  if (count < 3) return "";
  double left = position[0], right = left, low = load[0], high = low;
  for (std::size_t k = 0; k < count; ++k) {
    // One bad point drops the whole drawing. Left in, it would spoil the extremes or end up as a
    // coordinate that no browser can draw.
    if (!std::isfinite(position[k]) || !std::isfinite(load[k])) return "";
    left = std::min(left, position[k]);
    right = std::max(right, position[k]);
    low = std::min(low, load[k]);
    high = std::max(high, load[k]);
  }
  // Both spans are divisors below, so a card that is flat in either direction must stop here.
  if (!(right > left) || !(high > low)) return "";
  // Some sixty points of the outline are enough at this size.
  const std::size_t every = std::max<std::size_t>(1, count / 60);
  // One decimal, in the C locale's form whatever the program's locale.
  auto coordinate = [](double value) {
    char text[32];
    // to_chars writes no terminating zero, so the string is cut at the returned end. The
    // coordinates lie between 3 and 117, at most five characters, well within the buffer.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return std::string(text, written.ptr);
  };
  std::string points;
  for (std::size_t k = 0; k < count; k += every) {
    if (!points.empty()) points += ' ';
    // A margin of 3 on each side keeps the line's thickness inside the box. The vertical axis of
    // SVG points down, so the load is taken away from 57: a point halfway along the stroke and
    // three quarters up the load range lands at 60.0,16.5, the greatest load at 3 and the least at
    // 57.
    points += coordinate(3 + (position[k] - left) / (right - left) * 114) + "," +
              coordinate(57 - (load[k] - low) / (high - low) * 54);
  }
  // A polygon closes itself from its last point to its first, so the outline needs no repeated
  // first point even when the step skips the end of the card.
  return "<svg class=\"minicard\" viewBox=\"0 0 120 60\" role=\"img\" aria-label=\"pump card of " + markupText(name) +
         "\"><polygon points=\"" + points + "\" fill=\"#f6e3e1\" stroke=\"#c0392b\" stroke-width=\"1.2\"/></svg>";
}

std::string warningList(const std::vector<std::string>& warnings) {
  // An empty list gives no element at all, so the cell stays blank. The well page writes its own
  // text for that case.
  if (warnings.empty()) return "";
  std::string list = "<ul class=\"warnings\">";
  for (const std::string& warning : warnings) list += "<li>" + markupText(warning) + "</li>";
  return list + "</ul>";
}

/// A column of a listing: its title, whether it holds numbers, and its
/// width on screen as a grid track.
struct Column {
  // The title goes into the header cell as it stands, so a character with a meaning in HTML would
  // have to be written in its escaped form here.
  const char* title;
  bool number;
  const char* width;
};

/// The columns of a listing laid out on screen: every row a grid of the
/// same tracks, so that a row is laid out alone, and only when in view.
std::string listingStyle(const std::vector<Column>& columns) {
  std::string tracks;
  // One track for each column, parted by blanks: widths of 5em, 6em and 132px become "5em 6em
  // 132px". A row with more cells than tracks would wrap onto a second line of its grid, so each
  // column needs exactly one cell in every row.
  for (const Column& column : columns) tracks += std::string(tracks.empty() ? "" : " ") + column.width;
  return "@media screen { table.listing tr { grid-template-columns: " + tracks + "; } }\n";
}

/// The filters above a listing: the conditions present (and the status,
/// when `status`), and the count of the rows shown.
std::string listingFilters(const std::map<PumpCondition, int>& conditions, bool status, std::size_t rows,
                           const char* noun) {
  // The data-filter name ties a choice to the rows: "condition" is compared with each row's
  // data-condition, and a row stays when the two texts are equal. The empty value of "all"
  // switches the filter off.
  std::string html = "<div class=\"filters\">\n<label>Condition <select id=\"condition-filter\" "
                     "data-filter=\"condition\"><option value=\"\">all</option>";
  for (const PumpCondition condition : kConditions) {
    // The map holds an entry for a condition once a row has been counted under it, so a choice
    // that would leave the table empty is not offered.
    if (conditions.count(condition) == 0) continue;
    html += "<option value=\"" + std::string(conditionKey(condition)) + "\">" + std::string(conditionText(condition)) +
            "</option>";
  }
  html += "</select></label>\n";
  // Rows without a data-status must come with false here, since choosing a status would otherwise
  // hide all of them.
  if (status) {
    html += "<label>Status <select id=\"status-filter\" data-filter=\"status\"><option value=\"\">all</option>"
            "<option value=\"ok\">ok</option><option value=\"failed\">failed</option></select></label>\n";
  }
  // No row is hidden when the page opens, so both numbers are the total, as in "12 of 12 wells
  // shown". The script later rewrites this element in the same wording, and the two places must be
  // changed together.
  return html + "<span id=\"shown\" role=\"status\">" + std::to_string(rows) + " of " + std::to_string(rows) + " " +
         noun + " shown</span>\n</div>\n";
}

/// The head of a listing's table, a button in each sortable column's title.
std::string listingHead(const char* id, const char* noun, const std::string& caption,
                        const std::vector<Column>& columns) {
  // The script finds the table by its "listing" class and reads data-noun for the count it shows.
  // The caption and the noun go in without markupText.
  std::string html = "<table id=\"" + std::string(id) + "\" class=\"listing\" data-noun=\"" + noun + "\">\n<caption>" +
                     caption + "</caption>\n<thead>\n<tr>";
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const Column& column = columns[k];
    // The drawing must stay the last column: its cells carry no data-value to sort by, and the
    // script leaves a header without a button alone. With eight columns, index 7 is the one
    // without.
    const bool sortable = k + 1 < columns.size();  // the drawing of the card is not sorted by
    // The data-type decides how the script compares: with "number" it parses the values and
    // subtracts them, without it they are ordered as text by the browser's language rules.
    html += std::string("<th scope=\"col\"") + (column.number ? " class=\"number\" data-type=\"number\"" : "") + ">" +
            (sortable ? "<button type=\"button\">" + std::string(column.title) + "</button>" : column.title) +
            "</th>";
  }
  return html + "</tr>\n</thead>\n<tbody>\n";
}

/// A cell of a figure, sorted by its exact value.
std::string numberCell(const std::optional<double>& value, int digits) {
  return "<td class=\"number\" data-value=\"" + sortValue(value) + "\">" + shownOrDash(value, digits) + "</td>";
}

/// The columns of a listing: `leading`, then the pump's figures, the worst
/// loading when some row has one, the warnings and the drawing of the card.
std::vector<Column> listingColumns(std::vector<Column> leading, bool loading) {
  // These must stand in the order in which figureCells writes its cells, followed by the warnings
  // and the drawing that the page functions add. A column moved here alone would put figures under
  // the wrong title.
  leading.insert(leading.end(), {{"Fillage (%)", true, "6em"},
                                 {"Intake (psi)", true, "6em"},
                                 {"Production (bbl/day)", true, "7.5em"}});
  // The same flag must be given to figureCells. If the two differed, each cell after the
  // production would slip by one column.
  if (loading) leading.push_back({"Worst loading (%)", true, "7em"});
  leading.push_back({"Warnings", false, "minmax(8em, 2fr)"});
  leading.push_back({"Pump card", false, "132px"});
  return leading;
}

/// The cells of a row's figures in the columns listingColumns gives them.
template <typename Row>
std::string figureCells(const Row& row, bool loading) {
  std::string cells;
  // The list of pointers compiles because the three members have one type. It serves both kinds of
  // row, which therefore have to keep these member names alike.
  for (const auto* value : {&row.fillagePct, &row.intakePressurePsi, &row.productionBblDay}) {
    cells += numberCell(*value, 4);
  }
  if (loading) cells += numberCell(row.worstLoadingPct, 3);
  return cells;
}

/// The script of a listing: sorting by a column's header, filtering by the
/// choices above it, the count of the rows shown. Rows without a value in
/// the column go last either way; equal values keep their order. The keys
/// of a column are read once, at its first sort, and a sort moves the rows
/// in one step through a fragment; as the rows are laid out only when in
/// view, a list of thousands sorts in a fraction of a second.
const char* const kListingScript = R"(
(function () {
  "use strict";
  var table = document.querySelector("table.listing");
  var body = table.tBodies[0];
  var rows = Array.prototype.slice.call(body.rows);
  var headers = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var shown = document.getElementById("shown");
  var noun = table.dataset.noun;
  var choices = Array.prototype.slice.call(document.querySelectorAll("select[data-filter]"));
  var compareTexts = new Intl.Collator().compare;
  var keys = [];

  function keysOf(column) {
    if (keys[column]) return keys[column];
    var numeric = headers[column].dataset.type === "number";
    keys[column] = rows.map(function (row, order) {
      var text = row.cells[column].dataset.value;
      return { row: row, empty: text === "", key: numeric ? parseFloat(text) : text, order: order };
    });
    return keys[column];
  }

  function refresh() {
    var wanted = choices.filter(function (choice) { return choice.value !== ""; });
    var count = 0;
    rows.forEach(function (row) {
      var keep = wanted.every(function (choice) { return row.dataset[choice.dataset.filter] === choice.value; });
      if (row.hidden === keep) row.hidden = !keep;
      if (keep) ++count;
    });
    shown.textContent = count + " of " + rows.length + " " + noun + " shown";
  }

  function sortBy(column, ascending) {
    var numeric = headers[column].dataset.type === "number";
    var keyed = keysOf(column).slice();
    keyed.sort(function (a, b) {
      if (a.empty !== b.empty) return a.empty ? 1 : -1;
      var c = 0;
      if (!a.empty) c = numeric ? a.key - b.key : compareTexts(a.key, b.key);
      if (!ascending) c = -c;
      return c !== 0 ? c : a.order - b.order;
    });
    var fragment = document.createDocumentFragment();
    keyed.forEach(function (k) { fragment.appendChild(k.row); });
    body.appendChild(fragment);
    headers.forEach(function (header, k) {
      if (k === column) header.setAttribute("aria-sort", ascending ? "ascending" : "descending");
      else if (header.hasAttribute("aria-sort")) header.removeAttribute("aria-sort");
    });
  }

  headers.forEach(function (header, column) {
    var button = header.querySelector("button");
    if (!button) return;
    button.addEventListener("click", function () {
      sortBy(column, header.getAttribute("aria-sort") !== "ascending");
    });
  });
  choices.forEach(function (choice) { choice.addEventListener("change", refresh); });
})();
)";

/// The downhole card of a stored result.json: its positions and loads, or
/// nothing when the text holds none. A result is a hundred kilobytes of
/// tables and a page draws thousands of them, so the member is read alone
/// where the result is laid out as this program writes it: a member of the
/// outer object starts a line indented by two spaces, and ends at the
/// first line that is those two spaces and its closing brace (a JSON text
/// has no line break inside a string). A result laid out otherwise is read
/// whole, keeping that member only.
std::pair<std::vector<double>, std::vector<double>> downholeCardOf(const std::string& resultJson) {
  using Json = nlohmann::json;
  // A card stored without its result has nothing to parse, and its row simply gets no drawing.
  if (resultJson.empty()) return {};
  Json card;
  // The line break and exactly two blanks before the name tell the outer member from one of the
  // same name deeper down, which would be indented further.
  const std::string key = "\n  \"downhole_card\": {";
  const std::size_t start = resultJson.find(key);
  // A key that was not found passes its "not found" on to the end, so the one test below covers
  // both a missing member and a missing closing line.
  const std::size_t end = start == std::string::npos ? start : resultJson.find("\n  }", start);
  if (end != std::string::npos) {
    // The parsed range runs from brace to brace. The key is 21 characters long with the opening
    // brace as its last, so the start moves on by 20, and the closing pattern is 4 characters
    // long, so the end lies just past its brace. With exceptions switched off, broken text gives a
    // discarded value, which the object test below turns away.
    card = Json::parse(resultJson.begin() + static_cast<std::ptrdiff_t>(start + key.size() - 1),
                       resultJson.begin() + static_cast<std::ptrdiff_t>(end + 4), nullptr, false);
  } else {
    Json result = Json::parse(
        resultJson,
        [](int depth, Json::parse_event_t event, Json& parsed) {
          // Refusing a key makes the parser drop its value. The outer object's keys arrive at
          // depth 1, so the other members are left out as they are read, while the keys inside the
          // card come at a greater depth and are kept.
          return !(depth == 1 && event == Json::parse_event_t::key && parsed != "downhole_card");
        },
        false);
    // A text that failed to parse, or whose outermost value is no object, leaves the card null,
    // and the checks below then return nothing.
    if (result.is_object() && result.contains("downhole_card")) card = std::move(result["downhole_card"]);
  }
  std::pair<std::vector<double>, std::vector<double>> drawn;
  for (const auto& [name, values] : {std::pair{"position_in", &drawn.first}, std::pair{"load_lb", &drawn.second}}) {
    // Either list missing makes the whole result empty, even when the positions were already read:
    // half a card cannot be drawn. The same holds for a single entry that is not a number, such as
    // a null in the list.
    if (!card.is_object() || !card.contains(name) || !card[name].is_array()) return {};
    for (const Json& value : card[name]) {
      if (!value.is_number()) return {};
      // The two lengths are not compared here, since miniCard draws no further than the shorter
      // list.
      values->push_back(value.get<double>());
    }
  }
  return drawn;
}

}  // namespace

namespace detail {

// Encodes a name as one part of a link's path, byte by byte. "Well 7/A" becomes "Well%207%2FA":
// the slash is encoded too, so a name cannot turn into two folders. A letter outside ASCII becomes
// one escape for each of its bytes in UTF-8. Give it single names, not whole paths.
std::string linkSegment(const std::string& name) {
  std::string segment;
  for (const char c : name) {
    // isalnum is undefined for a negative value, which a plain char above 127 is on many
    // platforms.
    const unsigned char byte = static_cast<unsigned char>(c);
    // The limit at 0x80 keeps out bytes that the current locale might call letters, so the link
    // does not depend on the locale.
    if (std::isalnum(byte) != 0 && byte < 0x80) {
      segment += c;
    } else if (c == '-' || c == '.' || c == '_' || c == '~') {
      segment += c;
    } else {
      // Room for the percent sign, two hexadecimal digits and the terminating zero. An unsigned
      // byte cannot need more.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      segment += escaped;
    }
  }
  return segment;
}

}  // namespace detail

FleetRow fleetRow(const WellOutcome& outcome, const std::string& folder) {
  FleetRow row;
  row.name = outcome.name;
  row.folder = folder;
  row.analysed = outcome.analysis.has_value();
  row.error = outcome.failure;
  row.warnings = outcome.warnings;
  // A failed well keeps its name, folder, error and warnings; condition, confidence and figures
  // stay at the row's defaults. Readers must therefore look at the analysed flag before they use
  // the condition, as fleetIndexHtml does.
  if (!outcome.analysis) return row;
  const CardAnalysis& a = *outcome.analysis;
  const PumpDiagnosis& d = a.diagnosis;
  row.condition = d.condition;
  row.confidence = d.confidence;
  // Without a card that could be read these figures stay empty, which the table shows as dashes
  // and sorts last. The intake pressure can be missing even when the card was read.
  if (d.cardRead) {
    row.fillagePct = d.fillagePct;
    row.intakePressurePsi = d.pumpIntakePressurePsi;
    row.productionBblDay = d.productionBblDay;
  }
  // The worst taper is a position counted from 0 and is used as an index directly, whereas the
  // well page prints tapers counted from 1.
  if (a.loading.worstTaper) row.worstLoadingPct = a.loading.tapers[*a.loading.worstTaper].loadingPct;
  const AnalysisState& s = a.state;
  std::vector<double> position, load;
  // The tables are used from index 1 to GridCount inclusive, so each must hold at least GridCount
  // + 1 entries. Starting at 0 would add a point that is not part of the card.
  for (int k = 1; k <= s.GridCount; ++k) {
    position.push_back(s.PumpPosition[static_cast<std::size_t>(k)]);
    load.push_back(s.PumpLoad[static_cast<std::size_t>(k)]);
  }
  row.pumpCardSvg = miniCard(position, load, outcome.name);
  return row;
}

std::string fleetIndexHtml(const std::vector<FleetRow>& rows) {
  // Pointers are put in order instead of the rows, which hold whole drawings as text. They stay
  // valid because the rows are not changed while the page is built.
  std::vector<const FleetRow*> ordered;
  for (const FleetRow& row : rows) ordered.push_back(&row);
  // Failed wells come first and both groups keep the order given: A ok, B failed, C ok, D failed
  // becomes B, D, A, C.
  std::stable_partition(ordered.begin(), ordered.end(), [](const FleetRow* row) { return !row->analysed; });
  // The test is whether a value is present, not whether it differs from zero, so a loading of 0 %
  // also brings the column. One answer serves the whole table, and rows without a loading show a
  // dash in it.
  const bool loading = std::any_of(rows.begin(), rows.end(), [](const FleetRow& row) { return row.worstLoadingPct; });

  std::map<PumpCondition, int> conditions;
  int failed = 0;
  for (const FleetRow& row : rows) {
    // The condition of a failed well is just a default and must not be counted, or the heading and
    // the filter would name a condition that no card showed.
    if (row.analysed) ++conditions[row.condition];
    else ++failed;
  }

  std::string body = "<header>\n<h1>Fleet report</h1>\n<p>" + std::to_string(rows.size()) + " wells: " +
                     std::to_string(rows.size() - static_cast<std::size_t>(failed)) + " analysed, " +
                     std::to_string(failed) + " failed.";
  for (const auto& [condition, count] : conditions) {
    body += " " + badge(condition) + " " + std::to_string(count);
  }
  body += "</p>\n</header>\n<main>\n" + listingFilters(conditions, true, rows.size(), "wells");

  // The leading columns match the three cells that each row writes before its figures: name,
  // status and condition.
  const std::vector<Column> columns = listingColumns(
      {{"Well", false, "minmax(7em, 1.3fr)"}, {"Status", false, "5em"}, {"Condition", false, "minmax(9em, 1.2fr)"}},
      loading);
  body += listingHead("wells", "wells", "One row a well; a column's title sorts by it.", columns);

  for (const FleetRow* row : ordered) {
    // The folder is encoded by itself and the slash added afterwards, as linkSegment would encode
    // the slash as well.
    const std::string link = detail::linkSegment(row->folder) + "/" + kWellPageName;
    // A failed well has an empty key, so choosing any condition hides it; it is found through the
    // status filter.
    const std::string key = row->analysed ? std::string(conditionKey(row->condition)) : "";
    body += "<tr data-status=\"" + std::string(row->analysed ? "ok" : "failed") + "\" data-condition=\"" + key + "\">";
    // The name is a header cell, yet it still counts as cell 0 of the row for the script, which
    // matches the first column's title.
    body += "<th scope=\"row\" data-value=\"" + markupText(row->name) + "\"><a href=\"" + link + "\">" +
            markupText(row->name) + "</a></th>";
    body += "<td data-value=\"" + std::string(row->analysed ? "ok" : "failed") + "\">" + statusBadge(row->analysed) +
            "</td>";
    if (row->analysed) {
      // This column sorts by the key, so wells of one condition come together, and the confidence
      // printed beside the badge plays no part.
      body += "<td class=\"condition\" data-value=\"" + key + "\">" + badge(row->condition) + " " +
              figureText(row->confidence, 2) + "</td>";
    } else {
      // The empty sort value sends failed wells to the end when the table is sorted by condition,
      // in either direction.
      body += "<td data-value=\"\">&#8211;</td>";
    }
    body += figureCells(*row, loading);
    std::string notes;
    if (!row->analysed) notes = "<p class=\"error\">" + markupText(row->error) + "</p>";
    notes += warningList(row->warnings);
    // The column sorts by the count of notes.
    const std::size_t noteCount = row->warnings.size() + (row->analysed ? 0 : 1);
    body += "<td data-value=\"" + std::to_string(noteCount) + "\">" + notes + "</td>";
    body += "<td>" + row->pumpCardSvg + "</td></tr>\n";
  }
  body += "</tbody>\n</table>\n</main>\n";
  // The columns that made the head also make the grid tracks, which keeps the titles above their
  // cells.
  return page("Fleet report", "index", body, kListingScript, listingStyle(columns));
}

HistoryRow historyRow(const StoredCard& card) {
  HistoryRow row;
  row.recordedAt = card.recordedAt;
  // The condition stays the stored key text here. It is looked up when the page is built, so that
  // a key this program does not know can still be shown.
  row.condition = card.condition;
  row.confidence = card.confidence;
  row.fillagePct = card.fillagePct;
  row.intakePressurePsi = card.intakePressurePsi;
  row.productionBblDay = card.productionBblDay;
  row.worstLoadingPct = card.worstLoadingPct;
  row.warnings = card.warnings;
  // Both lists are empty when the stored result holds no usable card, and miniCard then gives an
  // empty text instead of a drawing.
  const auto [position, load] = downholeCardOf(card.resultJson);
  // The label is passed plain, because miniCard puts it through markupText itself.
  row.pumpCardSvg = miniCard(position, load, card.wellName + " at " + minuteText(card.recordedAt) + " UTC");
  return row;
}

std::string wellHistoryHtml(const std::string& wellName, const std::vector<HistoryRow>& rows,
                            const std::string& trendPlot) {
  std::vector<const HistoryRow*> ordered;
  for (const HistoryRow& row : rows) ordered.push_back(&row);
  // Cards recorded at the same moment keep the order in which they were given.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const HistoryRow* a, const HistoryRow* b) { return a->recordedAt > b->recordedAt; });
  const bool loading = std::any_of(rows.begin(), rows.end(), [](const HistoryRow& row) { return row.worstLoadingPct; });
  std::map<PumpCondition, int> conditions;
  // An unknown key is counted as unclear, the same key its row gets for the filter below. The two
  // must agree, or the filter could lack the choice under which such a card is found.
  for (const HistoryRow& row : rows) ++conditions[conditionOfKey(row.condition).value_or(PumpCondition::Unclear)];

  // For use inside the body. The plain name goes to page(), which runs its title through
  // markupText itself; handing it this one would do so twice.
  const std::string name = markupText(wellName);
  std::string body = "<header>\n<h1>" + name + ": card history</h1>\n<p>" + std::to_string(rows.size()) +
                     (rows.size() == 1 ? " card" : " cards");
  // Taking the first and last entry of an empty list is undefined, hence the test. The list runs
  // from the latest to the oldest, so its back is the start of the period.
  if (!ordered.empty()) {
    body += " from " + minuteText(ordered.back()->recordedAt) + " to " + minuteText(ordered.front()->recordedAt) +
            " UTC";
  }
  body += ".";
  for (const auto& [condition, count] : conditions) body += " " + badge(condition) + " " + std::to_string(count);
  body += "</p>\n</header>\n<main>\n";
  // An empty name means that there is no plot, and the whole section is left out. A given name is
  // treated as one file beside the page, since a slash in it would be encoded.
  if (!trendPlot.empty()) {
    body += "<h2>Trend</h2>\n<figure><img src=\"" + detail::linkSegment(trendPlot) + "\" alt=\"Trend of " + name +
            ": fillage, pump intake pressure, production and peak polished-rod load against time\">"
            "<figcaption>Fillage (%), pump intake pressure (psi), production (bbl/day) and peak polished-rod load (lb) "
            "of each card against time, each change of the pump's condition marked.</figcaption></figure>\n";
  }
  body += "<h2>Cards</h2>\n" + listingFilters(conditions, false, rows.size(), "cards");

  const std::vector<Column> columns = listingColumns(
      {{"Recorded (UTC)", true, "minmax(8.5em, 1fr)"}, {"Condition", false, "minmax(9em, 1.2fr)"}}, loading);
  body += listingHead("cards", "cards", "One row a card, the latest first; a column's title sorts by it.", columns);
  for (const HistoryRow* row : ordered) {
    // A condition this program does not know (stored by a newer one) shows
    // as its key and is filtered with the unclear cards.
    const std::optional<PumpCondition> condition = conditionOfKey(row->condition);
    const std::string key(conditionKey(condition.value_or(PumpCondition::Unclear)));
    // The time column is a numeric one, so its sort value must be a plain number: whole
    // milliseconds since the clock's epoch, 90 seconds after it being 90000. Numbers of this size
    // are exact in the script's floating point.
    const long long milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(row->recordedAt.time_since_epoch()).count();
    body += "<tr data-condition=\"" + key + "\">";
    body += "<th scope=\"row\" data-value=\"" + std::to_string(milliseconds) + "\"><time datetime=\"" +
            rfc3339Text(row->recordedAt) + "\">" + minuteText(row->recordedAt) + "</time></th>";
    // The sort value is the stored key even when it is unknown, so such cards gather under their
    // own key and not among the unclear ones. The key comes from storage and goes through
    // markupText before it reaches the page.
    body += "<td class=\"condition\" data-value=\"" + markupText(row->condition) + "\">" +
            (condition ? badge(*condition) : "<span class=\"badge unclear\">" + markupText(row->condition) + "</span>") +
            " " + figureText(row->confidence, 2) + "</td>";
    // The flag is the one given to listingColumns above, which keeps the cells under their titles.
    body += figureCells(*row, loading);
    body += "<td data-value=\"" + std::to_string(row->warnings.size()) + "\">" + warningList(row->warnings) + "</td>";
    body += "<td>" + row->pumpCardSvg + "</td></tr>\n";
  }
  body += "</tbody>\n</table>\n</main>\n";
  return page(wellName + ": card history", "history", body, kListingScript, listingStyle(columns));
}

std::string wellPageHtml(const WellOutcome& outcome, bool plots, bool trend) {
  const std::string name = markupText(outcome.name);
  // The link leads one folder up, which fits the folder and page name that fleetIndexHtml puts in
  // its links. A page stored deeper would lose its way back.
  std::string body = "<nav><a href=\"../index.html\">&#8592; all wells</a></nav>\n<header>\n<h1>" + name + "</h1>\n";
  // A well without an analysis gets a short page with its error, its warnings and the result
  // record. The two flags have no effect on it, and returning here lets the code below use the
  // analysis freely.
  if (!outcome.analysis) {
    body += "<p>" + statusBadge(false) + "</p>\n</header>\n<main>\n<h2>Error</h2>\n<p class=\"error\">" +
            markupText(outcome.failure) + "</p>\n";
    if (!outcome.warnings.empty()) body += "<h2>Warnings</h2>\n" + warningList(outcome.warnings) + "\n";
    body += "<h2>Files</h2>\n<ul class=\"files\"><li><a href=\"result.json\">result.json</a> the well's result "
            "record</li></ul>\n</main>\n";
    return page(outcome.name + ": not analysed", "wellpage", body, "");
  }

  const CardAnalysis& a = *outcome.analysis;
  const AnalysisState& s = a.state;
  const PumpDiagnosis& d = a.diagnosis;
  body += "<p>" + statusBadge(true) + " " + badge(d.condition) + " confidence " + figureText(d.confidence, 2) +
          "</p>\n</header>\n<main>\n<h2>Diagnosis</h2>\n<p>The pump shows " + std::string(conditionText(d.condition)) +
          " (confidence " + figureText(d.confidence, 2) + " of 1).</p>\n<p>What the card shows: " +
          markupText(d.reason) + ".</p>\n";
  // The sentence is built from figures of the card that was read, and without one it is left out
  // while the reason above still stands.
  if (d.cardRead) {
    // When there is no intake pressure the note takes its place in the middle of the sentence, so
    // its wording has to read on after "leaves an intake pressure".
    body += "<p>The plunger travels " + shownFigure(d.grossStrokeIn, 4) + " in, " + shownFigure(d.netStrokeIn, 4) +
            " in of it with the barrel full: a fillage of " + shownFigure(d.fillagePct, 3) + " %. The fluid load of " +
            shownFigure(d.fluidLoadLb, 4) + " lb on the plunger leaves " +
            (d.pumpIntakePressurePsi ? shownFigure(*d.pumpIntakePressurePsi, 4) + " psi at the pump intake"
                                     : "an intake pressure " + markupText(d.intakeNote)) +
            "; at a pump efficiency of " + shownFigure(d.pumpEfficiencyPct, 3) + " % the pump makes some " +
            shownFigure(d.productionBblDay, 3) + " bbl/day.</p>\n";
  }

  // The flags say that the images are there; this function just links them under fixed names
  // beside the page, so whoever writes the files must use the same names.
  if (plots) {
    body += "<div class=\"plots\">\n<figure><img src=\"card.svg\" alt=\"Surface and downhole pump card of " + name +
            ", with the valve events and the fluid load lines\"><figcaption>Surface card and downhole pump card: "
            "load (lb) against position (in), the valve events and the load lines of the diagnosis."
            "</figcaption></figure>\n<figure><img src=\"torque.svg\" alt=\"Torque at the crank of " + name +
            " against the crank angle\"><figcaption>Torque at the crank (in-lb) against the crank angle (degrees), "
            "the peak marked.</figcaption></figure>\n";
    if (a.loading.worstTaper) {
      body += "<figure><img src=\"goodman.svg\" alt=\"Goodman diagram of the rod tapers of " + name +
              "\"><figcaption>Goodman diagram: each taper's least and greatest stress (psi) against its allowable "
              "range.</figcaption></figure>\n";
    }
    body += "</div>\n";
  }
  if (trend) {
    body += "<h2>Trend</h2>\n<figure><img src=\"" + std::string(kTrendPlotName) + "\" alt=\"Trend of " + name +
            " from the card history: fillage, pump intake pressure, production and peak polished-rod load against "
            "time\"><figcaption>The well's cards in the history: fillage (%), pump intake pressure (psi), production "
            "(bbl/day) and peak polished-rod load (lb) against time, each change of the pump's condition marked."
            "</figcaption></figure>\n";
  }

  // The name is a string because the tapers' names are put together at run time. Unit and source
  // are bare pointers and must point to text that outlives the list, as literals do. All three go
  // into the table without markupText.
  struct Figure {
    std::string what;
    double value;
    int digits;
    const char* unit;
    const char* source;
  };
  const char* const kWellFile = "well file";
  const char* const kSurface = "surface card";
  const char* const kRods = "rod string";
  const char* const kDownhole = "wave equation";
  const char* const kTorque = "crank torque";
  const char* const kDiagnosis = "pump diagnosis";
  // The order is the order on the page, and the split into two tables goes by position, so
  // inserting a figure can move others to the second table. Where the well file may give a value
  // itself, the source names the file if it did and otherwise what the value was derived from.
  std::vector<Figure> figures = {
      {"Pumping speed", a.strokesPerMinute, 4, "strokes/min", a.well.strokesPerMinute ? kWellFile : "card's times"},
      {"Polished-rod stroke", a.strokeLengthIn, 4, "in", a.well.strokeLengthIn ? kWellFile : kSurface},
      {"Peak polished-rod load", s.MaxPolishedRodLoad, 5, "lb", kSurface},
      {"Average peak load", s.AverageMaxLoad, 5, "lb", kSurface},
      {"Average minimum load", s.AverageMinLoad, 5, "lb", kSurface},
      {"Peak rod stress", s.MaxRodStress, 5, "psi", kSurface},
      {"Polished-rod horsepower", s.PolishedRodHorsepower, 4, "hp", kSurface},
      {"Ideal counterbalance", s.IdealCounterbalance, 5, "lb", kSurface},
      {"Rod string length", s.TotalRodLength, 5, "ft", kRods},
      {"Rod string weight in air", s.TotalRodWeight, 5, "lb", kRods},
      {"Buoyant rod weight", s.BuoyantRodWeight, 5, "lb", kRods},
      {"Static rod stretch", s.StaticRodStretch, 4, "in", kRods},
      {"Fluid gravity", s.FluidGravity, 4, "water = 1", a.well.fluidGravity ? kWellFile : "standing valve test"},
      {"Plunger area", s.PlungerArea, 4, "sq in", kWellFile},
      {"Pump stroke", s.MaxPumpPosition - s.MinPumpPosition, 4, "in", kDownhole},
      {"Effective pump stroke", s.EffectivePumpStroke, 4, "in", kDownhole},
      {"Peak pump load", s.MaxPumpLoad, 5, "lb", kDownhole},
      {"Least pump load", s.MinPumpLoad, 5, "lb", kDownhole},
      {"Theoretical pumping rate", s.TheoreticalPumpingRate, 4, "bbl/day", kDownhole},
      {"Peak torque", s.PeakTorque, 6, "in-lb", kTorque},
      {"Crank angle of the peak torque", s.PeakTorqueAngle, 4, "degrees", kTorque},
      {"Least torque", s.MinTorque, 6, "in-lb", kTorque},
  };
  if (d.cardRead) {
    // A missing intake pressure is entered as NaN, which the finite test below turns into a dash.
    // The row is thus kept, where a figure that is left out would shift the rest of the table.
    const std::vector<Figure> diagnosed = {
        {"Gross plunger stroke", d.grossStrokeIn, 4, "in", kDiagnosis},
        {"Net plunger stroke", d.netStrokeIn, 4, "in", kDiagnosis},
        {"Barrel fillage", d.fillagePct, 3, "%", kDiagnosis},
        {"Pump efficiency", d.pumpEfficiencyPct, 3, "%", kDiagnosis},
        {"Upstroke load line", d.upperLoadLineLb, 5, "lb", kDiagnosis},
        {"Downstroke load line", d.lowerLoadLineLb, 5, "lb", kDiagnosis},
        {"Fluid load on the plunger", d.fluidLoadLb, 5, "lb", kDiagnosis},
        {"Pump discharge pressure", d.dischargePressurePsi, 4, "psi", "fluid column"},
        {"Pump intake pressure", d.pumpIntakePressurePsi.value_or(NAN), 4, "psi", kDiagnosis},
        {"Pump displacement", d.pumpDisplacementBblDay, 4, "bbl/day", kDiagnosis},
        {"Production at the pump efficiency", d.productionBblDay, 4, "bbl/day", kDiagnosis},
    };
    figures.insert(figures.end(), diagnosed.begin(), diagnosed.end());
    // This and the row with a dash further down exclude each other, so the fluid level appears
    // exactly once on the page.
    if (d.fluidLevelFt) {
      figures.push_back({"Fluid level below the surface", *d.fluidLevelFt, 5, "ft", "casing pressure"});
    }
  }
  const EquipmentLoading& l = a.loading;
  const char* const kLoading = "loading";
  for (std::size_t j = 0; j < l.tapers.size(); ++j) {
    // A taper without a loading is skipped but the count goes on: if the second of three has none,
    // the rows read taper 1 and taper 3, still matching the rod string.
    if (!l.tapers[j].loadingPct) continue;
    figures.push_back({"Loading of taper " + std::to_string(j + 1), *l.tapers[j].loadingPct, 3, "%", kLoading});
  }
  figures.push_back({"Peak net torque at the gearbox", l.peak.torqueInLb, 6, "in-lb", kLoading});
  // These figures are optional and get no row when missing, unlike the peak torque above, which is
  // listed in any case.
  if (l.gearboxLoadingPct) figures.push_back({"Gearbox loading", *l.gearboxLoadingPct, 3, "%", kLoading});
  if (l.structureLoadingPct) figures.push_back({"Structure loading", *l.structureLoadingPct, 3, "%", kLoading});
  if (l.counterbalanceMomentInLb) {
    figures.push_back({"Counterbalance moment", *l.counterbalanceMomentInLb, 6, "in-lb", kLoading});
  }
  std::vector<std::string> figureRows;
  for (const Figure& figure : figures) {
    // The rows are finished as text first, so that the split below can count them whatever figures
    // were left out.
    figureRows.push_back("<tr><th scope=\"row\">" + figure.what + "</th><td class=\"number\">" +
                         (std::isfinite(figure.value) ? shownFigure(figure.value, figure.digits) : "&#8211;") +
                         "</td><td>" + figure.unit + "</td><td>" + figure.source + "</td></tr>\n");
  }
  // Covers both a card that was not read and a card without a fluid level, the exact opposite of
  // the two nested tests that add the figure above.
  if (!d.cardRead || !d.fluidLevelFt) {
    figureRows.push_back("<tr><th scope=\"row\">Fluid level below the surface</th><td class=\"number\">&#8211;</td>"
                         "<td>ft</td><td>no casing pressure given</td></tr>\n");
  }
  body += "<p class=\"note sources\">Sources: the well file; the surface card as measured; the rod string of the well "
          "file; the downhole card the damped wave equation gives from the surface card; the crank torque of the "
          "pumping unit; the pump diagnosis of the downhole card; the fluid column over the pump; the casing "
          "pressure with the pump intake pressure; the equipment loading of the rods, gearbox and structure.</p>\n";
  // Two tables side by side on a wide page and on paper: the surface and
  // rod figures, then the pump's.
  body += "<h2>Figures</h2>\n<div class=\"figures\">\n";
  // Rounded up, so the first table takes the odd row: 35 rows become 18 and 17. The second part
  // would run to 36, and the smaller of the two bounds stops it at 35.
  const std::size_t half = (figureRows.size() + 1) / 2;
  for (std::size_t part = 0; part < 2; ++part) {
    body += "<table>\n<thead><tr><th scope=\"col\">Figure</th><th scope=\"col\" class=\"number\">Value</th>"
            "<th scope=\"col\">Unit</th><th scope=\"col\">Source</th></tr></thead>\n<tbody>\n";
    for (std::size_t k = part * half; k < std::min(figureRows.size(), (part + 1) * half); ++k) body += figureRows[k];
    body += "</tbody>\n</table>\n";
  }
  body += "</div>\n";

  body += "<h2>Loading</h2>\n<ul>\n";
  // The advice is worked out from the whole analysis by the same program, yet it passes through
  // markupText like other running text before it enters the list.
  for (const std::string& advice : loadingAdvice(a)) body += "<li>" + markupText(advice) + "</li>\n";
  body += "</ul>\n";
  // Here an empty list is spelled out as "None.", since a bare heading would leave open whether
  // the warnings were looked at.
  body += "<h2>Warnings</h2>\n" + (outcome.warnings.empty() ? "<p class=\"note\">None.</p>" : warningList(outcome.warnings)) +
          "\n";
  // The "files" class on both the heading and the list hides them in print, where links are of no
  // use. A heading without it would be left standing alone on the paper.
  body += "<h2 class=\"files\">Files</h2>\n<ul class=\"files\">\n"
          "<li><a href=\"report.prn\">report.prn</a> the printed report</li>\n"
          "<li><a href=\"export.prn\">export.prn</a> the spreadsheet file</li>\n"
          "<li><a href=\"result.json\">result.json</a> every figure and table</li>\n"
          "<li><a href=\"diagnosis.txt\">diagnosis.txt</a> the diagnosis in words</li>\n"
          "<li><a href=\"loading.txt\">loading.txt</a> the rods', gearbox's and structure's loading</li>\n";
  if (plots) {
    body += "<li><a href=\"card.svg\">card.svg</a> the cards</li>\n"
            "<li><a href=\"torque.svg\">torque.svg</a> the torque</li>\n"
            "<li><a href=\"goodman.svg\">goodman.svg</a> the rods' Goodman diagram</li>\n";
  }
  // Depends on the same flag as the trend section above, so the image and its link appear together
  // or not at all.
  if (trend) body += "<li><a href=\"" + std::string(kTrendPlotName) + "\">" + kTrendPlotName + "</a> the trend</li>\n";
  body += "</ul>\n</main>\n";
  // No script is passed: the listing script expects a table of class "listing", and this page has
  // none.
  return page(outcome.name + ": " + std::string(conditionText(d.condition)), "wellpage", body, "");
}

}  // namespace pumpcard
