#include "intake/card_file.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include <emmintrin.h>
#include <nlohmann/json.hpp>

#include "base/decimal_text.h"
#include "base/nearest_name.h"

namespace pumpcard {
namespace {

constexpr const char* kTime = "time";
constexpr const char* kPosition = "position";
constexpr const char* kLoad = "load";

/// How the fields of a CSV card are written: separated by commas with
/// decimal points, or by semicolons with decimal commas.
struct CsvDialect {
  char separator = ',';
  bool decimalComma = false;
};

/// The fields of a line, split at the separator.
std::vector<std::string_view> fieldsOf(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t at = line.find(separator, start);
    fields.push_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return fields;
    start = at + 1;
  }
}

/// A field as a number: with a decimal comma the comma is the point ("12,5"
/// is 12.5, and a field holding a point as well is no number).
std::optional<double> numberField(std::string_view field, const CsvDialect& dialect) {
  if (!dialect.decimalComma) return decimalField(field);
  if (field.find('.') != std::string_view::npos) return std::nullopt;
  // A field of a number's length is rewritten on the stack.
  char room[64];
  std::string longer;
  char* pointed = room;
  if (field.size() > sizeof room) {
    longer.assign(field);
    pointed = longer.data();
  } else {
    std::memcpy(room, field.data(), field.size());
  }
  std::replace(pointed, pointed + field.size(), ',', '.');
  return decimalField(std::string_view(pointed, field.size()));
}

/// The separator a line uses when it uses neither a comma nor a semicolon,
/// in words for the refusal; empty when it uses none at all.
std::string otherSeparator(std::string_view line) {
  for (const char c : line) {
    if (c == '\t') return "tabs";
    if (c == '|' || c == ':' || c == '/' || c == '\\') return std::string("\"") + c + "\"";
  }
  return line.find(' ') != std::string_view::npos ? "blanks" : "";
}

/// A unit a header names, and what one of it is in the unit the analysis
/// reads: inches, pounds, seconds.
struct Unit {
  const char* name;
  double factor;
};

constexpr double kInchesPerMetre = 1 / 0.0254;

constexpr Unit kTimeUnits[] = {{"s", 1}, {"sec", 1}, {"secs", 1}, {"second", 1}, {"seconds", 1}, {"ms", 0.001}};
constexpr Unit kPositionUnits[] = {{"in", 1},   {"inch", 1},       {"inches", 1},
                                   {"ft", 12},  {"feet", 12},      {"m", kInchesPerMetre},
                                   {"cm", kInchesPerMetre / 100},  {"mm", kInchesPerMetre / 1000}};
constexpr Unit kLoadUnits[] = {{"lb", 1},         {"lbs", 1},     {"lbf", 1},
                               {"pounds", 1},     {"klb", 1000},  {"klbf", 1000},
                               {"kips", 1000},    {"kip", 1000},  {"n", kPoundsPerNewton},
                               {"kn", 1000 * kPoundsPerNewton}};

/// The quantity a header field names and the unit after it: its first word,
/// in any case, then what follows without blanks, brackets and underscores
/// ("Position (m)" -> position, "m"; "load_kN" -> load, "kn"). The quantity
/// is empty for any other column.
struct ColumnName {
  std::string quantity;
  std::string unit;     ///< in lower case, to be looked up
  std::string written;  ///< as the header writes it, for the messages
};

ColumnName columnName(std::string_view field) {
  field = trimmedBlanks(field);
  ColumnName name;
  std::size_t i = 0;
  for (; i < field.size() && std::isalpha(static_cast<unsigned char>(field[i])); ++i) {
    name.quantity += static_cast<char>(std::tolower(static_cast<unsigned char>(field[i])));
  }
  if (name.quantity != kTime && name.quantity != kPosition && name.quantity != kLoad) return {};
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c == ' ' || c == '\t' || c == '_' || c == '(' || c == ')' || c == '[' || c == ']' || c == '-') continue;
    name.unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    name.written += c;
  }
  return name;
}

/// Where each quantity is in a CSV row, counting fields from 0, and the
/// factor from its unit to the analysis' unit.
struct Columns {
  std::optional<std::size_t> time;
  std::size_t position = 0;
  std::size_t load = 0;
  std::size_t count = 0;  ///< fields in every row
  double timeFactor = 1;
  double positionFactor = 1;
  double loadFactor = 1;
  bool loadUnitNamed = false;
};

struct CsvLine {
  int number = 0;
  std::string_view text;
};

/// The lines of a text one after the other, each with its number; a line
/// ends at a line feed, at a carriage return and line feed, or at a
/// carriage return alone, and the text after the last line end is a line.
struct LineCursor {
  std::string_view text;
  std::size_t start = 0;  ///< where the next line begins; past the end when there is none
  int number = 0;         ///< of the line last given
};

