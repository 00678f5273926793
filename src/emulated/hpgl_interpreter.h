#pragma once
// The HP-GL reader of the simulated pen plotter. It takes the bytes of the
// serial line one at a time, as a plotter does, and puts what the pens would
// draw on sheets of paper: strokes in plotter units (0.025 mm) and labels.
// It knows the instructions this program sends (IN, SP, IP, SC, PU, PD, PA,
// SI, TL, XT, YT, CP, LB, LT), in either case, with parameters separated by
// blanks or commas. Like a real plotter it reads a parameter as an optional
// sign, digits and an optional point only: an exponent number, an unknown
// instruction or a wrong number of parameters is reported and the
// instruction is not carried out.

#include <string>
#include <string_view>
#include <vector>

namespace pumpcard {

/// A position on the paper in plotter units, x to the right and y up.
struct PlotterPoint {
  double x = 0;
  double y = 0;
};

/// One pen-down line of connected segments.
struct PlotterStroke {
  int pen = 1;
  int lineType = 0;  ///< 0: solid; 1..6: the dotted and dashed patterns
  double patternLength = 0;  ///< plotter units of one pattern repetition
  std::vector<PlotterPoint> points;
};

/// A label: its characters start at `origin`, the lower left of the first
/// character cell, and follow each other one cell (1.5 character widths) apart.
struct PlotterLabel {
  int pen = 1;
  PlotterPoint origin;
  double characterWidth = 0;   ///< plotter units
  double characterHeight = 0;  ///< plotter units
  std::string text;
};

struct PlotterSheet {
  std::vector<PlotterStroke> strokes;
  std::vector<PlotterLabel> labels;
};

/// The paper: a letter-size sheet in landscape, as the plotter's hard-clip
/// limits give it, in plotter units.
inline constexpr double kSheetWidth = 10365;
inline constexpr double kSheetHeight = 7962;
inline constexpr double kPlotterUnitsPerCentimetre = 400;

/// The plotter's settings as IN leaves them and the instructions change them.
struct PlotterSettings {
  PlotterPoint p1{250, 596};
  PlotterPoint p2{10250, 7796};
  bool scaled = false;
  double userXMin = 0, userXMax = 1, userYMin = 0, userYMax = 1;
  int pen = 0;  ///< 0: no pen in the holder
  bool penDown = false;
  PlotterPoint position;
  PlotterPoint labelLineStart;  ///< where CP without parameters returns to
  double characterWidthCm = 0.187;
  double characterHeightCm = 0.269;
  double tickInsidePercent = 0.5;
  double tickOutsidePercent = 0.5;
  int lineType = 0;
  double patternPercent = 4;
};

struct HpglInterpreter {
  /// Every sheet begun so far (each IN begins one); drawing before the first
  /// IN goes on the sheet that was already in the plotter.
  std::vector<PlotterSheet> sheets;
  /// What the plotter could not read, in order, e.g.
  /// "sheet 1: exponent number not read: PD 1 , 5E-002 ".
  std::vector<std::string> complaints;
  PlotterSettings settings;
  bool strokeOpen = false;  ///< the last stroke of the sheet ends at the pen

  // The reader between bytes.
  enum class Reading { Mnemonic, Parameters, Label };
  Reading reading = Reading::Mnemonic;
  std::string mnemonic;    ///< upper case
  std::string parameters;  ///< as received
  std::string labelText;
  bool exponentPending = false;  ///< an E right after a digit: an exponent or the next mnemonic
  bool exponentSeen = false;
};

/// One byte from the serial line.
void feedPlotter(HpglInterpreter& plotter, char byte);
void feedPlotter(HpglInterpreter& plotter, std::string_view bytes);

/// Carries out an instruction still waiting for its terminator, as a plotter
/// does once its buffer runs dry.
void flushPlotter(HpglInterpreter& plotter);

}  // namespace pumpcard
