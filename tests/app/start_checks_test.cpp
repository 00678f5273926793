// The checks before the first prompt: every set-up mistake on the command
// line is named with its option, its path and the system's reason, and
// stops the run with status 2 before anything is made; a drive C without
// one of the program's folders is a warning.

#include "app/start_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <string>

#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMissing = "No such file or directory";
constexpr const char* kDenied = "Permission denied";

/// The host as a table: a path not in it is missing.
class TableProbe : public HostProbe {
 public:
  // Sets up a host on which the command line of simulatedRun() gives no finding, so that each test
  // case has to break just one thing. The "." entry is there for files named without a folder,
  // such as plot.hpgl. Neither plot.hpgl nor report.prn is in the table: an output file that does
  // not exist yet is no mistake.
  TableProbe() {
    folder(".");
    folder("/drive");
    folder("/drive/123");
    folder("/drive/123/files");
    folder("/drive/wells");
    folder("/drive/wells/FILES");  // matched in any case, as the drive matches names
    file("trace.tab");
  }
  // Puts a fresh entry in the table, wiping whatever the path held before, and hands back a
  // reference so that a case can add a problem in the same statement. The reference stays good
  // while other paths are added, since std::map does not move its elements.
  PathFacts& folder(const std::string& path) {
    PathFacts& facts = paths[path];
    facts = PathFacts{};
    facts.isFolder = true;
    return facts;
  }
  // Works like folder() but leaves isFolder at its default, which is what makes trace.tab fail as
  // a drive C.
  PathFacts& file(const std::string& path) {
    PathFacts& facts = paths[path];
    facts = PathFacts{};
    return facts;
  }
  // Looks the path up exactly as spelled: "/drive/" or "./trace.tab" would be missing although
  // "/drive" and "trace.tab" are there. The reason for a missing path is filled in here, so a case
  // makes a path missing by erasing it or never adding it.
  PathFacts pathFacts(const std::string& path) override {
    const auto found = paths.find(path);
    if (found != paths.end()) return found->second;
    PathFacts missing;
    missing.missing = kMissing;
    return missing;
  }
  // Finds the direct subfolders by comparing names, as the table is flat. For "/drive" the prefix
  // is "/drive/", 7 characters: "/drive/wells" leaves "wells" and is taken, "/drive/wells/FILES"
  // leaves "wells/FILES" and is dropped for its slash. Names keep the case they have in the table.
  std::vector<std::string> subfolders(const std::string& path) override {
    std::vector<std::string> names;
    for (const auto& [name, facts] : paths) {
      // The slash is part of the comparison, so a sibling such as "/drive2" does not count as
      // lying inside "/drive". The length test comes first and drops names with nothing after the
      // slash, which keeps the substr below from giving an empty name.
      if (!facts.isFolder || name.size() <= path.size() + 1 || name.compare(0, path.size() + 1, path + "/") != 0) {
        continue;
      }
      const std::string rest = name.substr(path.size() + 1);
      if (rest.find('/') == std::string::npos) names.push_back(rest);
    }
    return names;
  }
  std::string serialPortProblem(const std::string& path) override {
    const auto found = ports.find(path);
    return found == ports.end() ? "no such device" : found->second;
  }

  // Open to the cases, which erase entries or change one fact in place. Writing to paths["/drive"]
  // directly keeps isFolder set, but for a path not yet in the table it would create an entry that
  // counts as an existing file.
  std::map<std::string, PathFacts> paths;
  std::map<std::string, std::string> ports{{"/dev/ttyS0", ""}};
};

// The command line every case starts from; its names have to agree with the entries TableProbe
// makes in its constructor.
CommandLine simulatedRun() {
  CommandLine options;
  options.tablet = "trace.tab";
  options.plotter = "plot.hpgl";
  options.driveC = "/drive";
  return options;
}

// The last field repeats the drive folder of simulatedRun(), so a case that changes driveC must
// pass a setting of its own with the same path. The first field is true for the runs with a tablet
// file and false for those with a serial port.
const StartSetting kSimulated{true, false, "/drive"};

