#pragma once
// Why a well's input files could not be used, said so that the engineer can
// go straight to the place: the file, the line, the key and what is wrong.
// A well whose files are refused is that well's failure only; the batch goes
// on, so these are values and not exceptions.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pumpcard {

/// The one fault that made a well file or a card file unusable.
struct InputError {
  std::filesystem::path file;  ///< empty for input that is no file
  int line = 0;         ///< from 1; 0 when no one line is at fault (a missing key, a card too short)
  std::string key;      ///< "rods[1].material", "position[17]"; empty when no one key is at fault
  std::string message;  ///< what is wrong, in words, without the file, line or key
};

/// The error as one line, the file first, then the line and the key when
/// known: `wells/a.toml:12: rods[1].material: unknown material "wood"
/// (expected "steel" or "fiberglass")`, `card.csv: 12 points, at least 20
/// are needed`. Input that is no file (a command-line value) starts at its
/// key: `--condition: unknown pump condition "wood"`.
std::string inputErrorText(const InputError& error);

/// Text as one line of a message: a carriage return, line feed, tab or other
/// control character is written as its escape ("\r", "\n", "\t", "\x01"),
/// so that a field or a parser's description echoed in a message cannot
/// break its line: `fal<LF>se` -> `fal\nse`.
std::string oneLineText(std::string_view text);

/// A number as a message shows it: `digits` significant digits, and a value
/// of 1000 or more as a whole number when fewer than 15 are asked for
/// ("8.333", "0.0085", "100000"); with 15, a value written in a file reads
/// back as written ("-3000.5", "nan").
std::string figureText(double value, int digits = 15);

/// A piece of an input file as a message quotes it: at most `limit`
/// characters, a longer one cut with "..." and its length in bytes after it,
/// control characters as "?", so that a message stays one short line however
/// long or strange the text ("wood", "aaaaaaaa... (10000000 bytes)").
std::string echoText(std::string_view text, std::size_t limit = 40);

/// A whole input file's text, read only when it is a regular file of at most
/// `limit` bytes: its size is asked first and no more than the limit is read,
/// so that a huge or growing file is refused without filling the memory.
struct BoundedText {
  std::optional<std::string> text;  ///< empty when unreadable or too large
  std::uintmax_t bytes = 0;         ///< the size found, past the limit when too large
  bool tooLarge = false;
};
BoundedText boundedFileText(const std::filesystem::path& file, std::uintmax_t limit);

/// What reading an input file gave: the record, or the fault that refused
/// the file; and what was accepted but looks doubtful.
template <typename Record>
struct InputReading {
  std::optional<Record> record;       ///< empty when the file was refused
  InputError error;                   ///< why it was refused; empty when it was not
  std::vector<std::string> warnings;  ///< each a whole line, naming the file

  bool ok() const { return record.has_value(); }
};

}  // namespace pumpcard
