/*
 * Checks the analyse command from the outside. The tests write well files and cards into a
 * temporary folder, run the command through runAnalyse or as the built program, and read back the
 * exit status, the captured output and the files left in the output folder. Nearly every input
 * derives from one sound text, kWell, whose NAME and CARD are filled in and which is then spoilt
 * in one place, with cards from harmonicCard. The expected statuses are 0 when the wells written
 * are all ok, 1 when a well failed, 2 when no run was possible or room ran out, and 130 after a
 * signal. Output folders may be used twice within a test, so there the order of the runs matters.
 */
#include "app/analyse_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/folder_lock.h"
#include "support/disk_room.h"
#include "support/steel_well_file.h"
#include "support/spawned_program.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

// Built from the source folder given by the build, so the tests find the examples whatever folder
// they are started in.
const fs::path kExamples = fs::path(PUMPCARD_SOURCE_DIR) / "examples";

/// A sound well file of a harmonic card with times, and its card.
const std::string kWell =
    "name = \"NAME\"\ncard = \"CARD\"\ndamping = 0.1\nplunger_diameter_in = 1.5\n"
    "tubing_head_pressure_psi = 100\nfluid_gravity = 1\n[[rods]]\ndiameter_in = 0.875\nlength_ft = 4000\n"
    "material = \"steel\"\n";

// One stroke is a cosine from 0 up to strokeIn and back, with a load swinging 2000 either side of
// 9000. The time step shrinks as the points grow, so a card spans 6 s whatever their number: 200
// points are 0.03 apart, 150 points 0.04. The last point stops one step short of the start of the
// next stroke, so the first point is not repeated. With cycles = 2 the same 6 s hold two strokes.
std::string harmonicCard(int points, double strokeIn = 100, double cycles = 1) {
  std::ostringstream card;
  card << "time,position,load\n";
  for (int k = 0; k < points; ++k) {
    const double phase = 2 * M_PI * cycles * k / points;
    card << 0.03 * k * 200 / points << "," << strokeIn / 2 * (1 - std::cos(phase)) << ","
         << 9000 + 2000 * std::sin(phase) << "\n";
  }
  return card.str();
}

/// The card with one field of one line (counted from 1, the header line 1) replaced.
std::string withField(const std::string& card, int line, int field, const std::string& text) {
  std::istringstream lines(card);
  std::string result;
  std::string current;
  for (int number = 1; std::getline(lines, current); ++number) {
    if (number == line) {
      std::vector<std::string> fields;
      std::istringstream parts(current);
      for (std::string part; std::getline(parts, part, ',');) fields.push_back(part);
      fields[static_cast<std::size_t>(field)] = text;
      current = fields[0] + "," + fields[1] + "," + fields[2];
    }
    result += current + "\n";
  }
  return result;
}

/// A CSV field as written, its quotes taken off.
std::string unquoted(const std::string& field) {
  // A field without an opening quote is already the bare text; one shorter than two characters
  // cannot hold a pair of quotes.
  if (field.size() < 2 || field.front() != '"') return field;
  std::string text;
  for (std::size_t k = 1; k + 1 < field.size(); ++k) {
    text += field[k];
    // A quote inside a quoted field is written twice, so after keeping the first the second is
    // stepped over: "a ""b""" gives a "b".
    if (field[k] == '"') ++k;
  }
  return text;
}

// Only the first match is changed, and a text that is not found leaves the input as it was,
// without complaint. The tests use this: a well whose CARD was already replaced by gone.csv passes
// unchanged through the later CARD replacement. A mistyped search text would likewise leave a
// sound well, which then shows up as an unexpected "ok".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

/// The summary.csv rows by well name: status and error.
std::map<std::string, std::pair<std::string, std::string>> summaryRows(const fs::path& out) {
  std::map<std::string, std::pair<std::string, std::string>> rows;
  std::istringstream lines(testsupport::readWholeFile(out / "summary.csv"));
  std::string line;
  std::getline(lines, line);  // the header
  // Matches the first three columns (name, status, error). The quoted form is tried before the
  // bare one, so that commas and doubled quotes inside a name or an error do not end the field
  // early.
  const std::regex row(R"(^("(?:[^"]|"")*"|[^,]*),([a-z]+),("(?:[^"]|"")*"|[^,]*),)");
  while (std::getline(lines, line)) {
    std::smatch match;
    // A line that does not match is left out, and two wells of one name share an entry, so callers
    // compare the number of rows with the number of wells to notice either.
    if (std::regex_search(line, match, row)) rows[unquoted(match[1])] = {match[2], unquoted(match[3])};
  }
  return rows;
}

// The wells are run as one batch, so the good well also shows that ten failing neighbours do not
// keep its reports from being written.
TEST(AnalyseCommand, EachBadWellIsItsOwnRowNamingTheFileAndTheKeyOrLineAndTheRestIsWritten) {
  testsupport::TemporaryFolder folder;
  const fs::path wells = folder.root / "wells";
  const struct {
    const char* name;
    std::string well;
    std::string card;
    std::string failure;  ///< a regular expression of the summary's error text
  } cases[] = {
      {"good", kWell, harmonicCard(200), ""},
      {"missing-key", replaced(kWell, "plunger_diameter_in = 1.5\n", ""), harmonicCard(200), "missing-key.toml: plunger_diameter_in: missing key"},
      {"wrong-type", replaced(kWell, "damping = 0.1", "damping = \"0.1\""), harmonicCard(200),
       "wrong-type.toml:3: damping: "},
      {"unknown-material", replaced(kWell, "\"steel\"", "\"wood\""), harmonicCard(200),
       "unknown-material.toml:10: rods\\[0\\].material: unknown material \"wood\""},
      {"negative-length", replaced(kWell, "length_ft = 4000", "length_ft = -4000"), harmonicCard(200),
       "negative-length.toml:9: rods\\[0\\].length_ft: "},
      {"no-card", replaced(kWell, "CARD", "gone.csv"), "", "no-card.toml.*card.*gone.csv"},
      {"few-points", kWell, harmonicCard(12), "few-points.csv: .*at least 20"},
      {"two-strokes", kWell, harmonicCard(200, 100, 2), "two-strokes.csv:.*more than one stroke"},
      {"text-in-load", kWell, withField(harmonicCard(200), 8, 2, "abc"), "text-in-load.csv:8: load: "},
      {"nan-position", kWell, withField(harmonicCard(200), 12, 1, "nan"), "nan-position.csv:12: position: "},
      {"thousandths", replaced(kWell, "damping", "stroke_length_in = 100\ndamping"), harmonicCard(200, 100000),
       "thousandths.csv: .*another unit"},
  };
  for (const auto& c : cases) {
    const std::string cardName = std::string(c.name) + ".csv";
    // NAME is replaced before CARD and both take the case's name, so the well's name, its file,
    // its card and its output folder can all be looked up by one word below.
    testsupport::writeWholeFile(wells / (std::string(c.name) + ".toml"),
                                replaced(replaced(c.well, "NAME", c.name), "CARD", cardName));
    // The case without a card text gets no card file, since its failure is the missing file
    // itself.
    if (!c.card.empty()) testsupport::writeWholeFile(wells / cardName, c.card);
  }
  AnalyseOptions options;
  options.out = folder.root / "out";
  options.jobs = 3;
  options.plots = false;
  options.inputs = {wells};
  // Standard error is captured because the failures are expected there as well as in the summary;
  // the capture must be ended before the checks so that the text can be searched.
  testing::internal::CaptureStderr();
  const int status = runAnalyse(options);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);

  const auto rows = summaryRows(options.out);
  // Guards against a row that is lost, doubled under one name or not parsed, none of which the
  // lookups by name would explain.
  EXPECT_EQ(rows.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A well whose file cannot be read is named by the file's stem, the
    // others by their name key: here both are the case's name.
    const std::string key = c.name;
    const auto row = rows.find(key);
    // Stops the whole test rather than this case alone, because the iterator is dereferenced from
    // here on.
    ASSERT_NE(row, rows.end());
    if (c.failure.empty()) {
      EXPECT_EQ(row->second.first, "ok") << row->second.second;
      EXPECT_TRUE(fs::exists(options.out / c.name / "report.prn"));
      EXPECT_TRUE(fs::exists(options.out / c.name / "export.prn"));
      EXPECT_FALSE(fs::exists(options.out / c.name / "card.svg"));  // --plots none
      continue;
    }
    EXPECT_EQ(row->second.first, "failed");
    EXPECT_TRUE(std::regex_search(row->second.second, std::regex(c.failure))) << row->second.second;
    // The first 40 characters are enough to tie the message on standard error to the summary's row
    // for the same well.
    EXPECT_NE(errors.find(row->second.second.substr(0, 40)), std::string::npos);
    // A failed well still has a folder with a result file in it, but no report that could be taken
    // for a good one.
    EXPECT_TRUE(fs::exists(options.out / c.name / "result.json"));
    EXPECT_FALSE(fs::exists(options.out / c.name / "report.prn"));
  }
  // Outputs are written under a ".part" name first; one found after the run, at any depth, means
  // that a write was neither finished nor cleaned up.
  for (const auto& entry : fs::recursive_directory_iterator(options.out)) {
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  }
}

