/*
 * Checks the conversion between RFC 3339 texts and moments held as milliseconds since 1970 in UTC.
 * The first test compares parsed texts with hand-worked counts, and the later ones use that parser
 * as their measure for the formatting functions and for dates without a time.
 */
#include "base/utc_time.h"

#include <gtest/gtest.h>

namespace pumpcard {
namespace {

using namespace std::chrono;

TEST(UtcTime, Rfc3339TimesReadAsTheirMomentInUtc) {
  // The seconds since 1970 of each moment, worked out by hand: 2026-03-01 is
  // day 20513 (56 years of 365 days, 14 leap days, 59 days of 2026).
  const long long march1 = 20513LL * 86400;
  // An offset is subtracted to reach UTC: 08:15:30+02:00 is 06:15:30, and 23:45 at -06:15 falls on
  // 06:00 of the next day. Digits after the milliseconds are cut off. Second 60 counts as second
  // 59, so the moment stays within its day.
  const struct {
    const char* text;
    std::optional<long long> millis;
  } cases[] = {
      {"2026-03-01T00:00:00Z", march1 * 1000},
      {"2026-03-01T06:15:30Z", (march1 + 6 * 3600 + 15 * 60 + 30) * 1000},
      {"2026-03-01t06:15:30z", (march1 + 6 * 3600 + 15 * 60 + 30) * 1000},
      {"2026-03-01 06:15:30Z", (march1 + 6 * 3600 + 15 * 60 + 30) * 1000},
      {"2026-03-01T06:15:30.25Z", (march1 + 6 * 3600 + 15 * 60 + 30) * 1000 + 250},
      {"2026-03-01T06:15:30.123456789Z", (march1 + 6 * 3600 + 15 * 60 + 30) * 1000 + 123},
      {"2026-03-01T08:15:30+02:00", (march1 + 6 * 3600 + 15 * 60 + 30) * 1000},
      {"2026-02-28T23:45:00-06:15", (march1 + 6 * 3600) * 1000},
      {"1970-01-01T00:00:00Z", 0},
      {"2024-02-29T00:00:00Z", 19782LL * 86400 * 1000},
      {"2016-12-31T23:59:60Z", (17166LL * 86400 + 86399) * 1000},  // a leap second
      {"2026-03-01T06:15:30", std::nullopt},                        // no offset
      {"2026-03-01", std::nullopt},
      {"2026-02-29T00:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-03-01T24:00:00Z", std::nullopt},
      {"2026-03-01T06:15:30.Z", std::nullopt},
      {"2026-03-01T06:15:30Z ", std::nullopt},
      {"2026-3-01T06:15:30Z", std::nullopt},
      {"2026-03-01T06:15:30+0200", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<UtcTime> time = rfc3339Time(c.text);
    // Stops the case if only one side has a value, because the comparison below reads both.
    ASSERT_EQ(time.has_value(), c.millis.has_value());
    if (time) {
      EXPECT_EQ(time->time_since_epoch().count(), *c.millis);
    }
  }
}

TEST(UtcTime, TextReadsBackAsTheSameMoment) {
  for (const char* text : {"2026-03-01T06:15:30Z", "2026-03-01T06:15:30.250Z", "1999-12-31T23:59:59.999Z",
                           "2400-02-29T12:00:00Z"}) {
    SCOPED_TRACE(text);
    // Works only for texts in the form the function writes: UTC with Z, and either no fraction or
    // three digits.
    EXPECT_EQ(rfc3339Text(*rfc3339Time(text)), text);
  }
  // Seconds are dropped, not rounded, so 59.999 does not move the minute to 16.
  EXPECT_EQ(minuteText(*rfc3339Time("2026-03-01T06:15:59.999Z")), "2026-03-01 06:15");
}

TEST(UtcTime, ADayAloneIsItsMidnight) {
  EXPECT_EQ(dateOrTime("2026-03-01"), rfc3339Time("2026-03-01T00:00:00Z"));
  // A text with a time goes by its offset, so 06:00 at +01:00 is 05:00 in UTC.
  EXPECT_EQ(dateOrTime("2026-03-01T06:00:00+01:00"), rfc3339Time("2026-03-01T05:00:00Z"));
  EXPECT_FALSE(dateOrTime("2026-02-30"));
  EXPECT_FALSE(dateOrTime("yesterday"));
}

}  // namespace
}  // namespace pumpcard
