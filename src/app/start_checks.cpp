/*
 * Gathers findings about the command line by asking a host probe about the paths and the serial
 * port. Small helpers each turn the probe's facts into an optional problem text, where no value
 * means the path will do, and checkStart puts the option and path in front of it. It works in two
 * stages: mistakes that stop the run are collected first and returned together if there are any,
 * and only a command line without them goes on to the notes and drive folder warnings.
 */
#include "app/start_checks.h"

#include <cctype>
#include <optional>

namespace pumpcard {
namespace {

std::string stopLine(const std::string& option, const std::string& path, const std::string& what) {
  return "pumpcard: " + option + " " + path + ": " + what;
}

/// The folder a file path names its file in: "." for a bare name.
std::string folderOf(const std::string& path) {
  // "out/run/a.prn" gives "out/run". A slash at index 0, as in "/a.prn", needs its own case, since
  // the substring before it would be empty rather than the root.
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

/// A file the run writes (or appends to): it must not be a folder, and it
/// must be writable where it is, or creatable in a folder that exists.
std::optional<std::string> fileToWriteProblem(HostProbe& probe, const std::string& path) {
  const PathFacts file = probe.pathFacts(path);
  // An empty `missing` text means the path exists, so the file itself is judged. Otherwise the
  // answer depends on the folder that would hold it.
  if (file.missing.empty()) {
    if (file.isFolder) return "is a folder, not a file";
    if (!file.writeProblem.empty()) return "cannot be written: " + file.writeProblem;
    return std::nullopt;
  }
  const std::string folder = folderOf(path);
  const PathFacts facts = probe.pathFacts(folder);
  if (!facts.missing.empty()) return "no folder " + folder + ": " + facts.missing;
  if (!facts.isFolder) return folder + " is not a folder";
  if (!facts.writeProblem.empty()) return "cannot create a file in " + folder + ": " + facts.writeProblem;
  return std::nullopt;
}

// Unlike a file to write, a missing folder is a problem in itself; its parent is not consulted.
std::optional<std::string> folderToWriteProblem(HostProbe& probe, const std::string& path) {
  const PathFacts facts = probe.pathFacts(path);
  if (!facts.missing.empty()) return "no such folder: " + facts.missing;
  if (!facts.isFolder) return "not a folder";
  if (!facts.writeProblem.empty()) return "cannot write in the folder: " + facts.writeProblem;
  return std::nullopt;
}

std::optional<std::string> fileToReadProblem(HostProbe& probe, const std::string& path) {
  const PathFacts facts = probe.pathFacts(path);
  if (!facts.missing.empty()) return "cannot be read: " + facts.missing;
  if (facts.isFolder) return "is a folder, not a tablet file";
  if (!facts.readProblem.empty()) return "cannot be read: " + facts.readProblem;
  return std::nullopt;
}

bool sameNameInAnyCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

/// Whether drive C has the folder first\second, names matched in any case
/// as the drive matches them.
bool hasDriveFolder(HostProbe& probe, const std::string& root, const std::string& first,
                    const std::string& second) {
  for (const std::string& outer : probe.subfolders(root)) {
    // The search goes on past a first match without the inner folder, because a case-sensitive
    // host can hold both "WELLS" and "wells". The path below is built with the host's own
    // spelling, not the one asked for.
    if (!sameNameInAnyCase(outer, first)) continue;
    for (const std::string& inner : probe.subfolders(root + "/" + outer)) {
      if (sameNameInAnyCase(inner, second)) return true;
    }
  }
  return false;
}

}  // namespace

// Without a plotter file the answer rests on the port: a real one counts as reachable, one serving
// the simulated tablet does not.
bool plotterReachable(const CommandLine& options, bool simulatedTablet) {
  return !options.plotter.empty() || !simulatedTablet;
}

std::vector<StartFinding> checkStart(const CommandLine& options, const StartSetting& setting,
                                     HostProbe& probe) {
  std::vector<StartFinding> findings;
  // Records a stopping finding only when the helper returned a problem, so the calls below can
  // pass results on untested.
  auto stop = [&](const std::string& option, const std::string& path, std::optional<std::string> problem) {
    if (problem) findings.push_back({true, stopLine(option, path, *problem)});
  };
  // The port is probed only when a real tablet is expected on it; with a simulated one, a missing
  // or busy port must not stop the run.
  if (!setting.simulatedTablet) {
    const std::string problem = probe.serialPortProblem(options.port);
    if (!problem.empty()) findings.push_back({true, stopLine("--port", options.port, "cannot be opened: " + problem)});
  }
  if (!options.tablet.empty()) stop("--tablet", options.tablet, fileToReadProblem(probe, options.tablet));
  if (!options.plotter.empty()) stop("--plotter", options.plotter, fileToWriteProblem(probe, options.plotter));
  stop("--printer", options.printer, fileToWriteProblem(probe, options.printer));
  if (!options.driveC.empty()) stop("--drive-c", options.driveC, folderToWriteProblem(probe, options.driveC));
  if (!options.screenPng.empty()) {
    stop("--screen-png", options.screenPng, fileToWriteProblem(probe, options.screenPng));
  }
  // Leaving here keeps warnings out of a run that will not start, while still reporting every
  // stopping mistake found above at once.
  for (const StartFinding& finding : findings) {
    if (finding.stopsRun) return findings;
  }

  if (setting.simulatedTablet && !setting.scripted && options.plotter.empty()) {
    findings.push_back({false,
                        "pumpcard: note: no plotter can be reached beside the simulated tablet; "
                        "the plotter branch needs --plotter FILE"});
  }
  // The default drive C is made with its folders when it is not there yet.
  const bool driveThere = probe.pathFacts(setting.driveRoot).missing.empty();
  if (!driveThere) return findings;
  // Names the drive as the operator knows it: by the option if it was given, otherwise as drive C
  // with its host folder.
  const std::string drive = options.driveC.empty() ? "drive C (" + setting.driveRoot + ")" : "--drive-c " + options.driveC;
  if (!hasDriveFolder(probe, setting.driveRoot, "123", "files")) {
    findings.push_back({false, "pumpcard: warning: " + drive +
                                   " has no 123/files folder: the spreadsheet export would end with error 76"});
  }
  // The wells/files folder matters only if the plotter branch can be taken, so a simulated tablet
  // without --plotter gets no warning about it.
  if (plotterReachable(options, setting.simulatedTablet) &&
      !hasDriveFolder(probe, setting.driveRoot, "wells", "files")) {
    findings.push_back({false, "pumpcard: warning: " + drive +
                                   " has no wells/files folder: the plotter run would end with error 76"});
  }
  return findings;
}

}  // namespace pumpcard