// The worker threads finish in an order that varies, so equal bytes mean that neither the order of
// the rows nor the contents of a file depend on which worker came first.
TEST(AnalyseCommand, OneJobAndSixteenJobsWriteTheSameBytes) {
  testsupport::TemporaryFolder folder;
  std::vector<fs::path> inputs;
  for (const char* example : {"steel-normal", "tapered-fiberglass", "fluid-pound"}) {
    inputs.push_back(kExamples / example / "well.toml");
  }
  // Five cards of 150 to 270 points and strokes of 60 to 140 inches, so that the wells differ and
  // a mix-up between workers would change the bytes.
  for (int k = 0; k < 5; ++k) {
    const std::string name = "timed" + std::to_string(k);
    testsupport::writeWholeFile(folder.root / "in" / (name + ".csv"), harmonicCard(150 + 30 * k, 60 + 20 * k));
    testsupport::writeWholeFile(folder.root / "in" / (name + ".toml"),
                                replaced(replaced(kWell, "NAME", name), "CARD", name + ".csv"));
    inputs.push_back(folder.root / "in" / (name + ".toml"));
  }
  std::map<std::string, std::string> first;
  // The run with one job has to come first, as its files are the reference for the run with 16.
  // Each run has its own output folder, so neither meets the other's files.
  for (int jobs : {1, 16}) {
    AnalyseOptions options;
    options.out = folder.root / ("out" + std::to_string(jobs));
    options.jobs = jobs;
    options.inputs = inputs;
    ASSERT_EQ(runAnalyse(options), 0);
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(options.out)) {
      // The run's mark is left out of both the comparison and the count. Paths are taken relative
      // to the output folder, since out1 and out16 would otherwise make every key differ.
      if (entry.is_regular_file() && entry.path().filename() != ".pumpcard-run") {
        files[fs::relative(entry.path(), options.out).string()] = testsupport::readWholeFile(entry.path());
      }
    }
    // The two files of the batch are summary.csv and summary.json. A well has eight here with the
    // plots left at their default, against five in the tests that turn plots off: with 8 inputs
    // that makes 2 + 8 * 8 = 66.
    EXPECT_EQ(files.size(), 2 + 8 * inputs.size());
    if (jobs == 1) {
      first = files;
    } else {
      // The maps are compared inside EXPECT_TRUE because EXPECT_EQ would print the contents of the
      // output files on a failure.
      EXPECT_TRUE(files == first) << "the outputs differ between --jobs 1 and --jobs 16";
    }
  }
  // Two runs that agree could both be wrong or empty, so one known name is looked for. The summary
  // is compact JSON, with no blank after the colon, unlike result.json.
  EXPECT_NE(first["summary.json"].find("\"name\":\"Example Steel Normal\""), std::string::npos);
}

// A refused command line comes back without options and with the message in error; nothing is run.
// The messages are compared whole, so rewording one in the parser means changing it here too.
TEST(AnalyseCommand, UsageMistakesAreRefused) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{}, "no well file or folder given"},
      {{"--jobs", "0", "a.toml"}, "--jobs takes a whole number from 1 to 1024, not \"0\""},
      {{"--jobs", "x", "a.toml"}, "--jobs takes a whole number from 1 to 1024, not \"x\""},
      {{"--plots", "png", "a.toml"}, "--plots takes svg or none, not \"png\""},
      {{"--motion", "beam", "a.toml"}, "--motion takes card or crank, not \"beam\""},
      {{"--colour", "red", "a.toml"}, "unknown option --colour"},
      {{"a.toml", "--out"}, "--out needs a value"},
  };
  for (const auto& c : cases) {
    const AnalyseCommandLine parsed = parseAnalyseArguments(c.arguments);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.error, c.error);
  }
  // Options and inputs are mixed on purpose: "wells" after --html must count as a second input,
  // which shows that --html takes no value.
  const AnalyseCommandLine good =
      parseAnalyseArguments({"--out", "o", "--jobs", "4", "--plots", "none", "--motion", "crank", "a.toml", "--html", "wells"});
  // The options are dereferenced below, so a refused line has to end the test here.
  ASSERT_TRUE(good.options);
  EXPECT_TRUE(good.options->html);
  // Without the option on the command line the pages are off.
  EXPECT_FALSE(parseAnalyseArguments({"a.toml"}).options->html);
  EXPECT_EQ(good.options->out, "o");
  EXPECT_EQ(good.options->jobs, 4);
  EXPECT_FALSE(good.options->plots);
  EXPECT_EQ(good.options->motion, MotionSource::Crank);
  EXPECT_EQ(good.options->inputs.size(), 2u);
}

/// Debian's JSON Schema validator (package python3-jsonschema), called by its
/// path so that no other installation of the same name stands in for it.
const fs::path kSchemaValidator = "/usr/bin/jsonschema";

/// Whether the validator takes `instance` against docs/result.schema.json;
/// its complaints go to `log`.
bool schemaTakes(const fs::path& instance, const fs::path& log) {
  const fs::path schema = fs::path(PUMPCARD_SOURCE_DIR) / "docs" / "result.schema.json";
  // The command goes through the shell, so the paths are put in single quotes to keep one with
  // blanks in one piece. The output is sent to the log first and standard error after it, so both
  // end up in the log.
  std::ostringstream command;
  command << "'" << kSchemaValidator.string() << "' -i '" << instance.string() << "' '" << schema.string() << "' >'"
          << log.string() << "' 2>&1";
  // Only exit status 0 counts as taken. A validator that cannot be started gives false as well, so
  // a false alone does not prove that the instance was refused.
  return std::system(command.str().c_str()) == 0;
}

