/*
 * Checks the SVG charts and the axis scaling behind them. The tests read the picture back with
 * their own small XML checker and regex readers instead of comparing it with a stored file. Axis
 * positions are rebuilt from the printed labels and grid lines, and the drawn points are then held
 * against that reading, so a chart whose labels and curves disagree fails. The remaining tests
 * cover step choice, label text, escaping, degenerate input and repeatable output. The readers
 * rely on the class names the writer puts on its elements, so the two must change together.
 */
#include "results/svg_chart.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/installed_tool.h"

namespace pumpcard {
namespace {

// These serve as bad input to the charts. NaN also means "not given" in the table of degenerate
// charts.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// A reader of just enough XML to tell a well-formed document from a broken
// one, independent of the writer: the prolog, one root element, every start
// tag closed by its own end tag, attributes quoted and not repeated, only the
// five named entities and character references, no markup characters loose
// in text or values, well-formed UTF-8 and no control characters.

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }
// The cast matters: passing a negative char to the character functions is undefined, and bytes of
// UTF-8 text are negative where char is signed.
bool isNameChar(char c) { return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }

/// The fault of character data or an attribute value, empty if none.
std::string characterDataFault(const std::string& data) {
  // Static, so the pattern is compiled once and not for each piece of text.
  static const std::regex entity("&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);");
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '<') return "a loose < in \"" + data + "\"";
    if (data[i] == '&') {
      std::smatch match;
      const std::string rest = data.substr(i);
      // The match must begin at the ampersand itself. Without match_continuous, "a & b &amp;"
      // would pass, because the search would find the later, proper entity.
      if (!std::regex_search(rest, match, entity, std::regex_constants::match_continuous)) {
        return "a loose & in \"" + data + "\"";
      }
    }
  }
  return "";
}

// Walks the document one character at a time, judging each by its lead byte and the count of
// continuation bytes that the lead promises.
std::string encodingFault(const std::string& document) {
  for (std::size_t i = 0; i < document.size();) {
    const unsigned char c = static_cast<unsigned char>(document[i]);
    // XML 1.0 allows no control characters below the space except tab, line feed and carriage
    // return.
    if (c < 0x20 && c != '\n' && c != '\t' && c != '\r') return "control byte at " + std::to_string(i);
    // XML 1.0 permits DEL, though it discourages it; this check is stricter than the standard.
    if (c == 0x7f) return "DEL at " + std::to_string(i);
    // The top bits of the lead byte give the length. For 0xc3 the shift by 5 gives 6, so two
    // bytes; 0xe2 shifted by 4 gives 0xe, so three. A continuation byte or 0xff in this place fits
    // no pattern and gives 0.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // The length is checked against the end first, so the loop below never reads past the
    // document.
    if (length == 0 || i + length > document.size()) return "bad UTF-8 lead at " + std::to_string(i);
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(document[i + k]) >> 6) != 0x2) return "bad UTF-8 at " + std::to_string(i);
    }
    i += length;
  }
  return "";
}

