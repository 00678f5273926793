/*
 * Turns the arguments into a history and an optional start date, reads the wells' standings from
 * the store and prints one line per alert. Each stage has to succeed before the next one runs. A
 * failure goes to the error stream with status 2, which keeps it apart from status 1 for alerts
 * found.
 */
#include "app/alerts_command.h"

#include <ostream>

#include "app/history_command.h"
#include "store/card_alerts.h"
#include "store/card_store.h"

namespace pumpcard {
namespace {

std::string usage() {
  return "usage: pumpcard alerts [--db PATH|URL] [--since DATE]\n"
         "  --db PATH|URL  the card history (default pumpcard.db)\n"
         "  --since DATE   only the wells whose latest card is from DATE on (a day or an RFC 3339 time)\n"
         "A line for each well whose latest card needs an engineer: its condition is not the\n"
         "usual one of its week before, its fillage is down more than 15 points or its pump\n"
         "intake pressure up more than 20 % against that week, a loading is over 100 %, or it\n"
         "has sent no card for more than a day. Exit status 1 when there is any alert.\n";
}

}  // namespace

int runAlertsCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
  std::string db = kDefaultHistory;
  std::optional<UtcTime> since;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    // False for the last argument, so a closing --db or --since skips its own branch and is
    // reported below as needing a value.
    const bool hasValue = k + 1 < arguments.size();
    if (argument == "--help" || argument == "-h") {
      out << usage();
      return 0;
    }
    if (argument == "--db" && hasValue) {
      db = arguments[++k];
    } else if (argument == "--since" && hasValue) {
      const std::string& text = arguments[++k];
      since = dateArgument(text, false);
      if (!since) {
        errors << "pumpcard alerts: --since takes a day (2026-03-01) or an RFC 3339 time, not \""
               << text.substr(0, 40) << "\"\n" << usage();
        return 2;
      }
    } else {
      errors << "pumpcard alerts: " << (hasValue || argument.rfind("--", 0) != 0 ? "unknown argument " : "needs a value: ")
             << argument.substr(0, 40) << "\n" << usage();
      return 2;
    }
  }
  OpenedCardStore opened = openCardStore(db, OpenMode::ExistingOnly);
  if (!opened.store) {
    errors << "pumpcard alerts: " << opened.failure << "\n";
    return 2;
  }
  const FleetStandings fleet = fleetStandings(*opened.store, since);
  // Checked before the alerts are worked out, since a failed read with no wells would otherwise
  // pass for a fleet without alerts.
  if (!fleet.failure.empty()) {
    errors << "pumpcard alerts: " << fleet.failure << "\n";
    return 2;
  }
  // The current time goes in because a well's silence is judged against now, not against its
  // cards.
  const std::vector<Alert> alerts = fleetAlerts(fleet.wells, utcNow());
  for (const Alert& alert : alerts) out << alertLine(alert) << "\n";
  return alerts.empty() ? 0 : 1;
}

}  // namespace pumpcard