/// The result file's key of each figure the report prints as "label = value".
const std::map<std::string, std::string> kReportFigures = {
    {"Recorded Travelling Valve Load", "travelling_valve_lb"},
    {"Recorded Standing Valve Load", "standing_valve_lb"},
    {"Recorded Counter Balance Effect", "counterbalance_lb"},
    {"Calculated Fluid Gravity", "fluid_gravity"},
    {"Input Fluid Gravity", "fluid_gravity"},
    {"Damping factor (1/sec)", "damping_per_s"},
    {"Stroke Length", "stroke_length_in"},
    {"Pump Plunger Diameter", "plunger_diameter_in"},
    {"Tubing Head Pressure", "tubing_head_pressure_psi"},
    {"Flowing Pressure", "flowing_pressure_psi"},
    {"Working Fluid Depth", "working_fluid_depth_ft"},
    {"Maximum Polished Rod Load (lb)", "max_polished_rod_load_lb"},
    {"Max Rod Stress in Top String(psi)", "max_rod_stress_psi"},
    {"Average Max Polished Rod Load (lb)", "average_max_polished_rod_load_lb"},
    {"Average Min Polished Rod Load (lb)", "average_min_polished_rod_load_lb"},
    {"Ideal Counter Balance Effect (lb)", "ideal_counterbalance_lb"},
    {"Polished Rod Horse Power", "polished_rod_horsepower_hp"},
    {"Maximum Pumpstroke (inches)", "maximum_pumpstroke_in"},
    {"Effective Pumpstroke (inches)", "effective_pumpstroke_in"},
    {"Theoretical Pumping Rate (BBL/day)", "theoretical_pumping_rate_bbl_day"},
    {"Peak Torque (inch lb)", "peak_torque_in_lb"},
    {"Peak Torque Angle (degrees)", "peak_torque_angle_deg"},
};

/// A figure as the report prints it is the result file's value rounded to
/// the printed decimals: within half a unit of the last printed digit.
void expectPrintedAs(const std::string& printed, double value, const std::string& what) {
  // The decimals are counted from the text itself: "12.5" has one and allows a difference of 0.05,
  // "350." and "350" have none and allow 0.5, ".88" has two and allows 0.005.
  const std::size_t point = printed.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(printed.size() - point - 1);
  const double halfUnit = 0.5 * std::pow(10.0, -decimals);
  // The tiny factor above 1 lets a value exactly halfway between two printed figures pass in spite
  // of the rounding error of the subtraction.
  EXPECT_LE(std::fabs(std::stod(printed) - value), halfUnit * (1 + 1e-9)) << what << ": report " << printed
                                                                         << ", result.json " << value;
}

TEST(AnalyseCommand, TheExamplesResultFilesKeepTheSchemaAndCarryTheFiguresOfTheirReports) {
  // This must come before the check of the broken file: without the validator schemaTakes returns
  // false, and the refusal expected there would seem to be met.
  ASSERT_TRUE(fs::exists(kSchemaValidator))
      << kSchemaValidator << " is not installed: scripts/deps installs it (Debian package python3-jsonschema)";
  testsupport::TemporaryFolder folder;
  AnalyseOptions options;
  options.out = folder.root / "out";
  options.jobs = 3;
  options.plots = false;
  const char* examples[] = {"steel-normal", "tapered-fiberglass", "fluid-pound"};
  for (const char* example : examples) options.inputs.push_back(kExamples / example / "well.toml");
  // The capture only keeps the run's messages out of the test output; the text is dropped.
  testing::internal::CaptureStderr();
  const int status = runAnalyse(options);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0);

  // The validator is live: it refuses a status the schema does not list.
  const fs::path steelResult = options.out / "steel-normal-well" / "result.json";
  // A real result with one value changed is used, so that the status is the only thing the schema
  // can object to.
  nlohmann::json broken = nlohmann::json::parse(testsupport::readWholeFile(steelResult));
  broken["status"] = "maybe";
  testsupport::writeWholeFile(folder.root / "broken.json", broken.dump());
  EXPECT_FALSE(schemaTakes(folder.root / "broken.json", folder.root / "broken.log"));

  // The label is taken without the blanks around it so that it can be looked up in kReportFigures,
  // and anything after the number is ignored. The number may be written "12", "12.", "12.5" or
  // ".5", with or without a minus.
  const std::regex figureLine(R"(^\s*([^=]*[^= ])\s*=\s*(-?(?:[0-9]+\.?[0-9]*|\.[0-9]+)))");
  const std::regex speedLine(R"(^\s*Number of Strokes / Minute\s+([0-9.]+))");
  const std::regex rodLine(R"(^\s*([0-9.]+)\s+feet of\s+([0-9.]+)\s+inch (steel|fiberglass) rods\.)");
  for (const char* example : examples) {
    SCOPED_TRACE(example);
    const fs::path wellFolder = options.out / (std::string(example) + "-well");
    const fs::path log = folder.root / (std::string(example) + ".log");
    // The validator's log is shown only when the check fails.
    EXPECT_TRUE(schemaTakes(wellFolder / "result.json", log)) << testsupport::readWholeFile(log);

    const nlohmann::json result = nlohmann::json::parse(testsupport::readWholeFile(wellFolder / "result.json"));
    ASSERT_EQ(result.at("status"), "ok");
    const nlohmann::json& figures = result.at("figures");
    const std::string report = testsupport::readWholeFile(wellFolder / "report.prn");
    // The report ends its lines with CR LF, so the name is looked for with both and with the five
    // blanks before it, which makes it a whole line end and not part of a longer name.
    EXPECT_NE(report.find("     " + result.at("name").get<std::string>() + "\r\n"), std::string::npos);

    // Collects the keys met in the report. The comparison after the loop turns this into a check
    // that no known figure is missing, which the checks line by line cannot see.
    std::set<std::string> checked;
    std::size_t rod = 0;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
      // getline takes off the LF only. The CR has to go before the search, because the matches
      // point into the line and would not survive a later change to it.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::smatch match;
      // The rod and speed lines are tried before the general "label = value" form; a line that
      // fits none of the three is plain text and is passed over.
      if (std::regex_search(line, match, rodLine)) {
        // Keeps the index below inside the list when the report prints more rod lines than the
        // result has sections.
        ASSERT_LT(rod, result.at("rods").size()) << line;
        // The rod lines carry no number of their own, so the n-th line is compared with the n-th
        // section: report and result must list the string in the same order.
        const nlohmann::json& section = result.at("rods")[rod++];
        expectPrintedAs(match[1], section.at("length_ft"), line);
        expectPrintedAs(match[2], section.at("diameter_in"), line);
        EXPECT_EQ(section.at("material"), match[3].str()) << line;
      } else if (std::regex_search(line, match, speedLine)) {
        expectPrintedAs(match[1], result.at("strokes_per_minute"), line);
        checked.insert("strokes_per_minute");
      } else if (std::regex_search(line, match, figureLine)) {
        const auto figure = kReportFigures.find(match[1]);
        // A new figure in the report ends the test until kReportFigures gets a line for it, so the
        // table cannot fall behind the report unnoticed.
        ASSERT_NE(figure, kReportFigures.end()) << "a figure the test does not know: " << line;
        const std::string& key = figure->second;
        // Calculated figures stand under "figures" and other values at the top level of the
        // result; the top level is used only when the figures lack the key.
        const nlohmann::json& value = figures.contains(key) ? figures.at(key) : result.at(key);
        ASSERT_TRUE(value.is_number()) << key;
        expectPrintedAs(match[2], value, line);
        // Two labels share this key, so the flag in the result must tell them apart: true exactly
        // when the report says "Calculated Fluid Gravity", false for "Input Fluid Gravity".
        if (key == "fluid_gravity") {
          EXPECT_EQ(figures.at("fluid_gravity_calculated"), match[1] == "Calculated Fluid Gravity") << line;
        }
        checked.insert(key);
      }
    }
    // The assertion in the loop catches too many rod lines, this one too few.
    EXPECT_EQ(rod, result.at("rods").size());
    // Every figure of the table is in the report once at least, the speed beside them.
    std::set<std::string> expected{"strokes_per_minute"};
    // The set folds the two fluid gravity labels into one key, so either label satisfies it: 22
    // labels give 21 keys, and 22 with the speed.
    for (const auto& [label, key] : kReportFigures) expected.insert(key);
    EXPECT_EQ(checked, expected);
  }
}

