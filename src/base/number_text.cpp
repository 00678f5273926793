#include "base/number_text.h"

#include <array>
#include <bit>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/decimal_text.h"

namespace pumpcard {
namespace {

/// Digits of a magnitude as 16 significant decimal digits and the decimal
/// exponent of the first one (value = d.ddd...d x 10^exponent): the exact
/// binary value rounded to nearest, ties to even. Every float, double and
/// int16 is held exactly in a double, and to_chars with a precision rounds
/// the exact value. The digits are characters in two words, the first digit
/// in the lowest byte of `high`, so that the text is put together in
/// registers and stored eight characters at a time.
struct SignificantDigits {
  uint64_t high;
  uint64_t low;
  int exponent;
};

/// 10^0 .. 10^38, each held exactly.
constexpr std::array<unsigned __int128, 39> kPowersOfTen = [] {
  std::array<unsigned __int128, 39> powers{};
  unsigned __int128 power = 1;
  for (unsigned __int128& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

/// The bits of each power of ten, so that a product is known to fit before it is made.
constexpr std::array<int, 39> kPowerOfTenBits = [] {
  std::array<int, 39> bits{};
  for (std::size_t k = 0; k < bits.size(); ++k) {
    for (unsigned __int128 p = kPowersOfTen[k]; p != 0; p >>= 1) ++bits[k];
  }
  return bits;
}();

constexpr uint64_t kZeroCharacters = 0x3030303030303030ULL;

/// 10^16, the first whole number of seventeen digits.
constexpr uint64_t kSixteenDigitsEnd = 10'000'000'000'000'000;

/// floor(k log10 2) for |k| < 2620, in whole numbers.
int floorLog10OfPowerOfTwo(int k) { return (k * 78913) >> 18; }

/// The sixteen digits by whole-number arithmetic, for the magnitudes most
/// figures have: the magnitude is m 2^e exactly (m a whole number), so
/// m 2^e 10^(15 - E) for its decimal exponent E is a whole number of 128
/// bits shifted right by -e, rounded to nearest, ties to even, by the bits
/// shifted out. Nothing when the numbers would not fit in 128 bits (the
/// printing below takes those).
std::optional<SignificantDigits> sixteenDigitsExactly(double magnitude) {
  const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return std::nullopt;  // subnormal
  uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  int e = biased - 1075;
  const int binaryExponent = e + 53;  // 2^(binaryExponent - 1) <= magnitude < 2^binaryExponent
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;
  // So E is this or one more.
  int decimalExponent = floorLog10OfPowerOfTwo(binaryExponent - 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int k = 15 - decimalExponent;
    if (k < 0 || k >= static_cast<int>(kPowersOfTen.size()) || e > 0 || e < -127) return std::nullopt;
    if (std::bit_width(m) + kPowerOfTenBits[static_cast<std::size_t>(k)] > 128) return std::nullopt;
    const unsigned __int128 power = kPowersOfTen[static_cast<std::size_t>(k)];
    const int shift = -e;
    uint64_t digits = 0;  // the quotient, below 10^16, rounded
    if (k < 20 && shift > 0 && shift < 64) {
      // Most figures: the power fits in one word, so the product is one
      // multiplication, and the shift is less than a word, so the quotient,
      // the bits shifted out and the half are words too.
      const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * static_cast<uint64_t>(power);
      const uint64_t low = static_cast<uint64_t>(scaled);
      const uint64_t high = static_cast<uint64_t>(scaled >> 64);
      // A quotient beyond a word is beyond sixteen digits.
      digits = (high >> shift) != 0 ? kSixteenDigitsEnd : (low >> shift) | (high << (64 - shift));
      if (digits >= kSixteenDigitsEnd) {
        ++decimalExponent;
        continue;
      }
      const uint64_t rest = low & ((uint64_t{1} << shift) - 1);
      const uint64_t half = uint64_t{1} << (shift - 1);
      if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
    } else {
      const unsigned __int128 scaled = k < 20 ? static_cast<unsigned __int128>(m) * static_cast<uint64_t>(power) : m * power;
      const unsigned __int128 quotient = shift == 0 ? scaled : scaled >> shift;
      if (quotient >= kSixteenDigitsEnd) {
        ++decimalExponent;
        continue;
      }
      digits = static_cast<uint64_t>(quotient);
      if (shift > 0) {
        const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
      }
    }
    if (digits < kSixteenDigitsEnd / 10) return std::nullopt;
    SignificantDigits result;
    result.exponent = decimalExponent;
    if (digits == kSixteenDigitsEnd) {
      digits = kSixteenDigitsEnd / 10;
      ++result.exponent;
    }
    const SixteenDigits characters = sixteenDigits(digits);
    result.high = characters.first;
    result.low = characters.second;
    return result;
  }
  return std::nullopt;
}

SignificantDigits significantDigits(double magnitude) {
  if (const std::optional<SignificantDigits> exact = sixteenDigitsExactly(magnitude)) return *exact;
  // d.ddddddddddddddde+XX: one digit, the point, 15 digits, the exponent.
  char buffer[32];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 15);
  assert(written.ec == std::errc() && buffer[17] == 'e');
  char digits[16];
  digits[0] = buffer[0];
  std::memcpy(digits + 1, buffer + 2, 15);
  SignificantDigits result;
  std::memcpy(&result.high, digits, 8);
  std::memcpy(&result.low, digits + 8, 8);
  int exponent = 0;
  for (const char* p = buffer + 19; p < written.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  result.exponent = buffer[18] == '-' ? -exponent : exponent;
  return result;
}

/// The count of the sixteen digits without their trailing zeros (the first
/// digit is never 0).
int significantCount(const SignificantDigits& d) {
  const uint64_t low = d.low ^ kZeroCharacters;
  if (low != 0) return 16 - std::countl_zero(low) / 8;
  return 8 - std::countl_zero(d.high ^ kZeroCharacters) / 8;
}

/// Stores the sixteen digits from digit `from` (0 to 15) on at `at`, sixteen
/// characters whatever is left of them.
void storeDigitsFrom(char* at, const SignificantDigits& d, int from) {
  uint64_t first = d.high;
  uint64_t second = d.low;
  if (from >= 8) {
    first = d.low;
    second = 0;
    from -= 8;
  }
  if (from > 0) {
    const int bits = 8 * from;
    first = (first >> bits) | (second << (64 - bits));
    second >>= bits;
  }
  std::memcpy(at, &first, 8);
  std::memcpy(at + 8, &second, 8);
}

/// Writes the standard number text of an exactly held value to `text` (with
/// kNumberTextRoom characters of room) and returns its end; `smallestNormal`
/// is the smallest normal magnitude of the value's own precision. Delimited,
/// the leading blank (a "-" stays) and the trailing blank are left out.
char* writeNumberText(double value, double smallestNormal, char* text, bool delimited) {
  const double magnitude = std::fabs(value);
  char* out = text;
  if (magnitude == 0.0 || magnitude < smallestNormal) {
    if (delimited) {
      *out = '0';
      return out + 1;
    }
    std::memcpy(out, " 0 ", 3);
    return out + 3;
  }
  if (value < 0) {
    *out++ = '-';
  } else if (!delimited) {
    *out++ = ' ';
  }
  if (magnitude < 1e16 && static_cast<double>(static_cast<uint64_t>(magnitude)) == magnitude) {
    out = std::to_chars(out, text + kNumberTextRoom, static_cast<uint64_t>(magnitude)).ptr;
  } else {
    const SignificantDigits reduced = significantDigits(magnitude);
    const int significant = significantCount(reduced);
    if (reduced.exponent >= -1 && reduced.exponent < 16) {
      const int integerCount = reduced.exponent + 1;
      storeDigitsFrom(out, reduced, 0);
      out += integerCount;
      if (significant > integerCount) {
        *out++ = '.';
        storeDigitsFrom(out, reduced, integerCount);
        out += significant - integerCount;
      }
    } else {
      storeDigitsFrom(out, reduced, 0);
      ++out;
      if (significant > 1) {
        *out++ = '.';
        storeDigitsFrom(out, reduced, 1);
        out += significant - 1;
      }
      // Three exponent digits: a normal double's decimal exponent lies within -308..308.
      const int exponent = std::abs(reduced.exponent);
      *out++ = 'E';
      *out++ = reduced.exponent < 0 ? '-' : '+';
      *out++ = static_cast<char>('0' + exponent / 100);
      *out++ = static_cast<char>('0' + exponent / 10 % 10);
      *out++ = static_cast<char>('0' + exponent % 10);
    }
  }
  if (!delimited) *out++ = ' ';
  return out;
}

std::string numberText(double value, double smallestNormal) {
  char text[kNumberTextRoom];
  return std::string(text, writeNumberText(value, smallestNormal, text, false));
}

char* writeDelimitedText(char* at, double value, double smallestNormal) {
  return writeNumberText(value, smallestNormal, at, true);
}

std::string delimitedText(double value, double smallestNormal) {
  char text[kNumberTextRoom];
  return std::string(text, writeDelimitedText(text, value, smallestNormal));
}

/// A decimal number as a digit string and the count of digits before its point
/// (which may be negative or exceed the digits).
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int pointPosition = 0;
};

DecimalDigits decimalDigitsOf(std::string_view numberText) {
  DecimalDigits result;
  std::size_t i = 0;
  if (i < numberText.size() && (numberText[i] == ' ' || numberText[i] == '-')) {
    result.negative = numberText[i] == '-';
    ++i;
  }
  bool seenPoint = false;
  int integerDigits = 0;
  for (; i < numberText.size(); ++i) {
    const char c = numberText[i];
    if (c >= '0' && c <= '9') {
      result.digits.push_back(c);
      if (!seenPoint) ++integerDigits;
    } else if (c == '.') {
      seenPoint = true;
    } else {
      break;
    }
  }
  int exponent = 0;
  if (i < numberText.size() && (numberText[i] == 'E' || numberText[i] == 'D')) {
    exponent = std::atoi(std::string(numberText.substr(i + 1)).c_str());
  }
  result.pointPosition = integerDigits + exponent;
  if (result.digits.empty()) result.digits.push_back('0');
  return result;
}

/// Adds one in the last place of a digit string; returns true on a carry out.
bool incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

}  // namespace

std::string standardNumberText(float value) { return numberText(value, FLT_MIN); }
std::string standardNumberText(double value) { return numberText(value, DBL_MIN); }
std::string standardNumberText(int16_t value) { return numberText(value, 1.0); }

std::string delimitedNumberText(float value) { return delimitedText(value, FLT_MIN); }
std::string delimitedNumberText(double value) { return delimitedText(value, DBL_MIN); }
std::string delimitedNumberText(int16_t value) { return delimitedText(value, 1.0); }
char* writeDelimitedNumberText(char* at, float value) { return writeDelimitedText(at, value, FLT_MIN); }
char* writeDelimitedNumberText(char* at, int16_t value) { return writeDelimitedText(at, value, 1.0); }

std::string formattedNumberOfText(std::string_view format, std::string_view numberText) {
  const std::size_t firstHash = format.find('#');
  if (firstHash == std::string_view::npos) return std::string(format);
  std::size_t fieldStart = firstHash;
  while (fieldStart > 0 && format[fieldStart - 1] == '.') --fieldStart;
  std::size_t fieldEnd = firstHash;
  while (fieldEnd < format.size() && (format[fieldEnd] == '#' || format[fieldEnd] == '.')) ++fieldEnd;
  const std::string_view field = format.substr(fieldStart, fieldEnd - fieldStart);
  const std::size_t point = field.find('.');
  const std::size_t integerWidth = point == std::string_view::npos ? field.size() : point;
  std::size_t fractionWidth = 0;
  if (point != std::string_view::npos) {
    for (std::size_t i = point + 1; i < field.size(); ++i) fractionWidth += field[i] == '#';
  }

  DecimalDigits number = decimalDigitsOf(numberText);
  std::string& digits = number.digits;
  int pointPosition = number.pointPosition;
  if (pointPosition < 0) {
    digits.insert(0, static_cast<std::size_t>(-pointPosition), '0');
    pointPosition = 0;
  }
  const std::size_t kept = static_cast<std::size_t>(pointPosition) + fractionWidth;
  if (digits.size() < kept) digits.append(kept - digits.size(), '0');
  if (digits.size() > kept) {
    const bool roundUp = digits[kept] >= '5';
    digits.resize(kept);
    if (roundUp && incrementDigits(digits)) ++pointPosition;
  }
  std::string integerDigits = digits.substr(0, static_cast<std::size_t>(pointPosition));
  const std::size_t firstNonZero = integerDigits.find_first_not_of('0');
  integerDigits = firstNonZero == std::string::npos ? "0" : integerDigits.substr(firstNonZero);
  const std::string fractionDigits = digits.substr(static_cast<std::size_t>(pointPosition));

  std::string result(format.substr(0, fieldStart));
  const std::size_t needed = integerDigits.size() + (number.negative ? 1 : 0);
  if (needed > integerWidth) {
    result += "%";
    result += numberText.substr(!numberText.empty() && numberText.front() == ' ' ? 1 : 0);
  } else {
    result.append(integerWidth - needed, ' ');
    if (number.negative) result += "-";
    result += integerDigits;
    if (fractionWidth > 0) result += "." + fractionDigits;
  }
  result += format.substr(fieldEnd);
  return result;
}

std::string formattedNumber(std::string_view format, float value) {
  return formattedNumberOfText(format, standardNumberText(value));
}
std::string formattedNumber(std::string_view format, double value) {
  return formattedNumberOfText(format, standardNumberText(value));
}
std::string formattedNumber(std::string_view format, int16_t value) {
  return formattedNumberOfText(format, standardNumberText(value));
}

std::vector<std::string> overflowFormLines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    for (std::size_t at = line.find('%'); at != std::string_view::npos; at = line.find('%', at + 1)) {
      const char next = at + 1 < line.size() ? line[at + 1] : ' ';
      if ((next >= '0' && next <= '9') || next == '-' || next == '.') {
        const std::size_t first = line.find_first_not_of(' ');
        const std::size_t last = line.find_last_not_of(' ');
        lines.emplace_back(line.substr(first, last - first + 1));
        break;
      }
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace pumpcard
