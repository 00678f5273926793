/*
 * Judges the latest card of a well against the averages of the week before it, its loading limit
 * and the current time, and words the result. fleetAlerts makes one pass over the wells with five
 * independent tests, so a well can yield no alert or several. It already turns the figures into
 * text with their units, and alertLine then joins those texts around the kind. No state is kept
 * between calls, and the time comes in as a parameter.
 */
#include "store/card_alerts.h"

#include <cmath>
#include <cstdio>

namespace pumpcard {
namespace {

std::string figure(double value, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %s", value, unit);
  return text;
}

/// Hours as a line shows a silence: "30 h", "3 days 4 h".
std::string silenceText(std::chrono::milliseconds silence) {
  // The cast drops the part hour: 47 h 59 min reads "47 h", and 76 h reads "3 days 4 h".
  const long hours = static_cast<long>(std::chrono::duration_cast<std::chrono::hours>(silence).count());
  if (hours < 48) return std::to_string(hours) + " h";
  return std::to_string(hours / 24) + " days " + std::to_string(hours % 24) + " h";
}

const char* kindText(AlertKind kind) {
  switch (kind) {
    case AlertKind::ConditionChanged: return "condition changed";
    case AlertKind::FillageDown: return "fillage down";
    case AlertKind::IntakePressureUp: return "intake pressure up";
    case AlertKind::Overloaded: return "loading over 100 %";
    case AlertKind::NoRecentCard: return "no card";
  }
  return "";
}

}  // namespace

std::vector<Alert> fleetAlerts(const std::vector<WellStanding>& wells, UtcTime now) {
  std::vector<Alert> alerts;
  for (const WellStanding& well : wells) {
    const StoredCard& card = well.latest;
    auto raise = [&](AlertKind kind, std::string was, std::string is) {
      alerts.push_back({card.wellId, card.recordedAt, kind, std::move(was), std::move(is)});
    };
    // Without cards in the week before there is no usual condition to differ from.
    if (well.weekCards > 0 && !well.usualCondition.empty() && card.condition != well.usualCondition) {
      raise(AlertKind::ConditionChanged, well.usualCondition, card.condition);
    }
    // A figure missing on either side raises nothing. A mean of 80.5 puts the limit at 65.5, which
    // itself raises nothing.
    if (well.weekFillagePct && card.fillagePct && *card.fillagePct < *well.weekFillagePct - kFillageDropPoints) {
      raise(AlertKind::FillageDown, figure(*well.weekFillagePct, "%"), figure(*card.fillagePct, "%"));
    }
    // A mean of 0 is left out, as any positive pressure would exceed it. A mean of 200 psi alerts
    // above 240.
    if (well.weekIntakePressurePsi && card.intakePressurePsi && *well.weekIntakePressurePsi > 0 &&
        *card.intakePressurePsi > *well.weekIntakePressurePsi * (1 + kIntakeRise)) {
      raise(AlertKind::IntakePressureUp, figure(*well.weekIntakePressurePsi, "psi"),
            figure(*card.intakePressurePsi, "psi"));
    }
    if (card.worstLoadingPct && *card.worstLoadingPct > kLoadingLimitPct) {
      raise(AlertKind::Overloaded, figure(kLoadingLimitPct, "%"), figure(*card.worstLoadingPct, "%"));
    }
    if (now - card.recordedAt > kSilenceLimit) {
      raise(AlertKind::NoRecentCard, "latest " + rfc3339Text(card.recordedAt),
            "silent for " + silenceText(now - card.recordedAt));
    }
  }
  return alerts;
}

std::string alertLine(const Alert& alert) {
  std::string well = alert.wellId.substr(0, 60);
  // A line end in the id would otherwise break the alert into two lines.
  for (char& c : well) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  std::string line = well + "  " + minuteText(alert.at) + "  " + kindText(alert.kind) + ": ";
  switch (alert.kind) {
    case AlertKind::ConditionChanged: return line + "usually " + alert.was + ", now " + alert.now;
    case AlertKind::NoRecentCard: return line + alert.was + ", " + alert.now;
    case AlertKind::Overloaded: return line + "rated " + alert.was + ", now " + alert.now;
    default: return line + alert.was + " over the week before, now " + alert.now;
  }
}

}  // namespace pumpcard
