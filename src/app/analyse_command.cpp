#include "app/analyse_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <iterator>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "app/card_record.h"
#include "app/command_line.h"
#include "app/history_command.h"
#include "platform/atomic_file.h"
#include "platform/folder_lock.h"
#include "platform/stop_signals.h"
#include "platform/terminal_size.h"
#include "results/html_report.h"
#include "results/well_results.h"
#include "store/card_store.h"
#include "store/card_writer.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

/// The mark in each well's folder of the run that wrote it: a later well of
/// the same name in the same run takes another folder, and a folder of an
/// earlier run is told apart from this run's. Taking a folder, which the
/// wells do one at a time, marks it with a symbolic link whose text is the
/// run's name, made and read in one step each, so that it stays short; the
/// folder the well's files are swapped in with holds the mark as a file
/// whose bytes are the name.
constexpr const char* kRunMarker = ".pumpcard-run";

/// The files of a well's folder as this run leaves it: every output of an
/// analysed well, or only the result of a failed one, which says why.
FolderFiles wellFolderFiles(const std::string& runId, const WellOutcome& outcome, bool plots, bool html, bool trend) {
  FolderFiles files;
  files.emplace_back(kRunMarker, runId);
  if (html) files.emplace_back(kWellPageName, wellPageHtml(outcome, plots, trend));
  if (outcome.analysis) {
    const CardAnalysis& analysis = *outcome.analysis;
    files.emplace_back("report.prn", analysis.report);
    files.emplace_back("export.prn", analysis.exportFile);
    files.emplace_back("diagnosis.txt", diagnosisText(analysis));
    files.emplace_back("loading.txt", loadingText(analysis));
    if (plots) {
      files.emplace_back("card.svg", cardPlotSvg(analysis));
      files.emplace_back("torque.svg", torquePlotSvg(analysis));
      files.emplace_back("goodman.svg", goodmanPlotSvg(analysis));
    }
  }
  files.emplace_back("result.json", resultJson(outcome));
  return files;
}

/// Replaces the well's folder with this run's files, all together. An
/// analysed well whose files cannot all be written fails: its folder then
/// keeps only the result that says why, or, when not even that can be
/// written, goes, so that nothing of an earlier run stands as this run's.
/// Returns whether a write was refused for want of room on the disk.
bool writeWellFolder(FolderAside& aside, const fs::path& out, const std::string& folder, const std::string& runId,
                     WellOutcome& outcome, bool plots, bool html, bool trend) {
  const FileWrite written = aside.replace(folder, wellFolderFiles(runId, outcome, plots, html, trend));
  if (written.failure.empty()) return false;
  if (outcome.analysis) {
    outcome.failure = written.failure;
    outcome.analysis.reset();
    if (aside.replace(folder, wellFolderFiles(runId, outcome, plots, html, trend)).failure.empty()) {
      return isNoRoomError(written.error);
    }
  }
  withdrawFolder(out / folder);
  return isNoRoomError(written.error);
}

/// A text of outside origin cut to a length fit for one line of a message.
std::string shortened(const std::string& text, std::size_t most = 200) {
  return text.size() <= most ? text : text.substr(0, most) + "...";
}

/// The outcome of a well whose analysis ended by an exception: whatever a
/// worker meets is that well's failure, never the end of the batch.
WellOutcome stoppedOutcome(const fs::path& wellFile, const std::string& what) {
  WellOutcome outcome;
  outcome.wellFile = wellFile;
  outcome.name = wellFile.stem().string();
  outcome.failure = wellFile.string() + ": the analysis stopped: " + shortened(what);
  return outcome;
}

/// A well done: whether it was analysed, its summary texts (made before the
/// lock is taken, so that the wells wait on each other only to write them),
/// the lines for standard error, and whether the write of its folder was
/// refused for want of room.
struct FinishedWell {
  bool ok = false;
  std::string csvLine;
  std::string jsonObject;
  std::string message;
  bool noRoom = false;
  std::optional<FleetRow> fleet;  ///< its row of the index, with --html
  std::string historyWellId;      ///< the well its card is stored under, when queued for the history
  fs::path folder;
};


