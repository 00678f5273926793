#include "emulated/plot_svg.h"

#include <cstdio>

#include "base/text_columns.h"

namespace pumpcard {
namespace {

/// Pen tips of 0.3 mm.
constexpr double kPenWidth = 12;

/// A coordinate in the picture: plotter units, with y turned to run down.
std::string coordinate(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}
std::string pictureX(double x) { return coordinate(x); }
std::string pictureY(double y) { return coordinate(kSheetHeight - y); }

std::string escaped(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default:
      break;
  }
  const unsigned char byte = static_cast<unsigned char>(c);
  if (byte >= 127) return "&#" + std::to_string(byte) + ";";  // read as Latin-1
  return std::string(1, c);
}

/// The dash pattern of a line type, in parts of its pattern length.
std::string dashes(const PlotterStroke& stroke) {
  if (stroke.lineType <= 0) return "";
  const double l = stroke.patternLength;
  auto part = [l](double fraction) { return coordinate(fraction * l); };
  switch (stroke.lineType) {
    case 1: return part(0.02) + " " + part(0.98);
    case 2: return part(0.5) + " " + part(0.5);
    case 3: return part(0.7) + " " + part(0.3);
    case 4: return part(0.8) + " " + part(0.1) + " " + part(0.02) + " " + part(0.08);
    case 5: return part(0.7) + " " + part(0.1) + " " + part(0.1) + " " + part(0.1);
    default: return part(0.5) + " " + part(0.1) + " " + part(0.1) + " " + part(0.1) + " " +
                    part(0.1) + " " + part(0.1);
  }
}

}  // namespace

const char* penColour(int pen) {
  static const char* const colours[] = {"none",    "#000000", "#d62728", "#1f4fb4", "#2ca02c",
                                        "#9467bd", "#8c564b", "#e377c2", "#17becf"};
  return pen >= 0 && pen <= 8 ? colours[pen] : "#000000";
}

std::string sheetSvg(const PlotterSheet& sheet) {
  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"279.4mm\" height=\"215.9mm\" viewBox=\"0 0 " +
         coordinate(kSheetWidth) + " " + coordinate(kSheetHeight) + "\">\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + coordinate(kSheetWidth) + "\" height=\"" +
         coordinate(kSheetHeight) + "\" fill=\"white\"/>\n";
  for (const PlotterStroke& stroke : sheet.strokes) {
    svg += "<polyline fill=\"none\" stroke=\"";
    svg += penColour(stroke.pen);
    svg += "\" stroke-width=\"" + coordinate(kPenWidth) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
    const std::string pattern = dashes(stroke);
    if (!pattern.empty()) svg += " stroke-dasharray=\"" + pattern + "\"";
    svg += " points=\"";
    for (std::size_t i = 0; i < stroke.points.size(); ++i) {
      if (i > 0) svg += ' ';
      svg += pictureX(stroke.points[i].x) + "," + pictureY(stroke.points[i].y);
    }
    svg += "\"/>\n";
  }
  // Each character stands in its own cell, as the plotter draws it: a cell is
  // one and a half character widths, and the capital letters are as tall as
  // the character height.
  for (const PlotterLabel& label : sheet.labels) {
    svg += "<g font-family=\"DejaVu Sans Mono, monospace\" font-size=\"" +
           coordinate(label.characterHeight / 0.73) + "\" fill=\"" + penColour(label.pen) + "\">";
    // A UTF-8 letter is one character in one cell.
    std::size_t cell = 0;
    for (std::size_t at = 0; at < label.text.size(); ++cell) {
      const std::size_t start = at;
      const char32_t c = nextCharacter(label.text, at);
      if (c == U' ') continue;
      const double x = label.origin.x + static_cast<double>(cell) * 1.5 * label.characterWidth;
      std::string glyph;
      if (c < 0x80 || c == 0xFFFD) {
        glyph = escaped(label.text[start]);
      } else {
        appendUtf8(glyph, c);
      }
      svg += "<text x=\"" + pictureX(x) + "\" y=\"" + pictureY(label.origin.y) + "\">" + glyph + "</text>";
    }
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace pumpcard
