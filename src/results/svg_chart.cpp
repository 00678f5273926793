#include "results/svg_chart.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

namespace pumpcard {
namespace {

// The picture and its plot frame, in pixels, y down.
constexpr int kWidth = 900;
constexpr int kHeight = 520;
constexpr double kPlotLeft = 100;
constexpr double kPlotRight = 610;
constexpr double kPlotTop = 50;
constexpr double kPlotBottom = 450;
constexpr double kLegendLeft = 622;
constexpr double kLegendTextLeft = kLegendLeft + 30;
constexpr double kLegendRight = kWidth - 6;

/// Data beyond this is taken for a fault of whoever made it, not drawn.
constexpr double kLargestPlotted = 1e300;
/// Axis ends beyond this would overflow their span.
constexpr double kLargestAxisEnd = 1e306;
/// Labels in decimals up to this length; longer ones in powers of ten.
constexpr std::size_t kLongestDecimalLabel = 9;

constexpr std::array<const char*, 8> kPalette = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                                 "#9467bd", "#8c564b", "#e377c2", "#17becf"};

bool plottable(double value) { return std::isfinite(value) && std::fabs(value) <= kLargestPlotted; }

/// `value` with `decimals` decimals in the C locale's form, whatever the
/// program's locale.
std::string decimalText(double value, int decimals) {
  char buffer[400];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  assert(result.ec == std::errc());
  return std::string(buffer, result.ptr);
}

/// A pixel coordinate or length, two decimals; -0.00 is printed as 0.00.
std::string pixel(double value) {
  double rounded = std::round(value * 100) / 100;
  if (rounded == 0) rounded = 0;
  return decimalText(rounded, 2);
}

/// "12.50" -> "12.5", "3.000" -> "3", "-0.0" -> "0"; text without a point is kept.
std::string withoutTrailingZeros(std::string text) {
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

/// mantissa times 10^exponent, correctly rounded for the negative powers too
/// (2 / 10, not 2 * 0.1).
double scaled(double mantissa, int exponent) {
  return exponent >= 0 ? mantissa * std::pow(10.0, exponent) : mantissa / std::pow(10.0, -exponent);
}

/// The ends of an axis in order, equal ones spread apart, refused ones
/// replaced by 0..1.
std::pair<double, double> axisEnds(double low, double high) {
  if (!std::isfinite(low) || !std::isfinite(high) || std::fabs(low) > kLargestAxisEnd ||
      std::fabs(high) > kLargestAxisEnd) {
    return {0, 1};
  }
  if (low > high) std::swap(low, high);
  const double middle = low / 2 + high / 2;
  // Ends that agree to twelve digits leave no room for a label that tells
  // them apart; a span under 1e-280 would have steps below the doubles'.
  if (high - low <= std::max(std::fabs(middle) * 1e-12, 1e-280)) {
    const double half = std::max(0.5, std::fabs(middle) * 1e-9);
    return {middle - half, middle + half};
  }
  return {low, high};
}

/// The power of ten of a step of 1, 2 or 5 times it.
int stepExponent(double step) { return static_cast<int>(std::floor(std::log10(step) + 1e-6)); }

}  // namespace

AxisSteps axisSteps(double low, double high, int maxLabels) {
  maxLabels = std::clamp(maxLabels, 2, 1000);
  std::tie(low, high) = axisEnds(low, high);
  const double span = high - low;
  // From a step a tenth of the even share upward, the first that fits; a
  // step longer than the span always does.
  int exponent = static_cast<int>(std::floor(std::log10(span / maxLabels))) - 1;
  for (;; ++exponent) {
    for (double mantissa : {1.0, 2.0, 5.0}) {
      const double step = scaled(mantissa, exponent);
      // The quotients are rounded to some units in their last place, so a
      // label a rounding off an end still counts as on the axis.
      const double lowSteps = low / step;
      const double highSteps = high / step;
      const double firstStep = std::ceil(lowSteps - (1e-9 + std::fabs(lowSteps) * 1e-15));
      const double lastStep = std::floor(highSteps + (1e-9 + std::fabs(highSteps) * 1e-15));
      const double count = lastStep - firstStep + 1;
      if (count <= maxLabels) {
        const double first = scaled(firstStep * mantissa, exponent);
        return {first == 0 ? 0.0 : first, step, static_cast<int>(std::max(count, 0.0))};
      }
    }
  }
}

namespace detail {

std::vector<std::string> axisLabels(const AxisSteps& steps) {
  std::vector<double> values;
  for (int i = 0; i < steps.count; ++i) values.push_back(steps.first + i * steps.step);
  const int exponent = stepExponent(steps.step);

  std::vector<std::string> labels;
  bool decimalsFit = true;
  for (double value : values) {
    labels.push_back(thousandsGrouped(withoutTrailingZeros(decimalText(value, std::max(0, -exponent)))));
    decimalsFit = decimalsFit && labels.back().size() <= kLongestDecimalLabel;
  }
  if (decimalsFit) return labels;

  // Powers of ten, with as many digits as the step needs: 1.5e12 on an axis
  // of steps of 5e11.
  labels.clear();
  for (double value : values) {
    if (std::fabs(value) < steps.step * 1e-6) {
      labels.push_back("0");
      continue;
    }
    const int digits = std::max(0, static_cast<int>(std::floor(std::log10(std::fabs(value)))) - exponent);
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits);
    assert(result.ec == std::errc());
    const std::string text(buffer, result.ptr);
    const std::size_t e = text.find('e');
    std::string power = text.substr(e + 1);  // "+12", "-10"
    const bool negative = power[0] == '-';
    power.erase(0, 1);
    power.erase(0, std::min(power.find_first_not_of('0'), power.size() - 1));
    labels.push_back(withoutTrailingZeros(text.substr(0, e)) + "e" + (negative ? "-" : "") + power);
  }
  return labels;
}

}  // namespace detail