/// The message lines of a well for standard error, each naming the well: a
/// failure that does not begin with the well file (a fault of the analysis,
/// "Error 6 at pgm-ctr: 603") is given it.
std::string wellMessage(const WellOutcome& outcome) {
  std::string message;
  if (!outcome.failure.empty()) {
    const std::string file = outcome.wellFile.string();
    const bool named = !file.empty() && outcome.failure.compare(0, file.size(), file) == 0;
    message = "pumpcard analyse: " + (named ? "" : file + ": ") + outcome.failure + "\n";
  }
  for (const std::string& warning : outcome.warnings) message += "pumpcard analyse: warning: " + warning + "\n";
  return message;
}

/// The summary texts and message of a well's outcome, and its row of the
/// index when there is one.
void finishRow(FinishedWell& finished, const WellOutcome& outcome, const std::string& folder, bool html) {
  if (html) finished.fleet = fleetRow(outcome, folder);
  const SummaryRow row = summaryRow(outcome);
  finished.ok = outcome.analysis.has_value();
  finished.csvLine = summaryCsvLine(row);
  finished.jsonObject = summaryJsonObject(row);
  finished.message = wellMessage(outcome);
}

/// Analyses one well and writes its folder through the worker's folder
/// aside; never throws.
/// The connections a batch stores through into a PostgreSQL history.
constexpr int kPostgresWriters = 4;

/// The whole text of a file; nothing when it cannot be read.
std::optional<std::string> wholeText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Read in one piece: a result file is a hundred kilobytes or more.
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

/// Queues an analysed well's card for the history: the result.json just
/// written into its folder, byte for byte, and its card file as read; the
/// id it is stored under into `wellId`. Returns the failure to read either,
/// or "".
std::string queueForHistory(CardWriter& history, WellOutcome& outcome, const fs::path& folder, UtcTime runTime,
                            std::string& wellId) {
  const std::optional<std::string> result = wholeText(folder / "result.json");
  const std::optional<std::string> card = wholeText(outcome.analysis->well.card);
  if (!result || !card) {
    return "cannot read " + (result ? outcome.analysis->well.card : folder / "result.json").string() +
           " for the card history";
  }
  StoredCard stored = storedCardOf(outcome, *result, *card, runTime, outcome.warnings);
  wellId = stored.wellId;
  history.add(std::move(stored), outcome.wellFile.string());
  return "";
}

/// Whether a well's page shows its trend from the history: written once the
/// batch's cards are stored, so that it has every card of the batch.
bool wellTrend(const AnalyseOptions& options) { return options.html && options.plots && !options.db.empty(); }

/// Writes each well's trend.svg beside its page from the history, once for
/// every well, whose cards may stand in several folders; says on standard
/// error which could not be written.
void writeWellTrends(const std::string& db, const std::map<std::string, std::vector<fs::path>>& folders) {
  if (folders.empty()) return;
  OpenedCardStore opened = openCardStore(db, OpenMode::ExistingOnly);
  if (!opened.store) {
    std::cerr << "pumpcard analyse: no trend plots: " << opened.failure << "\n";
    return;
  }
  for (const auto& [wellId, wellFolders] : folders) {
    const CardHistory history = cardHistory(*opened.store, wellId, std::nullopt, std::nullopt);
    for (const fs::path& folder : wellFolders) {
      const std::string failure =
          history.failure.empty() ? writeTrendPlot(history.cards, wellId, folder) : history.failure;
      if (!failure.empty()) std::cerr << "pumpcard analyse: no trend plot in " << folder.string() << ": " << failure << "\n";
    }
  }
}

FinishedWell finishWell(const fs::path& wellFile, FolderAside& aside, const std::string& folder,
                        const std::string& runId, const AnalyseOptions& options, const detail::WellAnalyser& analyse,
                        CardWriter* history, UtcTime runTime) {
  FinishedWell finished;
  try {
    WellOutcome outcome;
    try {
      outcome = analyse(wellFile, options.motion);
    } catch (const std::exception& error) {
      outcome = stoppedOutcome(wellFile, error.what());
    } catch (...) {
      outcome = stoppedOutcome(wellFile, "an unknown exception");
    }
    finished.noRoom =
        writeWellFolder(aside, options.out, folder, runId, outcome, options.plots, options.html, wellTrend(options));
    if (history && outcome.analysis) {
      const fs::path path = options.out / folder;
      if (const std::string failure = queueForHistory(*history, outcome, path, runTime, finished.historyWellId);
          !failure.empty()) {
        outcome.warnings.push_back(failure);
      }
      finished.folder = path;
    }
    finishRow(finished, outcome, folder, options.html);
  } catch (const std::exception& error) {
    // The writing itself threw (no memory left for a result file).
    finishRow(finished, stoppedOutcome(wellFile, error.what()), folder, options.html);
  }
  return finished;
}