// One sound and one broken well run twice into the same output folder, with pages and then
// without. The order matters, since the second run must find the pages of the first to be able to
// remove them.
TEST(AnalyseCommand, HtmlWritesTheIndexAndAPageInEveryWellsFolderAndARunWithoutRemovesThePages) {
  testsupport::TemporaryFolder folder;
  const fs::path wells = folder.root / "wells";
  testsupport::writeWholeFile(wells / "good.toml", replaced(replaced(kWell, "NAME", "good"), "CARD", "good.csv"));
  testsupport::writeWholeFile(wells / "good.csv", harmonicCard(200));
  // A key without a value cannot be parsed, so this well has no name or card to show; its page,
  // under the file's stem, is expected all the same.
  testsupport::writeWholeFile(wells / "bad.toml", "name = ");
  AnalyseOptions options;
  options.out = folder.root / "out";
  options.html = true;
  options.inputs = {wells};
  testing::internal::CaptureStderr();
  EXPECT_EQ(runAnalyse(options), 1);
  const std::string index = testsupport::readWholeFile(options.out / "index.html");
  // The links must be relative to the index, and bad has to be listed before good.
  EXPECT_LT(index.find("href=\"bad/well.html\""), index.find("href=\"good/well.html\""));
  for (const char* well : {"good", "bad"}) EXPECT_TRUE(fs::exists(options.out / well / "well.html")) << well;
  EXPECT_NE(testsupport::readWholeFile(options.out / "good" / "well.html").find("card.svg"), std::string::npos);

  // Only this option changes. The capture of standard error started above runs on over this second
  // run and is ended after it.
  options.html = false;
  EXPECT_EQ(runAnalyse(options), 1);
  testing::internal::GetCapturedStderr();
  for (const char* well : {"good", "bad"}) EXPECT_FALSE(fs::exists(options.out / well / "well.html")) << well;
  // The index has to go with the pages, as its links would otherwise lead nowhere.
  EXPECT_FALSE(fs::exists(options.out / "index.html"));
}

TEST(AnalyseCommand, WellFoldersAreNamedByTheFileAndTheirFolderWhereFileNamesRepeat) {
  // A stem used once stands alone, a repeated one gets its folder in front (b-well, c-well), and
  // when that is taken too a number from 2 on is added: the second c/well.toml becomes c-well-2.
  // The names come back in the order of the files.
  EXPECT_EQ(wellFolderNames({"a/smith-4.toml", "b/well.toml", "c/well.toml", "c/well.toml", "jones.toml"}),
            (std::vector<std::string>{"smith-4", "b-well", "c-well", "c-well-2", "jones"}));
}

/// Writes a sound well `name` with its card at `relative` (a path of the
/// well file below the folder, without ".toml").
void addWell(const testsupport::TemporaryFolder& folder, const std::string& relative, const std::string& name) {
  // The well file names its card without a folder and the card is written beside it, so
  // "field/north/c" needs field/north/c.csv.
  const std::string card = fs::path(relative).filename().string() + ".csv";
  folder.addFile(relative + ".toml", replaced(replaced(kWell, "NAME", name), "CARD", card));
  folder.addFile((fs::path(relative).parent_path() / card).string(), harmonicCard(200));
}

// A folder stands for its well files and those of its sub-folders, each
// folder's files in name order before its sub-folders; hidden folders and
// files other than *.toml are passed over; a well's folder is named by its
// path below the folder given.
TEST(AnalyseCommand, AFolderGivenIsWalkedIntoItsSubFolders) {
  testsupport::TemporaryFolder folder;
  addWell(folder, "field/b", "B");
  // b is added before a so that the order expected below must come from sorting and not from the
  // order of creation.
  addWell(folder, "field/a", "A");
  addWell(folder, "field/north/lease-7/smith-4", "Smith 4");
  addWell(folder, "field/north/c", "C");
  addWell(folder, "field/.hidden/d", "D");
  folder.addFile("field/notes.txt", "not a well");
  folder.addFile("empty/nothing.txt", "");
  addWell(folder, "single/well", "Single");

  // The three inputs are a folder with wells, one without and a single file, because each is
  // treated differently: walked, noted as empty, taken as it is.
  WellFileWalk walk = startWellFileWalk({folder.root / "field", folder.root / "empty", folder.root / "single/well.toml"});
  std::vector<std::pair<std::string, std::string>> found;
  // The walk hands out one file at a time and ends with an empty optional. Its list of empty
  // folders is read only after that, when each input has been looked at.
  while (const std::optional<FoundWellFile> well = nextWellFile(walk)) {
    found.emplace_back(fs::relative(well->file, folder.root).string(), well->folderName);
  }
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"field/a.toml", "a"},
                       {"field/b.toml", "b"},
                       {"field/north/c.toml", "north-c"},
                       {"field/north/lease-7/smith-4.toml", "north-lease-7-smith-4"},
                       {"single/well.toml", "well"},
                   }));
  EXPECT_EQ(walk.emptyFolders, (std::vector<fs::path>{folder.root / "empty"}));

  // The same tree is now run through the command. The single file is left out, so the four wells
  // under "field" remain.
  AnalyseOptions options;
  options.out = folder.root / "out";
  options.plots = false;
  options.inputs = {folder.root / "field", folder.root / "empty"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // A folder without wells is only a warning as long as another input has some; the status stays
  // 0.
  EXPECT_EQ(runAnalyse(options), 0);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "4 ok, 0 failed; summary in " + (options.out / "summary.csv").string() + "\n");
  // The whole text is compared, so any further message of the run would fail here.
  EXPECT_EQ(errors, "pumpcard analyse: warning: no *.toml well file in " + (folder.root / "empty").string() +
                        " or its sub-folders\n");
  EXPECT_TRUE(fs::exists(options.out / "north-lease-7-smith-4" / "report.prn"));
  EXPECT_EQ(summaryRows(options.out).size(), 4u);
}