/// Why `document` is not well-formed XML; empty when it is.
std::string xmlFault(const std::string& document) {
  // The encoding comes first, so the parser below can work on single bytes: in sound UTF-8 no byte
  // of a longer character looks like markup.
  if (std::string fault = encodingFault(document); !fault.empty()) return fault;
  if (document.rfind("<?xml ", 0) != 0) return "no XML declaration";
  // The names of the elements still open, innermost last.
  std::vector<std::string> open;
  // Needed besides the stack, which is empty both before the root and after it.
  bool rootSeen = false;
  std::size_t i = 0;
  const std::size_t n = document.size();
  while (i < n) {
    if (document[i] != '<') {
      // With no further tag, find gives npos, and the minimum turns that into the end of the
      // document.
      const std::size_t end = std::min(document.find('<', i), n);
      const std::string text = document.substr(i, end - i);
      // Outside the root only white space may stand, such as the line break after the declaration.
      if (open.empty() && text.find_first_not_of(" \n\t\r") != std::string::npos) return "text outside the root";
      if (std::string fault = characterDataFault(text); !fault.empty()) return fault;
      i = end;
      continue;
    }
    // The XML declaration is passed over here too, since it has the same form as a processing
    // instruction.
    if (document.compare(i, 2, "<?") == 0) {
      const std::size_t end = document.find("?>", i);
      if (end == std::string::npos) return "unclosed processing instruction";
      i = end + 2;
      continue;
    }
    if (document.compare(i, 4, "<!--") == 0) {
      const std::size_t end = document.find("-->", i);
      if (end == std::string::npos) return "unclosed comment";
      i = end + 3;
      continue;
    }
    const bool closing = document.compare(i, 2, "</") == 0;
    i += closing ? 2 : 1;
    const std::size_t nameStart = i;
    if (i >= n || !isNameStart(document[i])) return "bad tag name at " + std::to_string(i);
    while (i < n && isNameChar(document[i])) ++i;
    const std::string name = document.substr(nameStart, i - nameStart);
    if (closing) {
      while (i < n && std::isspace(static_cast<unsigned char>(document[i]))) ++i;
      if (i >= n || document[i] != '>') return "bad end tag </" + name;
      // An end tag must match the innermost open element, so "<svg><g></svg>" fails here with g
      // still on top.
      if (open.empty() || open.back() != name) return "</" + name + "> closes " + (open.empty() ? "nothing" : open.back());
      open.pop_back();
      ++i;
      continue;
    }
    // An empty stack after a root has been seen means that the root is already closed, as in
    // "<svg></svg><svg/>".
    if (open.empty() && rootSeen) return "a second root <" + name + ">";
    rootSeen = true;
    std::set<std::string> attributes;
    for (;;) {
      // Remembered so that the check below can tell whether any white space was skipped;
      // a="1"b="2" is refused that way.
      const std::size_t before = i;
      while (i < n && std::isspace(static_cast<unsigned char>(document[i]))) ++i;
      if (i >= n) return "unclosed tag <" + name;
      // A self-closing tag has no end tag to come, so its name is not put on the stack.
      if (document.compare(i, 2, "/>") == 0) {
        i += 2;
        break;
      }
      if (document[i] == '>') {
        open.push_back(name);
        ++i;
        break;
      }
      if (i == before) return "no space before an attribute of <" + name;
      const std::size_t attributeStart = i;
      if (!isNameStart(document[i])) return "bad attribute in <" + name;
      while (i < n && isNameChar(document[i])) ++i;
      const std::string attribute = document.substr(attributeStart, i - attributeStart);
      // The insertion reports whether the name was new, which finds a repeated attribute in the
      // same step.
      if (!attributes.insert(attribute).second) return "repeated " + attribute + " in <" + name;
      // The equals sign and the double quote must follow at once. XML also allows single quotes
      // and spaces here, but the checker holds the writer to this one form.
      if (document.compare(i, 2, "=\"") != 0) return "unquoted " + attribute + " in <" + name;
      i += 2;
      const std::size_t end = document.find('"', i);
      if (end == std::string::npos) return "unclosed value of " + attribute;
      // The value ends at the next double quote, so a quote left raw inside it cuts it short, and
      // the remainder is then refused as a bad attribute.
      if (std::string fault = characterDataFault(document.substr(i, end - i)); !fault.empty()) return fault;
      i = end + 1;
    }
  }
  // Reached when the text ends inside an element, as with a lone "<svg>".
  if (!open.empty()) return "<" + open.back() + "> never closed";
  if (!rootSeen) return "no root element";
  return "";
}

// Proves the checker before the chart tests lean on it: one sound document must pass, and each of
// the others breaks one rule. The last is sound but for its missing declaration.
TEST(XmlChecker, RefusesWhatIsNotXml) {
  const std::string head = "<?xml version=\"1.0\"?>\n";
  EXPECT_EQ(xmlFault(head + "<svg><g a=\"1\" b=\"&amp;\"/>x &lt; y</svg>\n"), "");
  for (const std::string& broken :
       {head + "<svg><g></svg>", head + "<svg>", head + "<svg></svg><svg/>", head + "<svg a=1/>",
        head + "<svg a=\"1\" a=\"2\"/>", head + "<svg>a & b</svg>", head + "<svg a=\"<\"/>",
        head + "<svg>\x01</svg>", head + "<svg>\xff</svg>", std::string("<svg/>")}) {
    EXPECT_NE(xmlFault(broken), "") << broken;
  }
}

// ---------------------------------------------------------------------------
// Reading the picture back.

using Attributes = std::map<std::string, std::string>;

/// Every `<tag ...>` of the document with its attributes, in order.
std::vector<Attributes> elements(const std::string& svg, const std::string& tag, const std::string& ofClass = "") {
  // Names and values are taken as they stand in the file, so entities in a value stay escaped in
  // the result.
  static const std::regex attribute("([A-Za-z_:][A-Za-z0-9_:.-]*)=\"([^\"]*)\"");
  // White space must follow the tag name, so asking for "line" does not return a longer name that
  // begins the same way. A tag without attributes is not found. The pattern ends at the first >,
  // so values must have theirs escaped.
  const std::regex element("<" + tag + "\\s([^>]*)>");
  std::vector<Attributes> found;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
    Attributes attributes;
    const std::string inside = (*it)[1];
    for (auto a = std::sregex_iterator(inside.begin(), inside.end(), attribute); a != std::sregex_iterator(); ++a) {
      attributes[(*a)[1]] = (*a)[2];
    }
    // The class must match in full; an element with several classes would not be found by one of
    // them.
    if (ofClass.empty() || attributes["class"] == ofClass) found.push_back(attributes);
  }
  return found;
}

