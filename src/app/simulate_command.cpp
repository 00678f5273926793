/*
 * Turns the arguments of the simulate command into a simulated surface card and writes it with its
 * well file and its truth. The parser first collects the raw option texts, then converts and
 * checks them, and hands back either complete arguments or one error line. The run passes them to
 * the simulation and makes the output folder only once that has produced its files. The three
 * paths are all derived from the --out name, so the files always land side by side, and they are
 * written as one group.
 */
#include "app/simulate_command.h"

#include <charconv>
#include <ostream>
#include <system_error>
#include <utility>

#include "intake/card_file.h"
#include "intake/input_error.h"
#include "app/command_line.h"
#include "app/simulated_card_files.h"
#include "platform/atomic_file.h"
#include "platform/stop_signals.h"

namespace pumpcard {
namespace {

// The number must use up the whole text: "200x" stops at the x and "2e3" at the e, so both are
// refused, as are an empty text, a leading plus and a value too large for an int. Both limits are
// themselves allowed.
std::optional<int> pointsOf(const std::string& text) {
  int points = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), points);
  if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (points < kLeastSimulatedPoints || points > kMostSimulatedPoints) return std::nullopt;
  return points;
}

// Reading into an unsigned type makes from_chars refuse a minus sign, so "-1" is an error and does
// not wrap round to a huge seed. 18446744073709551615 is the largest value taken; one more is
// reported as out of range.
std::optional<std::uint64_t> seedOf(const std::string& text) {
  std::uint64_t seed = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

/// "LB,IN": the load and the position amplitude, each 0 or more.
std::optional<CardNoise> noiseOf(const std::string& text) {
  // Splits at the first comma, so "20,0.05" gives a load amplitude of 20 lb and a position
  // amplitude of 0.05 in.
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::optional<double> load = decimalField(std::string_view(text).substr(0, comma));
  const std::optional<double> position = decimalField(std::string_view(text).substr(comma + 1));
  if (!load || !position || *load < 0 || *position < 0) return std::nullopt;
  // The seed stays 0 here; the parser fills it in afterwards when --seed was given.
  return CardNoise{*load, *position, 0};
}

/// "PLUNGER,ROD": the plunger's friction, lb, and the rods', lb/ft, each 0
/// or more.
std::optional<std::pair<double, double>> frictionOf(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::optional<double> plunger = decimalField(std::string_view(text).substr(0, comma));
  const std::optional<double> rods = decimalField(std::string_view(text).substr(comma + 1));
  // The upper limits are exclusive: 999999 lb passes for the plunger and 1000000 does not. Each
  // range is written as a negated "inside" test because a NaN fails every comparison and so would
  // be refused too.
  if (!plunger || !rods || !(*plunger >= 0 && *plunger < 1e6) || !(*rods >= 0 && *rods < 1e4)) return std::nullopt;
  return std::pair{*plunger, *rods};
}

// The comparison is case-sensitive, so "card.CSV" is refused. A file named just ".csv" is refused
// as well, since std::filesystem counts such a name as all stem with no extension.
bool endsWithCsv(const std::filesystem::path& path) {
  return path.extension() == ".csv" && !path.stem().empty();
}

/// Writes the three files of the card together: all aside, then all into
/// place, so a full disk (or the file size limit) leaves the old three. A
/// SIGINT or SIGTERM meanwhile takes effect once they are in place, and the
/// part files of earlier runs that were killed go. False, with the line on
/// `err`, when they could not be written.
bool writeSimulatedFiles(const SimulatedFilePaths& paths, const SimulatedCardFiles& files, std::ostream& err) {
  // Declared first so that it lives until the function returns, covering both the clearing of old
  // parts and the writing.
  const SignalsDeferred deferred;
  std::vector<std::string> names;
  for (const std::filesystem::path* path : {&paths.card, &paths.wellFile, &paths.truth}) {
    names.push_back(path->filename().string());
  }
  // A bare "card.csv" has an empty parent path, which stands for the current folder. The card's
  // folder serves for all three files, as their paths differ only in the extension.
  const std::filesystem::path folder = paths.card.has_parent_path() ? paths.card.parent_path() : ".";
  removeStaleParts(folder, names);
  const FileWrite written = writeFilesAtomically(
      {{paths.card, files.card}, {paths.wellFile, files.wellFile}, {paths.truth, files.truth}});
  if (written.failure.empty()) return true;
  err << written.failure << "\n";
  return false;
}

}  // namespace