std::string markupText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      switch (lead) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
          if (lead >= 0x20 && lead != 0x7f) out += static_cast<char>(lead);
          break;
      }
      continue;
    }
    // A multi-byte character: its lead byte gives its length, every further
    // byte is 10xxxxxx, and the code point is the shortest form's, no
    // surrogate, at most U+10FFFF. A byte that starts no such character is
    // dropped alone, so the bytes after it are read afresh.
    const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    std::uint32_t code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0fu : lead & 0x1fu;
    bool wellFormed = length != 0 && i + length <= n;
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      wellFormed = (next & 0xc0) == 0x80;
      code = (code << 6) | (next & 0x3fu);
    }
    constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    wellFormed = wellFormed && code >= kShortest[length] && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    if (!wellFormed) {
      ++i;
      continue;
    }
    // The C1 controls and the two non-characters XML 1.0 refuses.
    const bool allowed = !(code >= 0x80 && code <= 0x9f) && code != 0xfffe && code != 0xffff;
    if (allowed) out.append(text, i, length);
    i += length;
  }
  return out;
}


namespace {

/// The padded range of one axis and where its values land on the frame.
struct Axis {
  double low = 0, high = 1;
  AxisSteps steps{};
};

// Font sizes of the picture's texts, in pixels.
constexpr double kAxisFont = 12;
constexpr double kLabelFont = 11;
constexpr double kLegendFont = 12;
constexpr double kTitleFont = 16;

/// The axis that shows every one of `values`, a twenty-fifth of the span
/// spare at each end; a horizontal axis takes fewer labels while its widest
/// label and a gap would not fit between two steps.
Axis axisOver(const std::vector<double>& values, bool horizontal) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (double value : values) {
    low = std::min(low, value);
    high = std::max(high, value);
  }
  if (values.empty()) low = 0, high = 1;
  std::tie(low, high) = axisEnds(low, high);
  const double pad = (high - low) / 25;
  Axis axis{low - pad, high + pad, {}};
  for (int maxLabels = 10; maxLabels >= 2; --maxLabels) {
    axis.steps = axisSteps(axis.low, axis.high, maxLabels);
    if (!horizontal || axis.steps.count < 2) break;
    double widest = 0;
    for (const std::string& label : detail::axisLabels(axis.steps)) {
      widest = std::max(widest, detail::estimatedTextWidth(label, kAxisFont));
    }
    if (widest + 8 <= axis.steps.step / (axis.high - axis.low) * (kPlotRight - kPlotLeft)) break;
  }
  return axis;
}

double pixelX(const Axis& axis, double x) {
  return kPlotLeft + (x - axis.low) / (axis.high - axis.low) * (kPlotRight - kPlotLeft);
}
double pixelY(const Axis& axis, double y) {
  return kPlotBottom - (y - axis.low) / (axis.high - axis.low) * (kPlotBottom - kPlotTop);
}

/// A text element; `attributes` already formed, `text` escaped here.
std::string textElement(const std::string& attributes, double x, double y, const std::string& text) {
  return "<text " + attributes + " x=\"" + pixel(x) + "\" y=\"" + pixel(y) + "\">" + markupText(text) +
         "</text>\n";
}

