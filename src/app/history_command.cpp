/*
 * Answers a query about one well's stored cards: the arguments become options, the store is
 * opened, and the cards in the span are fetched once and shared by each output. Those cards go to
 * standard output as a table, CSV or JSON, and to a folder as a trend plot or a page with the
 * plot. Messages about failures go to the error stream, so standard output holds only results. The
 * exit status tells an empty result, 1, from a failure or wrong usage, 2.
 */
#include "app/history_command.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <nlohmann/json.hpp>

#include "base/decimal_text.h"
#include "platform/atomic_file.h"
#include "results/html_report.h"
#include "results/trend_chart.h"

namespace pumpcard {
namespace {

std::string usage() {
  return "usage: pumpcard history WELL [--db PATH|URL] [--since DATE] [--until DATE] [--out DIR] "
         "[--format table|csv|json] [--html]\n"
         "  WELL           the well's id (the well file's id, by default its name)\n"
         "  --db PATH|URL  the card history (default pumpcard.db)\n"
         "  --since DATE   cards from DATE on: a day, 2026-03-01, or a time, 2026-03-01T06:00:00Z\n"
         "  --until DATE   cards before DATE; a day takes in the whole day\n"
         "  --out DIR      write the trend plot DIR/trend.svg\n"
         "  --format F     table (default), csv or json on the standard output\n"
         "  --html         the page DIR/history.html (DIR: the current folder when not given), one row a card,\n"
         "                 with the trend plot beside it; the cards go to the standard output only with --format\n";
}

/// A figure of the table: fixed decimals, "-" when the card lacks it.
std::string cell(const std::optional<double>& value, int decimals) {
  if (!value || !std::isfinite(*value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, *value);
  return text;
}

// An absent or non-finite figure leaves its field empty, so that a reader of the CSV does not take
// it for a zero.
std::string csvNumber(const std::optional<double>& value) {
  return value && std::isfinite(*value) ? shortestDecimalText(*value) : "";
}

std::string csvText(const std::string& text) {
  // Only a text with a comma, a quote or a line break needs quoting. Quotes inside are doubled:
  // a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::optional<UtcTime> dateArgument(const std::string& text, bool endOfDay) {
  const std::optional<UtcTime> time = dateOrTime(text);
  // Ten characters mark a bare day such as 2026-03-01. As an end it moves to 2026-03-02 at
  // midnight, and since cards are taken before that moment, the whole of March 1 is included. A
  // full time is longer and is used as given.
  if (time && endOfDay && text.size() == 10) return *time + std::chrono::days{1};
  return time;
}

HistoryCommandLine parseHistoryArguments(const std::vector<std::string>& arguments) {
  HistoryCommandLine parsed;
  HistoryOptions options;
  bool haveWell = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    // Options that take a value match below only when one follows; without it they fall through to
    // the branch for words starting with "--", which reports the missing value.
    const bool hasValue = k + 1 < arguments.size();
    if ((argument == "--since" || argument == "--until") && hasValue) {
      const std::string& text = arguments[++k];
      const std::optional<UtcTime> time = dateArgument(text, argument == "--until");
      if (!time) {
        parsed.error = argument + " takes a day (2026-03-01) or an RFC 3339 time (2026-03-01T06:00:00Z), not \"" +
                       text.substr(0, 40) + "\"";
        return parsed;
      }
      (argument == "--since" ? options.since : options.until) = time;
    } else if (argument == "--db" && hasValue) {
      options.db = arguments[++k];
    } else if (argument == "--out" && hasValue) {
      options.out = arguments[++k];
    } else if (argument == "--html") {
      options.html = true;
    } else if (argument == "--format" && hasValue) {
      // Recorded apart from the format because "--format table" sets what is already the default,
      // and with --html the cards are printed only when a format was asked for.
      options.formatGiven = true;
      const std::string& text = arguments[++k];
      if (text == "table") options.format = HistoryFormat::Table;
      else if (text == "csv") options.format = HistoryFormat::Csv;
      else if (text == "json") options.format = HistoryFormat::Json;
      else {
        parsed.error = "--format takes table, csv or json, not \"" + text.substr(0, 40) + "\"";
        return parsed;
      }
    } else if (argument.rfind("--", 0) == 0) {
      parsed.error = hasValue ? "unknown option " + argument.substr(0, 40) : argument.substr(0, 40) + " needs a value";
      return parsed;
    } else if (haveWell) {
      // A second bare word is refused instead of replacing the first, so an id with a space left
      // unquoted does not quietly look up another well.
      parsed.error = "one well at a time: \"" + options.wellId.substr(0, 40) + "\" and \"" + argument.substr(0, 40) +
                     "\" given";
      return parsed;
    } else {
      options.wellId = argument;
      haveWell = true;
    }
  }
  // An argument of "" counts as a well given but names none, so both conditions are needed.
  if (!haveWell || options.wellId.empty()) {
    parsed.error = "no well given";
    return parsed;
  }
  // Set only here, after each check has passed, so options being present means the whole line was
  // valid.
  parsed.options = options;
  return parsed;
}

std::string historyTable(const std::vector<StoredCard>& cards) {
  std::string text;
  char line[256];
  // The two heading lines and the card rows share the same column widths; a change to one format
  // has to be made in all three. Together the columns and the gaps between them take 107
  // characters.
  std::snprintf(line, sizeof line, "%-16s  %-22s  %8s  %9s  %10s  %10s  %10s  %8s\n", "recorded (UTC)", "condition",
                "fillage", "intake", "fluid load", "peak load", "production", "loading");
  text += line;
  std::snprintf(line, sizeof line, "%-16s  %-22s  %8s  %9s  %10s  %10s  %10s  %8s\n", "", "", "%", "psi", "lb", "lb",
                "bbl/day", "%");
  text += line;
  for (const StoredCard& card : cards) {
    // Cut to the width of its column, since printf widths only pad and a longer text would push
    // the figures to the right.
    std::string condition = card.condition.substr(0, 22);
    for (char& c : condition) {
      // A line break or an escape character in a stored condition would break up the table on a
      // terminal, so each control character becomes a space.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    std::snprintf(line, sizeof line, "%-16s  %-22s  %8s  %9s  %10s  %10s  %10s  %8s\n",
                  minuteText(card.recordedAt).c_str(), condition.c_str(), cell(card.fillagePct, 1).c_str(),
                  cell(card.intakePressurePsi, 0).c_str(), cell(card.fluidLoadLb, 0).c_str(),
                  cell(card.peakLoadLb, 0).c_str(), cell(card.productionBblDay, 1).c_str(),
                  cell(card.worstLoadingPct, 1).c_str());
    text += line;
  }
  return text;
}

std::string historyCsv(const std::vector<StoredCard>& cards) {
  // The names here and the values in the loop below are matched only by their order, so a new
  // column has to go into the same place in both.
  std::string text =
      "recorded_at,condition,condition_confidence,fillage_pct,pump_intake_pressure_psi,fluid_load_lb,"
      "max_polished_rod_load_lb,production_bbl_day,worst_loading_pct,program_version\n";
  for (const StoredCard& card : cards) {
    // The two text columns go through csvText, as they may hold a comma; the time and the numbers
    // are written without quoting.
    text += rfc3339Text(card.recordedAt) + "," + csvText(card.condition) + "," + csvNumber(card.confidence) + "," +
            csvNumber(card.fillagePct) + "," + csvNumber(card.intakePressurePsi) + "," +
            csvNumber(card.fluidLoadLb) + "," + csvNumber(card.peakLoadLb) + "," +
            csvNumber(card.productionBblDay) + "," + csvNumber(card.worstLoadingPct) + "," +
            csvText(card.programVersion) + "\n";
  }
  return text;
}

std::string historyJson(const std::vector<StoredCard>& cards) {
  using Json = nlohmann::ordered_json;
  // An absent figure becomes JSON null, so each row has the same keys whatever the card lacks.
  auto number = [](const std::optional<double>& value) {
    return value && std::isfinite(*value) ? Json(*value) : Json();
  };
  Json rows = Json::array();
  for (const StoredCard& card : cards) {
    // The ordered JSON type keeps the keys in the order written here; nlohmann's default type
    // would sort them by name.
    rows.push_back({{"recorded_at", rfc3339Text(card.recordedAt)},
                    {"condition", card.condition},
                    {"condition_confidence", card.confidence},
                    {"fillage_pct", number(card.fillagePct)},
                    {"pump_intake_pressure_psi", number(card.intakePressurePsi)},
                    {"fluid_load_lb", number(card.fluidLoadLb)},
                    {"max_polished_rod_load_lb", number(card.peakLoadLb)},
                    {"production_bbl_day", number(card.productionBblDay)},
                    {"worst_loading_pct", number(card.worstLoadingPct)},
                    {"warnings", card.warnings},
                    {"program_version", card.programVersion}});
  }
  // Stored text that is not valid UTF-8 would make dump throw by default; with this handler the
  // bad bytes are replaced and the rest is still printed.
  return rows.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string writeTrendPlot(const std::vector<StoredCard>& cards, const std::string& wellId,
                           const std::filesystem::path& folder) {
  // The title is the name on the last card of the list. With no cards, or a blank name on that
  // one, the id asked for is used.
  const std::string title = cards.empty() || cards.back().wellName.empty() ? wellId : cards.back().wellName;
  std::error_code error;
  // The error_code form keeps a failure from throwing; what the caller gets to see is the text
  // that the write returns, empty on success.
  std::filesystem::create_directories(folder, error);
  return writeFileAtomically(folder / kTrendPlotName, trendSvg(cards, title));
}

std::string writeHistoryPage(CardStore& store, const std::vector<StoredCard>& cards, const std::string& wellId,
                             const std::filesystem::path& folder) {
  // The plot is written first because the page refers to it by file name. If that fails, no page
  // is written that would point to a missing picture.
  if (const std::string failure = writeTrendPlot(cards, wellId, folder); !failure.empty()) return failure;
  std::vector<HistoryRow> rows;
  rows.reserve(cards.size());
  // Index of the first card to draw: with five more cards than kMostDrawnCards it is 5, so the
  // last kMostDrawnCards are drawn. The comparison guards the subtraction, which would wrap around
  // for a shorter list.
  const std::size_t firstDrawn = cards.size() > kMostDrawnCards ? cards.size() - kMostDrawnCards : 0;
  for (std::size_t k = 0; k < cards.size(); ++k) {
    std::optional<StoredCard> whole;
    // Only cards to be drawn are fetched whole, one for each turn of the loop, so a long history
    // does not cost a query for each row. If the store does not give the card back, its row is
    // made from the listed one.
    if (k >= firstDrawn) whole = storedCard(store, cards[k].wellId, cards[k].recordedAt);
    rows.push_back(historyRow(whole ? *whole : cards[k]));
  }
  const std::string name = cards.empty() || cards.back().wellName.empty() ? wellId : cards.back().wellName;
  return writeFileAtomically(folder / kHistoryPageName, wellHistoryHtml(name, rows, kTrendPlotName));
}

int runHistoryCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
  // Help is looked for before anything is parsed, so it is shown even beside a wrong option or
  // with no well named, and the store is not opened.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      out << usage();
      return 0;
    }
  }
  const HistoryCommandLine parsed = parseHistoryArguments(arguments);
  if (!parsed.options) {
    errors << "pumpcard history: " << parsed.error << "\n" << usage();
    return 2;
  }
  const HistoryOptions& options = *parsed.options;
  OpenedCardStore opened = openCardStore(options.db, OpenMode::ExistingOnly);
  if (!opened.store) {
    errors << "pumpcard history: " << opened.failure << "\n";
    return 2;
  }
  const CardHistory history = cardHistory(*opened.store, options.wellId, options.since, options.until);
  if (!history.failure.empty()) {
    errors << "pumpcard history: " << history.failure << "\n";
    return 2;
  }
  // No cards is not a failure of the store, so it has a status of its own, and the message
  // mentions the span only when a limit was given.
  if (history.cards.empty()) {
    // The id comes from the command line and may hold anything, so it is cut to 60 bytes and its
    // control characters are blanked before it is echoed.
    std::string shown = databaseText(options.wellId.substr(0, 60));
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    errors << "pumpcard history: no card of the well \"" << shown
           << "\" in the history" << (options.since || options.until ? " in that span" : "") << "\n";
    return 1;
  }
  // With --html alone nothing is printed here; the plain command, or one with --format, prints the
  // cards.
  if (!options.html || options.formatGiven) {
    switch (options.format) {
      case HistoryFormat::Table: out << historyTable(history.cards); break;
      case HistoryFormat::Csv: out << historyCsv(history.cards); break;
      case HistoryFormat::Json: out << historyJson(history.cards); break;
    }
  }
  if (options.html) {
    // With --html a missing --out means the current folder. Without --html it means that no plot
    // is written at all.
    const std::filesystem::path folder = options.out.empty() ? "." : options.out;
    if (const std::string failure = writeHistoryPage(*opened.store, history.cards, options.wellId, folder);
        !failure.empty()) {
      errors << "pumpcard history: " << failure << "\n";
      return 2;
    }
    // The page's path is printed only when no cards were, so that CSV or JSON output can be piped
    // on without a stray last line.
    if (!options.formatGiven) out << (folder / kHistoryPageName).string() << "\n";
  } else if (!options.out.empty()) {
    // Only the plot is asked for here; in the --html case writeHistoryPage has already written it.
    if (const std::string failure = writeTrendPlot(history.cards, options.wellId, options.out); !failure.empty()) {
      errors << "pumpcard history: " << failure << "\n";
      return 2;
    }
  }
  return 0;
}

}  // namespace pumpcard
