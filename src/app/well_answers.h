#pragma once
// The whole answer file of the interactive dialogue for a digital card,
// made from the card's well file (the TOML file of `pumpcard analyse`), so
// that the card can be analysed through the simulated tablet without
// copying the order of the dialogue by hand.

#include <string>
#include <vector>

#include "intake/well_file.h"

namespace pumpcard {

/// How the run ends: the spreadsheet file of this name, or the plotter.
struct AnswerEnding {
  bool plotter = false;
  std::string exportFile = "well.prn";
};

/// The answers the interactive dialogue takes from the operator after the
/// calibration, for this well: the rod string, the fluid gravity question,
/// the damping and the pump data, one answer a line, each number in the
/// shortest text that reads back as the same value.
std::vector<std::string> dialogueAnswers(const Well& well, double strokesPerMinute, double strokeLengthIn);

/// Every answer of the dialogue, one a line, in its order: the well name, "y"
/// to the shape, the peak and minimum loads of the trace, the three card
/// values, the rod sections, the gravity question (asked only when the
/// standing valve value is not 0), damping, pump data, and the output branch.
/// The stroke length is the well file's, else the card's; the speed must be
/// in the well file. Numbers are typed in their shortest exact form.
std::string wellAnswerText(const Well& well, long peakLoad, long minimumLoad, double cardStroke,
                           const AnswerEnding& ending);

}  // namespace pumpcard
