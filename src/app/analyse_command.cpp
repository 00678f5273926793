#include "app/analyse_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "app/command_line.h"
#include "results/well_results.h"
#include "platform/atomic_file.h"
#include "platform/terminal_size.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

/// The files a well's folder may hold; those a run does not write are
/// removed, so that nothing of an earlier run stays beside a failure.
const char* const kWellFiles[] = {"report.prn", "export.prn", "result.json", "card.svg", "torque.svg",
                                  "goodman.svg", "diagnosis.txt", "loading.txt"};

/// Writes the outputs of one well into its folder; returns the first
/// failure to write, or "".
std::string writeWellOutputs(const fs::path& folder, const WellOutcome& outcome, bool plots) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "cannot make the folder " + folder.string() + ": " + error.message();
  std::map<std::string, std::string> files;
  files["result.json"] = resultJson(outcome);
  if (outcome.analysis) {
    const CardAnalysis& analysis = *outcome.analysis;
    files["report.prn"] = analysis.report;
    files["export.prn"] = analysis.exportFile;
    files["diagnosis.txt"] = diagnosisText(analysis);
    files["loading.txt"] = loadingText(analysis);
    if (plots) {
      files["card.svg"] = cardPlotSvg(analysis);
      files["torque.svg"] = torquePlotSvg(analysis);
      files["goodman.svg"] = goodmanPlotSvg(analysis);
    }
  }
  for (const char* name : kWellFiles) {
    const auto file = files.find(name);
    if (file == files.end()) {
      fs::remove(folder / name, error);
      continue;
    }
    const std::string failure = writeFileAtomically(folder / name, file->second);
    if (!failure.empty()) return failure;
  }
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

/// The mark in each well's folder of the run that wrote it: a later well of
/// the same name in the same run takes another folder, and a folder of an
/// earlier run is told apart from this run's. The mark is a symbolic link
/// whose text is the run's name, made and read in one step each, so that
/// taking a folder, which the wells do one at a time, stays short.
constexpr const char* kRunMarker = ".pumpcard-run";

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

std::string runMarkerOf(const fs::path& folder) {
  char id[128];
  const ssize_t size = ::readlink((folder / kRunMarker).c_str(), id, sizeof id);
  return size > 0 && static_cast<std::size_t>(size) < sizeof id ? std::string(id, static_cast<std::size_t>(size)) : "";
}

