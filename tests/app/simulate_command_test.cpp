/*
 * Tests the simulate command from two sides. Inside the test process, argument lists go to the
 * parser and to the command function, with string streams standing in for the terminal. From
 * outside, the built program runs through the shell in a temporary folder, and its exit status,
 * its two output streams and the files it leaves are examined. Status 0 means the files were
 * written or help was shown, 1 a well that cannot be simulated, 2 a faulty command line.
 */
#include "app/simulate_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "intake/card_file.h"
#include "intake/well_file.h"
#include "support/steel_well_file.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using testsupport::readWholeFile;

const std::string& kWell = testsupport::kSteelWellFile;

TEST(SimulateArguments, EveryOptionIsRead) {
  // The well file stands between two options, so a positional argument must be found wherever it
  // falls. The seed is 2^64 - 1, the largest unsigned 64-bit number, which reading through a
  // double or a signed type would not keep.
  const SimulateParse parse = parseSimulateArguments({"--points", "120", "wells/a.toml", "--condition", "gas:0.25",
                                                      "--noise", "20,0.05", "--seed", "18446744073709551615",
                                                      "--friction", "200,0.5", "--out", "runs/a.csv"});
  ASSERT_TRUE(parse.arguments) << parse.error;
  const SimulateArguments& arguments = *parse.arguments;
  EXPECT_EQ(arguments.wellFile, "wells/a.toml");
  EXPECT_EQ(arguments.condition.kind, PumpConditionKind::Gas);
  EXPECT_EQ(arguments.condition.value, 0.25);
  EXPECT_EQ(arguments.points, 120);
  ASSERT_TRUE(arguments.noise);
  EXPECT_EQ(arguments.noise->loadLb, 20);
  // 0.05 has no exact binary form: the equality holds only if the text is rounded to the same
  // double as the literal.
  EXPECT_EQ(arguments.noise->positionIn, 0.05);
  EXPECT_EQ(arguments.noise->seed, 18446744073709551615u);
  EXPECT_EQ(arguments.plungerFrictionLb, 200);
  EXPECT_EQ(arguments.rodFrictionLbPerFt, 0.5);
  EXPECT_EQ(arguments.out, "runs/a.csv");

  // Only the well file, condition and card path are given here, so the values checked next are the
  // defaults.
  const SimulateParse lean = parseSimulateArguments({"a.toml", "--condition", "full", "--out", "a.csv"});
  ASSERT_TRUE(lean.arguments) << lean.error;
  EXPECT_EQ(lean.arguments->points, 200);
  EXPECT_FALSE(lean.arguments->noise);  // no noise unless asked, a seed or not
  EXPECT_EQ(lean.arguments->plungerFrictionLb, 0);
  EXPECT_EQ(lean.arguments->rodFrictionLbPerFt, 0);
  EXPECT_FALSE(lean.arguments->keepUnsettled);
  // The flag takes no value. Were the next word swallowed as one, --out would be lost and the
  // parse refused.
  const SimulateParse keep = parseSimulateArguments({"a.toml", "--condition", "full", "--keep-unsettled", "--out", "a.csv"});
  ASSERT_TRUE(keep.arguments) << keep.error;
  EXPECT_TRUE(keep.arguments->keepUnsettled);

  // Only the last extension is exchanged: a.b.csv gives a.b.toml, not a.toml.
  const SimulatedFilePaths paths = simulatedFilePaths("runs/a.b.csv");
  EXPECT_EQ(paths.card, "runs/a.b.csv");
  EXPECT_EQ(paths.wellFile, "runs/a.b.toml");
  EXPECT_EQ(paths.truth, "runs/a.b.truth.json");
}

// Each usage error is status 2, one line on standard error with the reason
// and the way to the help, and nothing written.
TEST(SimulateArguments, AUsageErrorIsStatusTwoWithTheReasonAndTheWayToTheHelp) {
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  };
  // Several rows sit just past a limit: 19 points is one below the least, and the last seed is one
  // above 2^64 - 1. The text 2e2 is refused although it equals 200, and runs/.csv because a file
  // name that is only ".csv" has no extension to std::filesystem. The first row lacks everything,
  // which shows that the well file is asked for first.
  const Case cases[] = {
      {{}, "no well file given"},
      {{"--condition", "full", "--out", "a.csv"}, "no well file given"},
      {{"a.toml", "b.toml", "--condition", "full", "--out", "a.csv"}, "one well file at a time, found 2"},
      {{"a.toml", "--out", "a.csv"}, "no --condition given"},
      {{"a.toml", "--condition", "fluid_pound:2", "--out", "a.csv"}, "--condition: fluid_pound: the fillage must"},
      {{"a.toml", "--condition", "leak", "--out", "a.csv"}, "--condition: unknown pump condition \"leak\""},
      {{"a.toml", "--condition", "full"}, "no --out CARD.csv given"},
      {{"a.toml", "--condition", "full", "--out", "a.toml"}, "--out a.toml: the card's file must end in .csv"},
      {{"a.toml", "--condition", "full", "--out", "runs/.csv"}, "--out runs/.csv: the card's file must end in .csv"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--points", "19"}, "--points 19: expected a whole number from 20 to 100000"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--points", "2e2"}, "--points 2e2: expected"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--noise", "20"}, "--noise 20: expected LB,IN"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--friction", "200"}, "--friction 200: expected LB,LB_PER_FT"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--friction", "-1,0"}, "--friction -1,0: expected"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--noise", "-1,0.1"}, "--noise -1,0.1: expected"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--noise", "1,nan"}, "--noise 1,nan: expected"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--seed", "-3"}, "--seed -3: expected a whole number"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--seed", "18446744073709551616"}, "--seed 18446744073709551616"},
      {{"a.toml", "--condition", "full", "--out"}, "--out needs a value"},
      {{"a.toml", "--condition", "full", "--out", "a.csv", "--jobs", "2"}, "unknown option --jobs"},
  };
  testsupport::TemporaryFolder folder;
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runSimulateCommand(c.arguments, out, err), 2);
    EXPECT_EQ(out.str(), "");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test and a reason may be cut short in the table.
    EXPECT_EQ(err.str().rfind("pumpcard simulate: " + std::string(c.reason), 0), 0u) << err.str();
    EXPECT_TRUE(err.str().ends_with("; pumpcard help simulate shows the options\n")) << err.str();
    const std::string text = err.str();
    // The text is known to end in a newline, so a count of one rules out a break anywhere before
    // it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  // Asking for help is no error: the status is 0 and the text goes to standard output, where a
  // usage error prints nothing.
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(runSimulateCommand({"--help"}, out, err), 0);
  EXPECT_EQ(out.str(), simulateUsageText());
}

