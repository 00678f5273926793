/*
 * Checks readCardFile by writing card texts into a temporary folder and comparing what comes back:
 * samples, their line numbers, warnings, the recorded time, or the refusal. The helpers at the top
 * print known samples as CSV or JSON with enough digits that the tests can ask for equal doubles,
 * and a later pair rewrites the example card of the source tree in other shapes. Most tests are a
 * table of cases run through one loop, with SCOPED_TRACE naming the case that fails. The expected
 * messages and line numbers are spelled out, so a change of wording or of line counting in the
 * reader has to be made here too.
 */
#include "intake/card_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "support/temporary_folder.h"

namespace pumpcard {
namespace {

/// Samples whose decimal text is long enough that any loss on the way in shows.
CardSamples awkwardSamples(std::size_t count) {
  CardSamples card;
  for (std::size_t i = 0; i < count; ++i) {
    const double k = static_cast<double>(i);
    // Times rise by about 0.1 s a sample, as the reader refuses times that do not increase. The
    // added 1e-9 lengthens the text: sample 13 has the time 1.300000001, which the refusal of
    // times out of order quotes.
    card.time.push_back(0.1 * k + 1e-9);
    card.position.push_back(43.123456789012345 * (1 - std::cos(0.3 * k)));
    card.load.push_back(10000.0 / 3 + 1234.5678901234567 * std::sin(0.3 * k));
  }
  // `lines` stays empty here: the line numbers depend on the text a test builds, so the tests
  // state them on their own.
  return card;
}

std::string exact(double value) {
  char text[40];
  // Seventeen significant digits are enough for any double to read back as the same double. The
  // longest such text, with sign, point and a three-digit exponent, has 24 characters, so 40
  // leaves room.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string csvText(const CardSamples& card, bool withTime, const std::string& header = "") {
  std::string text = header;
  for (std::size_t i = 0; i < card.position.size(); ++i) {
    // `card.time` is touched only here, so a card without times can be written as long as
    // `withTime` is false. Position sets the number of rows, and load must have at least as many
    // values.
    if (withTime) text += exact(card.time[i]) + ",";
    text += exact(card.position[i]) + "," + exact(card.load[i]) + "\n";
  }
  return text;
}

/// `count` plain position,load rows.
std::string plainRows(std::size_t count) {
  std::string text;
  // The length matters to the case of the oversized file: 21 rows are 10 of 7 bytes and 11 of 8
  // bytes, 158 in all.
  for (std::size_t i = 0; i < count; ++i) text += std::to_string(i) + "," + std::to_string(1000 + i) + "\n";
  return text;
}

std::string jsonArray(const std::vector<double>& values) {
  std::string text = "[";
  // The separator goes before each value but the first, so an empty vector gives "[]" with no
  // stray comma.
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + exact(values[i]);
  return text + "]";
}

std::string jsonText(const CardSamples& card, bool withTime) {
  std::string text = "{\n";
  if (withTime) text += "  \"time\": " + jsonArray(card.time) + ",\n";
  // The arrays are printed independently of each other, which lets a test pass in a card whose
  // load is shorter than its position.
  return text + "  \"position\": " + jsonArray(card.position) + ",\n  \"load\": " + jsonArray(card.load) + "\n}\n";
}

// Writes the same 25 samples in six forms and expects identical doubles from each, so the form of
// a card must not change its numbers.
TEST(CardFile, EveryFormReadsBackExactly) {
  const CardSamples card = awkwardSamples(25);
  // Columns by name in another order, units after the names, comments,
  // blank lines and carriage returns.
  std::string named = "# from the controller\r\n\r\nLoad (lb), time_s ,position_in\r\n";
  for (std::size_t i = 0; i < 25; ++i) {
    named += exact(card.load[i]) + "," + exact(card.time[i]) + "," + exact(card.position[i]) + "\r\n";
  }
  struct Case {
    std::string what;
    std::string text;
    bool withTime;
    int firstLine;  ///< of the first sample; 0 for JSON
  };
  const Case cases[] = {
      {"csv position,load", csvText(card, false), false, 1},
      {"csv time,position,load", csvText(card, true), true, 1},
      {"csv with a header", csvText(card, true, "time,position,load\n"), true, 2},
      {"csv columns by name", named, true, 4},
      {"json", jsonText(card, true), true, 0},
      {"json without time", jsonText(card, false), false, 0},
  };
  const testsupport::TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.addFile("card", c.text);
    const InputReading<CardSamples> reading = readCardFile(folder.root / "card");
    // ASSERT rather than EXPECT, because the record is dereferenced next and is there only when
    // the reading succeeded.
    ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
    const CardSamples& read = *reading.record;
    EXPECT_EQ(read.position, card.position);
    EXPECT_EQ(read.load, card.load);
    // A card without a time column has to give an empty `time`, not zeros or made-up times.
    EXPECT_EQ(read.time, c.withTime ? card.time : std::vector<double>{});
    if (c.firstLine == 0) {
      EXPECT_TRUE(read.lines.empty());
    } else {
      ASSERT_EQ(read.lines.size(), 25u);
      EXPECT_EQ(read.lines.front(), c.firstLine);
      EXPECT_EQ(read.lines.back(), c.firstLine + 24);
    }
  }
}

TEST(CardFile, BadCardsAreRefusedAtTheirLineOrIndex) {
  // One sample above the minimum of 20, so that a case with a single bad row is refused for that
  // row and not for being too short.
  const CardSamples card = awkwardSamples(21);
  const std::string rows = csvText(card, true);
  auto withRow = [&](int line, const std::string& row) {  // replaces a line, counting from 1
    std::size_t start = 0;
    for (int n = 1; n < line; ++n) start = rows.find('\n', start) + 1;
    return rows.substr(0, start) + row + "\n" + rows.substr(rows.find('\n', start) + 1);
  };
  CardSamples shortLoad = card;
  // Leaves 20 loads beside 21 positions, the numbers the refusal for unequal arrays gives.
  shortLoad.load.pop_back();
  // Has no braces around it, so that a case can add a bad time array before or after it, or a
  // second load key.
  const std::string arrays = "\"position\": " + jsonArray(card.position) + ", \"load\": " + jsonArray(card.load);
  std::string manySamples;
  for (std::size_t i = 0; i <= kMaximumCardSamples; ++i) manySamples += std::to_string(i % 100) + ",1000\n";
  struct Case {
    std::string what;
    std::string text;
    std::string error;  ///< after "<file>"
  };
  // Some numbers follow from the texts. The oversized file is 158 bytes of rows, "# ", 17,000,000
  // characters and a line end: 17000161 bytes. In the long JSON string, 14 characters come before
  // the first "a", so the backslash is at column 10000015 and the "q" after it at 10000016; the
  // quote, the ten million letters and these two make the 10000003 bytes. Long texts are quoted up
  // to 40 characters, followed by their full length.
  const Case cases[] = {
      {"under 20 points", csvText(awkwardSamples(19), true), ": 19 samples, at least 20 are needed for one stroke"},
      {"nan in a number column", withRow(7, "0.6,nan,3000"), ":7: position: \"nan\" is not a finite decimal number"},
      {"text in a number column", withRow(9, "0.8,12.5,abc"), ":9: load: \"abc\" is not a finite decimal number"},
      {"a carriage return inside a field ends its line", withRow(9, "0.8,12.5,a\rb"),
       ":9: load: \"a\" is not a finite decimal number"},
      {"a decimal comma", withRow(3, "0.2,12,5,3000"), ":3: 4 fields, expected 3 as in the first row"},
      {"a ragged row", withRow(12, "1.1,20"), ":12: 2 fields, expected 3 as in the first row"},
      {"a ragged row after a header", "time,position,load\n" + withRow(12, "1.1,20"),
       ":13: 2 fields, expected 3 as in the header"},
      {"a first row neither header nor numbers", withRow(1, "0,nan,3000"),
       ":1: neither a header naming time, position and load nor a row of finite decimal numbers"},
      {"four columns and no header", csvText(card, true, "1,2,3,4\n"),
       ":1: 4 fields and no header: expected position,load (in, lb) or time,position,load (s, in, lb)"},
      {"a header without load", "time,position,weight\n" + rows,
       ":1: the header names no load column (expected time,position,load or position,load)"},
      {"a header with position twice", "position,load,position\n" + rows,
       ":1: position: a second position column, field 3"},
      {"times not increasing", withRow(15, "0.5,12,3000"),
       ":15: time: 0.5 s is not after the time before it, 1.300000001 s: the samples must be in time order"},
      {"json arrays of different lengths", jsonText(shortLoad, true), ": load: 20 values, position has 21"},
      {"json text in an array", "{\"time\": [\"0\", 1], \"position\": [1, 2], \"load\": [1, 2]}",
       ": time[0]: expected a number, found string"},
      {"json null in an array", "{\"position\": [1, null], \"load\": [1, 2]}",
       ": position[1]: expected a number, found null"},
      {"json unknown key", "{\"position\": [], \"load\": [], \"times\": []}",
       ": times: unknown key: did you mean \"time\"?"},
      {"json missing load", "{\"time\": [], \"position\": []}", ": load: missing key"},
      {"json not an array", "{\"position\": 3, \"load\": []}", ": position: expected an array of numbers, found number"},
      {"json cut short", "{\n\"position\": [1, 2,\n", ":3: not a JSON card: "},
      {"json number beyond a double", "{\"position\": [1e400], \"load\": [1]}",
       ": not a JSON card: number overflow parsing '1e400'"},
      {"empty file", "", ": no samples"},
      // Numbers too large for a double, keys given twice, files and cards larger
      // than a card can be, and long texts: each that card's refusal, in a
      // message of one short line.
      {"1e400", "{" + arrays + ", \"time\": [1e400]}",
       ": not a JSON card: number overflow parsing '1e400'"},
      {"an integer of 401 digits", "{\"time\": [" + std::string(401, '9') + "], " + arrays + "}",
       ": not a JSON card: number overflow parsing '9999999999999999999999999999999999999999... (401 bytes)'"},
      {"a key twice", "{" + arrays + ", \"load\": [1]}", ": load: the key is given twice: give each array once"},
      {"nested deeper than a card", "{\"position\": [[1]], \"load\": []}", ": nested deeper than the arrays of a card"},
      {"a bad escape in a long string", "{\"position\": \"" + std::string(10'000'000, 'a') + "\\q\"}",
       ":1: not a JSON card: parse error at line 1, column 10000016: syntax error while parsing value - invalid "
       "string: forbidden character after backslash; last read: '\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa... "
       "(10000003 bytes)'"},
      {"a long field", plainRows(21) + std::string(1000, 'x') + ",1000\n",
       ":22: position: \"" + std::string(40, 'x') + "... (1000 bytes)\" is not a finite decimal number"},
      {"more samples than any stroke", manySamples,
       ":100001: more than 100000 samples, more than any controller records in one stroke: give the card of one "
       "stroke"},
      {"a file of 17 MB", plainRows(21) + "# " + std::string(17'000'000, 'x') + "\n",
       ": the file is 17000161 bytes, larger than a card can be (16777216): give the card of one stroke"},
      {"UTF-16", "\xFF\xFE" + plainRows(21), ": the file is UTF-16 text: save it as UTF-8 (or ASCII) text"},
  };
  const testsupport::TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one file name, so the loop counts on addFile replacing what the case before
    // it wrote.
    folder.addFile("card.csv", c.text);
    const std::filesystem::path file = folder.root / "card.csv";
    const InputReading<CardSamples> reading = readCardFile(file);
    ASSERT_FALSE(reading.ok());
    const std::string text = inputErrorText(reading.error);
    // The rest of this message is the JSON parser's own account of the broken text, so only the
    // part up to the reader's prefix and line number is compared.
    if (c.what == "json cut short") {
      EXPECT_EQ(text.substr(0, file.string().size() + c.error.size()), file.string() + c.error) << text;
    } else {
      EXPECT_EQ(text, file.string() + c.error);
    }
  }
  // A file that does not exist is refused through the same error record, with neither a line nor
  // an index in the text.
  EXPECT_EQ(inputErrorText(readCardFile(folder.root / "none.csv").error),
            (folder.root / "none.csv").string() + ": no card file can be read here");
}

