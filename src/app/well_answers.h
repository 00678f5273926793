#pragma once
// The whole answer file of a digital card's analysis, made from a small
// well file, so that the card can be analysed without copying the order of
// the dialogue by hand:
//
//   # Example steel well               comments and empty lines are skipped
//   name: Example Steel Normal
//   travelling-valve: 10906            the three values written on the card, lb
//   standing-valve: 7592
//   counterbalance: 9180
//   rod: 0.875 2000 1                  one line a section, from the top:
//   rod: 0.75 2600 1                   diameter in, length ft, type 1 steel or 2 fiberglass
//   gravity: 1.02                      optional: left out, it is calculated from
//                                      the standing valve test
//   damping: 0.1                       optional, 0.1 when left out
//   strokes-per-minute: 8.5
//   stroke-length: 86                  optional: the card's own stroke when left out
//   plunger: 1.5
//   tubing-pressure: 100
//   export: steel.prn                  the spreadsheet file; or "plotter: y" to plot
//
// Numbers are written into the answers as they stand in the well file.

#include <istream>
#include <string>
#include <vector>

namespace pumpcard {

struct WellAnswers {
  std::string name;
  std::string travellingValve;
  std::string standingValve;
  std::string counterbalance;
  std::vector<std::string> rods;  ///< "diameter\nlength\ntype" a section
  std::string gravity;            ///< empty: calculated from the standing valve test
  std::string damping = "0.1";
  std::string strokesPerMinute;
  std::string strokeLength;       ///< empty: the card's stroke
  std::string plunger;
  std::string tubingPressure;
  std::string exportFile;
  bool plotter = false;
};

/// The well file read, or the reason it could not be (`error` empty on success).
struct WellReading {
  WellAnswers well;
  std::string error;
};

WellReading readWellFile(std::istream& text);

/// Every answer of the dialogue, one a line, in its order: the well name, "y"
/// to the shape, the peak and minimum loads of the trace, the three card
/// values, the rod sections, the gravity question (asked only when the
/// standing valve value is not 0), damping, pump data, and the output branch.
std::string wellAnswerText(const WellAnswers& well, long peakLoad, long minimumLoad, double cardStroke);

}  // namespace pumpcard