/// Takes the well's folder for this run: `base`, or `base-2`, `base-3` where
/// this run already took it; returns the name, or "" with `failure` set.
/// Called in the order of the walk, so the names do not depend on the jobs.
std::string claimWellFolder(const fs::path& out, const std::string& base, const std::string& runId,
                            std::string& failure) {
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    const fs::path folder = out / name;
    // A folder made now is this run's alone; one that was there may be an
    // earlier run's, or this run's for an earlier well of the same name.
    std::error_code error;
    const bool made = fs::create_directory(folder, error);
    if (error) {
      failure = "cannot make the folder " + folder.string() + ": " + error.message();
      return "";
    }
    if (!made && runMarkerOf(folder) == runId) continue;
    const fs::path marker = folder / kRunMarker;
    bool marked = ::symlink(runId.c_str(), marker.c_str()) == 0;
    if (!marked && errno == EEXIST) marked = ::unlink(marker.c_str()) == 0 && ::symlink(runId.c_str(), marker.c_str()) == 0;
    if (!marked) {
      failure = "cannot mark " + folder.string() + " as this run's: " + std::strerror(errno);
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
    if (name.starts_with(".") || !it->is_directory(status) || !fs::exists(it->path() / "result.json", status)) continue;
    if (runMarkerOf(it->path()) == runId) continue;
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
         "WELL.toml|FOLDER ...\n"
         "  --out DIR      where each well's folder and the summary go (default pumpcard-out)\n"
         "  --jobs N       wells analysed at once (default: the number of cores)\n"
         "  --plots svg    card.svg and torque.svg for each well (default); none: no plots\n"
         "  --motion card  the card's own times for the motion (default when it has times);\n"
         "  --motion crank the harmonic crank model of the interactive program\n"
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

std::vector<std::string> wellFolderNames(const std::vector<fs::path>& wellFiles) {
  auto usable = [](std::string name) { return name.empty() || name == "." || name == ".." ? std::string() : name; };
  std::map<std::string, int> stems;
  for (const fs::path& file : wellFiles) ++stems[usable(file.stem().string())];
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const fs::path& file : wellFiles) {
    const std::string stem = usable(file.stem().string());
    // Wells kept one to a folder under the same file name ("smith-4/well.toml")
    // are told apart by their folder.
    const std::string parent = usable(file.parent_path().filename().string());
    std::string base = stem.empty() ? "well" : stem;
    if (stems[stem] > 1 && !parent.empty()) base = parent + "-" + base;
    std::string name = base;
    for (int n = 2; taken.count(name) != 0; ++n) name = base + "-" + std::to_string(n);
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

int runAnalyse(const AnalyseOptions& options) {
  WellFileWalk walk = startWellFileWalk(options.inputs);
  std::optional<FoundWellFile> upcoming = nextWellFile(walk);
  if (!upcoming) {
    std::cerr << "pumpcard analyse: " << noWellFileText(walk.emptyFolders) << "\n";
    return 2;
  }
  std::error_code error;
  fs::create_directories(options.out, error);
  if (error || !fs::is_directory(options.out, error)) {
    std::cerr << "pumpcard analyse: cannot make the output folder " << options.out.string() << ": "
              << error.message() << "\n";
    return 2;
  }
  const std::string runId = newRunId();

  // The summary is written row by row in the order of the input while the
  // wells run in any order: a finished row waits only for the rows before
  // it, and no well starts more than a window of rows ahead of the last one
  // written; the inputs are walked as the wells start. So memory stays
  // bounded however many wells there are.
  const fs::path csvPath = options.out / "summary.csv";
  const fs::path jsonPath = options.out / "summary.json";
  const fs::path csvPart = options.out / ".summary.csv.part";
  const fs::path jsonPart = options.out / ".summary.json.part";
  std::ofstream csv(csvPart, std::ios::binary | std::ios::trunc);
  std::ofstream json(jsonPart, std::ios::binary | std::ios::trunc);
  if (!csv || !json) {
    std::cerr << "pumpcard analyse: cannot write the summary in " << options.out.string() << "\n";
    return 2;
  }
  csv << summaryCsvHeader();
  json << "[\n";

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
  // A finished well's summary texts, made before the lock is taken so that
  // the wells wait on each other only to write them.
  struct FinishedRow {
    bool ok = false;
    std::string csvLine;
    std::string jsonObject;
    std::string message;  ///< for standard error
  };
  std::map<std::size_t, FinishedRow> waiting;

  auto worker = [&]() {
    for (;;) {
      std::size_t index = 0;
      FoundWellFile found;
      std::string folder;
      std::string claimFailure;
      {
        std::unique_lock<std::mutex> guard(lock);
        rowWritten.wait(guard, [&] { return !upcoming || next < written + window; });
        if (!upcoming) return;
        index = next++;
        found = std::move(*upcoming);
        upcoming = nextWellFile(walk);
        folder = claimWellFolder(options.out, found.folderName, runId, claimFailure);
      }
      WellOutcome outcome = analyseWellFile(found.file, options.motion);
      const std::string writeFailure =
          folder.empty() ? claimFailure : writeWellOutputs(options.out / folder, outcome, options.plots);
      if (!writeFailure.empty() && outcome.failure.empty()) {
        outcome.failure = writeFailure;
        outcome.analysis.reset();
      }
      std::string message;
      if (!outcome.failure.empty()) message = "pumpcard analyse: " + outcome.failure + "\n";
      for (const std::string& warning : outcome.warnings) message += "pumpcard analyse: warning: " + warning + "\n";
      const SummaryRow row = summaryRow(outcome);
      FinishedRow done{outcome.analysis.has_value(), summaryCsvLine(row), summaryJsonObject(row), std::move(message)};

      std::lock_guard<std::mutex> guard(lock);
      ++finished;
      waiting.emplace(index, std::move(done));
      while (!waiting.empty() && waiting.begin()->first == written) {
        const FinishedRow& doneRow = waiting.begin()->second;
        const std::string& doneMessage = doneRow.message;
        if (!doneRow.ok) ++failed;
        csv << doneRow.csvLine;
        json << (written == 0 ? "  " : ",\n  ") << doneRow.jsonObject;
        if (!doneMessage.empty()) {
          if (terminal) std::cerr << "\r\033[K";
          std::cerr << doneMessage;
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

  json << (written == 0 ? "]\n" : "\n]\n");
  csv.close();
  json.close();
  if (!csv || !json) {
    std::cerr << "pumpcard analyse: cannot write the summary in " << options.out.string() << "\n";
    fs::remove(csvPart, error);
    fs::remove(jsonPart, error);
    return 2;
  }
  fs::rename(csvPart, csvPath, error);
  if (!error) fs::rename(jsonPart, jsonPath, error);
  if (error) {
    std::cerr << "pumpcard analyse: cannot write the summary: " << error.message() << "\n";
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
