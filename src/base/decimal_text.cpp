#include "base/decimal_text.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

namespace pumpcard {
namespace {

/// "00" to "99", two digits written at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/// 10^0 to 10^19.
constexpr std::uint64_t kPowersOfTen[] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1'000ULL,
                                          10'000ULL,
                                          100'000ULL,
                                          1'000'000ULL,
                                          10'000'000ULL,
                                          100'000'000ULL,
                                          1'000'000'000ULL,
                                          10'000'000'000ULL,
                                          100'000'000'000ULL,
                                          1'000'000'000'000ULL,
                                          10'000'000'000'000ULL,
                                          100'000'000'000'000ULL,
                                          1'000'000'000'000'000ULL,
                                          10'000'000'000'000'000ULL,
                                          100'000'000'000'000'000ULL,
                                          1'000'000'000'000'000'000ULL,
                                          10'000'000'000'000'000'000ULL};

/// How many digits `n` (at least 1) has.
int digitCount(std::uint64_t n) {
  // log10(2) is about 1233/4096: the guess is the count or one less.
  const int guess = (std::bit_width(n) * 1233) >> 12;
  return guess + (n >= kPowersOfTen[guess] ? 1 : 0);
}

/// The eight digits of `v` (below 10^8, leading zeros kept) as the eight
/// characters of one word, the first digit in its lowest byte: stored with
/// memcpy on the x86 the build requires, they read "00012345" for 12345.
std::uint64_t eightDigits(std::uint32_t v) {
  // The number cut into fours, the fours into twos, the twos into ones, every
  // lane of the word at once (x / 100 as x * 10486 >> 20 for x < 10^4,
  // x / 10 as x * 103 >> 10 for x < 100, both exact there).
  const std::uint64_t fours = (v / 10'000) | (static_cast<std::uint64_t>(v % 10'000) << 32);
  const std::uint64_t highTwos = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t twos = highTwos | ((fours - highTwos * 100) << 16);
  const std::uint64_t highOnes = ((twos * 103) >> 10) & 0x000F000F000F000FULL;
  const std::uint64_t ones = highOnes | ((twos - highOnes * 10) << 8);
  return ones | 0x3030303030303030ULL;
}