std::string lineElement(const std::string& attributes, double x1, double y1, double x2, double y2) {
  return "<line " + attributes + " x1=\"" + pixel(x1) + "\" y1=\"" + pixel(y1) + "\" x2=\"" + pixel(x2) +
         "\" y2=\"" + pixel(y2) + "\"/>\n";
}

/// The colour attribute's value: the chart's own, escaped, or `fallback`.
std::string colourOr(const std::string& colour, const char* fallback) {
  const std::string escaped = markupText(colour);
  return escaped.empty() ? fallback : escaped;
}

/// The stroke of a series or a reference line.
std::string strokeAttributes(const std::string& colour, double width, bool dashed) {
  std::string attributes = "stroke=\"" + colour + "\" stroke-width=\"" + pixel(width) + "\"";
  if (dashed) attributes += " stroke-dasharray=\"6 4\"";
  return attributes;
}

double seriesWidth(const ChartSeries& series) {
  return std::isfinite(series.width) && series.width > 0 && series.width <= 50 ? series.width : 1.5;
}

/// The series' points that can be drawn, in their order.
std::vector<std::pair<double, double>> drawnPoints(const ChartSeries& series) {
  std::vector<std::pair<double, double>> points;
  const std::size_t count = std::min(series.x.size(), series.y.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (plottable(series.x[i]) && plottable(series.y[i])) points.emplace_back(series.x[i], series.y[i]);
  }
  return points;
}

std::string ticksAndLabels(const Axis& axis, bool horizontal) {
  const std::vector<std::string> labels = detail::axisLabels(axis.steps);
  std::string svg = horizontal ? "<g class=\"xaxis\" font-size=\"12\" text-anchor=\"middle\">\n"
                               : "<g class=\"yaxis\" font-size=\"12\" text-anchor=\"end\">\n";
  for (int i = 0; i < axis.steps.count; ++i) {
    const double value = axis.steps.first + i * axis.steps.step;
    if (horizontal) {
      const double x = pixelX(axis, value);
      svg += lineElement("stroke=\"#000000\"", x, kPlotBottom, x, kPlotBottom + 5);
      svg += textElement("class=\"xlabel\"", x, kPlotBottom + 19, labels[static_cast<std::size_t>(i)]);
    } else {
      // The label's middle on the step: a third of the font size below its baseline.
      const double y = pixelY(axis, value);
      svg += lineElement("stroke=\"#000000\"", kPlotLeft - 5, y, kPlotLeft, y);
      svg += textElement("class=\"ylabel\"", kPlotLeft - 8, y + 4, labels[static_cast<std::size_t>(i)]);
    }
  }
  return svg + "</g>\n";
}

/// A rectangle of the picture, x right and y down.
struct Box {
  double left, top, right, bottom;
  bool overlaps(const Box& other, double gap) const {
    return left < other.right + gap && other.left < right + gap && top < other.bottom + gap &&
           other.top < bottom + gap;
  }
  bool within(const Box& other) const {
    return left >= other.left && right <= other.right && top >= other.top && bottom <= other.bottom;
  }
};

enum class Anchor { Start, Middle, End };

const char* anchorAttribute(Anchor anchor) {
  return anchor == Anchor::Start ? "" : anchor == Anchor::Middle ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
}

/// Where a text with its baseline at (x, y) lies: from the font's ascent
/// (0.93 em) over the baseline to its descent (0.24 em) under it.
Box textBox(const std::string& text, double fontSize, Anchor anchor, double x, double y) {
  const double width = detail::estimatedTextWidth(text, fontSize);
  const double left = anchor == Anchor::Start ? x : anchor == Anchor::Middle ? x - width / 2 : x - width;
  return {left, y - 0.93 * fontSize, left + width, y + 0.24 * fontSize};
}

/// `text` cut at a character and ended with an ellipsis where it would be
/// wider than `width`.
std::string fitted(const std::string& text, double fontSize, double width) {
  if (detail::estimatedTextWidth(text, fontSize) <= width) return text;
  std::string cut = text;
  while (!cut.empty()) {
    std::size_t last = cut.size() - 1;  // the last character's lead byte
    while (last > 0 && (static_cast<unsigned char>(cut[last]) & 0xc0) == 0x80) --last;
    cut.erase(last);
    if (detail::estimatedTextWidth(cut + "\xe2\x80\xa6", fontSize) <= width) break;
  }
  return cut + "\xe2\x80\xa6";
}

