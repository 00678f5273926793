#include "intake/card_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/decimal_text.h"

namespace pumpcard {
namespace {

constexpr const char* kTime = "time";
constexpr const char* kPosition = "position";
constexpr const char* kLoad = "load";

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

/// The quantity a header field names: its first word, in any case, so that
/// "Position (in)" and "load_lb" are found; empty for any other column.
std::string columnName(std::string_view field) {
  field = trimmedBlanks(field);
  std::string word;
  for (char c : field) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return word == kTime || word == kPosition || word == kLoad ? word : std::string();
}

/// Where each quantity is in a CSV row, counting fields from 0.
struct Columns {
  std::optional<std::size_t> time;
  std::size_t position = 0;
  std::size_t load = 0;
  std::size_t count = 0;  ///< fields in every row
};

struct CsvLine {
  int number = 0;
  std::string_view text;
};

std::vector<CsvLine> meaningfulLines(std::string_view text) {
  std::vector<CsvLine> lines;
  int number = 0;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    const std::string_view content = trimmedBlanks(line);
    if (!content.empty() && content.front() != '#') lines.push_back({number, line});
    start = end + 1;
  }
  return lines;
}

/// The columns from a header line, or the fault in it.
std::optional<Columns> headerColumns(const std::vector<std::string_view>& fields, InputError& error) {
  std::optional<std::size_t> found[3];
  const char* names[3] = {kTime, kPosition, kLoad};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string name = columnName(fields[i]);
    for (int q = 0; q < 3; ++q) {
      if (name != names[q]) continue;
      if (found[q]) {
        error.key = names[q];
        error.message = "a second " + name + " column, field " + std::to_string(i + 1);
        return std::nullopt;
      }
      found[q] = i;
    }
  }
  const bool namesNone = !found[0] && !found[1] && !found[2];
  if (namesNone && std::any_of(fields.begin(), fields.end(), [](std::string_view f) { return decimalField(f); })) {
    error.message = "neither a header naming time, position and load nor a row of finite decimal numbers";
    return std::nullopt;
  }
  for (int q = 1; q < 3; ++q) {
    if (!found[q]) {
      error.message = std::string("the header names no ") + names[q] + " column (expected time,position,load or position,load)";
      return std::nullopt;
    }
  }
  return Columns{found[0], *found[1], *found[2], fields.size()};
}

std::optional<Columns> unnamedColumns(std::size_t count, InputError& error) {
  if (count == 2) return Columns{std::nullopt, 0, 1, 2};
  if (count == 3) return Columns{std::size_t{0}, 1, 2, 3};
  error.message = std::to_string(count) +
                  " fields and no header: expected position,load (in, lb) or time,position,load (s, in, lb)";
  return std::nullopt;
}

bool readCsv(std::string_view text, CardSamples& card, InputError& error) {
  const std::vector<CsvLine> lines = meaningfulLines(text);
  if (lines.empty()) {
    error.message = "no samples";
    return false;
  }
  const std::vector<std::string_view> first = fieldsOf(lines.front().text);
  const bool hasHeader = std::any_of(first.begin(), first.end(), [](std::string_view f) { return !decimalField(f); });
  error.line = lines.front().number;
  const std::optional<Columns> columns = hasHeader ? headerColumns(first, error) : unnamedColumns(first.size(), error);
  if (!columns) return false;
  error.line = 0;

  for (std::size_t i = hasHeader ? 1 : 0; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = fieldsOf(lines[i].text);
    if (fields.size() != columns->count) {
      error = {error.file, lines[i].number, "",
               std::to_string(fields.size()) + " fields, expected " + std::to_string(columns->count) + " as " +
                   (hasHeader ? "in the header" : "in the first row")};
      return false;
    }
    auto number = [&](std::size_t column, const char* name, std::vector<double>& into) {
      const std::optional<double> value = decimalField(fields[column]);
      if (!value) {
        error = {error.file, lines[i].number, name,
                 "\"" + std::string(trimmedBlanks(fields[column])) + "\" is not a finite decimal number"};
        return false;
      }
      into.push_back(*value);
      return true;
    };
    if (columns->time && !number(*columns->time, kTime, card.time)) return false;
    if (!number(columns->position, kPosition, card.position) || !number(columns->load, kLoad, card.load)) return false;
    card.lines.push_back(lines[i].number);
  }
  return true;
}

/// The line of a byte of the text, from 1.
int lineAtByte(std::string_view text, std::size_t byte) {
  byte = std::min(byte, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byte), '\n'));
}