/// A well whose folder could not be had: its failure, not analysed.
FinishedWell unclaimedWell(const fs::path& wellFile, const std::string& failure, const std::string& folder, bool html) {
  WellOutcome outcome;
  outcome.wellFile = wellFile;
  outcome.name = wellFile.stem().string();
  outcome.failure = failure;
  FinishedWell finished;
  finishRow(finished, outcome, folder, html);
  return finished;
}

/// The summary files written aside while the rows come, in input order, and
/// put in place at the end whatever stopped the batch, with the rows done.
/// A row that cannot be written whole is taken back from both files, so
/// they always hold the same whole rows and the JSON can still be closed.
struct SummaryFiles {
  FileAside csv;
  FileAside json;
  std::size_t rows = 0;
  FileWrite failure;  ///< the first row that could not be written
};

FileWrite openSummary(SummaryFiles& summary, const fs::path& out) {
  FileWrite opened = summary.csv.open(out / kSummaryCsvName);
  if (opened.failure.empty()) opened = summary.json.open(out / kSummaryJsonName);
  if (opened.failure.empty()) opened = summary.csv.append(summaryCsvHeader());
  if (opened.failure.empty()) opened = summary.json.append("[\n");
  return opened;
}

/// Appends a row to both files; false once they can take no more.
bool appendSummaryRow(SummaryFiles& summary, const FinishedWell& row) {
  if (!summary.failure.failure.empty()) return false;
  const std::uint64_t csvLength = summary.csv.length();
  FileWrite written = summary.csv.append(row.csvLine);
  if (written.failure.empty()) {
    written = summary.json.append((summary.rows == 0 ? "  " : ",\n  ") + row.jsonObject);
    if (!written.failure.empty()) summary.csv.truncate(csvLength);
  }
  if (!written.failure.empty()) {
    summary.failure = written;
    return false;
  }
  ++summary.rows;
  return true;
}

/// Closes the JSON and puts both files in place. When they cannot be, the
/// summaries of an earlier run are removed too, so that none stands beside
/// this run's folders as if it were theirs.
FileWrite commitSummary(SummaryFiles& summary, const fs::path& out) {
  FileWrite written = summary.json.append(summary.rows == 0 ? "]\n" : "\n]\n");
  if (written.failure.empty()) written = summary.csv.commit();
  if (written.failure.empty()) written = summary.json.commit();
  if (!written.failure.empty()) {
    summary.csv.abandon();
    summary.json.abandon();
    std::error_code ignored;
    fs::remove(out / kSummaryCsvName, ignored);
    fs::remove(out / kSummaryJsonName, ignored);
  }
  return written;
}

/// Makes the output folder and takes it for this run: one run an output
/// folder, so that two never tear one summary or mix one well's files; the
/// part files of runs that were killed go. Returns the refusal, or "".
std::string takeOutputFolder(const fs::path& out, FolderLock& lock) {
  std::error_code error;
  fs::create_directories(out, error);
  if (error || !fs::is_directory(out, error)) {
    return "cannot make the output folder " + out.string() + ": " +
           (error ? error.message() : std::string("it is a file, not a folder"));
  }
  if (!lock.take(out, kOutputLockName)) {
    return (lock.failure().starts_with("in use by") ? "the output folder " + out.string() + " is "
                                                    : "cannot write in the output folder " + out.string() + ": ") +
           lock.failure();
  }
  removeStaleParts(out);
  return "";
}