/// The contents of the `<text class="...">` elements of one class, in order.
std::vector<std::string> texts(const std::string& svg, const std::string& ofClass) {
  // The class has to be the first attribute of the element. The content is returned still escaped,
  // which lets the tests compare it with the written form.
  const std::regex element("<text class=\"" + ofClass + "\"[^>]*>([^<]*)</text>");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// A missing attribute is recorded as a failure and gives NaN, so the test goes on and the
// comparisons with the result fail as well.
double number(const Attributes& attributes, const std::string& name) {
  const auto it = attributes.find(name);
  EXPECT_NE(it, attributes.end()) << name;
  return it == attributes.end() ? kNaN : std::stod(it->second);
}

/// The points of a polyline or polygon.
std::vector<std::pair<double, double>> pointsOf(const Attributes& attributes) {
  std::vector<std::pair<double, double>> points;
  // The list has the form "x,y x,y". Reading into a char takes the comma, and the stream skips the
  // spaces between pairs. A pair that doesn't parse ends the list early, so callers compare the
  // number of points.
  std::istringstream in(attributes.at("points"));
  double x, y;
  char comma;
  while (in >> x >> comma >> y) points.emplace_back(x, y);
  return points;
}

/// The plot frame's edges: left, top, right, bottom.
std::array<double, 4> frameOf(const std::string& svg) {
  // There must be exactly one frame. Without it the NaN edges make the later comparisons fail
  // instead of reading past an empty list.
  const std::vector<Attributes> frames = elements(svg, "rect", "frame");
  EXPECT_EQ(frames.size(), 1u);
  if (frames.empty()) return {kNaN, kNaN, kNaN, kNaN};
  const double x = number(frames[0], "x"), y = number(frames[0], "y");
  return {x, y, x + number(frames[0], "width"), y + number(frames[0], "height")};
}

/// The values the labels of one axis claim: "1.5e12" -> 1.5e12, "-2,000" -> -2000.
std::vector<double> labelValues(const std::string& svg, const std::string& ofClass) {
  std::vector<double> values;
  for (std::string text : texts(svg, ofClass)) {
    // The thousands separators must go first, since stod stops at a comma and would read "-2,000"
    // as -2.
    std::erase(text, ',');
    values.push_back(std::stod(text));
  }
  return values;
}

/// Where a reader of the axis finds `value`: between the grid lines of the
/// labels, as the labels say.
struct AxisReading {
  // The two lists run in parallel: the label at an index belongs to the grid line at the same
  // index.
  std::vector<double> values, pixels;
  double pixelOf(double value) const {
    // A straight line through the first and last label, so values beyond them are extended at the
    // same scale. With labels 0 at pixel 100 and 10 at pixel 300, the value 5 lies at 200 and 12
    // at 340. The outer labels must differ, or this divides by zero.
    const double a = values.front(), b = values.back();
    return pixels.front() + (value - a) * (pixels.back() - pixels.front()) / (b - a);
  }
};

AxisReading readAxis(const std::string& svg, bool horizontal) {
  AxisReading reading;
  // Labels and grid lines are paired by their order in the file, so the writer must put out both
  // in the same order.
  reading.values = labelValues(svg, horizontal ? "xlabel" : "ylabel");
  for (const Attributes& grid : elements(svg, "line", horizontal ? "xgrid" : "ygrid")) {
    // The grid lines of the x axis are vertical, so x1 is their place on it; for the y axis it is
    // y1.
    reading.pixels.push_back(number(grid, horizontal ? "x1" : "y1"));
  }
  EXPECT_EQ(reading.values.size(), reading.pixels.size());
  EXPECT_GE(reading.values.size(), 2u);
  return reading;
}

// ---------------------------------------------------------------------------
// The axis steps.

TEST(AxisSteps, TheFinestStepOfOneTwoOrFiveWithAtMostTenLabels) {
  struct Case {
    double low, high;
    double first, step;
    int count;
  };
  // For 3.7 to 8.2, a step of 0.5 gives 4 to 8 in nine labels, while 0.2 would give 23. Reversed,
  // equal and non-finite ends must still give a usable axis.
  const Case cases[] = {
      {0, 1, 0, 0.2, 6},                // 0.1 would give eleven
      {0, 100, 0, 20, 6},
      {-2000, 12000, -2000, 2000, 8},
      {3.7, 8.2, 4, 0.5, 9},
      {-0.013, 0.027, -0.01, 0.005, 8},
      {-1, 1, -1, 0.5, 5},
      {0, 1500, 0, 200, 8},
      {180, 360, 180, 20, 10},          // exactly ten
      {1e12, 3e12, 1e12, 5e11, 5},
      {0, 1e-9, 0, 2e-10, 6},
      {5, 1, 1, 0.5, 9},                // ends in either order
      {7, 7, 6.6, 0.2, 5},              // a unit around an equal value
      {0, 0, -0.4, 0.2, 5},
      {kNaN, 3, 0, 0.2, 6},             // refused ends: 0..1
      {-kInf, kInf, 0, 0.2, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " .. " + std::to_string(c.high));
    const AxisSteps steps = axisSteps(c.low, c.high);
    // The tolerance is a share of the step because the first label may be 0, where a relative
    // comparison has nothing to scale by.
    EXPECT_NEAR(steps.first, c.first, std::fabs(c.step) * 1e-9);
    EXPECT_DOUBLE_EQ(steps.step, c.step);
    EXPECT_EQ(steps.count, c.count);
  }
}

/// Whether `step` is 1, 2 or 5 times a power of ten; its mantissa.
int stepMantissa(double step) {
  // The small addition keeps an exact power of ten from falling into the decade below when its
  // logarithm is rounded down. A step of 0.2 gives the power 0.1 and the mantissa 2.
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double mantissa = step / power;
  for (int m : {1, 2, 5}) {
    if (std::fabs(mantissa - m) < 1e-9 * m) return m;
  }
  // Zero means that the step is outside the 1-2-5 row.
  return 0;
}

/// The multiples of `step` in [low, high], counted in long double.
long long multiplesWithin(long double low, long double high, long double step) {
  // From 0 to 1 in steps of 0.1 this counts 10 - 0 + 1 = 11. The tiny factor lets the 10 count
  // even if rounding leaves the quotient just below it.
  return static_cast<long long>(std::floor(high / step * (1 + 1e-12L))) -
         static_cast<long long>(std::ceil(low / step * (1 - 1e-12L) - 1e-12L)) + 1;
}

TEST(AxisSteps, EveryRangeHasThreeToTenLabelsCoveringItAtTheFinestStep) {
  // Ranges of spans from 1e-11 to 1e13, placed anywhere from well below zero
  // to far above their span.
  std::uint64_t seed = 0x9e3779b97f4a7c15u;
  // A fixed seed gives the same ranges on every run, so a failing trial can be repeated by its
  // number. Unsigned overflow wraps by rule. The shift keeps the upper 53 bits, which a double
  // holds exactly, and the division by 2^53 brings them into 0 to just under 1.
  auto uniform = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    // The exponent is drawn evenly, so tiny and huge spans come up equally often.
    const double span = std::pow(10.0, -11 + 24 * uniform());
    // The start lies up to 20 spans to either side of zero. In two of three trials a second random
    // factor draws it nearer to zero.
    const double low = span * (-20 + 40 * uniform()) * (trial % 3 == 0 ? 1 : uniform());
    const double high = low + span;
    SCOPED_TRACE(std::to_string(trial) + ": " + std::to_string(low) + " + " + std::to_string(span));
    const AxisSteps steps = axisSteps(low, high);
    const int mantissa = stepMantissa(steps.step);
    ASSERT_NE(mantissa, 0) << steps.step;
    ASSERT_GE(steps.count, 3);
    ASSERT_LE(steps.count, 10);
    const double last = steps.first + (steps.count - 1) * steps.step;
    // The ends of the range and the multiples of the step are both rounded, so comparisons at the
    // ends get a millionth of a step of leeway.
    const double slack = steps.step * 1e-6;
    // Every label on the axis, and no room for one more at either end.
    ASSERT_GE(steps.first, low - slack);
    // One step earlier would leave the range, so the first label is the lowest possible one; the
    // check on the last label does the same at the upper end.
    ASSERT_LT(steps.first - steps.step, low - slack);
    ASSERT_LE(last, high + slack);
    ASSERT_GT(last + steps.step, high + slack);
    // A multiple of its step, and the next finer step of the 1-2-5 row would
    // put more than ten labels on the axis.
    ASSERT_NEAR(steps.first / steps.step, std::round(steps.first / steps.step), 1e-6);
    // Going down the 1-2-5 row, 1 goes to 0.5 and 2 to 1, both by halving, while 5 goes to 2,
    // which is two fifths.
    const double finer = mantissa == 2 ? steps.step / 2 : mantissa == 5 ? steps.step * 2 / 5 : steps.step / 2;
    ASSERT_GT(multiplesWithin(low, high, finer), 10) << finer;
  }
}