/// The layout of std::to_chars's shortest form around the digits the
/// Dragonbox algorithm (fmt's) finds: the same shortest digits as the
/// library's Ryū, nearest the value and ties to even, in about two thirds
/// of its time. One case is left to the library: a whole number written
/// with zeros after its digits from where the type's spacing exceeds 1 (a
/// float from 2^24, a double from 2^53), which it may write with the exact
/// value's digits.
///
/// The digits are written right-aligned into a buffer of 24 (a double's
/// last sixteen cut in one register), followed by zeros; each piece of the
/// text is then copied from it 24 characters at once, whatever its length,
/// the next piece written over the excess.
template <typename Number>
char* shortestText(char* at, Number value) {
  if (value == 0) {
    // "0", or "-0" for the negative zero.
    if (std::signbit(value)) *at++ = '-';
    *at = '0';
    return at + 1;
  }
  if (!std::isfinite(value)) return std::to_chars(at, at + kShortestTextRoom, value).ptr;
  const auto decimal = fmt::detail::dragonbox::to_decimal(value);
  std::uint64_t digits = decimal.significand;
  int exponent = decimal.exponent;  // value = digits x 10^exponent
  while (digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
  const int count = digitCount(digits);
  const int point = count + exponent;  // digits before the decimal point

  // The digits right-aligned in 24 characters, then zeros: at most
  // seventeen (nine for a float), so the first word holds one digit at most.
  char cut[48];
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
  if constexpr (std::is_same_v<Number, float>) {
    const std::uint64_t words[3] = {kZeros, kZeros | (digits / 100'000'000) << 56,
                                    eightDigits(static_cast<std::uint32_t>(digits % 100'000'000))};
    std::memcpy(cut, words, 24);
  } else {
    const std::uint64_t first = kZeros | (digits / 10'000'000'000'000'000) << 56;
    std::memcpy(cut, &first, 8);
    const SixteenDigits sixteen = sixteenDigits(digits % 10'000'000'000'000'000);
    std::memcpy(cut + 8, &sixteen, 16);
  }
  std::memcpy(cut + 24, "000000000000000000000000", 24);
  const char* first = cut + 24 - count;  // the first digit, the others, then zeros

  char* start = at;
  if (value < 0) *at++ = '-';
  if (exponent < 0 && point > 0) {
    // The point among the digits, most figures' case: fixed notation is
    // the shorter by at least three characters.
    std::memcpy(at, first, 24);
    at[point] = '.';
    std::memcpy(at + point + 1, first + point, 24);
    return at + count + 1;
  }
  const int scientificExponent = point - 1;
  const int magnitude = scientificExponent < 0 ? -scientificExponent : scientificExponent;
  const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
  const int fixedLength = exponent >= 0 ? point : 2 - point + count;
  if (fixedLength <= scientificLength) {
    if (exponent >= 0) {
      constexpr Number kExactBelow = static_cast<Number>(std::uint64_t{1} << std::numeric_limits<Number>::digits);
      if (exponent > 0 && std::fabs(value) >= kExactBelow) {
        return std::to_chars(start, start + kShortestTextRoom, value).ptr;
      }
      std::memcpy(at, first, 24);  // the digits, then the zeros of the exponent
      return at + point;
    }
    // Fixed is the shorter with at most three zeros after the point.
    std::memcpy(at, "0.000", 5);
    std::memcpy(at + 2 - point, first, 24);
    return at + fixedLength;
  }
  // d.ddde±XX
  at[0] = first[0];
  if (count > 1) {
    at[1] = '.';
    std::memcpy(at + 2, first + 1, 24);
    at += count + 1;
  } else {
    at += 1;
  }
  at[0] = 'e';
  at[1] = scientificExponent < 0 ? '-' : '+';
  if (magnitude >= 100) {
    at[2] = static_cast<char>('0' + magnitude / 100);
    std::memcpy(at + 3, kDigitPairs + 2 * (magnitude % 100), 2);
    return at + 5;
  }
  std::memcpy(at + 2, kDigitPairs + 2 * magnitude, 2);
  return at + 4;
}

// The characters are tested one by one in plain loops: a card's file has
// thousands of fields, and the library's find_first_not_of looks each
// character up in its set with a call of its own.

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDecimalCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

std::string_view trimmedBlanks(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && isBlank(text[first])) ++first;
  if (first == text.size()) return {};
  std::size_t end = text.size();
  while (isBlank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

std::optional<double> decimalField(std::string_view field) {
  if (!field.empty() && (isBlank(field.front()) || isBlank(field.back()))) field = trimmedBlanks(field);
  if (field.size() > 1 && field[0] == '+' && field[1] != '-') field.remove_prefix(1);
  // Most fields are read in the one scan that checks them: a sign, at most
  // nineteen digits with a point among them, an exponent of a few digits.
  // Digits below 2^53 and a power of ten to 10^22 are both exact doubles,
  // so the one product or quotient is the correctly rounded value, as the
  // library's reading is; any other field is left to the library.
  {
    const char* at = field.data();
    const char* const end = at + field.size();
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    std::uint64_t digits = 0;
    const char* const whole = at;
    for (; at != end && static_cast<unsigned char>(*at - '0') < 10; ++at) digits = digits * 10 + (*at - '0');
    const char* point = nullptr;
    if (at != end && *at == '.') {
      point = at;
      for (++at; at != end && static_cast<unsigned char>(*at - '0') < 10; ++at) digits = digits * 10 + (*at - '0');
    }
    const int fraction = point ? static_cast<int>(at - point - 1) : 0;
    const std::ptrdiff_t count = at - whole - (point ? 1 : 0);
    int exponent = 0;
    bool plain = count > 0 && count <= 19;
    if (plain && at != end && (*at == 'e' || *at == 'E')) {
      ++at;
      const bool below = at != end && *at == '-';
      if (at != end && (*at == '-' || *at == '+')) ++at;
      const char* const first = at;
      for (; at != end && at - first < 4 && static_cast<unsigned char>(*at - '0') < 10; ++at) {
        exponent = exponent * 10 + (*at - '0');
      }
      plain = at != first;
      if (below) exponent = -exponent;
    }
    exponent -= fraction;
    if (plain && at == end && digits <= (std::uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
      static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      const double read = static_cast<double>(digits);
      const double value = exponent < 0 ? read / kExactPowers[-exponent] : read * kExactPowers[exponent];
      return negative ? -value : value;
    }
  }
  if (field.empty() || !std::all_of(field.begin(), field.end(), isDecimalCharacter)) return std::nullopt;
  double value = 0;
  const auto [end, status] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (status != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string shortestDecimalText(double value) {
  char text[kShortestTextRoom];
  return std::string(text, writeShortestText(text, value));
}

char* writeShortestText(char* at, double value) { return shortestText(at, value); }
char* writeShortestText(char* at, float value) { return shortestText(at, value); }

std::string fixedDecimalText(double value, int decimals) {
  assert(decimals >= 0 && decimals <= 17);
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string shown = text;
  // A value that rounds to zero is shown without the sign it had.
  if (shown[0] == '-' && shown.find_first_not_of("-0.") == std::string::npos) shown.erase(0, 1);
  return shown;
}

}  // namespace pumpcard