std::string durationText(double seconds) {
  if (!(seconds >= 0) || seconds > 1e7) return "?";
  const long whole = static_cast<long>(seconds + 0.5);
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
  return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

/// The progress line on a terminal: wells done, the rate, the time left.
void showProgress(std::size_t done, std::size_t total, std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The rest of the line is cleared, for a line shorter than the last.
  std::cerr << "\r" << progressLine(done, total, seconds, terminalSize(STDERR_FILENO).columns) << "\033[K"
            << std::flush;
}


/// A name for this run no other run has: the time, the process and a
/// random number.
std::string newRunId() {
  std::random_device random;
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  char text[80];
  std::snprintf(text, sizeof text, "run-%llx-%lx-%08x%08x", static_cast<unsigned long long>(now),
                static_cast<long>(::getpid()), random(), random());
  return text;
}

/// The run a folder's mark names: `marker`, a path from the folder open as
/// `from` (AT_FDCWD: the working folder); "" when it names none. `there`
/// says whether a mark of either kind was found. The mark of a folder
/// swapped in whole, a file, is the one most often met, so it is tried first.
std::string runMarkerAt(int from, const char* marker, bool& there) {
  char id[128];
  ssize_t size = -1;
  const int file = ::openat(from, marker, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (file >= 0) {
    size = ::read(file, id, sizeof id);
    ::close(file);
    there = true;
  } else if (errno == ELOOP) {
    size = ::readlinkat(from, marker, id, sizeof id);
    there = true;
  } else {
    there = false;
  }
  return size > 0 && static_cast<std::size_t>(size) < sizeof id ? std::string(id, static_cast<std::size_t>(size)) : "";
}

std::string runMarkerOf(const fs::path& folder) {
  bool there = false;
  return runMarkerAt(AT_FDCWD, (folder / kRunMarker).c_str(), there);
}

/// The output folder held open while the wells take their folders in it,
/// so that their names are looked up from it, not from the working folder.
struct HeldFolder {
  explicit HeldFolder(const fs::path& path) : descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~HeldFolder() {
    if (descriptor >= 0) ::close(descriptor);
  }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  int descriptor;
};

/// Takes the well's folder for this run: `base`, or `base-2`, `base-3` where
/// this run already took it; returns the name, or "" with `failure` set.
/// Called in the order of the walk, so the names do not depend on the jobs.
/// `outFolder` is `out` held open.
std::string claimWellFolder(int outFolder, const fs::path& out, const std::string& base, const std::string& runId,
                            std::string& failure) {
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    // A folder made now is this run's alone; one that was there may be an
    // earlier run's, or this run's for an earlier well of the same name.
    const bool made = ::mkdirat(outFolder, name.c_str(), 0777) == 0;
    if (!made) {
      const int error = errno;
      struct stat status {};
      if (error != EEXIST || ::fstatat(outFolder, name.c_str(), &status, 0) != 0 || !S_ISDIR(status.st_mode)) {
        failure = "cannot make the folder " + (out / name).string() + ": " + std::strerror(error);
        return "";
      }
    }
    const std::string marker = name + "/" + kRunMarker;
    bool there = false;
    if (!made && runMarkerAt(outFolder, marker.c_str(), there) == runId) continue;
    // An earlier run's mark is replaced; where none was found, one is made,
    // and replaced should one stand there after all.
    bool marked = !there && ::symlinkat(runId.c_str(), outFolder, marker.c_str()) == 0;
    if (!marked && (there || errno == EEXIST)) {
      marked = ::unlinkat(outFolder, marker.c_str(), 0) == 0 && ::symlinkat(runId.c_str(), outFolder, marker.c_str()) == 0;
    }
    if (!marked) {
      failure = "cannot mark " + (out / name).string() + " as this run's: " + std::strerror(errno);
      return "";
    }
    return name;
  }
}

/// The notice for the wells of the output folder that this run did not
/// write (a folder with a result.json and another run's mark, or none),
/// naming the first ten by name; "" when there are none.
std::string earlierWellsNotice(const fs::path& out, const std::string& runId) {
  constexpr std::size_t kNamed = 10;
  std::set<std::string> named;
  std::size_t count = 0;
  std::error_code error;
  for (fs::directory_iterator it(out, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code status;
    if (name.starts_with(".") || !it->is_directory(status) || runMarkerOf(it->path()) == runId) continue;
    if (!fs::exists(it->path() / "result.json", status)) continue;
    ++count;
    named.insert(name);
    if (named.size() > kNamed) named.erase(std::prev(named.end()));
  }
  if (count == 0) return "";
  std::string list;
  for (const std::string& name : named) list += (list.empty() ? "" : ", ") + name;
  if (count > named.size()) list += " and " + std::to_string(count - named.size()) + " more";
  return "pumpcard analyse: notice: " + out.string() + " also holds " + std::to_string(count) +
         (count == 1 ? " well" : " wells") + " of an earlier run that this run did not write: " + list +
         " (left as they are; their rows are not in this summary)\n";
}

/// The listing of one folder of the walk: its well files and sub-folders,
/// each in name order.
WellFileWalk::OpenFolder openFolder(const fs::path& path, std::string prefix) {
  WellFileWalk::OpenFolder folder;
  folder.path = path;
  folder.prefix = std::move(prefix);
  std::error_code error;
  for (fs::directory_iterator it(path, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::path& entry = it->path();
    if (entry.filename().string().starts_with(".")) continue;
    std::error_code status;
    if (it->is_symlink(status) && it->is_directory(status)) continue;
    if (it->is_directory(status)) {
      folder.folders.push_back(entry);
    } else if (entry.extension() == ".toml") {
      folder.files.push_back(entry);
    }
  }
  std::sort(folder.files.begin(), folder.files.end());
  std::sort(folder.folders.begin(), folder.folders.end());
  return folder;
}

/// How many well files the walk will find, for the progress bar.
std::size_t countWellFiles(const std::vector<fs::path>& inputs) {
  WellFileWalk walk = startWellFileWalk(inputs);
  std::size_t count = 0;
  while (nextWellFile(walk)) ++count;
  return count;
}

/// What a batch says at its end: a warning for each folder given that held
/// no well file, the notice of an earlier run's wells, and the tally.
void reportBatchEnd(const fs::path& out, const std::string& runId, const std::vector<fs::path>& emptyFolders,
                    std::size_t ok, std::size_t failed) {
  for (const fs::path& folder : emptyFolders) {
    std::cerr << "pumpcard analyse: warning: " << noWellFileText({folder}) << "\n";
  }
  std::cerr << earlierWellsNotice(out, runId);
  std::cout << ok << " ok, " << failed << " failed; summary in " << (out / "summary.csv").string() << "\n";
}

}  // namespace

std::string analyseUsageText() {
  return "usage: pumpcard analyse [--out DIR] [--jobs N] [--plots svg|none] [--motion card|crank] "
         "[--method wave|characteristics] [--html] [--db PATH|URL] WELL.toml|FOLDER ...\n"
         "  --out DIR      where each well's folder and the summary go (default pumpcard-out)\n"
         "  --jobs N       wells analysed at once (default: the number of cores)\n"
         "  --plots svg    card.svg and torque.svg for each well (default); none: no plots\n"
         "  --motion card  the card's own times for the motion (default when it has times);\n"
         "  --motion crank the harmonic crank model of the interactive program\n"
         "  --method wave  the pump card by the damped wave equation on the card's own times (default);\n"
         "  --method characteristics  by the interactive program's march; every output reads the card chosen\n"
         "  --html         index.html in DIR, one row a well, and a page well.html in each well's folder\n"
         "  --db PATH|URL  store every analysed card in the card history: an SQLite file,\n"
         "                 made when missing, or a postgresql:// URL\n"
         "A FOLDER stands for every *.toml in it and in its sub-folders.\n";
}

AnalyseCommandLine parseAnalyseArguments(const std::vector<std::string>& arguments) {
  AnalyseCommandLine parsed;
  AnalyseOptions options;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    const bool hasValue = k + 1 < arguments.size();
    auto value = [&]() -> const std::string& { return arguments[++k]; };
    if (argument == "--out" && hasValue) {
      options.out = value();
    } else if (argument == "--jobs" && hasValue) {
      const std::string& text = value();
      int jobs = 0;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), jobs);
      if (result.ec != std::errc() || result.ptr != text.data() + text.size() || jobs < 1 || jobs > 1024) {
        parsed.error = "--jobs takes a whole number from 1 to 1024, not \"" + text + "\"";
        return parsed;
      }
      options.jobs = jobs;
    } else if (argument == "--plots" && hasValue) {
      const std::string& text = value();
      if (text != "svg" && text != "none") {
        parsed.error = "--plots takes svg or none, not \"" + text + "\"";
        return parsed;
      }
      options.plots = text == "svg";
    } else if (argument == "--method" && hasValue) {
      const std::string& text = value();
      if (text != "wave" && text != "characteristics") {
        parsed.error = "--method takes wave or characteristics, not \"" + text + "\"";
        return parsed;
      }
      options.method = text == "wave" ? DownholeMethod::Wave : DownholeMethod::Characteristics;
    } else if (argument == "--motion" && hasValue) {
      const std::string& text = value();
      if (text != "card" && text != "crank") {
        parsed.error = "--motion takes card or crank, not \"" + text + "\"";
        return parsed;
      }
      options.motion = text == "card" ? MotionSource::Card : MotionSource::Crank;
    } else if (argument == "--html") {
      options.html = true;
    } else if (argument == "--db" && hasValue) {
      options.db = value();
      if (options.db.empty()) {
        parsed.error = "--db takes the path of an SQLite file or a postgresql:// URL";
        return parsed;
      }
    } else if (argument.rfind("--", 0) == 0) {
      parsed.error = hasValue || argument == "--help" ? "unknown option " + argument : argument + " needs a value";
      return parsed;
    } else {
      options.inputs.emplace_back(argument);
    }
  }
  if (options.inputs.empty()) {
    parsed.error = "no well file or folder given";
    return parsed;
  }
  parsed.options = options;
  return parsed;
}

