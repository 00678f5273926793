#pragma once
// Decimal numbers as the files of the digital-card path hold them: read from
// a field of a card or an option, written in the shortest text that reads
// back as the same value. (The interactive program's own number text, with
// its sixteen digits and its exponent form, is in number_text.h.)

#include <cstdint>
#include <emmintrin.h>
#include <optional>
#include <string>
#include <string_view>

namespace pumpcard {

/// The text without its leading and trailing blanks and tabs.
std::string_view trimmedBlanks(std::string_view text);

/// The number a field holds when the whole field, blanks aside, is one
/// finite decimal: digits, a sign, a point and an exponent only, so that
/// "inf", "nan" and hexadecimal forms are refused ("2.5", " -3e2 ", "+7").
std::optional<double> decimalField(std::string_view field);

/// The shortest decimal text that reads back as the same double: "0.875",
/// "8.5", "1e-05", "0.30000000000000004".
std::string shortestDecimalText(double value);

/// The sixteen digits of `n` (below 10^16, leading zeros kept) as sixteen
/// characters, the first digit in the lowest byte of `first`.
struct SixteenDigits {
  std::uint64_t first;
  std::uint64_t second;
};

/// The digits cut in the lanes of one SSE2 register: both halves of eight
/// at once, each into fours, twos and ones.
inline SixteenDigits sixteenDigits(std::uint64_t n) {
  // Each half in a 64-bit lane, cut into fours: v / 10^4 as v * 0xD1B71759 >> 45.
  const __m128i halves = _mm_set_epi64x(static_cast<long long>(n % 100'000'000), static_cast<long long>(n / 100'000'000));
  const __m128i highFours = _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi32(static_cast<int>(0xD1B71759))), 45);
  const __m128i lowFours = _mm_sub_epi32(halves, _mm_mul_epu32(highFours, _mm_set1_epi32(10'000)));
  // 32-bit lanes abcd efgh abcd efgh, each below 10^4 and so in the low half
  // of its lane: cut into twos, x / 100 as the high half of x * 5243, >> 3.
  const __m128i fours = _mm_or_si128(highFours, _mm_slli_epi64(lowFours, 32));
  const __m128i highTwos = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi32(5243)), 3);
  const __m128i lowTwos = _mm_sub_epi16(fours, _mm_mullo_epi16(highTwos, _mm_set1_epi32(100)));
  // 16-bit lanes ab cd ef gh ..., each below 100: cut into ones, x / 10 as x * 103 >> 10.
  const __m128i twos = _mm_or_si128(highTwos, _mm_slli_epi32(lowTwos, 16));
  const __m128i highOnes = _mm_srli_epi16(_mm_mullo_epi16(twos, _mm_set1_epi16(103)), 10);
  const __m128i lowOnes = _mm_sub_epi16(twos, _mm_mullo_epi16(highOnes, _mm_set1_epi16(10)));
  const __m128i characters = _mm_add_epi8(_mm_or_si128(highOnes, _mm_slli_epi16(lowOnes, 8)), _mm_set1_epi8('0'));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(characters)),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(characters, characters)))};
}

/// Room the writer of a shortest text needs: the text is at most 24
/// characters ("-2.2250738585072014e-308"); the writer may put scratch
/// characters beyond its end.
inline constexpr int kShortestTextRoom = 56;

/// Writes at `at` the shortest text of `value` that reads back as exactly
/// `value`, byte for byte as std::to_chars(at, end, value) writes it: the
/// fewest digits, fixed or scientific notation, whichever is shorter and fixed
/// on a tie ("0.1" for 0.1f, "30500000", "1e+16", "1e-04"), "inf", "nan".
/// `at` must have kShortestTextRoom characters of room. Returns the end. As
/// shortestDecimalText, without a string, for files of many numbers.
char* writeShortestText(char* at, double value);
char* writeShortestText(char* at, float value);

/// The value rounded to `decimals` places, as a person reads a figure of
/// that precision: fixedDecimalText(6.999999999999999, 2) is "7.00",
/// fixedDecimalText(-0.004, 2) is "0.00", never "-0.00".
std::string fixedDecimalText(double value, int decimals);

}  // namespace pumpcard