/// The labels of the plot, placed one after another where they cover no
/// label or marker placed before them and stay inside the frame.
struct LabelPlaces {
  std::vector<Box> taken;
  const Box frame{kPlotLeft + 2, kPlotTop + 2, kPlotRight - 2, kPlotBottom - 2};

  struct Place {
    Anchor anchor;
    double x, y;
  };

  /// The first of the places that is free, taken; or nothing.
  std::optional<Place> take(const std::string& text, const std::vector<Place>& places) {
    for (const Place& place : places) {
      const Box box = textBox(text, kLabelFont, place.anchor, place.x, place.y);
      if (!box.within(frame)) continue;
      if (std::any_of(taken.begin(), taken.end(), [&](const Box& other) { return box.overlaps(other, 1); })) continue;
      taken.push_back(box);
      return place;
    }
    return std::nullopt;
  }
};

/// A placed label on a white ground, so that the curves under it do not
/// cross its letters.
std::string placedLabel(const std::string& kind, const std::string& colour, const LabelPlaces::Place& place,
                        const std::string& text) {
  const Box box = textBox(text, kLabelFont, place.anchor, place.x, place.y);
  return "<rect class=\"labelground\" x=\"" + pixel(box.left) + "\" y=\"" + pixel(box.top) + "\" width=\"" +
         pixel(box.right - box.left) + "\" height=\"" + pixel(box.bottom - box.top) +
         "\" fill=\"#ffffff\" fill-opacity=\"0.8\"/>\n" +
         textElement("class=\"" + kind + "\" fill=\"" + colour + "\" font-size=\"11\"" + anchorAttribute(place.anchor),
                     place.x, place.y, text);
}

}  // namespace