WellFileWalk startWellFileWalk(const std::vector<fs::path>& inputs) {
  WellFileWalk walk;
  walk.inputs = inputs;
  std::vector<fs::path> files;
  for (const fs::path& input : inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) files.push_back(input);
  }
  const std::vector<std::string> names = wellFolderNames(files);
  std::size_t k = 0;
  for (const fs::path& input : inputs) {
    std::error_code error;
    walk.fileNames.push_back(fs::is_directory(input, error) ? "" : names[k++]);
  }
  return walk;
}

std::optional<FoundWellFile> nextWellFile(WellFileWalk& walk) {
  while (walk.nextInput < walk.inputs.size()) {
    const std::size_t input = walk.nextInput;
    if (!walk.fileNames[input].empty()) {
      ++walk.nextInput;
      return FoundWellFile{walk.inputs[input], walk.fileNames[input]};
    }
    if (walk.open.empty()) walk.open.push_back(openFolder(walk.inputs[input], ""));
    while (!walk.open.empty()) {
      WellFileWalk::OpenFolder& folder = walk.open.back();
      if (folder.nextFile < folder.files.size()) {
        const fs::path& file = folder.files[folder.nextFile++];
        ++walk.foundInInput;
        return FoundWellFile{file, folder.prefix + file.stem().string()};
      }
      if (folder.nextFolder < folder.folders.size()) {
        const fs::path& sub = folder.folders[folder.nextFolder++];
        std::string prefix = folder.prefix + sub.filename().string() + "-";
        walk.open.push_back(openFolder(sub, std::move(prefix)));
        continue;
      }
      walk.open.pop_back();
    }
    if (walk.foundInInput == 0) walk.emptyFolders.push_back(walk.inputs[input]);
    walk.foundInInput = 0;
    ++walk.nextInput;
  }
  return std::nullopt;
}