// With no well in any input there is nothing to run: the status is 2, the folders are named
// together in one message, and the output folder is not even created.
TEST(AnalyseCommand, NoWellFileNamesTheFoldersLookedIn) {
  testsupport::TemporaryFolder folder;
  folder.addFile("a/readme.txt", "");
  folder.addFile("b/c/card.csv", "");
  AnalyseOptions options;
  options.out = folder.root / "out";
  options.inputs = {folder.root / "a", folder.root / "b"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(runAnalyse(options), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "pumpcard analyse: no *.toml well file in " +
                                                        (folder.root / "a").string() + " or " +
                                                        (folder.root / "b").string() + " or their sub-folders\n");
  EXPECT_FALSE(fs::exists(options.out));
}

// A second run into the same folder rewrites its own wells and names, in a
// notice, those of the first run it did not write now; nothing is deleted.
// Two wells of one name in one run take two folders.
TEST(AnalyseCommand, AReusedOutputFolderGetsANoticeOfTheWellsNotWrittenNow) {
  testsupport::TemporaryFolder folder;
  // The first run writes the folders a, b and c. The second writes only a again, so b and c are
  // the two that its notice must name.
  for (const char* name : {"a", "b", "c"}) addWell(folder, std::string("first/") + name, name);
  addWell(folder, "second/a", "a");
  addWell(folder, "second/x/a", "a again");
  addWell(folder, "second/x-a", "x-a");  // the folder name of x/a, which comes after it
  AnalyseOptions options;
  options.out = folder.root / "out";
  options.plots = false;
  options.inputs = {folder.root / "first"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(runAnalyse(options), 0);
  // A fresh output folder gives no notice, which shows that the one below comes from the reuse.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Ends the capture of the first run, which must be done before a new one can start.
  testing::internal::GetCapturedStdout();

  options.inputs = {folder.root / "second"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(runAnalyse(options), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pumpcard analyse: notice: " + options.out.string() +
                " also holds 2 wells of an earlier run that this run did not write: b, c (left as they are; their "
                "rows are not in this summary)\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "3 ok, 0 failed; summary in " + (options.out / "summary.csv").string() + "\n");
  for (const char* kept : {"b", "c"}) EXPECT_TRUE(fs::exists(options.out / kept / "report.prn")) << kept;
  const auto rows = summaryRows(options.out);
  // The summary covers this run alone; the folders b and c still exist but have no row.
  EXPECT_EQ(rows.size(), 3u);
  // x-a.toml lies directly in the folder and is walked before the sub-folder x, so it gets x-a,
  // and x/a.toml, whose path gives the same name, gets x-a-2.
  EXPECT_NE(testsupport::readWholeFile(options.out / "x-a" / "result.json").find("\"name\": \"x-a\""),
            std::string::npos);
  EXPECT_NE(testsupport::readWholeFile(options.out / "x-a-2" / "result.json").find("\"name\": \"a again\""),
            std::string::npos);
}

TEST(AnalyseCommand, TheProgressLineFitsTheTerminalAndNeverWraps) {
  // The text " 5/10 wells, 2.0 wells/s, 3 s left" is 34 characters long. At 40 columns 39 may be
  // used, which leaves 5: two brackets and a bar of 3, of which half, cut down to whole cells, is
  // one mark. At 37 columns only 2 are left and the bar is dropped, at 20 the text itself is cut
  // to 19 characters, and at 80 the bar stops growing at 30.
  const struct {
    std::size_t done, total;
    double seconds;
    int columns;
    std::string line;  ///< "" where only the length is checked
  } cases[] = {
      {5, 10, 2.5, 80, "[###############               ] 5/10 wells, 2.0 wells/s, 3 s left"},
      {0, 10, 0, 80, "[                              ] 0/10 wells, 0.0 wells/s, ? left"},
      {10, 10, 5, 50, "[############] 10/10 wells, 2.0 wells/s, 0 s left"},
      {5, 10, 2.5, 40, "[#  ] 5/10 wells, 2.0 wells/s, 3 s left"},
      {5, 10, 2.5, 37, " 5/10 wells, 2.0 wells/s, 3 s left"},
      {5, 10, 2.5, 20, " 5/10 wells, 2.0 we"},
      {123456, 1000000, 61, 1, ""},
      {123456, 1000000, 61, 0, ""},  // a width not known is taken as 80
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    // The rate is done / seconds and the time left is the rest over the rate: 5 in 2.5 s gives 2.0
    // wells/s, and the 5 remaining take 2.5 s, shown as 3. With nothing done there is no rate to
    // divide by, so a "?" stands in its place.
    const std::string line = progressLine(c.done, c.total, c.seconds, c.columns);
    // Strictly less, so the last column stays free; for a width of 1 this allows only an empty
    // line.
    EXPECT_LT(line.size(), static_cast<std::size_t>(c.columns > 0 ? c.columns : 80));
    EXPECT_EQ(line.find('\n'), std::string::npos);
    if (!c.line.empty()) {
      EXPECT_EQ(line, c.line);
    }
  }
}


// ---------------------------------------------------------------------------
// A batch that nothing stops half-way: what a worker meets, a full disk, a
// signal, a second run, a name that collides.

/// Writes `count` sound wells "wNNN" with their cards into `folder`; with
/// `sections`, the rods are that many 40 ft sections (larger outputs).
void writeWells(const fs::path& folder, int count, int sections = 0) {
  // Three digits keep the name order equal to the number order for up to 1000 wells, so row k of a
  // summary belongs to well k when the folder is walked.
  for (int k = 0; k < count; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "w%03d", k);
    std::string well = replaced(replaced(kWell, "NAME", name), "CARD", std::string(name) + ".csv");
    if (sections > 0) {
      // The single rod section of kWell is cut off at its heading and replaced; 150 sections of 40
      // ft make a string of 6000 ft.
      well = well.substr(0, well.find("[[rods]]"));
      for (int s = 0; s < sections; ++s) well += "[[rods]]\ndiameter_in = 0.875\nlength_ft = 40\nmaterial = \"steel\"\n";
    }
    testsupport::writeWholeFile(folder / (std::string(name) + ".toml"), well);
    testsupport::writeWholeFile(folder / (std::string(name) + ".csv"), harmonicCard(200));
  }
}

/// Every name under `folder` that a writer leaves aside (".part") or the
/// lock of a run.
std::vector<std::string> leftAside(const fs::path& folder) {
  std::vector<std::string> names;
  // Folders are looked at as well as files, since a well's folder too is written under a ".part"
  // name. The folder searched has to exist, or the iterator throws.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".part") != std::string::npos || name == kOutputLockName) names.push_back(name);
  }
  return names;
}

/// The summary.json rows, which must parse, and the summary.csv rows after
/// its header, which must be as many.
std::vector<nlohmann::json> parsedSummary(const fs::path& out) {
  // A summary that was only half written makes the parser throw, which fails the calling test.
  const nlohmann::json json = nlohmann::json::parse(testsupport::readWholeFile(out / "summary.json"));
  EXPECT_TRUE(json.is_array());
  std::istringstream csv(testsupport::readWholeFile(out / "summary.csv"));
  std::size_t lines = 0;
  for (std::string line; std::getline(csv, line);) ++lines;
  // Lines are counted, not CSV records, so this also requires that no field holds a line break: 3
  // wells make 4 lines.
  EXPECT_EQ(lines, json.size() + 1);
  return {json.begin(), json.end()};
}

/// The files of a well's folder by name, but for the run's mark
/// (".pumpcard-run"), which every well folder holds.
std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != ".pumpcard-run") names.push_back(name);
  }
  // The directory iterator gives no fixed order, and the callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

