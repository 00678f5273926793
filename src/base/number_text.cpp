#include "base/number_text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pumpcard {
namespace {

/// Digits of a magnitude as 16 significant decimal digits and the decimal
/// exponent of the first one (value = d.ddd...d x 10^exponent). glibc prints
/// the exact binary value rounded to nearest, ties to even.
struct SignificantDigits {
  std::string digits;
  int exponent;
};

SignificantDigits sixteenDigits(long double magnitude) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15Le", magnitude);
  SignificantDigits result;
  const char* p = buffer;
  result.digits.push_back(*p++);
  if (*p == '.') ++p;
  while (*p >= '0' && *p <= '9') result.digits.push_back(*p++);
  if (*p == 'e') ++p;
  result.exponent = std::atoi(p);
  return result;
}

std::string trimTrailingZeros(std::string digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

/// The standard number text of an exactly held value; `smallestNormal` is the
/// smallest normal magnitude of the value's own precision.
std::string numberText(long double value, long double smallestNormal) {
  const long double magnitude = std::fabs(value);
  if (magnitude == 0.0L || magnitude < smallestNormal) return " 0 ";
  std::string text(1, value < 0 ? '-' : ' ');
  if (magnitude < 1e16L && magnitude == std::floor(magnitude)) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0Lf", magnitude);
    return text + buffer + " ";
  }
  const SignificantDigits reduced = sixteenDigits(magnitude);
  if (reduced.exponent >= -1 && reduced.exponent < 16) {
    const std::size_t integerCount = static_cast<std::size_t>(reduced.exponent + 1);
    text += reduced.digits.substr(0, integerCount);
    const std::string fraction = trimTrailingZeros(reduced.digits.substr(integerCount));
    if (!fraction.empty()) text += "." + fraction;
  } else {
    text += reduced.digits.substr(0, 1);
    const std::string rest = trimTrailingZeros(reduced.digits.substr(1));
    if (!rest.empty()) text += "." + rest;
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%03d", reduced.exponent < 0 ? '-' : '+',
                  std::abs(reduced.exponent));
    text += exponent;
  }
  return text + " ";
}

std::string stripBlanks(std::string text) {
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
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
std::string standardNumberText(int16_t value) { return numberText(value, 1.0L); }

std::string delimitedNumberText(float value) { return stripBlanks(standardNumberText(value)); }
std::string delimitedNumberText(double value) { return stripBlanks(standardNumberText(value)); }
std::string delimitedNumberText(int16_t value) { return stripBlanks(standardNumberText(value)); }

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

}  // namespace pumpcard