std::string noWellFileText(const std::vector<fs::path>& folders) {
  std::string names;
  for (std::size_t k = 0; k < folders.size(); ++k) {
    if (k > 0) names += k + 1 == folders.size() ? " or " : ", ";
    names += folders[k].string();
  }
  return "no *.toml well file in " + names + (folders.size() == 1 ? " or its sub-folders" : " or their sub-folders");
}

std::string progressLine(std::size_t done, std::size_t total, double seconds, int columns) {
  if (columns <= 0) columns = 80;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  char figures[160];
  std::snprintf(figures, sizeof figures, " %zu/%zu wells, %.1f wells/s, %s left", done, total, rate,
                rate > 0 && total >= done ? durationText(static_cast<double>(total - done) / rate).c_str() : "?");
  // The cursor stays on the line after its last character, so the line is
  // at most one short of the width.
  const std::size_t room = static_cast<std::size_t>(std::max(columns - 1, 0));
  std::string line;
  const std::size_t figuresSize = std::strlen(figures);
  if (figuresSize + 4 <= room) {
    const std::size_t width = std::min<std::size_t>(30, room - figuresSize - 2);
    const std::size_t filled = total == 0 ? width : std::min(width, width * done / total);
    line = "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "]";
  }
  line += figures;
  if (line.size() > room) line.resize(room);
  return line;
}