struct BinaryRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built program with the folder as working directory, so relative paths in the arguments
// land there. The arguments are pasted in unquoted for the shell to split at spaces; a case must
// therefore hold no character the shell treats specially. Both capture files are removed after
// reading, so a later look at the folder finds only the program's own output.
BinaryRun runBinary(const fs::path& folder, const std::string& arguments) {
  const std::string command = "cd '" + folder.string() + "' && '" + PUMPCARD_BINARY + "' simulate " + arguments +
                              " > stdout.txt 2> stderr.txt";
  const int status = std::system(command.c_str());
  BinaryRun run;
  // std::system returns a wait status, not the exit code. A shell that did not exit normally gives
  // -1, which no test expects.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readWholeFile(folder / "stdout.txt");
  run.err = readWholeFile(folder / "stderr.txt");
  fs::remove(folder / "stdout.txt");
  fs::remove(folder / "stderr.txt");
  return run;
}

// The built program writes the three files into a new folder, the well
// file naming the card beside it; nothing else is left there.
TEST(SimulateCommand, TheProgramWritesTheCardItsWellFileAndItsTruth) {
  testsupport::TemporaryFolder folder;
  folder.addFile("wells/well.toml", kWell);
  const BinaryRun run =
      runBinary(folder.root, "wells/well.toml --condition fluid_pound:0.7 --points 120 --out runs/pound.csv");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("wrote runs/pound.csv, runs/pound.toml, runs/pound.truth.json: fluid_pound:0.7, ", 0), 0u)
      << run.out;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.root / "runs")) names.push_back(entry.path().filename());
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"pound.csv", "pound.toml", "pound.truth.json"}));

  const InputReading<Well> well = readWellFile(folder.root / "runs" / "pound.toml", CardKey::Required);
  ASSERT_TRUE(well.ok()) << inputErrorText(well.error);
  // The card's path comes back joined to the folder, ready for the card reader whatever the test's
  // working directory.
  EXPECT_EQ(well.record->card, folder.root / "runs" / "pound.csv");
  const InputReading<CardSamples> card = readCardFile(well.record->card);
  ASSERT_TRUE(card.ok()) << inputErrorText(card.error);
  EXPECT_EQ(card.record->time.size(), 120u);
  EXPECT_NE(folder.read("runs/pound.truth.json").find("\"text\": \"fluid_pound:0.7\""), std::string::npos);
}

TEST(SimulateCommand, AWellThatCannotBeSimulatedIsStatusOneNamingFileAndKey) {
  testsupport::TemporaryFolder folder;
  folder.addFile("well.toml", kWell);
  folder.addFile("bad.toml", "name = \"Bad\"\n");
  struct Case {
    const char* arguments;
    int status;  ///< 1: the well's fault; 2: the command line's
    const char* message;
  };
  // The two tag_down rows show where the statuses part. 80 in is under the general limit of 600
  // and fails only against this well's stroke, so it is status 1; 1e308 breaks the limit itself
  // and is status 2.
  const Case cases[] = {
      {"missing.toml --condition full --out a.csv", 1, "missing.toml: no such well file"},
      {"bad.toml --condition full --out a.csv", 1, "bad.toml: plunger_diameter_in: missing key"},
      {"well.toml --condition tag_down:80 --out a.csv", 1, "well.toml: --condition tag_down:80: the tag does not lie"},
      {"well.toml --condition tag_down:1e308 --out a.csv", 2,
       "pumpcard simulate: --condition: tag_down: the tag, inches before the bottom of the stroke, must be above 0 "
       "and below 600"},
      {"well.toml --condition tag_dwon:3 --out a.csv", 2,
       "pumpcard simulate: --condition: unknown pump condition \"tag_dwon\": did you mean \"tag_down\"?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const BinaryRun run = runBinary(folder.root, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    // A refused run must leave no card behind, whichever status it ends with.
    EXPECT_FALSE(folder.exists("a.csv"));
  }
  // The whole line is compared here, not just its start, to tie the built program to the wording
  // checked in process above.
  const BinaryRun usage = runBinary(folder.root, "well.toml --condition full");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "pumpcard simulate: no --out CARD.csv given; pumpcard help simulate shows the options\n");
}

}  // namespace
}  // namespace pumpcard