// Works in two passes, so the order of the options does not matter: --seed may come before
// --noise. An option given twice keeps its last value. At the first problem it returns with
// `arguments` unset and `error` filled, which is how the caller tells failure from success.
SimulateParse parseSimulateArguments(const std::vector<std::string>& arguments) {
  SimulateParse parse;
  SimulateArguments parsed;
  std::optional<std::string> condition;
  std::optional<std::string> points;
  std::optional<std::string> noise;
  std::optional<std::string> seed;
  std::optional<std::string> friction;
  std::optional<std::string> out;
  std::vector<std::string> wellFiles;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Points at the text that the next argument fills; it stays null for flags and for the well
    // file, which take no value.
    std::optional<std::string>* valueOf = nullptr;
    if (argument == "--condition") valueOf = &condition;
    else if (argument == "--points") valueOf = &points;
    else if (argument == "--noise") valueOf = &noise;
    else if (argument == "--seed") valueOf = &seed;
    else if (argument == "--friction") valueOf = &friction;
    else if (argument == "--out") valueOf = &out;
    else if (argument == "--keep-unsettled") parsed.keepUnsettled = true;
    else if (argument == "--help" || argument == "-h") parsed.help = true;
    else if (argument.starts_with("-") && argument != "-") {
      parse.error = "unknown option " + argument;
      return parse;
    } else {
      wellFiles.push_back(argument);
    }
    if (valueOf) {
      if (i + 1 >= arguments.size()) {
        parse.error = argument + " needs a value";
        return parse;
      }
      *valueOf = arguments[++i];
    }
  }
  // Help is settled before the checks for what is missing, so "--help" alone is enough. An unknown
  // option or a missing value has already ended the loop with its error, even beside --help.
  if (parsed.help) {
    parse.arguments = parsed;
    return parse;
  }
  if (wellFiles.size() != 1) {
    parse.error = wellFiles.empty() ? "no well file given" : "one well file at a time, found " + std::to_string(wellFiles.size());
    return parse;
  }
  parsed.wellFile = wellFiles[0];
  if (!condition) {
    parse.error = "no --condition given";
    return parse;
  }
  const InputReading<SimulatedCondition> reading = readPumpCondition(*condition);
  if (!reading.ok()) {
    parse.error = inputErrorText(reading.error);
    return parse;
  }
  parsed.condition = *reading.record;
  if (points) {
    const std::optional<int> count = pointsOf(*points);
    if (!count) {
      parse.error = "--points " + *points + ": expected a whole number from " + std::to_string(kLeastSimulatedPoints) +
                    " to " + std::to_string(kMostSimulatedPoints);
      return parse;
    }
    parsed.points = *count;
  }
  if (noise) {
    // An empty result here means an unreadable text; without --noise the field stays empty and
    // stands for no noise.
    parsed.noise = noiseOf(*noise);
    if (!parsed.noise) {
      parse.error = "--noise " + *noise + ": expected LB,IN, two decimal numbers of 0 or more (\"20,0.05\")";
      return parse;
    }
  }
  if (seed) {
    // The seed is checked even when there is no noise to use it. This block has to follow the one
    // for --noise, which creates the record the seed goes into: "--noise 20,0.05 --seed 7" ends as
    // 20, 0.05 and 7.
    const std::optional<std::uint64_t> value = seedOf(*seed);
    if (!value) {
      parse.error = "--seed " + *seed + ": expected a whole number from 0 to 18446744073709551615";
      return parse;
    }
    if (parsed.noise) parsed.noise->seed = *value;
  }
  if (friction) {
    const std::optional<std::pair<double, double>> forces = frictionOf(*friction);
    if (!forces) {
      parse.error = "--friction " + *friction +
                    ": expected LB,LB_PER_FT, the plunger's and the rods' friction, 0 or more (\"200,0.5\")";
      return parse;
    }
    parsed.plungerFrictionLb = forces->first;
    parsed.rodFrictionLbPerFt = forces->second;
  }
  if (!out) {
    parse.error = "no --out CARD.csv given";
    return parse;
  }
  parsed.out = *out;
  // The other two names come from replacing this extension. Without the check, "--out card.toml"
  // would give the card and its well file the same path.
  if (!endsWithCsv(parsed.out)) {
    parse.error = "--out " + *out + ": the card's file must end in .csv (its well file and truth take its stem)";
    return parse;
  }
  parse.arguments = parsed;
  return parse;
}

