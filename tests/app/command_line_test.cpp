/*
 * Runs the built program through the shell and checks its exit status, standard output and
 * standard error for a table of command lines. The expected help comes from the same usage
 * functions that are linked into the test, while versions and error messages are spelled out. A
 * second test works in process and holds the help text, the command table and the lookup by name
 * to one another.
 */
#include "app/command_line.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/analyse_command.h"
#include "app/simulate_command.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

struct ProgramRun {
  // Stays -1 when the shell did not exit normally, a value that no expected status equals.
  int status = -1;
  std::string out;
  std::string err;
};

/// The built program run in `folder` with `arguments` as the shell splits them.
ProgramRun runProgram(const testsupport::TemporaryFolder& folder, const std::string& arguments) {
  // The program runs only if cd succeeds, and the output files land in that folder. Both paths
  // stand in single quotes, so they must not contain one. Input from /dev/null gives a program
  // that asks a question end of file instead of a wait.
  const std::string command = "cd '" + folder.root.string() + "' && '" + PUMPCARD_BINARY + "' " + arguments +
                              " > stdout.txt 2> stderr.txt < /dev/null";
  const int status = std::system(command.c_str());
  ProgramRun run;
  // system returns a wait status, not the exit code: on Linux an exit with 2 comes back as 512,
  // and WEXITSTATUS turns it into 2.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = folder.read("stdout.txt");
  run.err = folder.read("stderr.txt");
  return run;
}

// What the command line answers, from the program itself: the status, and
// standard output and error exactly or by their start.
TEST(CommandLine, TheProgramAnswersEachCommandLineAsAUserNeedsIt) {
  // Answers to help and version requests end with 0 and leave standard error empty; rejected
  // command lines end with 2 and leave standard output empty. No wells are ever put in the folder,
  // so the version must be given without reading the wells named beside it.
  const struct {
    const char* arguments;
    int status;
    std::string out;  ///< the start of standard output
    std::string err;  ///< standard error exactly
  } cases[] = {
      {"--help", 0, usageText(), ""},
      {"help", 0, usageText(), ""},
      {"help analyse", 0, analyseUsageText(), ""},
      {"help analyze", 0, analyseUsageText(), ""},
      {"help simulate", 0, simulateUsageText(), ""},
      {"analyse --help", 0, analyseUsageText(), ""},
      {"--version", 0, "pumpcard 0.1.0\n", ""},
      {"analyse --version", 0, "pumpcard 0.1.0\n", ""},
      {"analyze wells --jobs 3 --version", 0, "pumpcard 0.1.0\n", ""},
      {"simulate --version", 0, "pumpcard 0.1.0\n", ""},
      {"help --version", 0, "pumpcard 0.1.0\n", ""},
      {"analyis wells", 2, "",
       "pumpcard: unknown command \"analyis\"; did you mean analyse? (pumpcard --help lists the commands)\n"},
      {"simulat a.toml", 2, "",
       "pumpcard: unknown command \"simulat\"; did you mean simulate? (pumpcard --help lists the commands)\n"},
      {"frobnicate", 2, "", "pumpcard: unknown command \"frobnicate\" (pumpcard --help lists the commands)\n"},
      {"help analsye", 2, "",
       "pumpcard: unknown command \"analsye\"; did you mean analyse? (pumpcard --help lists the commands)\n"},
      {"--colour red", 2, "", "pumpcard: unknown option --colour; pumpcard --help shows the options\n"},
      {"--modem-lines maybe", 2, "",
       "pumpcard: --modem-lines takes watch or ignore, not \"maybe\"; pumpcard --help shows the options\n"},
      {"analyse --jobs 0 wells", 2, "",
       "pumpcard analyse: --jobs takes a whole number from 1 to 1024, not \"0\"; pumpcard help analyse shows the "
       "options\n"},
      {"analyze", 2, "", "pumpcard analyse: no well file or folder given; pumpcard help analyse shows the options\n"},
      {"simulate a.toml --condition full", 2, "",
       "pumpcard simulate: no --out CARD.csv given; pumpcard help simulate shows the options\n"},
  };
  // One folder serves all the runs, since each redirection truncates the files of the run before.
  testsupport::TemporaryFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = runProgram(folder, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    // An empty start matches whatever was printed, so silence needs a check of its own.
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(CommandLine, TheHelpListsEveryCommand) {
  const std::string help = usageText();
  for (const Command& command : commands()) {
    SCOPED_TRACE(command.name);
    // The line start, the indent and the space after the name keep a mention in running text, or a
    // longer word beginning with the name, from counting as the command's entry.
    EXPECT_NE(help.find(std::string("\n  ") + command.name + " "), std::string::npos) << help;
    // Compares addresses, so the lookup must return the entry of the very table that commands()
    // gives, not a copy.
    EXPECT_EQ(findCommand(command.name), &command);
  }
  EXPECT_EQ(findCommand("analyze"), findCommand("analyse"));
  EXPECT_EQ(findCommand("--help"), nullptr);
}

}  // namespace
}  // namespace pumpcard