/// A run of the built program: its stderr and how it ended.
struct ProgramRun {
  // Stays at -1 until the program has been waited for.
  int waitStatus = -1;
  std::string errors;
  // A program ended by a signal has no exit status, so this is false for it whatever number is
  // asked for.
  bool exited(int status) const { return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == status; }
};

// Starts the built program in `folder`, so relative arguments such as "out" and "wells" are meant
// below it. The program is returned running: the caller has to wait for it before it reads the
// errors file as complete.
testsupport::SpawnedProgram startProgram(const fs::path& folder, const std::vector<std::string>& arguments,
                                         const fs::path& errors, std::size_t diskRoom = 0) {
  // Close-on-exec keeps these two descriptors themselves from staying open in a started program.
  // The test's own copies are closed as soon as the program is under way.
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  auto program = testsupport::SpawnedProgram::start(PUMPCARD_BINARY, arguments, folder.string(), in, err, err, -1,
                                                     diskRoom, true);
  ::close(in);
  ::close(err);
  return program;
}

// Starts the program and stays until it has ended, for up to 120 seconds, so whatever it wrote can
// be read when this returns.
ProgramRun runProgram(const fs::path& folder, const std::vector<std::string>& arguments, std::size_t diskRoom = 0) {
  const fs::path errors = folder / "errors.txt";
  testsupport::SpawnedProgram program = startProgram(folder, arguments, errors, diskRoom);
  ProgramRun run;
  run.waitStatus = program.wait(std::chrono::seconds(120));
  run.errors = testsupport::readWholeFile(errors);
  // Removed after reading, so the test's folder holds only what the program itself left and a
  // second call starts afresh.
  fs::remove(errors);
  return run;
}

// Whatever a worker meets in a well (an exception of any kind, from a
// card's number too large to hold to memory running out) is that well's
// row, its folder only the result that says so, and the batch goes on; a
// failure that does not name its file (a fault of the analysis) is given
// the well file on standard error.
TEST(AnalyseBatch, WhateverAWorkerMeetsIsThatWellsRowAndTheBatchGoesOn) {
  testsupport::TemporaryFolder folder;
  const fs::path wells = folder.root / "wells";
  writeWells(wells, 2);
  testsupport::writeWholeFile(wells / "huge.toml", replaced(replaced(kWell, "NAME", "huge"), "CARD", "huge.json"));
  // 1e400 lies beyond the largest double, about 1.8e308, so the position cannot be held as a
  // number. The list has 30 entries, while the load is a single number of 59 digits.
  std::string huge = "{\"position\": [0, 1e400";
  for (int k = 2; k < 30; ++k) huge += ", " + std::to_string(k);
  testsupport::writeWholeFile(wells / "huge.json", huge + "], \"load\": [" + std::string(59, '1') + "]}");
  // The failing cases stand between w000 and w001, so the last sound well shows that the batch
  // went on after them.
  const struct {
    const char* stem;
    std::function<WellOutcome()> analyse;  ///< empty: the real analysis
    std::string error;                     ///< a regular expression of the row's error
  } cases[] = {
      {"w000", {}, ""},
      {"huge", {}, "huge\\.(json|toml)"},
      {"out-of-range", [] () -> WellOutcome { throw std::out_of_range("number overflow"); },
       "out-of-range.toml: the analysis stopped: number overflow"},
      {"no-memory", [] () -> WellOutcome { throw std::bad_alloc(); }, "no-memory.toml: the analysis stopped: .*alloc"},
      {"not-an-exception", [] () -> WellOutcome { throw 42; },
       "not-an-exception.toml: the analysis stopped: an unknown exception"},
      {"fault", [] {
         WellOutcome outcome;
         outcome.name = "fault";
         outcome.failure = "Error 6 at pgm-ctr: 603";
         return outcome;
       }, "^Error 6 at pgm-ctr: 603$"},
      {"w001", {}, ""},
  };
  std::vector<fs::path> inputs;
  for (const auto& c : cases) {
    inputs.push_back(wells / (std::string(c.stem) + ".toml"));
    // The cases with a function of their own never have their file read by the real analysis, but
    // the inputs must exist; the sound wells and huge were written above and are kept.
    if (!fs::exists(inputs.back())) testsupport::writeWholeFile(inputs.back(), "");
  }
  AnalyseOptions options;
  options.out = folder.root / "out";
  options.jobs = 3;
  options.plots = false;
  options.inputs = inputs;
  testing::internal::CaptureStderr();
  // The analysis is handed in as a function, so faults that are hard to bring about with a file
  // can be raised in a worker. It is called from three threads at once and only reads the table it
  // refers to.
  const int status = detail::runAnalyseWith(options, [&](const fs::path& file, std::optional<MotionSource> motion) {
    for (const auto& c : cases) {
      if (file.stem() == c.stem && c.analyse) {
        WellOutcome outcome = c.analyse();
        // Only the outcome that is returned gets its file here; a function that throws leaves
        // none, and the batch must take the name from the input.
        outcome.wellFile = file;
        return outcome;
      }
    }
    return analyseWellFile(file, motion);
  });
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  const std::vector<nlohmann::json> rows = parsedSummary(options.out);
  ASSERT_EQ(rows.size(), std::size(cases));
  // Rows are compared by position: with three jobs too the summary keeps the order of the inputs.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.stem);
    const fs::path wellFolder = options.out / (c.stem == std::string("fault") ? "fault" : rows[k]["name"].get<std::string>());
    if (c.error.empty()) {
      EXPECT_EQ(rows[k]["status"], "ok") << rows[k]["error"];
      // These five files are a whole well with the plots off.
      EXPECT_EQ(folderNames(wellFolder), (std::vector<std::string>{"diagnosis.txt", "export.prn", "loading.txt",
                                                                   "report.prn", "result.json"}));
      continue;
    }
    const std::string error = rows[k]["error"];
    EXPECT_EQ(rows[k]["status"], "failed");
    EXPECT_TRUE(std::regex_search(error, std::regex(c.error))) << error;
    EXPECT_EQ(folderNames(options.out / c.stem), std::vector<std::string>{"result.json"});
    const std::string file = (wells / (std::string(c.stem) + ".toml")).string();
    // An error that already begins with the well file is printed as it is, any other gets the file
    // in front: the row says "Error 6 at pgm-ctr: 603", standard error the path of fault.toml, a
    // colon and the same text. rfind from position 0 is the test for "begins with".
    EXPECT_NE(errors.find("pumpcard analyse: " + (error.rfind(file, 0) == 0 ? "" : file + ": ") + error + "\n"),
              std::string::npos)
        << errors;
  }
  EXPECT_EQ(leftAside(options.out), std::vector<std::string>{});
}

/// The largest file of a folder, in bytes.
std::uintmax_t largestFile(const fs::path& folder) {
  std::uintmax_t largest = 0;
  // Only the folder itself is read, which is enough as a well's folder holds its files directly.
  for (const auto& entry : fs::directory_iterator(folder)) largest = std::max(largest, entry.file_size());
  return largest;
}

