#pragma once
// `pumpcard analyse`: many wells from their digital cards, each in a folder
// of its own under the output folder, with the summary of the batch.

#include <filesystem>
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
  std::string db;  ///< the card history every analysed card is stored in: an SQLite path or a postgresql:// URL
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
std::vector<std::string> wellFolderNames(const std::vector<std::filesystem::path>& wellFiles);

/// Runs the batch; returns the exit status: 0 all analysed, 1 any well
/// failed (a card the history could not store too), 2 the output folder
/// could not be made or written or the history could not be opened.
int runAnalyse(const AnalyseOptions& options);

/// The whole command, from its arguments (after "analyse").
int runAnalyseCommand(const std::vector<std::string>& arguments);

}  // namespace pumpcard
