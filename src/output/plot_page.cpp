#include "output/plot_page.h"

#include <algorithm>

#include "base/number_text.h"
#include "base/text_columns.h"

namespace pumpcard {
namespace {

constexpr char kEndOfLabel = '\x03';  // ETX ends every label
constexpr char kLineEnd = '\r';       // the plotter line ends with a carriage return alone
const std::string kZone(14, ' ');     // a zone advance on the serial line

/// Moves the running value of a tick, label or curve loop on by one step.
/// False when the addition no longer changes the value: a window so far from
/// zero that the step is lost in the rounding would otherwise never reach its
/// end and the plotter would be fed forever.
bool advanceTick(float& tickValue, float step) {
  const float next = tickValue + step;
  if (!(next > tickValue)) return false;
  tickValue = next;
  return true;
}

/// A loop from `start` to `end`: the end value is included, and a start above
/// the end gives no pass.
bool tickInRange(float tickValue, float end) { return tickValue <= end; }

bool meets(const LabelOffsetRow& row, float tickValue) {
  switch (row.test) {
    case LabelOffsetRow::Test::Below:
      return tickValue < row.threshold;
    case LabelOffsetRow::Test::EqualTo:
      return tickValue == row.threshold;
    case LabelOffsetRow::Test::Above:
      return tickValue > row.threshold;
  }
  return false;
}

/// The passes of a tick loop from `start` to `end` by `step`, counted up to
/// one past `most`.
long ticksOnAxis(float start, float end, float step, long most) {
  long count = 0;
  for (float tickValue = start; tickInRange(tickValue, end) && count <= most;) {
    ++count;
    if (!advanceTick(tickValue, step)) break;
  }
  return count;
}

}  // namespace

std::string plotterNumberText(float value) {
  std::string text = standardNumberText(value);
  const std::size_t exponentAt = text.find('E');
  if (exponentAt == std::string::npos || text[exponentAt + 1] != '-') return text;
  // " d.dddE-0nn " becomes " .000ddd ": the same digits with the point moved.
  const int exponent = std::stoi(text.substr(exponentAt + 2, 3));
  std::string digits;
  for (std::size_t i = 1; i < exponentAt; ++i) {
    if (text[i] != '.') digits.push_back(text[i]);
  }
  std::string positional(1, text[0]);
  positional += '.';
  positional.append(static_cast<std::size_t>(exponent - 1), '0');
  positional += digits;
  positional += ' ';
  return positional;
}

std::string_view xLabelOffset(float tickValue) {
  if (tickValue > 100) return "cp -2.27,-1;";
  if (tickValue < 10) return "cp -1.33,-1; ";
  return "cp -1.80,-1;";
}

std::string_view yLabelOffset(std::span<const LabelOffsetRow> rows, float tickValue) {
  for (const LabelOffsetRow& row : rows) {
    if (meets(row, tickValue)) return row.command;
  }
  return {};
}

long mostTicksOnAnAxis(const PlotPageParameters& parameters, long most) {
  const PlotWindow& w = parameters.window;
  return std::max({ticksOnAxis(w.PlotXMin, w.PlotXMax, parameters.xTickStep, most),
                   ticksOnAxis(w.PlotYMin, w.PlotYMax, parameters.yTickStep, most),
                   ticksOnAxis(w.PlotYMin, w.PlotYMax, parameters.yLabelStep, most)});
}

std::string plotPage(const PlotPageParameters& parameters) {
  std::string page;
  sendPlotPage(parameters, [&page](std::string_view piece) { page += piece; });
  return page;
}

void sendPlotPage(const PlotPageParameters& parameters, const std::function<void(std::string_view)>& send) {
  const PlotWindow& w = parameters.window;
  const auto number = plotterNumberText;
  // Each line or tick goes out as soon as it is made, so the sheet is never
  // held whole.
  std::string out;
  const auto sendOut = [&] {
    send(out);
    out.clear();
  };

  // Initialise, pen 1, scaling points P1 and P2.
  out += "in;sp1;ip2000,2000,8750,6250;";
  out += kLineEnd;

  // The window on P1..P2 and its frame, from the lower left corner round
  // and back to it; the pen is left up.
  out += "sc" + number(w.PlotXMin) + kZone + number(w.PlotXMax) + kZone + number(w.PlotYMin) + kZone +
         number(w.PlotYMax);
  out += "pu" + number(w.PlotXMin) + kZone + number(w.PlotYMin);
  out += "pd" + number(w.PlotXMax) + kZone + number(w.PlotYMin) + kZone + number(w.PlotXMax) + kZone +
         number(w.PlotYMax) + kZone + number(w.PlotXMin) + kZone + number(w.PlotYMax) + kZone +
         number(w.PlotXMin) + kZone + number(w.PlotYMin);
  out += "pu;";
  out += kLineEnd;

  // Small characters; ticks 1.5 percent long, all inside the frame.
  out += "si.2,.3;tl1.5,0;";
  out += kLineEnd;

  sendOut();
  // Every x tick on the bottom edge with its value below it.
  for (float tickValue = w.PlotXMin; tickInRange(tickValue, w.PlotXMax);) {
    out += "pa" + number(tickValue) + kZone + number(w.PlotYMin) + ";xt;";
    out += kLineEnd;
    out += xLabelOffset(tickValue);
    out += kLineEnd;
    out += "lb" + number(tickValue) + kEndOfLabel;
    out += kLineEnd;
    sendOut();
    if (!advanceTick(tickValue, parameters.xTickStep)) break;
  }

  sendOut();
  // The x-axis title under the middle of the bottom edge.
  out += "pa" + number(w.PlotXMid) + kZone + number(w.PlotYMin);
  out += parameters.xTitleOffset;
  out += kLineEnd;
  out += parameters.xTitleLabel;
  out += kEndOfLabel;
  out += kLineEnd;

  sendOut();
  // The y ticks on the left edge, without labels.
  for (float tickValue = w.PlotYMin; tickInRange(tickValue, w.PlotYMax);) {
    out += "pa" + number(w.PlotXMin) + kZone + number(tickValue) + ";yt;";
    out += kLineEnd;
    sendOut();
    if (!advanceTick(tickValue, parameters.yTickStep)) break;
  }

  sendOut();
  // The y labels left of the left edge, each with the offset its width needs.
  for (float tickValue = w.PlotYMin; tickInRange(tickValue, w.PlotYMax);) {
    out += "pa" + number(w.PlotXMin) + kZone + number(tickValue);
    out += yLabelOffset(parameters.yLabelOffsets, tickValue);
    out += kLineEnd;
    out += "lb" + number(tickValue) + kEndOfLabel;
    out += kLineEnd;
    sendOut();
    if (!advanceTick(tickValue, parameters.yLabelStep)) break;
  }

  sendOut();
  // The y-axis title above the top left corner.
  out += "pa" + number(w.PlotXMin) + kZone + number(w.PlotYMax);
  out += parameters.yTitleOffset;
  out += kLineEnd;
  out += parameters.yTitleLabel;
  out += kEndOfLabel;
  out += kLineEnd;

  sendOut();
  // The well name centred two lines above the top edge in large
  // characters: half its length back, and the number item's own blank
  // separates the two parameters of the move.
  const long double nameLength = static_cast<long double>(textColumns(parameters.wellName));
  const float halfNameBack = static_cast<float>(-nameLength / 2);
  out += "sp1;pa" + number(w.PlotXMid) + kZone + number(w.PlotYMax);
  out += "si.3,.5;cp" + number(halfNameBack) + "2;lb" + parameters.wellName + kEndOfLabel;
  out += kLineEnd;

  sendOut();
  // Back to the small characters.
  out += "sp1;si.2,.3;";
  out += kLineEnd;

  sendOut();
  // The curve in pen 2 as one line: to the first point with the pen up,
  // then lowered there (the first draw, to point 1, draws nothing) and
  // through every point in order; then the pen goes back to its stall.
  // A curve without points starts where a table entry never written lies.
  const CurvePoint first = parameters.curve.empty() ? CurvePoint{} : parameters.curve.front();
  out += "sp2;lt;pa" + number(first.x) + "," + number(first.y) + "pd";
  for (const CurvePoint& point : parameters.curve) {
    out += "pd" + number(point.x) + "," + number(point.y);
  }
  out += "sp0;";
  out += kLineEnd;
  sendOut();
}

}  // namespace pumpcard
