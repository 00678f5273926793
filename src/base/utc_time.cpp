/*
 * Turns date and time text into a UTC moment in milliseconds and back. Reading is a single pass
 * from left to right: small helpers move a shared position `at` past what they accept, and the
 * first mismatch gives up the whole text. Writing splits the moment into a calendar day and a time
 * of day, and the minute form is cut from the full one.
 */
#include "base/utc_time.h"

#include <cstdio>

namespace pumpcard {
namespace {

using namespace std::chrono;

/// Reads exactly `digits` decimal digits at `at`, moving past them.
std::optional<int> digitsAt(std::string_view text, std::size_t& at, int digits) {
  // The length is checked once here, so the loop can index freely. After a wrong character `at`
  // has already moved, so a caller must give up and not try another reading from there.
  if (at + static_cast<std::size_t>(digits) > text.size()) return std::nullopt;
  int value = 0;
  for (int k = 0; k < digits; ++k) {
    const char c = text[at++];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// On a mismatch `at` stays put, which lets callers test one alternative after another.
bool takes(std::string_view text, std::size_t& at, char wanted) {
  if (at >= text.size() || text[at] != wanted) return false;
  ++at;
  return true;
}

/// The date at the start of `text`, moving past it.
std::optional<sys_days> dateAt(std::string_view text, std::size_t& at) {
  const auto y = digitsAt(text, at, 4);
  if (!y || !takes(text, at, '-')) return std::nullopt;
  const auto m = digitsAt(text, at, 2);
  if (!m || !takes(text, at, '-')) return std::nullopt;
  const auto d = digitsAt(text, at, 2);
  if (!d) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
  // Digits alone still admit month 13 or 30 February; ok() refuses these before the conversion to
  // a day count.
  if (!date.ok()) return std::nullopt;
  return sys_days{date};
}

}  // namespace

std::optional<UtcTime> rfc3339Time(std::string_view text) {
  std::size_t at = 0;
  const auto date = dateAt(text, at);
  if (!date || at >= text.size() || (text[at] != 'T' && text[at] != 't' && text[at] != ' ')) return std::nullopt;
  ++at;
  const auto h = digitsAt(text, at, 2);
  if (!h || !takes(text, at, ':')) return std::nullopt;
  const auto mi = digitsAt(text, at, 2);
  if (!mi || !takes(text, at, ':')) return std::nullopt;
  const auto s = digitsAt(text, at, 2);
  // A leap second's 60 is read as the last second of its minute.
  if (!s || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;
  int millis = 0;
  if (takes(text, at, '.')) {
    int digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
      // Digits past the third are counted but not added, so ".1239" gives 123.
      if (digits < 3) millis = millis * 10 + (text[at] - '0');
    }
    if (digits == 0 || digits > 9) return std::nullopt;
    // Short fractions are scaled up to milliseconds: ".25" reads as 25 and becomes 250.
    for (int k = digits; k < 3; ++k) millis *= 10;
  }
  minutes offset{0};
  if (takes(text, at, 'Z') || takes(text, at, 'z')) {
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at++] == '-' ? -1 : 1;
    const auto oh = digitsAt(text, at, 2);
    if (!oh || !takes(text, at, ':')) return std::nullopt;
    const auto om = digitsAt(text, at, 2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    // The offset is how far local time is ahead of UTC, hence its subtraction at the end: 06:15 at
    // +02:00 is 120 minutes ahead and gives 04:15 UTC.
    offset = minutes{sign * (*oh * 60 + *om)};
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  // The fraction is still added, so second 60.250 becomes 59.250.
  const int second = *s == 60 ? 59 : *s;
  return UtcTime{*date} + hours{*h} + minutes{*mi} + seconds{second} + milliseconds{millis} - offset;
}

std::optional<UtcTime> dateOrTime(std::string_view text) {
  std::size_t at = 0;
  const auto date = dateAt(text, at);
  if (date && at == text.size()) return UtcTime{*date};
  // Reads again from the first character, not from where the date attempt stopped.
  return rfc3339Time(text);
}

std::string rfc3339Text(UtcTime time) {
  // Rounding down, not toward zero, keeps the time of day from going negative before 1970: one
  // millisecond before the epoch is 23:59:59.999 on 1969-12-31.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{time - day};
  char text[40];
  const long millis = static_cast<long>(clock.subseconds().count());
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                static_cast<long>(clock.seconds().count()));
  std::string written = text;
  if (millis != 0) {
    std::snprintf(text, sizeof text, ".%03ld", millis);
    written += text;
  }
  return written + "Z";
}

std::string minuteText(UtcTime time) {
  std::string text = rfc3339Text(floor<minutes>(time));
  // With a four-digit year the "T" is at index 10 and the minutes end at index 15, so 16
  // characters drop the seconds and the "Z".
  text[10] = ' ';
  return text.substr(0, 16);
}

UtcTime utcNow() { return floor<milliseconds>(system_clock::now()); }

}  // namespace pumpcard
