/*
 * Checks which alerts fleetAlerts raises for a well and the exact text alertLine gives each of
 * them. The tests start from one steady well, change what a case is about, and pass the current
 * time as a second argument, so no clock is read. The first test walks a table on both sides of
 * the limits for condition, fillage, intake pressure, loading and silence. The second makes sure
 * that a hostile or overlong well id cannot break the one-line form.
 */
#include "store/card_alerts.h"

#include <gtest/gtest.h>

namespace pumpcard {
namespace {

using namespace std::chrono;

// The steady well's latest card carries this time, and the cases count their silence from it, so
// the expected lines can hold fixed dates.
const UtcTime kLatest = *rfc3339Time("2026-03-10T12:00:00Z");

/// A well with a sound week: normal, 80 % fillage, 400 psi, loading 90 %.
WellStanding steadyWell() {
  // The latest figures equal the week's figures and the usual condition, so every comparison
  // starts at no change and a case shows the effect of its own edit alone.
  WellStanding well;
  well.latest.wellId = "smith-4";
  well.latest.recordedAt = kLatest;
  well.latest.condition = "normal";
  well.latest.fillagePct = 80;
  well.latest.intakePressurePsi = 400;
  well.latest.worstLoadingPct = 90;
  // A nonzero count goes with the averages below; the case of a well's first card sets it to 0 and
  // clears them.
  well.weekCards = 600;
  well.weekFillagePct = 80;
  well.weekIntakePressurePsi = 400;
  well.usualCondition = "normal";
  return well;
}

// Limits are exclusive. From a week's 80 %, 65 is exactly 15 points down and stays quiet, while
// 64.9 raises an alert; from 400 psi, 480 is exactly 20 % up and stays quiet, while 480.5 raises
// one. A reading that is absent raises nothing.
TEST(CardAlerts, EachChangeThatNeedsAnEngineerIsOneAlertWithBothValues) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each edits the fresh
    // well it is handed.
    void (*change)(WellStanding&);
    milliseconds sinceLatest;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"steady", [](WellStanding&) {}, minutes{15}, {}},
      {"condition changed", [](WellStanding& w) { w.latest.condition = "fluid_pound"; }, minutes{15},
       {"smith-4  2026-03-10 12:00  condition changed: usually normal, now fluid_pound"}},
      {"fillage down 15 points exactly", [](WellStanding& w) { w.latest.fillagePct = 65; }, minutes{15}, {}},
      {"fillage down more than 15 points", [](WellStanding& w) { w.latest.fillagePct = 64.9; }, minutes{15},
       {"smith-4  2026-03-10 12:00  fillage down: 80.0 % over the week before, now 64.9 %"}},
      {"intake up 20 % exactly", [](WellStanding& w) { w.latest.intakePressurePsi = 480; }, minutes{15}, {}},
      {"intake up more than 20 %", [](WellStanding& w) { w.latest.intakePressurePsi = 480.5; }, minutes{15},
       {"smith-4  2026-03-10 12:00  intake pressure up: 400.0 psi over the week before, now 480.5 psi"}},
      {"intake not determinable now", [](WellStanding& w) { w.latest.intakePressurePsi.reset(); }, minutes{15}, {}},
      {"loading at 100 %", [](WellStanding& w) { w.latest.worstLoadingPct = 100; }, minutes{15}, {}},
      {"loading over 100 %", [](WellStanding& w) { w.latest.worstLoadingPct = 112; }, minutes{15},
       {"smith-4  2026-03-10 12:00  loading over 100 %: rated 100.0 %, now 112.0 %"}},
      {"no loading analysed", [](WellStanding& w) { w.latest.worstLoadingPct.reset(); }, minutes{15}, {}},
      {"a day without a card", [](WellStanding&) {}, hours{24}, {}},
      {"more than a day without a card", [](WellStanding&) {}, hours{30},
       {"smith-4  2026-03-10 12:00  no card: latest 2026-03-10T12:00:00Z, silent for 30 h"}},
      {"the first card of a well", [](WellStanding& w) {
         // The braces fill the fields in declaration order: latest, card count, average fillage,
         // average intake pressure, usual condition. With nothing to compare against, the new
         // condition set next must not count as a change.
         w = WellStanding{w.latest, 0, std::nullopt, std::nullopt, ""};
         w.latest.condition = "gas_interference";
       }, minutes{15}, {}},
      {"everything at once", [](WellStanding& w) {
         // All five alerts come from one well, and the expected lines also fix their order. The 80
         // h of silence are 3 * 24 + 8, shown as "3 days 8 h", whereas the 30 h case stays in
         // hours.
         w.latest.condition = "tv_leak";
         w.latest.fillagePct = 40;
         w.latest.intakePressurePsi = 900;
         w.latest.worstLoadingPct = 130;
       }, hours{80},
       {"smith-4  2026-03-10 12:00  condition changed: usually normal, now tv_leak",
        "smith-4  2026-03-10 12:00  fillage down: 80.0 % over the week before, now 40.0 %",
        "smith-4  2026-03-10 12:00  intake pressure up: 400.0 psi over the week before, now 900.0 psi",
        "smith-4  2026-03-10 12:00  loading over 100 %: rated 100.0 %, now 130.0 %",
        "smith-4  2026-03-10 12:00  no card: latest 2026-03-10T12:00:00Z, silent for 3 days 8 h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WellStanding well = steadyWell();
    c.change(well);
    std::vector<std::string> lines;
    // The second argument plays the part of now: the latest card's time plus the case's silence.
    for (const Alert& alert : fleetAlerts({well}, kLatest + c.sinceLatest)) lines.push_back(alertLine(alert));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(CardAlerts, AWellIdIsShownOnOneLineAndShortened) {
  WellStanding well = steadyWell();
  // The part before the x's is 15 characters long, counting the newline and the escape character
  // as one each, so the whole id has 115.
  well.latest.wellId = "line\nbreak\x1b[31m" + std::string(100, 'x');
  // Only the condition departs from the steady well and no time passes, so exactly one alert is
  // due.
  well.latest.condition = "rod_parted";
  const std::vector<Alert> alerts = fleetAlerts({well}, kLatest);
  ASSERT_EQ(alerts.size(), 1u);
  const std::string line = alertLine(alerts[0]);
  EXPECT_EQ(line.find_first_of("\n\x1b"), std::string::npos);
  // Searching backwards from position 0 makes this a test of the line's start. The newline and the
  // escape character each turn into one space.
  EXPECT_EQ(line.rfind("line break [31m", 0), 0u) << line;
  // 61 - 15 = 46 x's in a row must not appear. At most 45 may follow the 15 leading characters,
  // which holds the shown id to 60.
  EXPECT_EQ(line.find(std::string(61 - 15, 'x')), std::string::npos);
}

}  // namespace
}  // namespace pumpcard
