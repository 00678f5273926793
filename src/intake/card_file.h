#pragma once
// A surface card as a well's controller records it: polished-rod position and
// load, often with the time of each sample, over one stroke in time order.
//
// Two forms, told apart by the first character that is not a blank: "{"
// starts a JSON card, anything else a CSV card.
//
// CSV, one sample a line, fields separated by commas:
//   position,load          inches, pounds
//   time,position,load     seconds, inches, pounds
// or, as a spreadsheet set to a decimal comma writes it, by semicolons with
// decimal commas ("12,5;8300"); the first meaningful line decides, and a
// card separated otherwise (tabs, blanks, "|") is refused naming what it
// uses. An optional header line names the columns; a first line whose fields
// are all numbers is a sample, not a header. With a header the columns are
// found by name ("time", "position", "load", in any case), in any order,
// other columns ignored; a unit after the name is read and converted
// ("position_in", "Load (lb)", "Position (m)", "load_kN"; for positions in,
// ft, m, cm, mm; for loads lb, lbf, klb or kips, N, kN; for times s, ms),
// with a warning naming each conversion; an unknown unit is refused. Without
// a header, two fields are position and load, three are time, position and
// load. Blank lines and lines starting with "#" are skipped; a line ends
// with a line feed, a carriage return and a line feed, or a carriage return
// alone; a UTF-8 byte-order mark at the start is no part of the text.
//
// JSON: {"time": [...], "position": [...], "load": [...]}, "time" optional,
// the three arrays of equal length, numbers only, each key once.
//
// A CSV card may say when it was recorded in a comment line of its own,
// "# recorded_at: 2026-03-01T06:15:00Z" (RFC 3339, with its offset).
//
// Either form: decimal numbers, finite; at least 20 samples and at most
// 100000; a file of at most 16 MiB; the times, when given, increasing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "intake/input_error.h"
#include "base/decimal_text.h"
#include "base/utc_time.h"

namespace pumpcard {

inline constexpr std::size_t kMinimumCardSamples = 20;

/// Pounds-force in a newton.
inline constexpr double kPoundsPerNewton = 1 / 4.4482216152605;
/// More samples than a stroke of any controller holds (a stroke of a minute
/// at 1000 samples a second is 60000): a larger card is refused before its
/// samples are kept.
inline constexpr std::size_t kMaximumCardSamples = 100000;
/// The largest card file read: 100000 samples take under 5 MB as CSV.
inline constexpr std::uintmax_t kMaximumCardFileBytes = 16u << 20;

/// The samples of a card file, as written and in the file's order.
struct CardSamples {
  std::filesystem::path file;
  std::vector<double> time;      ///< seconds; empty when the card has no times
  std::vector<double> position;  ///< inches
  std::vector<double> load;      ///< pounds
  std::vector<int> lines;        ///< the line of each sample in a CSV file; empty for JSON
  bool loadUnitNamed = false;    ///< the header named the loads' unit: they are not checked for another one
  std::optional<UtcTime> recordedAt;  ///< from a "# recorded_at:" line
};

/// The first "# recorded_at: TIME" comment line of a CSV card's text: the
/// time, or the line whose time is no RFC 3339 time with an offset.
struct RecordedAtLine {
  std::optional<UtcTime> time;
  int line = 0;           ///< from 1; 0 when the card has no such line
  bool malformed = false;
};
RecordedAtLine recordedAtLine(std::string_view text);

/// Reads a card file in either form. Refused, naming the file and the line
/// and column (CSV) or the key and index (JSON): a file that cannot be read
/// or parsed; a header without a position or load column, or with one twice;
/// a row with another number of fields than the header or the first row; a
/// field that is not a finite decimal number ("nan", "12,5", "abc"); fewer
/// than 20 samples; JSON arrays of different lengths or a key other than the
/// three or one twice; a time not after the one before; a number too large
/// for a double ("1e400"); a file over 16 MiB or over 100000 samples; an
/// unknown unit in a header; fields separated by anything but commas or
/// semicolons. Warned: each unit converted.
InputReading<CardSamples> readCardFile(const std::filesystem::path& file);


/// The error for one sample of a card: at its line for a CSV file, at the
/// given column's index for JSON ("position[17]").
InputError sampleError(const CardSamples& card, std::size_t index, const char* column, std::string message);

}  // namespace pumpcard