bool readJsonArray(const nlohmann::json& document, const char* key, std::vector<double>& into, InputError& error) {
  const nlohmann::json& array = document.at(key);
  if (!array.is_array()) {
    error.key = key;
    error.message = std::string("expected an array of numbers, found ") + array.type_name();
    return false;
  }
  for (std::size_t i = 0; i < array.size(); ++i) {
    const nlohmann::json& item = array[i];
    const double value = item.is_number() ? item.get<double>() : 0;
    if (!item.is_number() || !std::isfinite(value)) {
      error.key = std::string(key) + "[" + std::to_string(i) + "]";
      error.message = item.is_number() ? "expected a finite number"
                                       : std::string("expected a number, found ") + item.type_name();
      return false;
    }
    into.push_back(value);
  }
  return true;
}

bool readJson(std::string_view text, CardSamples& card, InputError& error) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& fault) {
    error.line = lineAtByte(text, fault.byte == 0 ? 0 : fault.byte - 1);
    error.message = "not a JSON card: " + std::string(fault.what());
    return false;
  }
  if (!document.is_object()) {
    error.message = "expected an object {\"time\": [...], \"position\": [...], \"load\": [...]}";
    return false;
  }
  for (const auto& [key, value] : document.items()) {
    if (key != kTime && key != kPosition && key != kLoad) {
      error.key = key;
      error.message = "unknown key (expected \"time\", \"position\" and \"load\")";
      return false;
    }
  }
  for (const char* key : {kPosition, kLoad}) {
    if (!document.contains(key)) {
      error.key = key;
      error.message = "missing key";
      return false;
    }
  }
  if (document.contains(kTime) && !readJsonArray(document, kTime, card.time, error)) return false;
  if (!readJsonArray(document, kPosition, card.position, error) || !readJsonArray(document, kLoad, card.load, error)) {
    return false;
  }
  for (const auto& [key, values] : {std::pair{kLoad, &card.load}, std::pair{kTime, &card.time}}) {
    if (document.contains(key) && values->size() != card.position.size()) {
      error.key = key;
      error.message = std::to_string(values->size()) + " values, position has " + std::to_string(card.position.size());
      return false;
    }
  }
  return true;
}

std::optional<std::string> wholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return std::nullopt;
  return text;
}

/// The faults the two forms share: too few samples, times that do not increase.
bool checkSamples(const CardSamples& card, InputError& error) {
  if (card.position.size() < kMinimumCardSamples) {
    error.message = std::to_string(card.position.size()) + " samples, at least " +
                    std::to_string(kMinimumCardSamples) + " are needed for one stroke";
    return false;
  }
  for (std::size_t i = 1; i < card.time.size(); ++i) {
    if (!(card.time[i] > card.time[i - 1])) {
      error = sampleError(card, i, kTime,
                          figureText(card.time[i]) + " s is not after the time before it, " +
                              figureText(card.time[i - 1]) + " s: the samples must be in time order");
      return false;
    }
  }
  return true;
}

}  // namespace

InputError sampleError(const CardSamples& card, std::size_t index, const char* column, std::string message) {
  if (index < card.lines.size()) return {card.file, card.lines[index], column, std::move(message)};
  return {card.file, 0, std::string(column) + "[" + std::to_string(index) + "]", std::move(message)};
}

RecordedAtLine recordedAtLine(std::string_view text) {
  RecordedAtLine found;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trimmedBlanks(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line = trimmedBlanks(line.substr(0, line.size() - 1));
    start = end + 1;
    ++number;
    if (line.empty() || line.front() != '#') continue;
    line = trimmedBlanks(line.substr(1));
    constexpr std::string_view kKey = "recorded_at";
    if (line.substr(0, kKey.size()) != kKey) continue;
    line = trimmedBlanks(line.substr(kKey.size()));
    if (line.empty() || line.front() != ':') continue;
    found.line = number;
    found.time = rfc3339Time(trimmedBlanks(line.substr(1)));
    found.malformed = !found.time;
    return found;
  }
  return found;
}

InputReading<CardSamples> readCardFile(const std::filesystem::path& file) {
  InputReading<CardSamples> reading;
  std::error_code fault;
  const std::optional<std::string> text =
      std::filesystem::is_regular_file(file, fault) ? wholeFile(file) : std::nullopt;
  if (!text) {
    reading.error = {file, 0, "", "no card file can be read here"};
    return reading;
  }
  CardSamples card;
  card.file = file;
  InputError error{file, 0, "", ""};
  const std::size_t first = text->find_first_not_of(" \t\r\n");
  const bool isJson = first != std::string::npos && (*text)[first] == '{';
  const RecordedAtLine recorded = isJson ? RecordedAtLine{} : recordedAtLine(*text);
  card.recordedAt = recorded.time;
  if (recorded.malformed) {
    reading.error = {file, recorded.line, "recorded_at",
                     "expected an RFC 3339 time with its offset, as 2026-03-01T06:15:00Z"};
  } else if ((isJson ? readJson(*text, card, error) : readCsv(*text, card, error)) && checkSamples(card, error)) {
    reading.record = std::move(card);
  } else {
    reading.error = std::move(error);
  }
  return reading;
}

}  // namespace pumpcard