TEST(StartChecks, EachSetUpMistakeIsNamedAndStopsTheRun) {
  // Each setting is named by its type: built from a bare brace list, GCC 12
  // at -O3 warns (wrongly) that a partly built table may free its strings
  // uninitialised.
  const struct {
    const char* what;
    std::function<void(CommandLine&, TableProbe&)> mistake;
    StartSetting setting;
    std::string message;
  } cases[] = {
      {"printer folder missing", [](CommandLine& o, TableProbe&) { o.printer = "/out/report.prn"; }, kSimulated,
       "pumpcard: --printer /out/report.prn: no folder /out: No such file or directory"},
      {"printer folder not writable",
       [](CommandLine& o, TableProbe& p) {
         // The report itself is not in the table, so it would have to be created, and the verdict
         // falls on its folder rather than on the file.
         p.folder("/ro").writeProblem = kDenied;
         o.printer = "/ro/report.prn";
       },
       kSimulated, "pumpcard: --printer /ro/report.prn: cannot create a file in /ro: Permission denied"},
      {"printer file not writable",
       [](CommandLine&, TableProbe& p) { p.file("report.prn").writeProblem = kDenied; }, kSimulated,
       "pumpcard: --printer report.prn: cannot be written: Permission denied"},
      {"printer names a folder", [](CommandLine& o, TableProbe&) { o.printer = "/drive"; }, kSimulated,
       "pumpcard: --printer /drive: is a folder, not a file"},
      {"drive C missing", [](CommandLine& o, TableProbe&) { o.driveC = "/nodrive"; },
       StartSetting{true, false, "/nodrive"},
       "pumpcard: --drive-c /nodrive: no such folder: No such file or directory"},
      {"drive C not a folder", [](CommandLine& o, TableProbe&) { o.driveC = "trace.tab"; },
       StartSetting{true, false, "trace.tab"}, "pumpcard: --drive-c trace.tab: not a folder"},
      {"drive C not writable", [](CommandLine&, TableProbe& p) { p.paths["/drive"].writeProblem = kDenied; },
       kSimulated, "pumpcard: --drive-c /drive: cannot write in the folder: Permission denied"},
      {"picture folder missing", [](CommandLine& o, TableProbe&) { o.screenPng = "pictures/screen.png"; },
       kSimulated, "pumpcard: --screen-png pictures/screen.png: no folder pictures: No such file or directory"},
      {"picture folder not writable",
       [](CommandLine& o, TableProbe& p) {
         p.folder("/pics").writeProblem = kDenied;
         o.screenPng = "/pics/screen.png";
       },
       kSimulated, "pumpcard: --screen-png /pics/screen.png: cannot create a file in /pics: Permission denied"},
      {"tablet a folder", [](CommandLine& o, TableProbe&) { o.tablet = "/drive"; }, kSimulated,
       "pumpcard: --tablet /drive: is a folder, not a tablet file"},
      {"tablet missing", [](CommandLine& o, TableProbe&) { o.tablet = "none.tab"; }, kSimulated,
       "pumpcard: --tablet none.tab: cannot be read: No such file or directory"},
      {"plotter folder missing", [](CommandLine& o, TableProbe&) { o.plotter = "/plots/plot.hpgl"; }, kSimulated,
       "pumpcard: --plotter /plots/plot.hpgl: no folder /plots: No such file or directory"},
      {"no such port",
       [](CommandLine& o, TableProbe&) {
         // The tablet file has to go before the port counts as the source of the strokes; the
         // setting of this case says the same with its first field false.
         o.tablet.clear();
         o.port = "/dev/ttyUSB7";
       },
       StartSetting{false, false, "/drive"}, "pumpcard: --port /dev/ttyUSB7: cannot be opened: no such device"},
      {"busy port",
       [](CommandLine& o, TableProbe& p) {
         o.tablet.clear();
         // Replaces the text of the one port the table knows. The message must carry it word for
         // word after "cannot be opened: ".
         p.ports["/dev/ttyS0"] = "busy (another program holds the port)";
       },
       StartSetting{false, false, "/drive"},
       "pumpcard: --port /dev/ttyS0: cannot be opened: busy (another program holds the port)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Options and probe are made anew for each case, so a mistake put into one cannot leak into
    // the next.
    CommandLine options = simulatedRun();
    TableProbe probe;
    c.mistake(options, probe);
    const std::vector<StartFinding> findings = checkStart(options, c.setting, probe);
    // Exactly one finding is wanted: a missing drive C, for instance, must not also be warned
    // about for the folders it lacks. ASSERT is needed because findings[0] is read next; when it
    // fails, the remaining cases are not run.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_TRUE(findings[0].stopsRun);
    EXPECT_EQ(findings[0].text, c.message);
  }
}

TEST(StartChecks, ADriveWithoutTheProgramsFoldersOrARunWithoutPlotterIsAWarningOnly) {
  const struct {
    const char* what;
    std::function<void(CommandLine&, TableProbe&)> setUp;
    StartSetting setting;
    // The findings in the order they must come; an empty list means the start is silent.
    std::vector<std::string> messages;
  } cases[] = {
      {"all in order", [](CommandLine&, TableProbe&) {}, kSimulated, {}},
      {"no spreadsheet folder", [](CommandLine&, TableProbe& p) { p.paths.erase("/drive/123/files"); }, kSimulated,
       {"pumpcard: warning: --drive-c /drive has no 123/files folder: the spreadsheet export would end with error 76"}},
      {"no program folder", [](CommandLine&, TableProbe& p) { p.paths.erase("/drive/wells/FILES"); }, kSimulated,
       {"pumpcard: warning: --drive-c /drive has no wells/files folder: the plotter run would end with error 76"}},
      {"simulated tablet alone",
       [](CommandLine& o, TableProbe& p) {
         o.plotter.clear();
         p.paths.erase("/drive/wells/FILES");  // no plotter run: its folder is not needed
       },
       kSimulated,
       {"pumpcard: note: no plotter can be reached beside the simulated tablet; the plotter branch needs "
        "--plotter FILE"}},
      {"the demo's script needs no note", [](CommandLine& o, TableProbe&) { o.plotter.clear(); },
       {true, true, "/drive"}, {}},
      {"the default drive C, made when absent",
       [](CommandLine& o, TableProbe&) { o.driveC.clear(); }, {true, false, "/home/u/.local/share/pumpcard/drive-c"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLine options = simulatedRun();
    TableProbe probe;
    c.setUp(options, probe);
    const std::vector<StartFinding> findings = checkStart(options, c.setting, probe);
    // The sizes must agree before the loop, which uses the index of a finding to read the expected
    // messages.
    ASSERT_EQ(findings.size(), c.messages.size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
      EXPECT_FALSE(findings[i].stopsRun);
      EXPECT_EQ(findings[i].text, c.messages[i]);
    }
  }
}

/// The built program in a fresh folder: its status, its error stream and the
/// names it left in the folder.
struct BinaryRun {
  // Stays at -1 when the command did not end by a normal exit, so it cannot be mistaken for a
  // status of the program.
  int status = -1;
  std::string errors;
  std::vector<std::string> leftBehind;
  fs::path folder;
};

// Runs the program through the shell with the answers as its input. The name picks the folder,
// which is wiped first, so two runs whose results are both needed must have different names. The
// second line of the default trace has one field instead of three: that is the mistake of the
// "record" case, while the "printer" and "drive" cases must stop with their own message although
// the same file is there.
BinaryRun runBinary(const std::string& name, const std::string& arguments,
                    const std::string& trace = "1,2,1\n3\n", const std::string& answers = "") {
  const fs::path folder = fs::path(::testing::TempDir()) / ("pumpcard-start-" + name);
  // Files left by an earlier run of the tests would otherwise turn up in leftBehind.
  fs::remove_all(folder);
  fs::create_directories(folder / "drive" / "123" / "files");
  fs::create_directories(folder / "drive" / "wells" / "files");
  fs::create_directories(folder / "folder");
  testsupport::writeWholeFile(folder / "trace.tab", trace);
  testsupport::writeWholeFile(folder / "answers.txt", answers);
  // The cd comes first so that relative paths in the arguments, in the messages and in the
  // redirections all refer to the fresh folder. The arguments are not quoted, so the shell splits
  // them at spaces.
  const std::string command = "cd '" + folder.string() + "' && '" + PUMPCARD_BINARY + "' " + arguments +
                              " < answers.txt > transcript.txt 2> errors.txt";
  BinaryRun run;
  run.folder = folder;
  const int status = std::system(command.c_str());
  // std::system gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = testsupport::readWholeFile(folder / "errors.txt");
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).string();
    // These three belong to the harness. The trace file is not left out, so it appears in the list
    // even when the program wrote nothing.
    if (relative != "transcript.txt" && relative != "errors.txt" && relative != "answers.txt") {
      run.leftBehind.push_back(relative);
    }
  }
  // A directory is walked in no fixed order; sorting makes the list comparable.
  std::sort(run.leftBehind.begin(), run.leftBehind.end());
  return run;
}

TEST(StartChecks, TheProgramStopsWithStatus2AndWritesNothing) {
  const struct {
    const char* name;
    std::string arguments;
    std::string message;
  } cases[] = {
      {"printer", "--tablet trace.tab --drive-c drive --printer out/report.prn",
       "pumpcard: --printer out/report.prn: no folder out: No such file or directory\n"},
      {"tablet", "--tablet folder --drive-c drive --plotter plot.hpgl",
       "pumpcard: --tablet folder: is a folder, not a tablet file\n"},
      {"drive", "--tablet trace.tab --drive-c trace.tab --screen-png screen.png",
       "pumpcard: --drive-c trace.tab: not a folder\n"},
      {"port", "--port /dev/no-such-tty --drive-c drive --plotter plot.hpgl",
       "pumpcard: --port /dev/no-such-tty: cannot be opened: no such device\n"},
      {"record", "--tablet trace.tab --drive-c drive --plotter plot.hpgl",
       "pumpcard: tablet file trace.tab, line 2: too few fields (x,y,button) in \"3\"\n"},
  };
  // Just what runBinary() lays out, in sorted order since the vectors are compared element by
  // element. A folder added there has to be added here too.
  const std::vector<std::string> untouched = {"drive",       "drive/123",   "drive/123/files", "drive/wells",
                                              "drive/wells/files", "folder", "trace.tab"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BinaryRun run = runBinary(c.name, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, c.message);
    EXPECT_EQ(run.leftBehind, untouched);
  }
}

std::string example(const char* file) {
  return testsupport::readWholeFile(fs::path(PUMPCARD_SOURCE_DIR) / "examples" / "steel-normal" / file);
}

// Here the start checks let the run go on and the fault comes in the middle of it, hence status 1
// instead of 2. On Linux /dev/full can be opened but refuses every write for lack of space, which
// gives a printer fault without filling a disk.
TEST(FaultCause, AFaultMessageIsFollowedByTheDeviceAndTheSystemsReason) {
  const std::string answers = example("answers.txt");
  const struct {
    const char* name;
    std::string arguments;
    std::string answers;
    std::string lastLine;
    std::string cause;
  } cases[] = {
      {"printer", "--tablet trace.tab --drive-c drive --printer /dev/full --plotter plot.hpgl", answers,
       "Error 27  at pgm-ctr: 201 ", "pumpcard: printer file /dev/full: No space left on device\n"},
      // A drive C without the spreadsheet folder: warned at the start, and
      // named again after the fault.
      {"export", "--tablet trace.tab --drive-c folder --plotter plot.hpgl", answers, "Error 76  at pgm-ctr: 901 ",
       "pumpcard: warning: --drive-c folder has no 123/files folder: the spreadsheet export would end with error "
       "76\npumpcard: warning: --drive-c folder has no wells/files folder: the plotter run would end with error "
       "76\npumpcard: drive C: no folder C:\\123\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The prefix keeps the "printer" run apart from the one of the same name in the test above.
    // The example's own trace replaces the default one, whose second line would stop the program
    // at once.
    const BinaryRun run = runBinary(std::string("fault-") + c.name, c.arguments, example("trace.tab"), c.answers);
    EXPECT_EQ(run.status, 1);
    std::string transcript = testsupport::readWholeFile(run.folder / "transcript.txt");
    while (!transcript.empty() && transcript.back() == '\n') transcript.pop_back();
    // Only newlines were stripped, so the space that ends the expected line still counts. With a
    // single line find_last_of gives npos, and npos + 1 wraps to 0, which takes the whole text.
    EXPECT_EQ(transcript.substr(transcript.find_last_of('\n') + 1), c.lastLine);
    EXPECT_EQ(run.errors, c.cause);
  }
}

}  // namespace
}  // namespace pumpcard