// The form is chosen for the axis as a whole: once a label is too long, the others turn to powers
// of ten too. "1,000,000" has nine characters and stays, while "12,000,000" has ten, so that axis
// reads 1.2e7, 1.4e7, 1.6e7. Zero remains "0" in either form.
TEST(AxisLabels, NoNeedlessDecimalsAndPowersOfTenForLongOnes) {
  struct Case {
    AxisSteps steps;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {{-2000, 2000, 8}, {"-2,000", "0", "2,000", "4,000", "6,000", "8,000", "10,000", "12,000"}},
      {{0, 0.05, 6}, {"0", "0.05", "0.1", "0.15", "0.2", "0.25"}},
      {{-0.3, 0.1, 4}, {"-0.3", "-0.2", "-0.1", "0"}},  // no "-0" from a sum of steps
      {{1000, 500, 3}, {"1,000", "1,500", "2,000"}},
      {{6.6, 0.2, 5}, {"6.6", "6.8", "7", "7.2", "7.4"}},
      {{1e12, 5e11, 5}, {"1e12", "1.5e12", "2e12", "2.5e12", "3e12"}},
      {{0, 2e-10, 6}, {"0", "2e-10", "4e-10", "6e-10", "8e-10", "1e-9"}},
      {{-4e9, 2e9, 3}, {"-4e9", "-2e9", "0"}},
      {{1000000, 500000, 3}, {"1,000,000", "1,500,000", "2,000,000"}},  // nine characters still fit
      {{12000000, 2000000, 3}, {"1.2e7", "1.4e7", "1.6e7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.front());
    EXPECT_EQ(detail::axisLabels(c.steps), c.labels);
  }
}

// ---------------------------------------------------------------------------
// The picture.

/// A surface and a downhole card of a well, with the valve events and the
/// fluid load lines, as the digital-card path draws them.
Chart cardChart() {
  Chart chart;
  chart.title = "well 7";
  chart.xTitle = "Position (in)";
  chart.yTitle = "Load (lb)";
  // After the name and the two point lists come the colour and whether the curve is closed, then
  // the line width and whether it is dashed.
  ChartSeries surface{"surface card", {}, {}, "#1f77b4", true};
  ChartSeries downhole{"downhole card", {}, {}, "#d62728", true, 1.0, true};
  // One stroke in 500 equal phases. The last point stops short of the first, so the closing side
  // has to come from the drawing.
  for (int i = 0; i < 500; ++i) {
    const double phase = 2 * 3.14159265358979 * i / 500;
    // The surface position runs from 0 to 120 in and back; the downhole one runs from 3 to 103,
    // which is where the two valve markers sit.
    surface.x.push_back(60 * (1 - std::cos(phase)));
    surface.y.push_back(9000 + 3000 * std::sin(phase) + 400 * std::sin(3 * phase));
    downhole.x.push_back(50 * (1 - std::cos(phase)) + 3);
    // The steep tanh gives nearly flat loads at top and bottom, within 2 lb of 4900 and 100, so
    // the fluid load lines run along them.
    downhole.y.push_back(2500 + 2400 * std::tanh(4 * std::sin(phase)));
  }
  chart.series = {surface, downhole};
  chart.markers = {{3, 100, "TV closes", "#000000"}, {103, 4900, "SV closes", ""}};
  chart.lines = {{true, 4900, "Fo up", "#2ca02c"}, {true, 100, "Fo down", ""}, {false, 80, "fillage 77 %", "", false}};
  return chart;
}

TEST(SvgChart, IsAWellFormedDocumentOfItsSize) {
  const std::string svg = chartSvg(cardChart());
  EXPECT_EQ(xmlFault(svg), "");
  const std::vector<Attributes> roots = elements(svg, "svg");
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0].at("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(roots[0].at("version"), "1.1");
  EXPECT_EQ(roots[0].at("width"), "100%");  // as wide as the page, as high as the shape needs
  EXPECT_EQ(roots[0].count("height"), 0u);
  EXPECT_EQ(roots[0].at("viewBox"), "0 0 900 520");
  EXPECT_EQ(texts(svg, "title"), std::vector<std::string>{"well 7"});
  EXPECT_EQ(texts(svg, "xtitle"), std::vector<std::string>{"Position (in)"});
  EXPECT_EQ(texts(svg, "ytitle"), std::vector<std::string>{"Load (lb)"});
  // The legend takes the series first, then the reference lines and then the markers, whatever
  // order the chart's fields have.
  EXPECT_EQ(texts(svg, "legendname"), (std::vector<std::string>{"surface card", "downhole card", "Fo up", "Fo down",
                                                                 "fillage 77 %", "TV closes", "SV closes"}));
  EXPECT_EQ(texts(svg, "markerlabel"), (std::vector<std::string>{"TV closes", "SV closes"}));
  EXPECT_EQ(texts(svg, "reflabel"), (std::vector<std::string>{"Fo up", "Fo down", "fillage 77 %"}));
  // Closed series must be polygons, which join the last point to the first by themselves.
  EXPECT_EQ(elements(svg, "polygon", "series").size(), 2u);
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);  // the downhole card
}

TEST(SvgChart, AnXmlReaderTakesIt) {
  ASSERT_TOOL_INSTALLED("xmllint", "libxml2-utils");
  Chart chart = cardChart();
  // The title mixes another script, markup characters and a control byte. Copied raw, the
  // ampersand or the control byte alone would make the reader refuse the file.
  chart.title = "Brunnen \xc3\x96l & <Gas> \"7\" 'A'\x01";
  const std::string path = testing::TempDir() + "svg_chart_test.svg";
  {
    // The inner scope closes the stream, so the whole file is on disk before xmllint opens it.
    std::ofstream out(path, std::ios::binary);
    out << chartSvg(chart);
  }
  // A result of 0 means that the command ran and xmllint found the document well-formed.
  EXPECT_EQ(std::system(("xmllint --noout " + path + " 2>&1").c_str()), 0);
  std::remove(path.c_str());
}

// Ties the curves to the printed labels: each value is turned into a pixel through the axis as a
// reader sees it, and must meet the drawn point.
TEST(SvgChart, EveryPointSitsWhereTheAxisLabelsSayItIs) {
  const Chart chart = cardChart();
  const std::string svg = chartSvg(chart);
  const AxisReading xAxis = readAxis(svg, true);
  const AxisReading yAxis = readAxis(svg, false);
  // The labels go up by equal steps and so do their grid lines.
  for (const AxisReading* axis : {&xAxis, &yAxis}) {
    for (std::size_t i = 1; i < axis->values.size(); ++i) {
      EXPECT_GT(axis->values[i], axis->values[i - 1]);
      // Pixels are written to two decimals, so each is off by up to 0.005. The line through the
      // outer labels adds as much again, which makes 0.01 and a little leeway.
      EXPECT_NEAR(axis->pixelOf(axis->values[i]), axis->pixels[i], 0.011);
    }
  }
  // Pixels count downward in SVG, so the highest load has the smallest y.
  EXPECT_LT(yAxis.pixels.back(), yAxis.pixels.front());  // load up the page
  const std::array<double, 4> frame = frameOf(svg);

  const std::vector<Attributes> polygons = elements(svg, "polygon", "series");
  ASSERT_EQ(polygons.size(), chart.series.size());
  for (std::size_t s = 0; s < chart.series.size(); ++s) {
    const std::vector<std::pair<double, double>> points = pointsOf(polygons[s]);
    // Each point of the series must be there; thinning the curve would also break the pairing by
    // index below.
    ASSERT_EQ(points.size(), chart.series[s].x.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Two decimals of pixels, and the readings' own rounding.
      ASSERT_NEAR(points[i].first, xAxis.pixelOf(chart.series[s].x[i]), 0.02) << s << " " << i;
      ASSERT_NEAR(points[i].second, yAxis.pixelOf(chart.series[s].y[i]), 0.02) << s << " " << i;
      // Strictly inside: a point on the frame itself would be hidden by its line.
      ASSERT_GT(points[i].first, frame[0]);
      ASSERT_LT(points[i].first, frame[2]);
      ASSERT_GT(points[i].second, frame[1]);
      ASSERT_LT(points[i].second, frame[3]);
    }
  }
  const std::vector<Attributes> markers = elements(svg, "circle", "marker");
  // The counts must agree before the loop, because markers are matched with the chart's own by
  // index.
  ASSERT_EQ(markers.size(), chart.markers.size());
  for (std::size_t m = 0; m < markers.size(); ++m) {
    EXPECT_NEAR(number(markers[m], "cx"), xAxis.pixelOf(chart.markers[m].x), 0.02);
    EXPECT_NEAR(number(markers[m], "cy"), yAxis.pixelOf(chart.markers[m].y), 0.02);
  }
  const std::vector<Attributes> lines = elements(svg, "line", "refline");
  ASSERT_EQ(lines.size(), chart.lines.size());
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const ChartLine& line = chart.lines[l];
    if (line.horizontal) {
      EXPECT_NEAR(number(lines[l], "y1"), yAxis.pixelOf(line.at), 0.02);
      // A reference line crosses the whole plot, so its ends must be equal to the frame's edges
      // and not merely near them.
      EXPECT_EQ(number(lines[l], "x1"), frame[0]);
      EXPECT_EQ(number(lines[l], "x2"), frame[2]);
    } else {
      EXPECT_NEAR(number(lines[l], "x1"), xAxis.pixelOf(line.at), 0.02);
      EXPECT_EQ(number(lines[l], "y1"), frame[1]);
      EXPECT_EQ(number(lines[l], "y2"), frame[3]);
    }
  }
}

