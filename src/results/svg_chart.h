#pragma once
// An x-y chart as a standalone SVG 1.1 picture, for the plots written beside
// a digitally recorded card's results: the surface and downhole cards on one
// load-position plot, the crank torque against the crank angle, with the
// points and the load levels an engineer reads off them.
//
// The picture is the same bytes for the same chart on every run: coordinates
// are printed with two decimals by a locale-free conversion, and nothing in
// it depends on the time, the thread or the order of anything but the chart.

#include <string>
#include <vector>

namespace pumpcard {

/// One curve: the points in their order, joined by straight lines. Points
/// with a coordinate that is not a finite number (or is beyond 1e300) are
/// left out and their neighbours joined. `closed` joins the last point back
/// to the first, as a card's loop. An empty colour takes the next one of a
/// fixed palette.
struct ChartSeries {
  std::string name;  ///< in the legend; a series without a name has no legend entry
  std::vector<double> x, y;
  std::string colour;  ///< any SVG colour ("#d62728", "navy"); empty: the palette's
  bool closed = false;
  double width = 1.5;  ///< pixels
  bool dashed = false;
};

/// A point worth naming on the plot (a valve event, the peak torque): a small
/// filled circle with its label beside it where the label finds room, and
/// in the legend always.
struct ChartMarker {
  double x, y;
  std::string label;
  std::string colour;  ///< empty: black
};

/// A reference level across the whole plot (a fluid load line, a rated
/// torque): horizontal at y = `at`, or vertical at x = `at`; labelled along
/// the line where the label finds room, and in the legend always.
struct ChartLine {
  bool horizontal;
  double at;
  std::string label;
  std::string colour;  ///< empty: dark grey
  bool dashed = true;
};

/// Everything drawn on one plot. The axes span the series, the markers and
/// the reference lines together, padded by a twenty-fifth of the span on each
/// side.
struct Chart {
  std::string title;
  std::string xTitle, yTitle;
  std::vector<ChartSeries> series;
  std::vector<ChartMarker> markers;
  std::vector<ChartLine> lines;
};

/// The labelled values of one axis: `count` values first, first + step, ...,
/// all within the axis's range.
struct AxisSteps {
  double first, step;
  int count;
};

/// The steps of an axis from `low` to `high`: the finest step of 1, 2 or 5
/// times a power of ten that puts at most `maxLabels` labels on the axis
/// (at least 3 for maxLabels 10). 0..100 -> 0, 20, 6 labels; -2000..12000 ->
/// -2000, 2000, 8 labels; 3.7..8.2 -> 4, 0.5, 9 labels. The ends are taken in
/// either order; equal ends (to twelve digits) span one unit around the value,
/// or a billionth of it when that is wider (7..7 -> 6.6, 0.2, 5 labels); an end
/// that is not a finite number (or is beyond 1e306) gives the axis 0..1.
AxisSteps axisSteps(double low, double high, int maxLabels = 10);

/// The chart as a complete SVG 1.1 document drawn on 900 by 520 units that
/// scales to the width of whatever shows it (width 100 %, the viewBox keeps
/// its shape): the title on top, the plot frame with light grey grid lines at
/// the axis steps, the axes' labels (thousands grouped: "12,000") and titles,
/// the reference lines, the series, the markers and, on the right, a legend
/// with an entry for every named series, line and marker. No text is drawn
/// on another: a label of a marker or a line takes the first place near it
/// that is inside the frame and clear of the labels and markers already
/// placed, and stays in the legend alone when there is none; the x axis has
/// as few labels as keep them apart. A title or legend text too long for
/// its room is shortened with an ellipsis. Texts are escaped for XML, their
/// control characters and malformed UTF-8 dropped. Any chart gives a valid
/// document, an empty one too.
std::string chartSvg(const Chart& chart);

/// A number's text with its whole part grouped by thousands: "1234567.5" ->
/// "1,234,567.5", "-2000" -> "-2,000"; "999", "1e12" and texts that are no
/// decimal number are kept as they are.
std::string thousandsGrouped(const std::string& number);

/// `text` fit for XML and HTML character data and attribute values: & < > "
/// ' as entities, control characters and bytes that are not well-formed
/// UTF-8 left out; letters of other scripts kept as they are.
std::string markupText(const std::string& text);

namespace detail {

/// The label texts of an axis's steps, each without needless decimals:
/// "-2000" "0" "2000"; "0" "0.05" "0.1"; an axis whose labels would be longer
/// than nine characters in decimals has them all in powers of ten: "1e12"
/// "1.5e12"; "0" "2e-10" "4e-10".
std::vector<std::string> axisLabels(const AxisSteps& steps);

/// The width a text takes at a font size, for placing it: an em's 0.64 for
/// each character (UTF-8 lead bytes counted), a little more than the widest
/// digits and lower-case letters of the usual sans-serif faces.
double estimatedTextWidth(const std::string& text, double fontSize);

}  // namespace detail

}  // namespace pumpcard
