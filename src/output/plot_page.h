#pragma once
// PlotPage: the one HP-GL command sequence that draws a framed, scaled,
// labelled graph with one curve on a fresh sheet. The pump card and the torque
// curve are two uses of it with their own window, ticks, titles and label
// offsets.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pumpcard {

/// The window of a graph in user units, and the x position of its titles.
struct PlotWindow {
  float PlotXMin = 0;
  float PlotXMax = 0;
  float PlotYMin = 0;
  float PlotYMax = 0;
  float PlotXMid = 0;
};

/// One row of a y label offset table: when `TickValue` meets the test against
/// the threshold, the label is moved by `command`. Rows are tried in order and
/// the first that holds gives the command.
struct LabelOffsetRow {
  enum class Test { Below, EqualTo, Above };
  Test test;
  float threshold;
  std::string_view command;
};

struct CurvePoint {
  float x = 0;
  float y = 0;
};

/// Everything one graph tells PlotPage.
struct PlotPageParameters {
  PlotWindow window;
  float xTickStep = 0;
  float yTickStep = 0;
  float yLabelStep = 0;
  std::string_view xTitleOffset;  ///< e.g. "cp-9,-2.5;"
  std::string_view xTitleLabel;   ///< e.g. "lbPump Position - in"
  std::string_view yTitleOffset;
  std::string_view yTitleLabel;
  std::span<const LabelOffsetRow> yLabelOffsets;
  std::string wellName;           ///< the plot title
  std::vector<CurvePoint> curve;  ///< points 1..count, drawn in order
};

/// The number item as the plotter line carries it: the standard number text,
/// except that a value below .1 in magnitude that is not whole is written
/// positionally with the same significant digits (".05", "-.0123"), since a
/// plotter reads a parameter as sign, digits and point and cannot read "5E-002".
std::string plotterNumberText(float value);

/// The offset that moves an x label left of its tick and one line down: wider
/// for three-digit values, narrower for one-digit and negative ones.
std::string_view xLabelOffset(float tickValue);

/// The command of the first row of `rows` that `tickValue` meets; empty when
/// none does.
std::string_view yLabelOffset(std::span<const LabelOffsetRow> rows, float tickValue);

/// The most ticks (or labels) a sheet has on one axis. A window far wider
/// than the card (a typing slip in a diameter can make a pump stroke of
/// millions of inches) would otherwise keep the plotter busy for days.
inline constexpr long kMostTicksOnAnAxis = 1000;

/// The ticks of the axis that has the most of them (x ticks, y ticks or y
/// labels), counted as the sheet draws them; counting stops past `most`.
long mostTicksOnAnAxis(const PlotPageParameters& parameters, long most = kMostTicksOnAnAxis);

/// Sends the command stream of one sheet to `send` piece by piece as it is
/// made, every line ended by a carriage return alone: initialisation and
/// scaling, the frame, the labelled x ticks, the x title, the y ticks, the y
/// labels, the y title, the well name centred above the frame, and the
/// curve in pen 2 as one line.
void sendPlotPage(const PlotPageParameters& parameters, const std::function<void(std::string_view)>& send);

/// The whole stream of `sendPlotPage` as one text.
std::string plotPage(const PlotPageParameters& parameters);

}  // namespace pumpcard