TEST(SvgChart, MarkersAndReferenceLinesWidenTheAxes) {
  Chart chart;
  // The card alone covers 0 to 10 and 0 to 100, so the marker at -30 and the lines at 25 and 400
  // fall outside unless they count towards the range.
  chart.series.push_back({"card", {0, 10, 10, 0}, {0, 0, 100, 100}, "", true});
  chart.markers.push_back({-30, 50, "far left", ""});
  chart.lines.push_back({true, 400, "high line", ""});
  chart.lines.push_back({false, 25, "right line", ""});
  const std::string svg = chartSvg(chart);
  const std::array<double, 4> frame = frameOf(svg);
  const AxisReading xAxis = readAxis(svg, true);
  const AxisReading yAxis = readAxis(svg, false);
  for (double x : {-30.0, 0.0, 25.0}) {
    EXPECT_GT(xAxis.pixelOf(x), frame[0]) << x;
    EXPECT_LT(xAxis.pixelOf(x), frame[2]) << x;
  }
  for (double y : {0.0, 400.0}) {
    // The frame's bottom edge has the larger pixel, so the comparisons are the other way round
    // from those for x.
    EXPECT_LT(yAxis.pixelOf(y), frame[3]) << y;
    EXPECT_GT(yAxis.pixelOf(y), frame[1]) << y;
  }
  // The extremes a little inside the frame, not on it.
  EXPECT_GT(xAxis.pixelOf(-30) - frame[0], 5);
  EXPECT_GT(frame[2] - xAxis.pixelOf(25), 5);
  EXPECT_GT(yAxis.pixelOf(400) - frame[1], 5);
}