std::string chartSvg(const Chart& chart) {
  std::vector<std::vector<std::pair<double, double>>> points;
  std::vector<double> xs, ys;
  for (const ChartSeries& series : chart.series) {
    points.push_back(drawnPoints(series));
    for (const auto& [x, y] : points.back()) xs.push_back(x), ys.push_back(y);
  }
  for (const ChartMarker& marker : chart.markers) {
    if (plottable(marker.x) && plottable(marker.y)) xs.push_back(marker.x), ys.push_back(marker.y);
  }
  for (const ChartLine& line : chart.lines) {
    if (plottable(line.at)) (line.horizontal ? ys : xs).push_back(line.at);
  }
  const Axis xAxis = axisOver(xs, true);
  const Axis yAxis = axisOver(ys, false);

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"100%\" viewBox=\"0 0 " +
         std::to_string(kWidth) + " " + std::to_string(kHeight) + "\" font-family=\"sans-serif\">\n";
  svg += "<title>" + markupText(chart.title) + "</title>\n";
  svg += "<rect width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
         "\" fill=\"#ffffff\"/>\n";

  svg += "<g class=\"grid\" stroke=\"#dddddd\" stroke-width=\"1\">\n";
  for (int i = 0; i < xAxis.steps.count; ++i) {
    const double x = pixelX(xAxis, xAxis.steps.first + i * xAxis.steps.step);
    svg += lineElement("class=\"xgrid\"", x, kPlotTop, x, kPlotBottom);
  }
  for (int i = 0; i < yAxis.steps.count; ++i) {
    const double y = pixelY(yAxis, yAxis.steps.first + i * yAxis.steps.step);
    svg += lineElement("class=\"ygrid\"", kPlotLeft, y, kPlotRight, y);
  }
  svg += "</g>\n";

  for (const ChartLine& line : chart.lines) {
    if (!plottable(line.at)) continue;
    const std::string stroke = strokeAttributes(colourOr(line.colour, "#555555"), 1, line.dashed);
    if (line.horizontal) {
      const double y = pixelY(yAxis, line.at);
      svg += lineElement("class=\"refline\" " + stroke, kPlotLeft, y, kPlotRight, y);
    } else {
      const double x = pixelX(xAxis, line.at);
      svg += lineElement("class=\"refline\" " + stroke, x, kPlotTop, x, kPlotBottom);
    }
  }

  for (std::size_t s = 0; s < chart.series.size(); ++s) {
    const ChartSeries& series = chart.series[s];
    const std::string colour = colourOr(series.colour, kPalette[s % kPalette.size()]);
    if (points[s].size() == 1) {
      // A line through one point shows nothing: the point itself.
      svg += "<circle class=\"series\" cx=\"" + pixel(pixelX(xAxis, points[s][0].first)) + "\" cy=\"" +
             pixel(pixelY(yAxis, points[s][0].second)) + "\" r=\"2.50\" fill=\"" + colour + "\"/>\n";
      continue;
    }
    if (points[s].empty()) continue;
    svg += std::string(series.closed ? "<polygon" : "<polyline") + " class=\"series\" fill=\"none\" " +
           strokeAttributes(colour, seriesWidth(series), series.dashed) + " stroke-linejoin=\"round\" points=\"";
    for (std::size_t i = 0; i < points[s].size(); ++i) {
      if (i > 0) svg += ' ';
      svg += pixel(pixelX(xAxis, points[s][i].first)) + "," + pixel(pixelY(yAxis, points[s][i].second));
    }
    svg += "\"/>\n";
  }

  // The markers first, so that no label covers one; then the lines' labels
  // along their lines, then the markers' labels around their markers.
  LabelPlaces places;
  for (const ChartMarker& marker : chart.markers) {
    if (!plottable(marker.x) || !plottable(marker.y)) continue;
    const double x = pixelX(xAxis, marker.x);
    const double y = pixelY(yAxis, marker.y);
    svg += "<circle class=\"marker\" cx=\"" + pixel(x) + "\" cy=\"" + pixel(y) + "\" r=\"4.00\" fill=\"" +
           colourOr(marker.colour, "#000000") + "\" stroke=\"#ffffff\" stroke-width=\"1.00\"/>\n";
    places.taken.push_back({x - 5, y - 5, x + 5, y + 5});
  }
  constexpr double kAscent = 0.93 * kLabelFont;
  for (const ChartLine& line : chart.lines) {
    if (!plottable(line.at) || markupText(line.label).empty()) continue;
    std::vector<LabelPlaces::Place> candidates;
    if (line.horizontal) {
      const double y = pixelY(yAxis, line.at);
      for (const double baseline : {y - 4, y + 4 + kAscent}) {
        candidates.push_back({Anchor::End, kPlotRight - 6, baseline});
        candidates.push_back({Anchor::Start, kPlotLeft + 6, baseline});
        candidates.push_back({Anchor::Middle, (kPlotLeft + kPlotRight) / 2, baseline});
      }
    } else {
      const double x = pixelX(xAxis, line.at);
      for (const double baseline : {kPlotTop + 4 + kAscent, kPlotBottom - 6, (kPlotTop + kPlotBottom) / 2}) {
        candidates.push_back({Anchor::Start, x + 4, baseline});
        candidates.push_back({Anchor::End, x - 4, baseline});
      }
    }
    if (const auto place = places.take(line.label, candidates)) {
      svg += placedLabel("reflabel", colourOr(line.colour, "#555555"), *place, line.label);
    }
  }
  for (const ChartMarker& marker : chart.markers) {
    if (!plottable(marker.x) || !plottable(marker.y) || markupText(marker.label).empty()) continue;
    const double x = pixelX(xAxis, marker.x);
    const double y = pixelY(yAxis, marker.y);
    std::vector<LabelPlaces::Place> candidates;
    for (const double d : {7.0, 18.0, 34.0}) {
      candidates.push_back({Anchor::Start, x + d, y - d});
      candidates.push_back({Anchor::Start, x + d, y + d + kAscent});
      candidates.push_back({Anchor::End, x - d, y - d});
      candidates.push_back({Anchor::End, x - d, y + d + kAscent});
      candidates.push_back({Anchor::Middle, x, y - d - 2});
      candidates.push_back({Anchor::Middle, x, y + d + 2 + kAscent});
    }
    if (const auto place = places.take(marker.label, candidates)) {
      svg += placedLabel("markerlabel", colourOr(marker.colour, "#000000"), *place, marker.label);
    }
  }

  svg += "<rect class=\"frame\" x=\"" + pixel(kPlotLeft) + "\" y=\"" + pixel(kPlotTop) + "\" width=\"" +
         pixel(kPlotRight - kPlotLeft) + "\" height=\"" + pixel(kPlotBottom - kPlotTop) +
         "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.00\"/>\n";
  svg += ticksAndLabels(xAxis, true);
  svg += ticksAndLabels(yAxis, false);

  const double plotMiddle = (kPlotLeft + kPlotRight) / 2;
  const double frameMiddle = (kPlotTop + kPlotBottom) / 2;
  // A bold title is a little wider than the estimate's regular letters.
  svg += textElement("class=\"title\" font-size=\"16\" font-weight=\"bold\" text-anchor=\"middle\"", kWidth / 2.0, 30,
                     fitted(chart.title, kTitleFont * 1.1, kWidth - 20));
  svg += textElement("class=\"xtitle\" font-size=\"13\" text-anchor=\"middle\"", plotMiddle, kPlotBottom + 44,
                     fitted(chart.xTitle, 13, kPlotRight - kPlotLeft));
  svg += textElement("class=\"ytitle\" font-size=\"13\" text-anchor=\"middle\" transform=\"rotate(-90 " +
                         pixel(18) + " " + pixel(frameMiddle) + ")\"",
                     18, frameMiddle, fitted(chart.yTitle, 13, kPlotBottom - kPlotTop));

  // The legend: a sample of each named series, line and marker and its name,
  // as many as the picture's height holds.
  svg += "<g class=\"legend\" font-size=\"12\">\n";
  const double legendWidth = kLegendRight - kLegendTextLeft;
  double legendY = kPlotTop + 10;
  auto entryName = [&](const std::string& name) {
    svg += textElement("class=\"legendname\"", kLegendTextLeft, legendY + 4, fitted(name, kLegendFont, legendWidth));
    legendY += 20;
  };
  for (std::size_t s = 0; s < chart.series.size() && legendY < kHeight - 10; ++s) {
    const ChartSeries& series = chart.series[s];
    if (markupText(series.name).empty()) continue;
    const std::string colour = colourOr(series.colour, kPalette[s % kPalette.size()]);
    svg += lineElement(strokeAttributes(colour, seriesWidth(series), series.dashed), kLegendLeft, legendY,
                       kLegendLeft + 24, legendY);
    entryName(series.name);
  }
  for (const ChartLine& line : chart.lines) {
    if (legendY >= kHeight - 10) break;
    if (!plottable(line.at) || markupText(line.label).empty()) continue;
    svg += lineElement(strokeAttributes(colourOr(line.colour, "#555555"), 1, line.dashed), kLegendLeft, legendY,
                       kLegendLeft + 24, legendY);
    entryName(line.label);
  }
  for (const ChartMarker& marker : chart.markers) {
    if (legendY >= kHeight - 10) break;
    if (!plottable(marker.x) || !plottable(marker.y) || markupText(marker.label).empty()) continue;
    svg += "<circle cx=\"" + pixel(kLegendLeft + 12) + "\" cy=\"" + pixel(legendY) + "\" r=\"4.00\" fill=\"" +
           colourOr(marker.colour, "#000000") + "\"/>\n";
    entryName(marker.label);
  }
  svg += "</g>\n";
  svg += "</svg>\n";
  return svg;
}

