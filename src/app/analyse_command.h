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
  std::optional<MotionSource> motion;
  std::vector<std::filesystem::path> inputs;  ///< well files and folders of well files
};

/// The options of `pumpcard analyse ARGS`, or the usage error.
struct AnalyseCommandLine {
  std::optional<AnalyseOptions> options;
  std::string error;
};
AnalyseCommandLine parseAnalyseArguments(const std::vector<std::string>& arguments);

std::string analyseUsageText();

/// The well files of the inputs in the order given: a folder stands for its
/// `*.toml` files in name order. A path that is neither is kept, so that its
/// well fails with its own message.
std::vector<std::filesystem::path> wellFilesOf(const std::vector<std::filesystem::path>& inputs);

/// The folder of each well under the output folder, in input order: the well
/// file's stem; where several files share a stem, each is prefixed with its
/// folder ("steel-normal-well"), and names still repeated get "-2", "-3".
/// Names are told apart as a file system that ignores case would: "Well"
/// and "well" are "Well" and "well-2". A name is never one of the batch's
/// own files ("summary.csv" becomes "summary.csv-2") nor hidden (a leading
/// "." becomes "_"), so no well's folder stands in the summary's place or
/// among the names of files written aside.
std::vector<std::string> wellFolderNames(const std::vector<std::filesystem::path>& wellFiles);

/// The names the batch itself writes in the output folder.
inline constexpr const char* kSummaryCsvName = "summary.csv";
inline constexpr const char* kSummaryJsonName = "summary.json";
inline constexpr const char* kOutputLockName = ".pumpcard-analyse.lock";

/// Runs the batch; returns the exit status: 0 all analysed, 1 any well
/// failed, 2 the output folder could not be made or written, is held by
/// another run, or its disk filled up, 130 stopped by SIGINT or SIGTERM.
/// Whenever it stops early, the summary holds the rows of the wells done.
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