TEST(SvgChart, EscapesEveryTextAndKeepsOtherScripts) {
  struct Case {
    std::string text, written;
  };
  // Markup characters become entities, while bytes that XML can't carry are dropped without a
  // replacement. Some literals are split, as in "A\x80" "B", because a hex escape takes in all hex
  // digits after it and would swallow the B.
  const Case cases[] = {
      {"Fo & Fo'", "Fo &amp; Fo&apos;"},
      {"<tag> \"q\"", "&lt;tag&gt; &quot;q&quot;"},
      {"\xc3\x96lquelle \xe2\x82\xac \xf0\x9f\x9b\xa2", "\xc3\x96lquelle \xe2\x82\xac \xf0\x9f\x9b\xa2"},
      {"a\x01\tb\nc\r\x7f", "abc"},                     // control characters
      {"x\xc2\x85y", "xy"},                             // a C1 control (NEL)
      {"\xff\xfe" "A\x80" "B", "AB"},                   // bytes that start no character
      {"\xc0\xaf\xe0\x80\xaf" "C", "C"},                // overlong forms of '/'
      {"\xed\xa0\x80" "D", "D"},                        // a surrogate
      {"\xf4\x90\x80\x80" "E", "E"},                    // beyond U+10FFFF
      {"\xef\xbf\xbe" "F", "F"},                        // U+FFFE, refused by XML
      {"G\xe2\x82", "G"},                               // cut short at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(markupText(c.text), c.written);
    Chart chart;
    // The same text goes into each place that takes one, colours included, so a place written
    // without escaping shows up.
    chart.title = chart.xTitle = chart.yTitle = c.text;
    chart.series.push_back({c.text, {0, 1}, {0, 1}, c.text});
    chart.markers.push_back({0.5, 0.5, c.text, c.text});
    chart.lines.push_back({true, 0.2, c.text, c.text});
    const std::string svg = chartSvg(chart);
    EXPECT_EQ(xmlFault(svg), "");
    EXPECT_EQ(texts(svg, "title"), std::vector<std::string>{c.written});
    EXPECT_EQ(texts(svg, "xtitle"), std::vector<std::string>{c.written});
    EXPECT_EQ(texts(svg, "ytitle"), std::vector<std::string>{c.written});
    EXPECT_EQ(texts(svg, "legendname"), std::vector<std::string>(3, c.written));  // the series, line and marker
    EXPECT_EQ(texts(svg, "markerlabel"), std::vector<std::string>{c.written});
    EXPECT_EQ(texts(svg, "reflabel"), std::vector<std::string>{c.written});
    // The colour lands in an attribute, where a raw quote would end the value early.
    EXPECT_EQ(elements(svg, "circle", "marker").at(0).at("fill"), c.written);
  }
}