namespace {

/// A name as a file system that ignores case compares it.
std::string foldedCase(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

std::vector<std::string> wellFolderNames(const std::vector<fs::path>& wellFiles) {
  auto usable = [](std::string name) {
    if (name.empty() || name == "." || name == "..") return std::string();
    if (name[0] == '.') name[0] = '_';
    return name;
  };
  std::map<std::string, int> stems;
  for (const fs::path& file : wellFiles) ++stems[foldedCase(usable(file.stem().string()))];
  std::vector<std::string> names;
  std::set<std::string> taken = {foldedCase(kSummaryCsvName), foldedCase(kSummaryJsonName)};
  for (const fs::path& file : wellFiles) {
    const std::string stem = usable(file.stem().string());
    // Wells kept one to a folder under the same file name ("smith-4/well.toml")
    // are told apart by their folder.
    const std::string parent = usable(file.parent_path().filename().string());
    std::string base = stem.empty() ? "well" : stem;
    if (stems[foldedCase(stem)] > 1 && !parent.empty()) base = parent + "-" + base;
    std::string name = base;
    for (int n = 2; taken.count(foldedCase(name)) != 0; ++n) name = base + "-" + std::to_string(n);
    taken.insert(foldedCase(name));
    names.push_back(name);
  }
  return names;
}

int runAnalyse(const AnalyseOptions& options) {
  const DownholeMethod method = options.method;
  return detail::runAnalyseWith(options, [method](const fs::path& wellFile, std::optional<MotionSource> motion) {
    return analyseWellFile(wellFile, motion, method);
  });
}

namespace {

/// How a batch ended early, for its last message and exit status.
std::string stopText(std::size_t done, std::size_t total) {
  return " after " + std::to_string(done) + " of " + std::to_string(total) + " wells";
}

}  // namespace

int detail::runAnalyseWith(const AnalyseOptions& options, const WellAnalyser& analyse) {
  WellFileWalk walk = startWellFileWalk(options.inputs);
  std::optional<FoundWellFile> upcoming = nextWellFile(walk);
  if (!upcoming) {
    std::cerr << "pumpcard analyse: " << noWellFileText(walk.emptyFolders) << "\n";
    return 2;
  }
  // The history is opened before any well runs, so that a database that
  // cannot be had stops the batch at once. SQLite has one writer at a time;
  // a PostgreSQL server takes several.
  std::optional<CardWriter> history;
  const UtcTime runTime = utcNow();
  if (!options.db.empty()) {
    std::vector<CardStore> stores;
    for (int k = 0; k < (isPostgresUrl(options.db) ? kPostgresWriters : 1); ++k) {
      OpenedCardStore opened = openCardStore(options.db, OpenMode::CreateIfMissing);
      if (!opened.store) {
        std::cerr << "pumpcard analyse: cannot open the card history: " << opened.failure << "\n";
        return 2;
      }
      stores.push_back(std::move(*opened.store));
    }
    history.emplace(std::move(stores));
  }
  // From here a signal asks for a stop: the batch ends with its summary.
  const StopRequests stopRequests;
  FolderLock outputLock;
  const std::string refusal = takeOutputFolder(options.out, outputLock);
  if (!refusal.empty()) {
    std::cerr << "pumpcard analyse: " << refusal << "\n";
    return 2;
  }
  SummaryFiles summary;
  const FileWrite opened = openSummary(summary, options.out);
  if (!opened.failure.empty()) {
    std::cerr << "pumpcard analyse: " << opened.failure << "\n";
    return 2;
  }
  const std::string runId = newRunId();
  const HeldFolder outFolder(options.out);
  if (outFolder.descriptor < 0) {
    std::cerr << "pumpcard analyse: cannot write in the output folder " << options.out.string() << ": "
              << std::strerror(errno) << "\n";
    return 2;
  }

  // The summary is written row by row in the order of the input while the
  // wells run in any order: a finished row waits only for the rows before
  // it, and no well starts more than a window of rows ahead of the last one
  // written; the inputs are walked as the wells start. So memory stays
  // bounded however many wells there are. A stop (a signal, a full disk)
  // starts no new well; the wells under way finish, so the rows written are
  // those of the first wells, with no gap.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs = options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores;
  const std::size_t window = 4 * jobs + 16;
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  const std::size_t total = terminal ? countWellFiles(options.inputs) : 0;
  const auto start = std::chrono::steady_clock::now();

  std::mutex lock;
  std::condition_variable rowWritten;
  std::size_t next = 0;
  std::size_t written = 0;
  std::size_t finished = 0;
  std::size_t failed = 0;
  std::string stopReason;  // why the outputs can take no more: no room, or the summary refused
  std::map<std::size_t, FinishedWell> waiting;
  // The index needs every row at once: a few hundred bytes and the small
  // drawing of each well.
  std::vector<FleetRow> fleetRows;
  std::map<std::string, std::vector<fs::path>> trendFolders;  // by the well's id in the history
  auto stopping = [&] { return StopRequests::requested() != 0 || !stopReason.empty(); };

  auto worker = [&]() {
    FolderAside aside(options.out);
    for (;;) {
      std::size_t index = 0;
      FoundWellFile found;
      std::string folder;
      std::string claimFailure;
      {
        std::unique_lock<std::mutex> guard(lock);
        rowWritten.wait(guard, [&] { return stopping() || !upcoming || next < written + window; });
        if (stopping() || !upcoming) return;
        index = next++;
        found = std::move(*upcoming);
        upcoming = nextWellFile(walk);
        folder = claimWellFolder(outFolder.descriptor, options.out, found.folderName, runId, claimFailure);
      }
      FinishedWell done = folder.empty() ? unclaimedWell(found.file, claimFailure, found.folderName, options.html)
                                         : finishWell(found.file, aside, folder, runId, options, analyse,
                                                      history ? &*history : nullptr, runTime);

      std::lock_guard<std::mutex> guard(lock);
      ++finished;
      if (done.noRoom && stopReason.empty()) stopReason = "no room left for the outputs";
      waiting.emplace(index, std::move(done));
      while (!waiting.empty() && waiting.begin()->first == written) {
        const FinishedWell& row = waiting.begin()->second;
        if (!appendSummaryRow(summary, row)) {
          if (stopReason.empty()) {
            std::cerr << "pumpcard analyse: " << summary.failure.failure << "\n";
            stopReason = isNoRoomError(summary.failure.error) ? "no room left for the outputs" : "the summary is refused";
          }
          break;
        }
        if (!row.ok) ++failed;
        if (row.fleet) fleetRows.push_back(std::move(*row.fleet));
        if (wellTrend(options) && !row.historyWellId.empty()) trendFolders[row.historyWellId].push_back(row.folder);
        if (!row.message.empty()) {
          if (terminal) std::cerr << "\r\033[K";
          std::cerr << row.message;
        }
        waiting.erase(waiting.begin());
        ++written;
      }
      if (terminal) showProgress(finished, std::max(total, finished), start);
      rowWritten.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < jobs; ++k) threads.emplace_back(worker);
  for (std::thread& thread : threads) thread.join();
  if (terminal) std::cerr << "\n";
  // The cards queued are stored before the batch ends, whatever stopped it.
  if (history) {
    const std::vector<std::string> unstored = history->finish();
    for (const std::string& failure : unstored) std::cerr << "pumpcard analyse: " << failure << "\n";
    failed += unstored.size();
    writeWellTrends(options.db, trendFolders);
  }

  const FileWrite committed = commitSummary(summary, options.out);
  if (!committed.failure.empty()) {
    std::cerr << "pumpcard analyse: " << committed.failure << "; no summary written\n";
    return 2;
  }
  // The index of the wells the summary holds; an index of an earlier run
  // would link to pages this run removed.
  const fs::path indexPath = options.out / "index.html";
  if (options.html) {
    const std::string failure = writeFileAtomically(indexPath, fleetIndexHtml(fleetRows));
    if (!failure.empty()) {
      std::cerr << "pumpcard analyse: " << failure << "\n";
      return 2;
    }
  } else {
    std::error_code ignored;
    fs::remove(indexPath, ignored);
  }
  const bool whole = !upcoming && waiting.empty();
  if (const int signal = StopRequests::requested(); signal != 0 && !whole) {
    std::cerr << "pumpcard analyse: interrupted" << stopText(written, countWellFiles(options.inputs)) << " ("
              << (signal == SIGINT ? "SIGINT" : "SIGTERM") << "); the summary holds those\n";
    return 130;
  }
  if (!stopReason.empty()) {
    // The well or the summary that met it has said which file and why.
    if (!whole) {
      std::cerr << "pumpcard analyse: " << stopReason << ": stopped" << stopText(written, countWellFiles(options.inputs))
                << "; the summary holds those\n";
    }
    return 2;
  }
  reportBatchEnd(options.out, runId, walk.emptyFolders, written - failed, failed);
  return failed > 0 ? 1 : 0;
}

int runAnalyseCommand(const std::vector<std::string>& arguments) {
  if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end() ||
      std::find(arguments.begin(), arguments.end(), "-h") != arguments.end()) {
    std::cout << analyseUsageText();
    return 0;
  }
  const AnalyseCommandLine parsed = parseAnalyseArguments(arguments);
  if (!parsed.options) {
    std::cerr << usageErrorLine("analyse", parsed.error);
    return 2;
  }
  return runAnalyse(*parsed.options);
}

}  // namespace pumpcard
