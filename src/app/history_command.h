#pragma once
// `pumpcard history WELL`: a well's cards from the card history in time
// order, as a table, CSV or JSON, their trend as trend.svg, and a page to
// look at in a browser, history.html, with a row for each card.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/utc_time.h"
#include "store/card_store.h"
#include "store/stored_card.h"

namespace pumpcard {

/// The history `--db` opens when none is given: in the current folder.
inline constexpr const char* kDefaultHistory = "pumpcard.db";

enum class HistoryFormat { Table, Csv, Json };

struct HistoryOptions {
  std::string wellId;
  std::string db = kDefaultHistory;
  std::optional<UtcTime> since, until;  ///< until: exclusive
  std::string out;                      ///< the folder for trend.svg; empty: no plot (with html: the current folder)
  HistoryFormat format = HistoryFormat::Table;
  bool formatGiven = false;             ///< --format given: the cards go to the standard output with --html too
  bool html = false;                    ///< history.html and trend.svg into `out`
};

struct HistoryCommandLine {
  std::optional<HistoryOptions> options;
  std::string error;
};

/// The time of a DATE argument: a day ("2026-03-01") from its start, or an
/// RFC 3339 time; `endOfDay` takes a day to its end, as --until does.
std::optional<UtcTime> dateArgument(const std::string& text, bool endOfDay);

/// The options of `pumpcard history ARGS`. A DATE is a day ("2026-03-01")
/// or an RFC 3339 time; a day given to --until takes in the whole day.
HistoryCommandLine parseHistoryArguments(const std::vector<std::string>& arguments);

/// The cards as the table an engineer reads, one card a line, a figure the
/// card lacks as "-".
std::string historyTable(const std::vector<StoredCard>& cards);
/// The cards as CSV with a header line, and as a JSON array of objects.
std::string historyCsv(const std::vector<StoredCard>& cards);
std::string historyJson(const std::vector<StoredCard>& cards);

/// Writes `folder`/trend.svg of `cards` (a well's, in time order), titled by
/// the latest card's well name, else by `wellId`. Returns the failure, or "".
std::string writeTrendPlot(const std::vector<StoredCard>& cards, const std::string& wellId,
                           const std::filesystem::path& folder);

/// The most cards of a history page drawn in their rows: the latest ones.
/// Each drawing reads the card's whole result from the history, some
/// hundred kilobytes.
inline constexpr std::size_t kMostDrawnCards = 2000;

/// Writes `folder`/history.html of `cards` (a well's, in time order) and
/// trend.svg beside it, the latest cards drawn from their results in
/// `store`. Returns the failure, or "".
std::string writeHistoryPage(CardStore& store, const std::vector<StoredCard>& cards, const std::string& wellId,
                             const std::filesystem::path& folder);

/// Runs `pumpcard history` (its arguments after "history"): 0 cards shown,
/// 1 the well has none in the span, 2 a usage error or a history or file
/// that could not be had.
int runHistoryCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors);

}  // namespace pumpcard
