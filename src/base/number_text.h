#pragma once
// How numbers become text on every destination: the standard number text of a
// stored value, the formatted number of the report, and the delimited form of
// the export file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pumpcard {

/// The standard number text of a stored value: a blank or "-", the digits of
/// the exact stored value reduced to 16 significant digits (ties to even), and
/// one blank. Whole numbers below 1E16 are written with all their digits;
/// values from .1 up to 1E16 positionally (".5", "64.30000305175781"); all
/// others in exponent form with three exponent digits ("5E-002", "1E+016").
std::string standardNumberText(float value);
std::string standardNumberText(double value);
std::string standardNumberText(int16_t value);

/// The number as the export file writes it: the standard number text without
/// its leading blank and without its trailing blank ("1", "-2.5", "5E-002").
std::string delimitedNumberText(float value);
std::string delimitedNumberText(double value);
std::string delimitedNumberText(int16_t value);

/// Room the writer of a delimited number text needs: the text is at most 23
/// characters ("-1.234567890123456E-308"); the writer may put scratch
/// characters beyond its end.
inline constexpr int kNumberTextRoom = 48;

/// Writes the delimited form at `at`, which must have kNumberTextRoom
/// characters of room, and returns its end: as delimitedNumberText, without
/// a string, for files of many numbers.
char* writeDelimitedNumberText(char* at, float value);
char* writeDelimitedNumberText(char* at, int16_t value);

/// A format text with one numeric field (a run of "#" and ".") filled with a
/// value: the literal text before the field, the value rounded half up on its
/// decimal digits and right-aligned in the field, the literal text after it.
/// A value too wide for its field is written "%" followed by its standard
/// number text without the leading blank. Example: "###.#" with 5.26 gives
/// "  5.3"; "#####" with -12345 gives "%-12345 ".
std::string formattedNumber(std::string_view format, float value);
std::string formattedNumber(std::string_view format, double value);
std::string formattedNumber(std::string_view format, int16_t value);

/// The lines of a printed text that hold a number in the overflow form of
/// formattedNumber ("%" and a number: "Calculated Fluid Gravity =%-50.13"),
/// blanks at their ends trimmed, in the order they come.
std::vector<std::string> overflowFormLines(std::string_view text);

/// The formatted number for a value already written as a standard number text.
std::string formattedNumberOfText(std::string_view format, std::string_view numberText);

}  // namespace pumpcard