/// The first separator, line feed or carriage return from `at` on, or
/// `stop`: sixteen characters compared at once while sixteen are left.
const char* nextBreak(const char* at, const char* stop, char separator) {
  const __m128i split = _mm_set1_epi8(separator);
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i back = _mm_set1_epi8('\r');
  for (; stop - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, split),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, feed), _mm_cmpeq_epi8(bytes, back)));
    if (const int mask = _mm_movemask_epi8(hits)) return at + std::countr_zero(static_cast<unsigned>(mask));
  }
  while (at != stop && *at != separator && *at != '\n' && *at != '\r') ++at;
  return at;
}

/// The next line that holds something, neither blanks only nor a comment;
/// false when there is none. With a separator the line's fields are split
/// in the same scan that finds its end: the first ones into the room of
/// `fields`, and all of them counted in `count`.
bool nextMeaningfulLine(LineCursor& cursor, CsvLine& line, std::optional<char> separator = std::nullopt,
                        std::vector<std::string_view>* fields = nullptr, std::size_t* count = nullptr) {
  const char* const stop = cursor.text.data() + cursor.text.size();
  // Without a separator only the line's end is looked for.
  const char split = separator.value_or('\n');
  std::string_view* const room = separator ? fields->data() : nullptr;
  const std::size_t kept = separator ? fields->size() : 0;
  while (cursor.start <= cursor.text.size()) {
    const char* const begin = cursor.text.data() + cursor.start;
    const char* end = begin;
    std::size_t n = 0;
    for (const char* field = begin;; field = ++end, ++n) {
      end = nextBreak(end, stop, split);
      if (n < kept) room[n] = std::string_view(field, static_cast<std::size_t>(end - field));
      if (!separator || end == stop || *end != split) break;
    }
    if (separator) *count = n + 1;
    ++cursor.number;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    cursor.start += length + (end != stop && *end == '\r' && end + 1 != stop && end[1] == '\n' ? 2 : 1);
    const char* first = begin;
    while (first != end && (*first == ' ' || *first == '\t')) ++first;
    if (first != end && *first != '#') {
      line = {cursor.number, std::string_view(begin, length)};
      return true;
    }
  }
  return false;
}

std::string unitList(const Unit* begin, const Unit* end) {
  std::string list;
  for (const Unit* u = begin; u != end; ++u) list += (list.empty() ? "" : ", ") + std::string(u->name);
  return list;
}

/// The factor of the unit named after a quantity, or the fault; a quantity
/// named without a unit is in the analysis' unit.
template <std::size_t N>
std::optional<double> unitFactor(const ColumnName& name, const Unit (&units)[N], InputError& error,
                                 std::vector<std::string>& warnings, const char* analysisUnit) {
  if (name.unit.empty()) return 1.0;
  for (const Unit& unit : units) {
    if (name.unit != unit.name) continue;
    if (unit.factor != 1) {
      warnings.push_back(inputErrorText(
          {error.file, error.line, name.quantity,
           "the header gives the " + name.quantity + "s in " + name.written + ": converted to " + analysisUnit +
               " (1 " + name.written + " = " + figureText(unit.factor, 6) + " " + analysisUnit + ")"}));
    }
    return unit.factor;
  }
  error.key = name.quantity;
  error.message = "unknown unit \"" + echoText(name.written) + "\" in the header (expected one of " +
                  unitList(std::begin(units), std::end(units)) + ")";
  return std::nullopt;
}

/// The columns from a header line, or the fault in it.
std::optional<Columns> headerColumns(const std::vector<std::string_view>& fields, const CsvDialect& dialect,
                                     InputError& error, std::vector<std::string>& warnings) {
  std::optional<std::size_t> found[3];
  ColumnName named[3];
  const char* names[3] = {kTime, kPosition, kLoad};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ColumnName name = columnName(fields[i]);
    for (int q = 0; q < 3; ++q) {
      if (name.quantity != names[q]) continue;
      if (found[q]) {
        error.key = names[q];
        error.message = "a second " + name.quantity + " column, field " + std::to_string(i + 1);
        return std::nullopt;
      }
      found[q] = i;
      named[q] = name;
    }
  }
  const bool namesNone = !found[0] && !found[1] && !found[2];
  if (namesNone && std::any_of(fields.begin(), fields.end(),
                               [&](std::string_view f) { return numberField(f, dialect).has_value(); })) {
    error.message = "neither a header naming time, position and load nor a row of finite decimal numbers";
    return std::nullopt;
  }
  for (int q = 1; q < 3; ++q) {
    if (!found[q]) {
      error.message = std::string("the header names no ") + names[q] + " column (expected time,position,load or position,load)";
      return std::nullopt;
    }
  }
  Columns columns{found[0], *found[1], *found[2], fields.size()};
  const std::optional<double> time = found[0] ? unitFactor(named[0], kTimeUnits, error, warnings, "s") : 1.0;
  const std::optional<double> position = time ? unitFactor(named[1], kPositionUnits, error, warnings, "in") : 1.0;
  const std::optional<double> load = time && position ? unitFactor(named[2], kLoadUnits, error, warnings, "lb") : 1.0;
  if (!time || !position || !load) return std::nullopt;
  columns.timeFactor = *time;
  columns.positionFactor = *position;
  columns.loadFactor = *load;
  columns.loadUnitNamed = !named[2].unit.empty();
  return columns;
}

