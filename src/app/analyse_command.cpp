#include "app/analyse_command.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app/card_record.h"
#include "platform/atomic_file.h"
#include "results/well_results.h"
#include "store/card_store.h"
#include "store/card_writer.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

/// The files a well's folder may hold; those a run does not write are
/// removed, so that nothing of an earlier run stays beside a failure.
const char* const kWellFiles[] = {"report.prn", "export.prn", "result.json", "card.svg", "torque.svg",
                                  "goodman.svg", "diagnosis.txt", "loading.txt"};

/// Writes the outputs of one well into its folder; returns the first
/// failure to write, or "".
std::string writeWellOutputs(const fs::path& folder, const WellOutcome& outcome, const std::string& result,
                             bool plots) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "cannot make the folder " + folder.string() + ": " + error.message();
  std::map<std::string, std::string> files;
  files["result.json"] = result;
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

/// The connections a batch stores through into a PostgreSQL history.
constexpr int kPostgresWriters = 4;

/// The history's record of an analysed well, its card file read whole;
/// the failure to read the card instead.
std::optional<StoredCard> historyRecord(WellOutcome& outcome, const std::string& result, UtcTime runTime,
                                        std::string& failure) {
  const fs::path& cardFile = outcome.analysis->well.card;
  std::ifstream in(cardFile, std::ios::binary);
  std::string cardText{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) {
    failure = "cannot read the card " + cardFile.string() + " for the card history";
    return std::nullopt;
  }
  return storedCardOf(outcome, result, std::move(cardText), runTime, outcome.warnings);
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
         "[--db PATH|URL] WELL.toml|FOLDER ...\n"
         "  --out DIR      where each well's folder and the summary go (default pumpcard-out)\n"
         "  --jobs N       wells analysed at once (default: the number of cores)\n"
         "  --plots svg    card.svg and torque.svg for each well (default); none: no plots\n"
         "  --motion card  the card's own times for the motion (default when it has times);\n"
         "  --motion crank the harmonic crank model of the interactive program\n"
         "  --db PATH|URL  store every analysed card in the card history: an SQLite file,\n"
         "                 made when missing, or a postgresql:// URL\n"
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
  const std::vector<fs::path> wellFiles = wellFilesOf(options.inputs);
  if (wellFiles.empty()) {
    std::cerr << "pumpcard analyse: no *.toml well file in the folders given\n";
    return 2;
  }
  const std::vector<std::string> folders = wellFolderNames(wellFiles);
  // The history is opened before any well runs, so that a database that
  // cannot be had stops the batch at once.
  std::optional<CardWriter> history;
  const UtcTime runTime = utcNow();
  if (!options.db.empty()) {
    // SQLite has one writer at a time; a PostgreSQL server takes several.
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
  std::error_code error;
  fs::create_directories(options.out, error);
  if (error || !fs::is_directory(options.out, error)) {
    std::cerr << "pumpcard analyse: cannot make the output folder " << options.out.string() << ": "
              << error.message() << "\n";
    return 2;
  }

  // The summary is written row by row in the order of the input while the
  // wells run in any order: a finished row waits only for the rows before
  // it, and no well starts more than a window of rows ahead of the last one
  // written, so memory stays bounded however many wells there are.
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
  std::map<std::size_t, std::pair<SummaryRow, std::string>> waiting;  // the row, and the message for stderr

  auto worker = [&]() {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock<std::mutex> guard(lock);
        rowWritten.wait(guard, [&] { return next >= wellFiles.size() || next < written + window; });
        if (next >= wellFiles.size()) return;
        index = next++;
      }
      WellOutcome outcome = analyseWellFile(wellFiles[index], options.motion);
      const std::string result = resultJson(outcome);
      std::string writeFailure = writeWellOutputs(options.out / folders[index], outcome, result, options.plots);
      if (writeFailure.empty() && history && outcome.analysis) {
        if (std::optional<StoredCard> card = historyRecord(outcome, result, runTime, writeFailure)) {
          history->add(std::move(*card), outcome.wellFile.string());
        }
      }
      if (!writeFailure.empty() && outcome.failure.empty()) {
        outcome.failure = writeFailure;
        outcome.analysis.reset();
      }
      std::string message;
      if (!outcome.failure.empty()) message = "pumpcard analyse: " + outcome.failure + "\n";
      for (const std::string& warning : outcome.warnings) message += "pumpcard analyse: warning: " + warning + "\n";
      SummaryRow row = summaryRow(outcome);

      std::lock_guard<std::mutex> guard(lock);
      ++finished;
      waiting.emplace(index, std::make_pair(std::move(row), std::move(message)));
      while (!waiting.empty() && waiting.begin()->first == written) {
        const auto& [doneRow, doneMessage] = waiting.begin()->second;
        if (doneRow.values[1] != "ok") ++failed;
        csv << summaryCsvLine(doneRow);
        json << (written == 0 ? "  " : ",\n  ") << summaryJsonObject(doneRow);
        if (!doneMessage.empty()) {
          if (terminal) std::cerr << "\r\033[K";
          std::cerr << doneMessage;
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
  if (history) {
    const std::vector<std::string> unstored = history->finish();
    for (const std::string& failure : unstored) std::cerr << "pumpcard analyse: " << failure << "\n";
    failed += unstored.size();
  }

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
