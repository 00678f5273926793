#pragma once
// `pumpcard analyse`: many wells from their digital cards, each in a folder
// of its own under the output folder, with the summary of the batch.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "digital/card_analysis.h"

namespace pumpcard {

struct AnalyseOptions {
  std::filesystem::path out = "pumpcard-out";
  int jobs = 0;  ///< 0: the number of cores
  bool plots = true;
  bool html = false;  ///< index.html over the wells and a page in each well's folder
  std::optional<MotionSource> motion;
  DownholeMethod method = DownholeMethod::Wave;
  std::vector<std::filesystem::path> inputs;  ///< well files and folders of well files
};

/// The options of `pumpcard analyse ARGS`, or the usage error.
struct AnalyseCommandLine {
  std::optional<AnalyseOptions> options;
  std::string error;
};
AnalyseCommandLine parseAnalyseArguments(const std::vector<std::string>& arguments);

std::string analyseUsageText();

/// A well file found among the inputs, and the name its folder under the
/// output folder starts from (a later well of the same name gets "-2").
struct FoundWellFile {
  std::filesystem::path file;
  std::string folderName;
};

/// The walk over the inputs, one well file at a time, so that a fleet of a
/// million wells is never a list in memory: only the folders being walked
/// are held, each as its listing.
struct WellFileWalk {
  struct OpenFolder {
    std::filesystem::path path;
    std::string prefix;  ///< the folder's path below the input, "north-" for north/
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;
    std::size_t nextFile = 0;
    std::size_t nextFolder = 0;
  };
  std::vector<std::filesystem::path> inputs;
  std::vector<std::string> fileNames;  ///< by input: the folder name of a file given, "" for a folder
  std::size_t nextInput = 0;
  std::vector<OpenFolder> open;        ///< the folders of the current input being walked, outermost first
  std::size_t foundInInput = 0;
  std::vector<std::filesystem::path> emptyFolders;  ///< folders given that held no well file
};

/// Starts the walk over the inputs in the order given. A folder stands for
/// its `*.toml` files and those of its sub-folders, a folder's files in name
/// order, then its sub-folders in name order; names starting with "." and
/// links to folders are passed over. A path that is not a folder is kept,
/// so that its well fails with its own message.
WellFileWalk startWellFileWalk(const std::vector<std::filesystem::path>& inputs);

/// The next well file of the walk, or nothing at its end. A well found in a
/// folder is named by its path below that folder ("north/smith-4.toml":
/// "north-smith-4"); a file given by its name as wellFolderNames says.
std::optional<FoundWellFile> nextWellFile(WellFileWalk& walk);

/// The folder of each well under the output folder, in input order: the well
/// file's stem; where several files share a stem, each is prefixed with its
/// folder ("steel-normal-well"), and names still repeated get "-2", "-3".
/// Names are told apart as a file system that ignores case would: "Well"
/// and "well" are "Well" and "well-2". A name is never one of the batch's
/// own files ("summary.csv" becomes "summary.csv-2") nor hidden (a leading
/// "." becomes "_"), so no well's folder stands in the summary's place or
/// among the names of files written aside.
std::vector<std::string> wellFolderNames(const std::vector<std::filesystem::path>& wellFiles);


/// The line that says no well file was found, naming the folders looked in.
std::string noWellFileText(const std::vector<std::filesystem::path>& folders);

/// The progress line of a batch on a terminal `columns` wide, without its
/// leading carriage return: always shorter than the width, so that it never
/// wraps; the bar takes what the figures leave, up to 30 characters.
std::string progressLine(std::size_t done, std::size_t total, double seconds, int columns);

/// The names the batch itself writes in the output folder.
inline constexpr const char* kSummaryCsvName = "summary.csv";
inline constexpr const char* kSummaryJsonName = "summary.json";
inline constexpr const char* kOutputLockName = ".pumpcard-analyse.lock";

/// Runs the batch; returns the exit status: 0 all analysed, 1 any well
/// failed, 2 no well file, the output folder could not be made or written,
/// is held by another run, or its disk filled up, 130 stopped by SIGINT or
/// SIGTERM. Whenever it stops early, the summary holds the rows of the wells
/// done. A whole batch ends with the tally on standard output ("420 ok, 2
/// failed; summary in out/summary.csv") and, when the output folder holds
/// wells of an earlier run that this one did not write, a notice naming them
/// (they are left as they are).
int runAnalyse(const AnalyseOptions& options);

namespace detail {
/// The analysis of one well file, which a test replaces to show what the
/// batch does with a well that throws.
using WellAnalyser = std::function<WellOutcome(const std::filesystem::path&, std::optional<MotionSource>)>;
int runAnalyseWith(const AnalyseOptions& options, const WellAnalyser& analyse);
}  // namespace detail

/// The whole command, from its arguments (after "analyse").
int runAnalyseCommand(const std::vector<std::string>& arguments);

}  // namespace pumpcard
