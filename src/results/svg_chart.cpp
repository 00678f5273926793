#include "results/svg_chart.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>
#include <tuple>
#include <utility>

namespace pumpcard {
namespace {

// The picture and its plot frame, in pixels, y down.
constexpr int kWidth = 800;
constexpr int kHeight = 520;
constexpr double kPlotLeft = 80;
constexpr double kPlotRight = 630;
constexpr double kPlotTop = 50;
constexpr double kPlotBottom = 450;
constexpr double kLegendLeft = 645;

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
    labels.push_back(withoutTrailingZeros(decimalText(value, std::max(0, -exponent))));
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

std::string xmlText(const std::string& text) {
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

}  // namespace detail

namespace {

/// The padded range of one axis and where its values land on the frame.
struct Axis {
  double low = 0, high = 1;
  AxisSteps steps{};
};

/// The axis that shows every one of `values`, a twenty-fifth of the span
/// spare at each end.
Axis axisOver(const std::vector<double>& values) {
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
  axis.steps = axisSteps(axis.low, axis.high);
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
  return "<text " + attributes + " x=\"" + pixel(x) + "\" y=\"" + pixel(y) + "\">" + detail::xmlText(text) +
         "</text>\n";
}

std::string lineElement(const std::string& attributes, double x1, double y1, double x2, double y2) {
  return "<line " + attributes + " x1=\"" + pixel(x1) + "\" y1=\"" + pixel(y1) + "\" x2=\"" + pixel(x2) +
         "\" y2=\"" + pixel(y2) + "\"/>\n";
}

/// The colour attribute's value: the chart's own, escaped, or `fallback`.
std::string colourOr(const std::string& colour, const char* fallback) {
  const std::string escaped = detail::xmlText(colour);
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
  const Axis xAxis = axisOver(xs);
  const Axis yAxis = axisOver(ys);

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(kWidth) +
         "\" height=\"" + std::to_string(kHeight) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
         std::to_string(kHeight) + "\" font-family=\"sans-serif\">\n";
  svg += "<title>" + detail::xmlText(chart.title) + "</title>\n";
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
    const std::string fill = "fill=\"" + colourOr(line.colour, "#555555") + "\" font-size=\"11\"";
    if (line.horizontal) {
      const double y = pixelY(yAxis, line.at);
      svg += lineElement("class=\"refline\" " + stroke, kPlotLeft, y, kPlotRight, y);
      svg += textElement("class=\"reflabel\" " + fill + " text-anchor=\"end\"", kPlotRight - 4, y - 4, line.label);
    } else {
      const double x = pixelX(xAxis, line.at);
      const bool nearRight = x > kPlotRight - 120;
      svg += lineElement("class=\"refline\" " + stroke, x, kPlotTop, x, kPlotBottom);
      svg += textElement("class=\"reflabel\" " + fill + (nearRight ? " text-anchor=\"end\"" : ""),
                         nearRight ? x - 4 : x + 4, kPlotTop + 14, line.label);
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

  for (const ChartMarker& marker : chart.markers) {
    if (!plottable(marker.x) || !plottable(marker.y)) continue;
    const double x = pixelX(xAxis, marker.x);
    const double y = pixelY(yAxis, marker.y);
    const std::string colour = colourOr(marker.colour, "#000000");
    svg += "<circle class=\"marker\" cx=\"" + pixel(x) + "\" cy=\"" + pixel(y) + "\" r=\"4.00\" fill=\"" + colour +
           "\" stroke=\"#ffffff\" stroke-width=\"1.00\"/>\n";
    // A label that would run off the frame's right goes to the marker's left.
    const bool nearRight = x > kPlotRight - 120;
    svg += textElement("class=\"markerlabel\" fill=\"" + colour + "\" font-size=\"11\"" +
                           (nearRight ? " text-anchor=\"end\"" : ""),
                       nearRight ? x - 7 : x + 7, y - 7, marker.label);
  }

  svg += "<rect class=\"frame\" x=\"" + pixel(kPlotLeft) + "\" y=\"" + pixel(kPlotTop) + "\" width=\"" +
         pixel(kPlotRight - kPlotLeft) + "\" height=\"" + pixel(kPlotBottom - kPlotTop) +
         "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.00\"/>\n";
  svg += ticksAndLabels(xAxis, true);
  svg += ticksAndLabels(yAxis, false);

  const double plotMiddle = (kPlotLeft + kPlotRight) / 2;
  const double frameMiddle = (kPlotTop + kPlotBottom) / 2;
  svg += textElement("class=\"title\" font-size=\"16\" font-weight=\"bold\" text-anchor=\"middle\"", plotMiddle, 30,
                     chart.title);
  svg += textElement("class=\"xtitle\" font-size=\"13\" text-anchor=\"middle\"", plotMiddle, kPlotBottom + 44,
                     chart.xTitle);
  svg += textElement("class=\"ytitle\" font-size=\"13\" text-anchor=\"middle\" transform=\"rotate(-90 " +
                         pixel(22) + " " + pixel(frameMiddle) + ")\"",
                     22, frameMiddle, chart.yTitle);

  svg += "<g class=\"legend\" font-size=\"12\">\n";
  double legendY = kPlotTop + 10;
  for (std::size_t s = 0; s < chart.series.size(); ++s) {
    const ChartSeries& series = chart.series[s];
    if (detail::xmlText(series.name).empty()) continue;
    const std::string colour = colourOr(series.colour, kPalette[s % kPalette.size()]);
    svg += lineElement(strokeAttributes(colour, seriesWidth(series), series.dashed), kLegendLeft, legendY,
                       kLegendLeft + 24, legendY);
    svg += textElement("class=\"legendname\"", kLegendLeft + 30, legendY + 4, series.name);
    legendY += 20;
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
  svg += "<title>" + detail::xmlText(title) + "</title>\n";
  // Each chart is a picture of its own nested at its place in the column:
  // its document less the XML declaration, its outer element moved down.
  for (std::size_t k = 0; k < charts.size(); ++k) {
    std::string picture = chartSvg(charts[k]);
    picture.erase(0, picture.find('\n') + 1);
    picture.insert(std::string("<svg ").size(), "y=\"" + std::to_string(kHeight * static_cast<int>(k)) + "\" ");
    svg += picture;
  }
  return svg + "</svg>\n";
}

}  // namespace pumpcard
