#include "app/analyse_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PUMPCARD_SOURCE_DIR) / "examples";

/// A sound well file of a harmonic card with times, and its card.
const std::string kWell =
    "name = \"NAME\"\ncard = \"CARD\"\ndamping = 0.1\nplunger_diameter_in = 1.5\n"
    "tubing_head_pressure_psi = 100\nfluid_gravity = 1\n[[rods]]\ndiameter_in = 0.875\nlength_ft = 4000\n"
    "material = \"steel\"\n";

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
  if (field.size() < 2 || field.front() != '"') return field;
  std::string text;
  for (std::size_t k = 1; k + 1 < field.size(); ++k) {
    text += field[k];
    if (field[k] == '"') ++k;
  }
  return text;
}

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
  const std::regex row(R"(^("(?:[^"]|"")*"|[^,]*),([a-z]+),("(?:[^"]|"")*"|[^,]*),)");
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_search(line, match, row)) rows[unquoted(match[1])] = {match[2], unquoted(match[3])};
  }
  return rows;
}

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
      {"missing-key", replaced(kWell, "damping = 0.1\n", ""), harmonicCard(200), "missing-key.toml: damping: missing key"},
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
    testsupport::writeWholeFile(wells / (std::string(c.name) + ".toml"),
                                replaced(replaced(c.well, "NAME", c.name), "CARD", cardName));
    if (!c.card.empty()) testsupport::writeWholeFile(wells / cardName, c.card);
  }
  AnalyseOptions options;
  options.out = folder.root / "out";
  options.jobs = 3;
  options.plots = false;
  options.inputs = {wells};
  testing::internal::CaptureStderr();
  const int status = runAnalyse(options);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);

  const auto rows = summaryRows(options.out);
  EXPECT_EQ(rows.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A well whose file cannot be read is named by the file's stem, the
    // others by their name key: here both are the case's name.
    const std::string key = c.name;
    const auto row = rows.find(key);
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
    EXPECT_NE(errors.find(row->second.second.substr(0, 40)), std::string::npos);
    EXPECT_TRUE(fs::exists(options.out / c.name / "result.json"));
    EXPECT_FALSE(fs::exists(options.out / c.name / "report.prn"));
  }
  for (const auto& entry : fs::recursive_directory_iterator(options.out)) {
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  }
}

TEST(AnalyseCommand, OneJobAndSixteenJobsWriteTheSameBytes) {
  testsupport::TemporaryFolder folder;
  std::vector<fs::path> inputs;
  for (const char* example : {"steel-normal", "tapered-fiberglass", "fluid-pound"}) {
    inputs.push_back(kExamples / example / "well.toml");
  }
  for (int k = 0; k < 5; ++k) {
    const std::string name = "timed" + std::to_string(k);
    testsupport::writeWholeFile(folder.root / "in" / (name + ".csv"), harmonicCard(150 + 30 * k, 60 + 20 * k));
    testsupport::writeWholeFile(folder.root / "in" / (name + ".toml"),
                                replaced(replaced(kWell, "NAME", name), "CARD", name + ".csv"));
    inputs.push_back(folder.root / "in" / (name + ".toml"));
  }
  std::map<std::string, std::string> first;
  for (int jobs : {1, 16}) {
    AnalyseOptions options;
    options.out = folder.root / ("out" + std::to_string(jobs));
    options.jobs = jobs;
    options.inputs = inputs;
    ASSERT_EQ(runAnalyse(options), 0);
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(options.out)) {
      if (entry.is_regular_file()) {
        files[fs::relative(entry.path(), options.out).string()] = testsupport::readWholeFile(entry.path());
      }
    }
    EXPECT_EQ(files.size(), 2 + 8 * inputs.size());
    if (jobs == 1) {
      first = files;
    } else {
      EXPECT_TRUE(files == first) << "the outputs differ between --jobs 1 and --jobs 16";
    }
  }
  EXPECT_NE(first["summary.json"].find("\"name\":\"Example Steel Normal\""), std::string::npos);
}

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
  const AnalyseCommandLine good =
      parseAnalyseArguments({"--out", "o", "--jobs", "4", "--plots", "none", "--motion", "crank", "a.toml", "wells"});
  ASSERT_TRUE(good.options);
  EXPECT_EQ(good.options->out, "o");
  EXPECT_EQ(good.options->jobs, 4);
  EXPECT_FALSE(good.options->plots);
  EXPECT_EQ(good.options->motion, MotionSource::Crank);
  EXPECT_EQ(good.options->inputs.size(), 2u);
}

TEST(AnalyseCommand, WellFoldersAreNamedByTheFileAndTheirFolderWhereFileNamesRepeat) {
  EXPECT_EQ(wellFolderNames({"a/smith-4.toml", "b/well.toml", "c/well.toml", "c/well.toml", "jones.toml"}),
            (std::vector<std::string>{"smith-4", "b-well", "c-well", "c-well-2", "jones"}));
}

}  // namespace
}  // namespace pumpcard
