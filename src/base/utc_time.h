#pragma once
// A moment in UTC to the millisecond, as a card's controller stamps it and as
// the card history keys it, and its RFC 3339 text.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pumpcard {

using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;

/// An RFC 3339 date-time: "2026-03-01T06:15:00Z", "2026-03-01 06:15:00.250+02:00"
/// (a blank or "t" for the "T", "z" for the "Z", up to nine decimals of the
/// second, the fraction beyond the millisecond dropped). Nothing for any other
/// text, an offset missing, a field out of its range or a day the month lacks.
std::optional<UtcTime> rfc3339Time(std::string_view text);

/// A date alone, "2026-03-01", as the start of that day in UTC; or, failing
/// that, an RFC 3339 date-time. Nothing for any other text.
std::optional<UtcTime> dateOrTime(std::string_view text);

/// The time as RFC 3339 in UTC: "2026-03-01T06:15:00Z", the milliseconds
/// shown only when there are any ("2026-03-01T06:15:00.250Z").
std::string rfc3339Text(UtcTime time);

/// The time to the minute, for tables an engineer reads: "2026-03-01 06:15".
std::string minuteText(UtcTime time);

/// The present moment, to the millisecond.
UtcTime utcNow();

}  // namespace pumpcard