// On a disk that fills up mid-batch each well's folder is this run's whole
// or only its result saying why (never a new report beside an old result):
// a folder is written aside and swapped in. The batch stops there, and the
// summary of the wells done is written. The disk here is the file size
// limit, set between the largest output of a small well and of a large one.
TEST(AnalyseBatch, AFullDiskLeavesEachWellWholeOrOnlyItsResultAndTheSummaryOfTheWellsDone) {
  testsupport::TemporaryFolder folder;
  writeWells(folder.root / "small", 2);
  writeWells(folder.root / "large", 3, 150);
  AnalyseOptions options;
  options.out = folder.root / "out";
  // One job makes the order fixed, so it is known which wells are done when the room runs out.
  options.jobs = 1;
  options.plots = false;
  for (const char* well : {"small/w000", "small/w001", "large/w000", "large/w001", "large/w002"}) {
    options.inputs.push_back(folder.root / (std::string(well) + ".toml"));
  }
  // This first run has no limit. It provides the sizes the limit is derived from and the old
  // results that the second run meets.
  ASSERT_EQ(runAnalyse(options), 0);
  const std::vector<std::string> names = {"small-w000", "small-w001", "large-w000", "large-w001", "large-w002"};
  // The marker tells old folders from new ones: a folder that was swapped in has lost it, one that
  // was not reached still has it.
  for (const std::string& name : names) testsupport::writeWholeFile(options.out / name / "earlier-run.txt", "");
  const std::uintmax_t small = largestFile(options.out / "small-w000");
  const std::uintmax_t large = largestFile(options.out / "large-w000");
  // Keeps the limit clear of the small wells: with small = 8000 the large file must exceed 10000,
  // so the limit halfway between is above 9000.
  ASSERT_LT(small + small / 4, large);

  testing::internal::CaptureStderr();
  int status = 0;
  {
    // The limit holds while this object lives, so the inner block frees the test from it before it
    // reads results and goes on.
    const testsupport::DiskRoom room((small + large) / 2);
    status = runAnalyse(options);
  }
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  // The cause is the system's own text for a file that would pass the size limit.
  EXPECT_NE(errors.find("File too large"), std::string::npos) << errors;
  EXPECT_NE(errors.find("pumpcard analyse: no room left for the outputs: stopped after 3 of 5 wells; the summary "
                        "holds those\n"),
            std::string::npos)
      << errors;
  const std::vector<nlohmann::json> rows = parsedSummary(options.out);
  // Two small wells and the first large one, which failed; the well that met the full disk counts
  // as done.
  ASSERT_EQ(rows.size(), 3u);
  const struct {
    const char* name;
    const char* status;
    std::vector<std::string> files;
  } expected[] = {
      {"small-w000", "ok", {"diagnosis.txt", "export.prn", "loading.txt", "report.prn", "result.json"}},
      {"small-w001", "ok", {"diagnosis.txt", "export.prn", "loading.txt", "report.prn", "result.json"}},
      {"large-w000", "failed", {"result.json"}},
      {"large-w001",
       nullptr,
       {"diagnosis.txt", "earlier-run.txt", "export.prn", "loading.txt", "report.prn", "result.json"}},
  };
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(folderNames(options.out / expected[k].name), expected[k].files);
    // This also keeps the index in range: there are only three rows, and the fourth entry has
    // none.
    if (!expected[k].status) continue;  // not reached: as the earlier run left it
    EXPECT_EQ(rows[k]["status"], expected[k].status);
    const nlohmann::json result =
        nlohmann::json::parse(testsupport::readWholeFile(options.out / expected[k].name / "result.json"));
    EXPECT_EQ(result["status"], expected[k].status);
  }
  // The row names the very file that could not be written, inside the folder of its well.
  EXPECT_TRUE(std::regex_search(rows[2]["error"].get<std::string>(), std::regex("large-w000/[a-z.]+: File too large")))
      << rows[2]["error"];
  EXPECT_EQ(leftAside(options.out), std::vector<std::string>{});
}

// An output folder that cannot be had says why: no folder can be made
// there, the system refuses to write in it, or another run holds it (named
// by its process id, as a busy serial port names its holder).
TEST(AnalyseBatch, AnOutputFolderThatCannotBeHadSaysWhy) {
  testsupport::TemporaryFolder folder;
  // One sound well, so the output folder is the only thing that can stop these runs.
  writeWells(folder.root / "wells", 1);
  testsupport::writeWholeFile(folder.root / "a-file", "");
  fs::create_directories(folder.root / "held");
  FolderLock held;
  // The test holds the lock itself, so the process named in the message is this one. The lock
  // object has to outlive the loop below, or the folder would be free.
  ASSERT_TRUE(held.take(folder.root / "held", kOutputLockName));
  const struct {
    fs::path out;
    std::string message;
  } cases[] = {
      {folder.root / "a-file", "cannot make the output folder " + (folder.root / "a-file").string() + ": "},
      {folder.root / "a-file" / "out", "cannot make the output folder " + (folder.root / "a-file" / "out").string() +
                                           ": Not a directory"},
      // sysfs takes no new file from anyone, the superuser included.
      {"/sys", "cannot write in the output folder /sys: Permission denied"},
      {folder.root / "held", "the output folder " + (folder.root / "held").string() + " is in use by process " +
                                 std::to_string(::getpid()) + " (pumpcard_tests)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out.string());
    AnalyseOptions options;
    options.out = c.out;
    options.inputs = {folder.root / "wells"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(runAnalyse(options), 2);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Only the beginning is compared, since the first case leaves the system's reason open.
    EXPECT_EQ(errors.rfind("pumpcard analyse: " + c.message, 0), 0u) << errors;
    EXPECT_GT(errors.size(), ("pumpcard analyse: " + c.message).size() - 1) << errors;
  }
  // The refused run has written nothing beside the lock and has not taken the lock away.
  EXPECT_EQ(folderNames(folder.root / "held"), std::vector<std::string>{kOutputLockName});
}

// Two runs on one output folder never mix: the second is refused, naming
// the first by its process id, and the first ends with a summary of its own
// rows that parses.
TEST(AnalyseBatch, ASecondRunOnAHeldOutputFolderIsRefusedNamingTheHolder) {
  testsupport::TemporaryFolder folder;
  // The first run must still be working when the second starts; 150 wells with one job give it
  // that time. Had it ended, the second would get the folder and exit with 0.
  writeWells(folder.root / "wells", 150);
  const std::vector<std::string> arguments = {"analyse", "--jobs", "1", "--plots", "none", "--out", "out", "wells"};
  testsupport::SpawnedProgram first = startProgram(folder.root, arguments, folder.root / "first.txt");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The lock file is the sign that the first run holds the folder. The deadline keeps a program
  // that fails at once from hanging the test.
  while (!fs::exists(folder.root / "out" / kOutputLockName) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const ProgramRun second = runProgram(folder.root, arguments);
  // The first run is waited for before its summary and its messages are read, as they are complete
  // only then.
  const int firstStatus = first.wait(std::chrono::seconds(300));
  EXPECT_TRUE(second.exited(2)) << second.waitStatus;
  // The folder is named as it was given on the command line, here the relative "out".
  EXPECT_EQ(second.errors, "pumpcard analyse: the output folder out is in use by process " + std::to_string(first.pid) +
                               " (pumpcard)\n");
  EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << testsupport::readWholeFile(folder.root / "first.txt");
  const std::vector<nlohmann::json> rows = parsedSummary(folder.root / "out");
  ASSERT_EQ(rows.size(), 150u);
  for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k]["status"], "ok") << k;
  // The holder takes its lock away when it ends.
  EXPECT_EQ(leftAside(folder.root / "out"), std::vector<std::string>{});
}

/// The id of a process that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  // _exit leaves without running the exit handlers or writing out the buffers that the child
  // copied from the test program.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // The child has been waited for, so it is not even a zombie and its id belongs to no process
  // until the system gives the number out again.
  return child;
}