std::optional<Columns> unnamedColumns(std::size_t count, InputError& error) {
  if (count == 2) return Columns{std::nullopt, 0, 1, 2};
  if (count == 3) return Columns{std::size_t{0}, 1, 2, 3};
  error.message = std::to_string(count) +
                  " fields and no header: expected position,load (in, lb) or time,position,load (s, in, lb)";
  return std::nullopt;
}

/// The dialect of the first meaningful line, or the fault: a line with a
/// semicolon is of semicolons and decimal commas; one with a comma, of
/// commas; any other separator is named.
std::optional<CsvDialect> csvDialect(std::string_view line, InputError& error) {
  if (line.find(';') != std::string_view::npos) return CsvDialect{';', true};
  if (line.find(',') != std::string_view::npos) return CsvDialect{',', false};
  const std::string other = otherSeparator(trimmedBlanks(line));
  error.message = other.empty()
                      ? "one field, \"" + echoText(trimmedBlanks(line)) + "\": expected position,load or time,position,load"
                      : "the fields are separated by " + other +
                            ": separate them by commas (or by semicolons, with decimal commas)";
  return std::nullopt;
}

std::string tooManySamples() {
  return "more than " + std::to_string(kMaximumCardSamples) +
         " samples, more than any controller records in one stroke: give the card of one stroke";
}

