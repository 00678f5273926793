#include "app/analyse_command.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/folder_lock.h"
#include "platform/stop_signals.h"
#include "results/well_results.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

/// The files of a well's folder as this run leaves it: every output of an
/// analysed well, or only the result of a failed one, which says why.
FolderFiles wellFolderFiles(const WellOutcome& outcome, bool plots) {
  FolderFiles files;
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
bool writeWellFolder(FolderAside& aside, const fs::path& folder, WellOutcome& outcome, bool plots) {
  const FileWrite written = aside.replace(folder, wellFolderFiles(outcome, plots));
  if (written.failure.empty()) return false;
  if (outcome.analysis) {
    outcome.failure = written.failure;
    outcome.analysis.reset();
    if (aside.replace(folder, wellFolderFiles(outcome, plots)).failure.empty()) {
      return isNoRoomError(written.error);
    }
  }
  withdrawFolder(folder);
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

/// A well done: its summary row, the lines for standard error, and whether
/// the write of its folder was refused for want of room.
struct FinishedWell {
  SummaryRow row;
  std::string message;
  bool noRoom = false;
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

/// Analyses one well and writes its folder through the worker's folder
/// aside; never throws.
FinishedWell finishWell(const fs::path& wellFile, FolderAside& aside, const fs::path& folder,
                        const AnalyseOptions& options, const detail::WellAnalyser& analyse) {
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
    finished.noRoom = writeWellFolder(aside, folder, outcome, options.plots);
    finished.message = wellMessage(outcome);
    finished.row = summaryRow(outcome);
  } catch (const std::exception& error) {
    // The writing itself threw (no memory left for a result file).
    const WellOutcome outcome = stoppedOutcome(wellFile, error.what());
    finished.message = wellMessage(outcome);
    finished.row = summaryRow(outcome);
  }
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
bool appendSummaryRow(SummaryFiles& summary, const SummaryRow& row) {
  if (!summary.failure.failure.empty()) return false;
  const std::uint64_t csvLength = summary.csv.length();
  FileWrite written = summary.csv.append(summaryCsvLine(row));
  if (written.failure.empty()) {
    written = summary.json.append((summary.rows == 0 ? "  " : ",\n  ") + summaryJsonObject(row));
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
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  constexpr int kWidth = 30;
  const int filled = total == 0 ? kWidth : static_cast<int>(kWidth * done / total);
  char line[200];
  std::snprintf(line, sizeof line, "\r[%-*s] %zu/%zu wells, %.1f wells/s, %s left ", kWidth,
                std::string(static_cast<std::size_t>(filled), '#').c_str(), done, total, rate,
                rate > 0 ? durationText(static_cast<double>(total - done) / rate).c_str() : "?");
  std::cerr << line << std::flush;
}

}  // namespace

std::string analyseUsageText() {
  return "usage: pumpcard analyse [--out DIR] [--jobs N] [--plots svg|none] [--motion card|crank] "
         "WELL.toml|FOLDER ...\n"
         "  --out DIR      where each well's folder and the summary go (default pumpcard-out)\n"
         "  --jobs N       wells analysed at once (default: the number of cores)\n"
         "  --plots svg    card.svg and torque.svg for each well (default); none: no plots\n"
         "  --motion card  the card's own times for the motion (default when it has times);\n"
         "  --motion crank the harmonic crank model of the interactive program\n"
         "A FOLDER stands for every *.toml in it.\n";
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
    } else if (argument == "--motion" && hasValue) {
      const std::string& text = value();
      if (text != "card" && text != "crank") {
        parsed.error = "--motion takes card or crank, not \"" + text + "\"";
        return parsed;
      }
      options.motion = text == "card" ? MotionSource::Card : MotionSource::Crank;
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

std::vector<fs::path> wellFilesOf(const std::vector<fs::path>& inputs) {
  std::vector<fs::path> files;
  for (const fs::path& input : inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      files.push_back(input);
      continue;
    }
    std::vector<fs::path> folder;
    for (fs::directory_iterator it(input, error); !error && it != fs::directory_iterator(); it.increment(error)) {
      if (it->path().extension() == ".toml" && !it->is_directory(error)) folder.push_back(it->path());
    }
    std::sort(folder.begin(), folder.end());
    files.insert(files.end(), folder.begin(), folder.end());
  }
  return files;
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

int runAnalyse(const AnalyseOptions& options) { return detail::runAnalyseWith(options, analyseWellFile); }

namespace {

/// How a batch ended early, for its last message and exit status.
std::string stopText(std::size_t done, std::size_t total) {
  return " after " + std::to_string(done) + " of " + std::to_string(total) + " wells";
}

}  // namespace

int detail::runAnalyseWith(const AnalyseOptions& options, const WellAnalyser& analyse) {
  const std::vector<fs::path> wellFiles = wellFilesOf(options.inputs);
  if (wellFiles.empty()) {
    std::cerr << "pumpcard analyse: no *.toml well file in the folders given\n";
    return 2;
  }
  const std::vector<std::string> folders = wellFolderNames(wellFiles);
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

  // The summary is written row by row in the order of the input while the
  // wells run in any order: a finished row waits only for the rows before
  // it, and no well starts more than a window of rows ahead of the last one
  // written, so memory stays bounded however many wells there are. A stop
  // (a signal, a full disk) starts no new well; the wells under way finish,
  // so the rows written are those of the first wells, with no gap.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs =
      std::min<std::size_t>(options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores, wellFiles.size());
  const std::size_t window = 4 * jobs + 16;
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  const auto start = std::chrono::steady_clock::now();

  std::mutex lock;
  std::condition_variable rowWritten;
  std::size_t next = 0;
  std::size_t written = 0;
  std::size_t finished = 0;
  std::size_t failed = 0;
  std::string stopReason;  // why the outputs can take no more: no room, or the summary refused
  std::map<std::size_t, FinishedWell> waiting;
  auto stopping = [&] { return StopRequests::requested() != 0 || !stopReason.empty(); };

  auto worker = [&]() {
    FolderAside aside(options.out);
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock<std::mutex> guard(lock);
        rowWritten.wait(guard, [&] { return stopping() || next >= wellFiles.size() || next < written + window; });
        if (stopping() || next >= wellFiles.size()) return;
        index = next++;
      }
      FinishedWell done = finishWell(wellFiles[index], aside, options.out / folders[index], options, analyse);

      std::lock_guard<std::mutex> guard(lock);
      ++finished;
      if (done.noRoom && stopReason.empty()) stopReason = "no room left for the outputs";
      waiting.emplace(index, std::move(done));
      while (!waiting.empty() && waiting.begin()->first == written) {
        const FinishedWell& row = waiting.begin()->second;
        if (!appendSummaryRow(summary, row.row)) {
          if (stopReason.empty()) {
            std::cerr << "pumpcard analyse: " << summary.failure.failure << "\n";
            stopReason = isNoRoomError(summary.failure.error) ? "no room left for the outputs" : "the summary is refused";
          }
          break;
        }
        if (row.row.values[1] != "ok") ++failed;
        if (!row.message.empty()) {
          if (terminal) std::cerr << "\r\033[K";
          std::cerr << row.message;
        }
        waiting.erase(waiting.begin());
        ++written;
      }
      if (terminal) showProgress(finished, wellFiles.size(), start);
      rowWritten.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < jobs; ++k) threads.emplace_back(worker);
  for (std::thread& thread : threads) thread.join();
  if (terminal) std::cerr << "\n";

  const FileWrite committed = commitSummary(summary, options.out);
  if (!committed.failure.empty()) {
    std::cerr << "pumpcard analyse: " << committed.failure << "; no summary written\n";
    return 2;
  }
  if (const int signal = StopRequests::requested(); signal != 0 && written < wellFiles.size()) {
    std::cerr << "pumpcard analyse: interrupted" << stopText(written, wellFiles.size()) << " ("
              << (signal == SIGINT ? "SIGINT" : "SIGTERM") << "); the summary holds those\n";
    return 130;
  }
  if (!stopReason.empty()) {
    // The well or the summary that met it has said which file and why.
    if (written < wellFiles.size()) {
      std::cerr << "pumpcard analyse: " << stopReason << ": stopped" << stopText(written, wellFiles.size())
                << "; the summary holds those\n";
    }
    return 2;
  }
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
    std::cerr << "pumpcard analyse: " << parsed.error << "\n" << analyseUsageText();
    return 2;
  }
  return runAnalyse(*parsed.options);
}

}  // namespace pumpcard