TEST(SvgChart, DegenerateChartsStillGiveReadableDocuments) {
  struct Case {
    const char* what;
    Chart chart;
    // The default of NaN skips the check of the single dot, so a case without one needs no extra
    // entry.
    double pointX = kNaN, pointY = kNaN;  // a single point drawn, when given
  };
  // The spans of these cases test the label text as well: values near 1 that differ by billionths
  // need many digits to stay apart.
  const double huge = 1e12, tiny = 1e-9;
  const Case cases[] = {
      {"nothing at all", {}},
      {"an empty series", {"t", "x", "y", {{"empty", {}, {}, ""}}, {}, {}}},
      {"one point", {"t", "x", "y", {{"one", {3}, {7}, ""}}, {}, {}}, 3, 7},
      {"all values equal", {"t", "x", "y", {{"flat", {5, 5, 5}, {-2, -2, -2}, ""}}, {}, {}}},
      {"zeros", {"t", "x", "y", {{"zero", {0, 0}, {0, 0}, ""}}, {}, {}}},
      {"NaN and infinite values",
       {"t", "x", "y", {{"gaps", {kNaN, 1, kInf, 2, 3, 1e308}, {0, kNaN, 1, 2, 3, 4}, ""}}, {}, {}}},
      {"only bad values", {"t", "x", "y", {{"bad", {kNaN, kInf}, {-kInf, kNaN}, ""}}, {{kNaN, 1, "m", ""}},
                           {{true, kInf, "l", ""}}}},
      {"x and y of unequal length", {"t", "x", "y", {{"short", {1, 2, 3, 4}, {1, 2}, ""}}, {}, {}}},
      {"a range of a trillion", {"t", "x", "y", {{"big", {0, huge}, {-huge, 3 * huge}, ""}}, {}, {}}},
      {"a range of a billionth", {"t", "x", "y", {{"small", {0, tiny}, {1 + tiny, 1 + 3 * tiny}, ""}}, {}, {}}},
      {"huge equal values", {"t", "x", "y", {{"far", {huge, huge}, {-huge, -huge}, ""}}, {}, {}}},
      {"only a marker", {"t", "x", "y", {}, {{-4, 1e6, "alone", ""}}, {}}},
      {"only a line", {"t", "x", "y", {}, {}, {{false, 12, "at 12", ""}}}},
      {"a bad width", {"t", "x", "y", {{"w", {0, 1}, {0, 1}, "", false, kNaN}, {"v", {0, 1}, {1, 0}, "", false, -3}}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = chartSvg(c.chart);
    ASSERT_EQ(xmlFault(svg), "");
    // The whole document is searched, texts included, so the names in the cases above must not
    // contain these letters themselves.
    for (const char* word : {"nan", "NaN", "inf", "Inf"}) EXPECT_EQ(svg.find(word), std::string::npos) << word;
    for (const char* ofClass : {"xlabel", "ylabel"}) {
      const std::vector<std::string> labels = texts(svg, ofClass);
      EXPECT_GE(labels.size(), 3u) << ofClass;
      EXPECT_LE(labels.size(), 10u) << ofClass;
      // A set drops repeats, so equal sizes prove that no two labels read the same, as they would
      // if rounded too coarsely.
      EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size()) << ofClass;
    }
    // Every coordinate a finite number on the picture.
    static const std::regex coordinate(" (?:x|y|x1|y1|x2|y2|cx|cy)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), coordinate); it != std::sregex_iterator(); ++it) {
      const double value = std::stod((*it)[1]);
      // One pair of limits serves x and y alike, so this catches runaway values rather than
      // misplaced ones.
      EXPECT_GE(value, 0) << (*it)[0];
      EXPECT_LE(value, 800) << (*it)[0];
    }
    for (const Attributes& polyline : elements(svg, "polyline", "series")) {
      // The points stand in one attribute that the pattern above does not match, so they are
      // checked on their own.
      for (const auto& [x, y] : pointsOf(polyline)) {
        EXPECT_TRUE(x >= 0 && x <= 800 && y >= 0 && y <= 520) << x << "," << y;
      }
    }
    if (!std::isnan(c.pointX)) {
      // The lone point spreads both axes evenly around itself: the middle of the frame.
      const std::array<double, 4> frame = frameOf(svg);
      const std::vector<Attributes> dots = elements(svg, "circle", "series");
      // A line through one point would draw nothing visible, so a lone point must come out as a
      // dot.
      ASSERT_EQ(dots.size(), 1u);
      EXPECT_NEAR(number(dots[0], "cx"), (frame[0] + frame[2]) / 2, 0.01);
      EXPECT_NEAR(number(dots[0], "cy"), (frame[1] + frame[3]) / 2, 0.01);
      const AxisReading xAxis = readAxis(svg, true);
      // The labels must also place the value at the dot; being centred alone would not show that
      // the axis is right.
      EXPECT_NEAR(xAxis.pixelOf(c.pointX), number(dots[0], "cx"), 0.02);
    }
  }
}

TEST(SvgChart, TheSameChartGivesTheSameBytesOnAnyThread) {
  const Chart chart = cardChart();
  const std::string first = chartSvg(chart);
  EXPECT_EQ(chartSvg(chart), first);
  // All four strings exist before the first thread starts, so the references the threads capture
  // stay valid. Each thread writes to its own string, and the chart is only read.
  std::vector<std::string> onThreads(4);
  std::vector<std::thread> threads;
  for (std::string& svg : onThreads) threads.emplace_back([&svg, &chart] { svg = chartSvg(chart); });
  // The results may be read only after the joins, which also order the threads' writes before the
  // comparison.
  for (std::thread& thread : threads) thread.join();
  for (const std::string& svg : onThreads) EXPECT_EQ(svg, first);
}

}  // namespace
}  // namespace pumpcard
