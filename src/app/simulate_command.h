#pragma once
// `pumpcard simulate`: the surface card a well would show for a known pump
// condition, written with a well file for `pumpcard analyse` that names it
// and the truth of the pump beside it.
//
//   pumpcard simulate WELL.toml --condition COND [--points N]
//                     [--noise LB,IN] [--seed S] --out CARD.csv
//
// writes CARD.csv, CARD.toml and CARD.truth.json, each written aside and
// renamed into place. Exit status 0 when written, 1 when the well cannot be
// simulated, its card did not settle (unless --keep-unsettled) or a file
// cannot be written (one line on standard error naming the file and the
// key), 2 for a usage error (one line and the way to the help).

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "forward/forward_model.h"

namespace pumpcard {

/// The least and most points a simulated card may have: the analysis needs
/// 20 samples, and more than this is no longer a card.
inline constexpr int kLeastSimulatedPoints = 20;
inline constexpr int kMostSimulatedPoints = 100000;

/// The arguments of `pumpcard simulate`, as parsed.
struct SimulateArguments {
  std::filesystem::path wellFile;
  SimulatedCondition condition;
  int points = 200;
  std::optional<CardNoise> noise;  ///< with the seed of --seed (0 when not given)
  double plungerFrictionLb = 0;    ///< --friction's first figure
  double rodFrictionLbPerFt = 0;   ///< --friction's second figure
  std::filesystem::path out;       ///< the card; the well file and the truth take its stem
  bool keepUnsettled = false;      ///< --keep-unsettled: write a card that did not repeat, marked so
  bool help = false;
};

/// The arguments after "simulate", or the one line that says why they are
/// not a command: an unknown option, an option without its value, a value
/// that is not one (a bad condition, points outside 20..100000, noise not
/// "LB,IN" of two numbers of 0 or more, a seed not a whole number of 0 to
/// 2^64 - 1), no or two well files, no --condition or --out, an --out not
/// ending in ".csv".
struct SimulateParse {
  std::optional<SimulateArguments> arguments;
  std::string error;
};
SimulateParse parseSimulateArguments(const std::vector<std::string>& arguments);

std::string simulateUsageText();

/// The files written for a card at `out` ("runs/a.csv"): the card itself,
/// the well file "runs/a.toml" and the truth "runs/a.truth.json".
struct SimulatedFilePaths {
  std::filesystem::path card;
  std::filesystem::path wellFile;
  std::filesystem::path truth;
};
SimulatedFilePaths simulatedFilePaths(const std::filesystem::path& out);

/// Runs `pumpcard simulate` with the arguments after "simulate"; returns the
/// exit status. One line on `out` names the files written; warnings and
/// errors go to `err`.
int runSimulateCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace pumpcard