bool readCsv(std::string_view text, CardSamples& card, InputError& error, std::vector<std::string>& warnings) {
  LineCursor cursor{text};
  CsvLine line;
  if (!nextMeaningfulLine(cursor, line)) {
    error.message = "no samples";
    return false;
  }
  error.line = line.number;
  const std::optional<CsvDialect> dialect = csvDialect(line.text, error);
  if (!dialect) return false;
  const std::vector<std::string_view> first = fieldsOf(line.text, dialect->separator);
  const bool hasHeader =
      std::any_of(first.begin(), first.end(), [&](std::string_view f) { return !numberField(f, *dialect); });
  const std::optional<Columns> columns =
      hasHeader ? headerColumns(first, *dialect, error, warnings) : unnamedColumns(first.size(), error);
  if (!columns) return false;
  error.line = 0;
  card.loadUnitNamed = columns->loadUnitNamed;

  // Room for a sample a line feed; a card of lone carriage returns grows.
  const std::size_t expected =
      std::min<std::size_t>(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
                            kMaximumCardSamples);
  if (columns->time) card.time.reserve(expected);
  card.position.reserve(expected);
  card.load.reserve(expected);
  card.lines.reserve(expected);

  const std::size_t place[3] = {columns->time.value_or(0), columns->position, columns->load};
  const double factor[3] = {columns->timeFactor, columns->positionFactor, columns->loadFactor};
  const char* const names[3] = {kTime, kPosition, kLoad};
  // A row's fields as far as the header's or first row's count; a row of
  // more is only counted.
  std::vector<std::string_view> fields(columns->count);
  std::size_t count = first.size();
  if (!hasHeader) fields = first;
  for (bool more = !hasHeader || nextMeaningfulLine(cursor, line, dialect->separator, &fields, &count); more;
       more = nextMeaningfulLine(cursor, line, dialect->separator, &fields, &count)) {
    if (card.position.size() == kMaximumCardSamples) {
      error = {error.file, line.number, "", tooManySamples()};
      return false;
    }
    if (count != columns->count) {
      error = {error.file, line.number, "",
               std::to_string(count) + " fields, expected " + std::to_string(columns->count) + " as " +
                   (hasHeader ? "in the header" : "in the first row")};
      return false;
    }
    // The row's numbers in the order of their checks, kept once all three are.
    double values[3];
    for (std::size_t q = columns->time ? 0 : 1; q < 3; ++q) {
      const std::string_view field = fields[place[q]];
      const std::optional<double> value = dialect->decimalComma ? numberField(field, *dialect) : decimalField(field);
      if (!value || !std::isfinite(*value * factor[q])) {
        error = {error.file, line.number, names[q],
                 "\"" + echoText(trimmedBlanks(field)) + "\" is not a finite decimal number"};
        return false;
      }
      values[q] = factor[q] == 1 ? *value : *value * factor[q];
    }
    if (columns->time) card.time.push_back(values[0]);
    card.position.push_back(values[1]);
    card.load.push_back(values[2]);
    card.lines.push_back(line.number);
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
  if (array.size() > kMaximumCardSamples) {
    error.key = key;
    error.message = tooManySamples();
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

/// What the JSON parser found wrong, without its own prefix and with the
/// text it quotes ("last read: '...'") shortened.
std::string jsonFaultText(const std::string& what) {
  std::string text = what;
  if (text.rfind("[json.exception.", 0) == 0 && text.find("] ") != std::string::npos) {
    text.erase(0, text.find("] ") + 2);
  }
  const std::size_t quoted = text.find('\'');
  if (quoted != std::string::npos) {
    const std::size_t end = text.rfind('\'');
    const std::string_view inside =
        std::string_view(text).substr(quoted + 1, end > quoted ? end - quoted - 1 : std::string::npos);
    text = text.substr(0, quoted + 1) + echoText(inside) + "'";
  }
  return echoText(text, 300);
}

/// Thrown out of the parser's callback to stop at the first key given twice
/// or the first value nested deeper than a card's arrays.
struct JsonShapeFault {
  std::string key;
  std::string message;
};

bool readJson(std::string_view text, CardSamples& card, InputError& error) {
  nlohmann::json document;
  std::set<std::string> keys;
  const auto shape = [&keys](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (depth > 2) throw JsonShapeFault{"", "nested deeper than the arrays of a card"};
    if (event == nlohmann::json::parse_event_t::key && depth == 1) {
      const std::string key = parsed.get<std::string>();
      if (!keys.insert(key).second) {
        throw JsonShapeFault{echoText(key), "the key is given twice: give each array once"};
      }
    }
    return true;
  };
  try {
    document = nlohmann::json::parse(text.begin(), text.end(), shape);
  } catch (const nlohmann::json::parse_error& fault) {
    error.line = lineAtByte(text, fault.byte == 0 ? 0 : fault.byte - 1);
    error.message = "not a JSON card: " + jsonFaultText(fault.what());
    return false;
  } catch (const nlohmann::json::exception& fault) {
    // A number the parser cannot hold ("1e400", an integer of 400 digits).
    error.message = "not a JSON card: " + jsonFaultText(fault.what());
    return false;
  } catch (const JsonShapeFault& fault) {
    error.key = fault.key;
    error.message = fault.message;
    return false;
  }
  if (!document.is_object()) {
    error.message = "expected an object {\"time\": [...], \"position\": [...], \"load\": [...]}";
    return false;
  }
  for (const auto& [key, value] : document.items()) {
    if (key != kTime && key != kPosition && key != kLoad) {
      error.key = echoText(key);
      const std::optional<std::string_view> meant = nearestName(key, {kTime, kPosition, kLoad});
      error.message = meant ? "unknown key: did you mean \"" + std::string(*meant) + "\"?"
                            : "unknown key (expected \"time\", \"position\" and \"load\")";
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
  // Most cards have no comment at all.
  if (text.find('#') == std::string_view::npos) return found;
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
  InputError error{file, 0, "", ""};
  const BoundedText whole = boundedFileText(file, kMaximumCardFileBytes);
  if (!whole.text) {
    error.message = whole.tooLarge ? "the file is " + std::to_string(whole.bytes) +
                                         " bytes, larger than a card can be (" +
                                         std::to_string(kMaximumCardFileBytes) + "): give the card of one stroke"
                                   : "no card file can be read here";
    reading.error = std::move(error);
    return reading;
  }
  std::string_view text = *whole.text;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
  if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0) {
    error.message = "the file is UTF-16 text: save it as UTF-8 (or ASCII) text";
    reading.error = std::move(error);
    return reading;
  }
  CardSamples card;
  card.file = file;
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const bool isJson = first != std::string::npos && text[first] == '{';
  const RecordedAtLine recorded = isJson ? RecordedAtLine{} : recordedAtLine(text);
  card.recordedAt = recorded.time;
  if (recorded.malformed) {
    error = {file, recorded.line, "recorded_at", "expected an RFC 3339 time with its offset, as 2026-03-01T06:15:00Z"};
    reading.error = std::move(error);
    reading.warnings.clear();
  } else if ((isJson ? readJson(text, card, error) : readCsv(text, card, error, reading.warnings)) &&
             checkSamples(card, error)) {
    reading.record = std::move(card);
  } else {
    reading.error = std::move(error);
    reading.warnings.clear();
  }
  return reading;
}

}  // namespace pumpcard
