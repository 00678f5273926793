#pragma once
// The standard number text as the program first wrote it, through glibc's
// printf: the exact value printed to 16 significant digits in extended
// precision, rounded to nearest, ties to even. The number text is held to it
// on a sweep of ten million values, and the export bench measures it beside
// the number text. Written with plain character buffers, so that its time
// goes to printf.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pumpcard::testsupport {

/// Writes the number text to `text` (at least 40 characters) and returns its length.
inline std::size_t printfNumberText(long double value, long double smallestNormal, char* text) {
  const long double magnitude = std::fabs(value);
  if (magnitude == 0.0L || magnitude < smallestNormal) return static_cast<std::size_t>(std::sprintf(text, " 0 "));
  text[0] = value < 0 ? '-' : ' ';
  if (magnitude < 1e16L && magnitude == std::floor(magnitude)) {
    return static_cast<std::size_t>(std::sprintf(text + 1, "%.0Lf ", magnitude)) + 1;
  }
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.15Le", magnitude);
  // "d.ddddddddddddddde+XX": 16 digits, then the exponent.
  char digits[16];
  digits[0] = printed[0];
  std::memcpy(digits + 1, printed + 2, 15);
  const int exponent = std::atoi(printed + 18);
  auto significant = [&](std::size_t from) {
    std::size_t to = 16;
    while (to > from && digits[to - 1] == '0') --to;
    return to - from;
  };
  char* out = text + 1;
  if (exponent >= -1 && exponent < 16) {
    const std::size_t integerCount = static_cast<std::size_t>(exponent + 1);
    std::memcpy(out, digits, integerCount);
    out += integerCount;
    if (const std::size_t fraction = significant(integerCount); fraction > 0) {
      *out++ = '.';
      std::memcpy(out, digits + integerCount, fraction);
      out += fraction;
    }
  } else {
    *out++ = digits[0];
    if (const std::size_t rest = significant(1); rest > 0) {
      *out++ = '.';
      std::memcpy(out, digits + 1, rest);
      out += rest;
    }
    out += std::sprintf(out, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  }
  *out++ = ' ';
  return static_cast<std::size_t>(out - text);
}

}  // namespace pumpcard::testsupport