// The range of --points is written out by hand here, while the parser's error message builds it
// from kLeastSimulatedPoints and kMostSimulatedPoints; a change to either constant has to be
// repeated in this text.
std::string simulateUsageText() {
  return "Usage: pumpcard simulate WELL.toml --condition COND [--points N] [--noise LB,IN]\n"
         "                         [--seed S] [--friction LB,LB_PER_FT] [--keep-unsettled]\n"
         "                         --out CARD.csv\n"
         "Computes the surface card the well of WELL.toml shows with a known pump condition\n"
         "(the forward model, docs/simulate.md) and writes CARD.csv (time,position,load),\n"
         "CARD.toml (a well file for pumpcard analyse that names the card) and\n"
         "CARD.truth.json (the true pump card and the model's figures).\n"
         "\n"
         "  --condition COND  the pump's condition, one of\n"
         "                      full                 the barrel fills with liquid every stroke\n"
         "                      fluid_pound:FILLAGE  it fills that share (above 0, at most 1)\n"
         "                      gas:FRACTION         that share (0 to below 1) of the intake is gas\n"
         "                      tv_leak:RATE         the travelling valve leaks that share of the\n"
         "                                           displacement a stroke (0 to below 1)\n"
         "                      sv_leak:RATE         the standing valve leaks so\n"
         "                      unanchored           full, the tubing stretching under the fluid load\n"
         "                      tag_down:IN          the plunger meets the barrel's foot that many\n"
         "                                           inches before the bottom of its stroke\n"
         "                      worn_barrel:SHARE    the plunger slips past the barrel over the middle\n"
         "                                           half of its travel, losing that share (0 to below\n"
         "                                           1) of the fluid load at its peak speed\n"
         "                      gas_lock             the barrel holds gas alone; no valve opens\n"
         "                      rod_part:FT          the rods part that many feet down\n"
         "                      pump_tag_up:IN       the plunger meets the pump's top that many\n"
         "                                           inches before the top of its stroke\n"
         "  --points N        points of the card, 20 to 100000 (default 200)\n"
         "  --noise LB,IN     uniform noise within +/- LB pounds on the loads and +/- IN\n"
         "                    inches on the positions (default none)\n"
         "  --seed S          seed of the noise, 0 to 2^64 - 1 (default 0; nothing\n"
         "                    without --noise)\n"
         "  --friction LB,LB_PER_FT  Coulomb friction of the plunger (lb) and of the rods\n"
         "                    on the tubing (lb per foot of rod) (default none)\n"
         "  --out CARD.csv    the card to write; the well file and the truth take its stem\n"
         "  --keep-unsettled  write a card that did not repeat within the strokes allowed,\n"
         "                    marked \"settled\": false in its truth (by default it is refused)\n"
         "  --help            show this text\n"
         "\n"
         "Exit status: 0 written, 1 the well cannot be simulated, its card did not settle\n"
         "or a file not written, 2 a usage error.\n";
}

// Only the last extension is replaced: "runs/a.b.csv" gives "runs/a.b.toml" and
// "runs/a.b.truth.json".
SimulatedFilePaths simulatedFilePaths(const std::filesystem::path& out) {
  SimulatedFilePaths paths;
  paths.card = out;
  paths.wellFile = std::filesystem::path(out).replace_extension(".toml");
  paths.truth = std::filesystem::path(out).replace_extension(".truth.json");
  return paths;
}

// Help and the closing summary go to `out`, warnings and failures to `err`. A usage error returns
// 2 before any simulation; every later failure returns 1.
int runSimulateCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const SimulateParse parse = parseSimulateArguments(arguments);
  if (!parse.arguments) {
    err << usageErrorLine("simulate", parse.error);
    return 2;
  }
  const SimulateArguments& command = *parse.arguments;
  if (command.help) {
    out << simulateUsageText();
    return 0;
  }
  SimulationOptions options;
  options.points = command.points;
  options.noise = command.noise;
  options.plungerFrictionLb = command.plungerFrictionLb;
  options.rodFrictionLbPerFt = command.rodFrictionLbPerFt;
  const SimulatedFilePaths paths = simulatedFilePaths(command.out);
  // The card is passed by its file name alone, without the folder, since the well file that names
  // it is written into the same folder.
  const WellSimulation simulation =
      simulateWellFile(command.wellFile, command.condition, options, paths.card.filename().string(),
                       command.keepUnsettled ? UnsettledCard::Kept : UnsettledCard::Refused);
  // Warnings come out before the result is tested, so they also accompany a refused simulation.
  for (const std::string& warning : simulation.warnings) err << warning << "\n";
  if (!simulation.files) {
    err << simulation.failure << "\n";
    return 1;
  }
  // A bare file name needs no folder. A folder that already exists is no error, and missing
  // parents are made too; the error_code form reports a failure here instead of throwing.
  if (paths.card.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(paths.card.parent_path(), error);
    if (error) {
      err << "cannot make the folder " << paths.card.parent_path().string() << ": " << error.message() << "\n";
      return 1;
    }
  }
  if (!writeSimulatedFiles(paths, *simulation.files, err)) return 1;
  // Relies on the simulation holding a card whenever it holds files, as only `files` was tested
  // above.
  const SimulatedCard& card = *simulation.card;
  out << "wrote " << paths.card.string() << ", " << paths.wellFile.string() << ", " << paths.truth.string() << ": "
      << pumpConditionText(command.condition) << ", " << card.strokesRun << " strokes, the last changing by "
      << figureText(card.finalChangeLb, 3) << " lb\n";
  return 0;
}

}  // namespace pumpcard