TEST(CardFile, LinesThatHoldNothingAreSkippedAndEveryLineEndCounts) {
  // 21 rows "i,1000+i", each ended by `end(i)`, with `extra` after row 10.
  auto rows = [](const std::function<std::string(std::size_t)>& end, const std::string& extra) {
    std::string text;
    for (std::size_t i = 0; i < 21; ++i) {
      text += std::to_string(i) + "," + std::to_string(1000 + i) + end(i);
      if (i == 10) text += extra;
    }
    return text;
  };
  const auto lf = [](std::size_t) { return std::string("\n"); };
  // Blanks before each row's first field put its separator and line end at
  // every place of a block of sixteen characters.
  std::string padded;
  for (std::size_t i = 0; i < 21; ++i) {
    padded += std::string(i + 10, ' ') + std::to_string(i) + "," + std::to_string(1000 + i) + (i % 2 ? "\r\n" : "\n");
  }
  // Goes round by the row number: row 0 ends in LF, row 1 in CR LF, row 2 in CR alone, row 3 in LF
  // again.
  const auto mixed = [](std::size_t i) { return std::string(i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r"); };
  struct Case {
    std::string what;
    std::string text;
    int line11;    ///< the line of the sample after the extra lines
    int lastLine;  ///< the line of the last sample
  };
  // The expected lines are 12 and 21 plus the lines in `extra`. The blanks and tabs hold four line
  // ends, giving 16 and 25; the three comment lines give 15 and 24, and so do the three carriage
  // returns.
  const Case cases[] = {
      {"line feeds", rows(lf, ""), 12, 21},
      {"no line end after the last row", rows(lf, "").substr(0, rows(lf, "").size() - 1), 12, 21},
      {"line feeds, carriage returns and both, mixed", rows(mixed, ""), 12, 21},
      {"blanks, tabs and empty lines", rows(lf, "  \n\t\n\n \t \n"), 16, 25},
      {"comments holding separators and numbers", rows(lf, "# 1,2\n  #;3,4\n#\n"), 15, 24},
      {"a blank line of carriage returns alone", rows(mixed, "\r\r \r"), 15, 24},
      {"separators and line ends at every place", padded, 12, 21},
  };
  const testsupport::TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.addFile("card.csv", c.text);
    const InputReading<CardSamples> reading = readCardFile(folder.root / "card.csv");
    ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
    const CardSamples& card = *reading.record;
    // Both sizes are asserted before the loop and the fixed indexes below, which would otherwise
    // read past the end of a card that came back short.
    ASSERT_EQ(card.position.size(), 21u);
    ASSERT_EQ(card.lines.size(), 21u);
    for (std::size_t i = 0; i < 21; ++i) {
      EXPECT_EQ(card.position[i], static_cast<double>(i));
      EXPECT_EQ(card.load[i], static_cast<double>(1000 + i));
    }
    EXPECT_EQ(card.lines[0], 1);
    // The samples up to row 10 come before the extra lines, so their line numbers are the same in
    // all cases.
    EXPECT_EQ(card.lines[10], 11);
    EXPECT_EQ(card.lines[11], c.line11);
    EXPECT_EQ(card.lines[20], c.lastLine);
  }
}

TEST(CardFile, ADecimalCommaIsReadInAFieldOfAnyLength) {
  std::string text = "position;load\n";
  for (int i = 0; i < 20; ++i) text += std::to_string(i) + ",25;1000\n";
  const std::string longZeros(100, '0');
  text += longZeros + "12,5;" + longZeros + "1000,125\n";
  text += "7,5." + longZeros + ";1000\n";  // a point beside the comma: no number, however long
  const testsupport::TemporaryFolder folder;
  folder.addFile("card.csv", text);
  const std::filesystem::path file = folder.root / "card.csv";
  const InputReading<CardSamples> reading = readCardFile(file);
  ASSERT_FALSE(reading.ok());
  // The field is "7,5." and 100 zeros, 104 bytes; the 40 characters quoted are those four and 36
  // of the zeros.
  EXPECT_EQ(inputErrorText(reading.error),
            file.string() + ":23: position: \"7,5." + std::string(36, '0') +
                "... (104 bytes)\" is not a finite decimal number");
  // Cuts the text just before the faulty row, which leaves 21 good samples, and reads it again to
  // show that the long fields above were not the trouble.
  folder.addFile("card.csv", text.substr(0, text.rfind("7,5.")));
  const InputReading<CardSamples> read = readCardFile(file);
  ASSERT_TRUE(read.ok()) << inputErrorText(read.error);
  EXPECT_EQ(read.record->position.front(), 0.25);
  // 0.25, 12.5 and 1000.125 are exact in binary, so plain equality is the right test.
  EXPECT_EQ(read.record->position.back(), 12.5);
  EXPECT_EQ(read.record->load.back(), 1000.125);
}

/// The example card's text with every sample line rewritten by `row`
/// (position and load as written, giving the new line) and its header by
/// `header`; the comment lines kept.
std::string rewrittenExample(const std::string& header,
                             const std::function<std::string(const std::string&, const std::string&)>& row,
                             const std::string& lineEnd = "\n") {
  std::ifstream in(PUMPCARD_SOURCE_DIR "/examples/steel-normal/card.csv", std::ios::binary);
  std::string text;
  for (std::string line; std::getline(in, line);) {
    // Comments and blank lines are copied in place, so the header and the samples keep the line
    // numbers they have in the example, whatever line end is used.
    if (line.empty() || line[0] == '#') {
      text += line + lineEnd;
    } else if (line == "position,load") {
      // The header is recognised by its exact text. Were the example's header to change, it would
      // fall through to `row` as a sample, and scaledText would throw on its words.
      text += header + lineEnd;
    } else {
      // Splits at the first comma and passes both parts on as text, so a row that only changes
      // separators loses no digits.
      const std::size_t comma = line.find(',');
      text += row(line.substr(0, comma), line.substr(comma + 1)) + lineEnd;
    }
  }
  return text;
}

std::string scaledText(const std::string& number, double factor) {
  char text[40];
  // Prints 17 digits so that the only loss is the rounding of the multiplication, far below the
  // 1e-12 the converted cards are allowed.
  std::snprintf(text, sizeof text, "%.17g", std::stod(number) * factor);
  return text;
}

// Cards as controllers and spreadsheets write them, each read as the example
// card itself or refused saying where and what to do. The example card's
// header is on line 4, its first sample on line 5.
TEST(CardFile, FieldShapedCardsReadRightOrAreRefusedSayingWhatToDo) {
  // Leaves the samples untouched, for the cases where only the header, the line ends or the first
  // bytes differ.
  const auto asWritten = [](const std::string& p, const std::string& l) { return p + "," + l; };
  const std::string plain = rewrittenExample("position,load", asWritten);
  struct Case {
    std::string what;
    std::string text;
    double tolerance;     ///< relative, of every sample against the example; below 0: refused
    std::string message;  ///< the error after "<file>", or a piece of the one warning (none when empty)
  };
  const Case cases[] = {
      {"a byte-order mark", "\xEF\xBB\xBF" + plain, 0, ""},
      {"CRLF line ends", rewrittenExample("position,load", asWritten, "\r\n"), 0, ""},
      {"CR line ends alone", rewrittenExample("position,load", asWritten, "\r"), 0, ""},
      {"semicolons and decimal commas",
       rewrittenExample("Position;Load",
                        [](const std::string& p, const std::string& l) {
                          std::string comma = p;
                          // Only the position is given a decimal comma; the load goes in as the
                          // example has it. The header of this case is capitalised as well, so
                          // names have to match in either case.
                          std::replace(comma.begin(), comma.end(), '.', ',');
                          return comma + ";" + l;
                        }),
       0, ""},
      {"loads in kN named",
       rewrittenExample("Position (in),Load (kN)",
                        [](const std::string& p, const std::string& l) { return p + "," + scaledText(l, 0.0044482216152605); }),
       1e-12, ":4: load: the header gives the loads in kN: converted to lb (1 kN = 224.809 lb)"},
      {"positions in m",
       rewrittenExample("Position (m),Load",
                        [](const std::string& p, const std::string& l) { return scaledText(p, 0.0254) + "," + l; }),
       1e-12, ":4: position: the header gives the positions in m: converted to in (1 m = 39.3701 in)"},
      {"positions in mm",
       rewrittenExample("position_mm,load_lbf",
                        [](const std::string& p, const std::string& l) { return scaledText(p, 25.4) + "," + l; }),
       1e-12, ":4: position: the header gives the positions in mm: converted to in (1 mm = 0.0393701 in)"},
      {"tabs", rewrittenExample("position\tload", [](const std::string& p, const std::string& l) { return p + "\t" + l; }),
       -1, ":4: the fields are separated by tabs: separate them by commas (or by semicolons, with decimal commas)"},
      {"an unknown unit", rewrittenExample("position,load (tons)", asWritten), -1,
       ":4: load: unknown unit \"tons\" in the header (expected one of lb, lbs, lbf, pounds, klb, klbf, kips, kip, "
       "n, kn)"},
  };
  const testsupport::TemporaryFolder folder;
  // Read once as the reference. The shapes are compared with what the reader makes of the example
  // itself, so no sample values are repeated here.
  const InputReading<CardSamples> example = readCardFile(PUMPCARD_SOURCE_DIR "/examples/steel-normal/card.csv");
  ASSERT_TRUE(example.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.addFile("card.csv", c.text);
    const std::filesystem::path file = folder.root / "card.csv";
    const InputReading<CardSamples> reading = readCardFile(file);
    // A negative tolerance marks a refusal, and `message` is then the whole error after the file
    // name. Otherwise `message` is the expected warning, and a tolerance of 0 asks for equal
    // doubles.
    if (c.tolerance < 0) {
      ASSERT_FALSE(reading.ok());
      EXPECT_EQ(inputErrorText(reading.error), file.string() + c.message);
      continue;
    }
    ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
    ASSERT_EQ(reading.record->position.size(), example.record->position.size());
    for (std::size_t i = 0; i < example.record->position.size(); ++i) {
      // The 1 added to the position keeps some room where the position is at or near zero, where a
      // purely relative tolerance would shrink to nothing. At 1e-12, a position of 50 may be off
      // by 5.1e-11. Loads get the purely relative form.
      ASSERT_NEAR(reading.record->position[i], example.record->position[i],
                  c.tolerance * (1 + std::fabs(example.record->position[i]))) << i;
      ASSERT_NEAR(reading.record->load[i], example.record->load[i], c.tolerance * std::fabs(example.record->load[i])) << i;
    }
    // Holds for CR LF and for CR alone too: a reader that counted CR LF twice, or missed a lone
    // CR, would give another line.
    EXPECT_EQ(reading.record->lines.front(), 5);
    if (c.message.empty()) {
      EXPECT_TRUE(reading.warnings.empty());
    } else {
      // Exactly one warning: a conversion is reported once for the card, at the header line that
      // named the unit, not once a sample.
      ASSERT_EQ(reading.warnings.size(), 1u);
      EXPECT_EQ(reading.warnings[0], file.string() + c.message);
    }
  }
}

TEST(CardFile, ACsvCardSaysWhenItWasRecordedInACommentLine) {
  // Starts with a sample and has no header, so a case can put comment lines before or after it and
  // still have a complete card.
  const std::string rows = csvText(awkwardSamples(21), true);
  struct Case {
    std::string what;
    std::string text;
    std::optional<std::string> recordedAt;  ///< as rfc3339Text shows it
    std::string error;                      ///< after "<file>"; empty when read
  };
  const Case cases[] = {
      {"none", rows, std::nullopt, ""},
      {"first", "# recorded_at: 2026-03-01T06:15:00Z\n" + rows, "2026-03-01T06:15:00Z", ""},
      {"among other comments, with blanks and a carriage return",
       "# well smith-4\r\n#recorded_at :  2026-03-01T08:15:00+02:00 \r\n" + rows, "2026-03-01T06:15:00Z", ""},
      {"at the end", rows + "# recorded_at: 2026-03-01T06:15:00.5Z\n", "2026-03-01T06:15:00.500Z", ""},
      {"the first of two", "# recorded_at: 2026-03-01T06:15:00Z\n# recorded_at: 2027-01-01T00:00:00Z\n" + rows,
       "2026-03-01T06:15:00Z", ""},
      {"another key", "# recorded_by: the controller\n" + rows, std::nullopt, ""},
      {"no offset", "# note\n# recorded_at: 2026-03-01T06:15:00\n" + rows, std::nullopt,
       ":2: recorded_at: expected an RFC 3339 time with its offset, as 2026-03-01T06:15:00Z"},
  };
  const testsupport::TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.addFile("card.csv", c.text);
    const InputReading<CardSamples> reading = readCardFile(folder.root / "card.csv");
    // The card is expected to be refused even though its 21 samples are good, so nothing of the
    // record is looked at.
    if (!c.error.empty()) {
      EXPECT_EQ(inputErrorText(reading.error), (folder.root / "card.csv").string() + c.error);
      continue;
    }
    ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
    EXPECT_EQ(reading.record->position.size(), 21u);
    // Asserted, not merely expected, because the next lines dereference the time of the reading
    // whenever the case has one.
    ASSERT_EQ(reading.record->recordedAt.has_value(), c.recordedAt.has_value());
    if (c.recordedAt) {
      EXPECT_EQ(rfc3339Text(*reading.record->recordedAt), *c.recordedAt);
    }
  }
}

}  // namespace
}  // namespace pumpcard