std::string chartColumnSvg(const std::vector<Chart>& charts, const std::string& title) {
  const int height = kHeight * static_cast<int>(std::max<std::size_t>(1, charts.size()));
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(kWidth) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
         std::to_string(height) + "\">\n";
  svg += "<title>" + markupText(title) + "</title>\n";
  // Each chart is a picture of its own nested at its place in the column:
  // its document less the XML declaration, its outer element moved down
  // and given its own height (without one it would take the column's, and
  // every chart would be drawn in the middle of the column).
  for (std::size_t k = 0; k < charts.size(); ++k) {
    std::string picture = chartSvg(charts[k]);
    picture.erase(0, picture.find('\n') + 1);
    picture.insert(std::string("<svg ").size(), "y=\"" + std::to_string(kHeight * static_cast<int>(k)) +
                                                    "\" height=\"" + std::to_string(kHeight) + "\" ");
    svg += picture;
  }
  return svg + "</svg>\n";
}

std::string thousandsGrouped(const std::string& number) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t start = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
  std::size_t end = start;
  while (end < number.size() && digit(number[end])) ++end;
  if (end == start || end - start <= 3) return number;
  if (end < number.size()) {
    if (number[end] != '.') return number;
    for (std::size_t k = end + 1; k < number.size(); ++k) {
      if (!digit(number[k])) return number;
    }
  }
  std::string grouped = number.substr(0, start);
  for (std::size_t k = start; k < end; ++k) {
    grouped += number[k];
    const std::size_t left = end - k - 1;
    if (left > 0 && left % 3 == 0) grouped += ',';
  }
  return grouped + number.substr(end);
}

namespace detail {

double estimatedTextWidth(const std::string& text, double fontSize) {
  const auto characters = std::count_if(text.begin(), text.end(),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
  return 0.64 * fontSize * static_cast<double>(characters);
}

}  // namespace detail

}  // namespace pumpcard