// SIGINT or SIGTERM mid-batch: the wells under way finish, the summary of
// the wells done replaces the earlier run's, the run says how far it came
// and exits 130, and nothing is left aside; the part files that a killed
// run left are gone too.
TEST(AnalyseBatch, ASignalStopsTheBatchWithTheSummaryOfTheWellsDone) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    testsupport::TemporaryFolder folder;
    // Enough wells that the signal arrives long before the end, which the upper bound on the rows
    // relies on.
    writeWells(folder.root / "wells", 300);
    const fs::path out = folder.root / "out";
    testsupport::writeWholeFile(out / "summary.csv", "name,status\nearlier,ok\n");
    // The part names carry the id of the process that wrote them. One that has ended marks them as
    // left behind, and not as the work of a run still going on.
    const std::string killed = std::to_string(endedProcess());
    // Three kinds of remains are laid out: a part file of the batch, the part folder of a well and
    // a part file inside a well's folder.
    testsupport::writeWholeFile(out / (".summary.csv.part-" + killed + "-0"), "name,status\n");
    testsupport::writeWholeFile(out / (".w007.part-" + killed + "-3") / "report.prn", "half");
    testsupport::writeWholeFile(out / "w000" / (".report.prn.part-" + killed + "-1"), "half");
    testsupport::SpawnedProgram run = startProgram(
        folder.root, {"analyse", "--jobs", "2", "--plots", "none", "--out", "out", "wells"}, folder.root / "errors.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until the folder of the fourth well is in place, so that there is finished work to
    // summarise when the signal is sent.
    while (!fs::exists(out / "w003") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(run.pid, signal);
    const int status = run.wait(std::chrono::seconds(120));
    const std::string errors = testsupport::readWholeFile(folder.root / "errors.txt");
    // 130 is the shell's usual status for SIGINT (128 + 2); here it is expected for SIGTERM as
    // well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status << errors;
    const std::vector<nlohmann::json> rows = parsedSummary(out);
    EXPECT_GE(rows.size(), 3u);
    EXPECT_LT(rows.size(), 300u);
    // The number in the message has to be that of the rows in the summary, whichever well the
    // signal fell on.
    EXPECT_NE(errors.find("pumpcard analyse: interrupted after " + std::to_string(rows.size()) + " of 300 wells"),
              std::string::npos)
        << errors;
    std::size_t wellFolders = 0;
    for (const auto& entry : fs::directory_iterator(out)) wellFolders += entry.is_directory() ? 1 : 0;
    // One folder to a row: a well that was not finished leaves none. The w000 made above belongs
    // to a well of the batch, while a part folder still lying there would make the count one too
    // high.
    EXPECT_EQ(wellFolders, rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k]["status"], "ok") << k;
    EXPECT_EQ(leftAside(out), std::vector<std::string>{});
  }
}

// `ulimit -f` is a full disk: analyse and simulate say which file could not
// be written and why, rather than ending by SIGXFSZ without a word, and
// leave no part file.
TEST(AnalyseBatch, TheFileSizeLimitIsAFullDiskForAnalyseAndSimulate) {
  testsupport::TemporaryFolder folder;
  writeWells(folder.root / "wells", 2);
  // Lies outside "wells", so that analyse does not take it for a third well.
  folder.addFile("sim/well.toml", testsupport::kSteelWellFile);
  const struct {
    std::vector<std::string> arguments;
    int status;
    fs::path written;
  } cases[] = {
      {{"analyse", "--jobs", "1", "--out", "out", "wells"}, 2, "out"},
      {{"simulate", "sim/well.toml", "--condition", "full", "--out", "runs/card.csv"}, 1, "runs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    // The folders are made beforehand, because the search for part files needs them to exist even
    // if the program wrote nothing.
    fs::create_directories(folder.root / c.written);
    // The limit is 2000 bytes for a single file and applies to the started program, not to the
    // test.
    const ProgramRun run = runProgram(folder.root, c.arguments, 2000);
    EXPECT_TRUE(run.exited(c.status)) << run.waitStatus << " " << run.errors;
    EXPECT_NE(run.errors.find(": File too large (the file size limit of the process, ulimit -f, is reached)"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(leftAside(folder.root / c.written), std::vector<std::string>{});
  }
  // simulate has a single output, so nothing at all may be left in its folder, neither a part file
  // nor a cut-off card.
  EXPECT_EQ(folderNames(folder.root / "runs"), std::vector<std::string>{});
}

// A well file whose name is one of the batch's own (summary.csv.toml) or
// another's but for case gets a folder of its own, and the summary stands.
TEST(AnalyseBatch, WellFoldersNeverTakeTheBatchsOwnNamesOrEachOthersInAnyCase) {
  // A taken name is looked for without regard to case but kept in its own spelling: summary.csv
  // belongs to the batch, so the first well gets summary.csv-2 and SUMMARY.CSV, finding both
  // taken, SUMMARY.CSV-3. A number that is another file's own name is passed over: smith becomes
  // smith-3 because of smith-2.toml. A leading dot becomes an underscore, which keeps a well's
  // folder off the name of the lock.
  const struct {
    std::vector<fs::path> files;
    std::vector<std::string> folders;
  } cases[] = {
      {{"summary.csv.toml", "summary.json.toml", "SUMMARY.CSV.toml"}, {"summary.csv-2", "summary.json-2", "SUMMARY.CSV-3"}},
      {{"a/Well.toml", "b/well.toml", "c/WELL.toml"}, {"a-Well", "b-well", "c-WELL"}},
      {{"Smith.toml", "smith-2.toml", "smith.toml"}, {"Smith", "smith-2", "smith-3"}},
      {{".hidden.toml", ".pumpcard-analyse.lock.toml"}, {"_hidden", "_pumpcard-analyse.lock"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folders[0]);
    EXPECT_EQ(wellFolderNames(c.files), c.folders);
  }
  // The same through a whole run: a well folder called summary.csv would stand where the summary
  // file has to go.
  testsupport::TemporaryFolder folder;
  testsupport::writeWholeFile(folder.root / "summary.csv.toml", replaced(replaced(kWell, "NAME", "s"), "CARD", "s.csv"));
  testsupport::writeWholeFile(folder.root / "s.csv", harmonicCard(200));
  AnalyseOptions options;
  options.out = folder.root / "out";
  options.plots = false;
  options.inputs = {folder.root / "summary.csv.toml"};
  ASSERT_EQ(runAnalyse(options), 0);
  // Reading the summary back shows that both of its files were written as files.
  EXPECT_EQ(parsedSummary(options.out).size(), 1u);
  EXPECT_TRUE(fs::exists(options.out / "summary.csv-2" / "report.prn"));
}

}  // namespace
}  // namespace pumpcard
