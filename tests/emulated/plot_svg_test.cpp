/*
 * Builds sheets by hand and searches the SVG text made from them for exact fragments, so number
 * formatting, attribute order and the order of elements are all pinned.
 */
#include "emulated/plot_svg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pumpcard {
namespace {

TEST(PlotSvg, StrokesInTheirPenColourWithYTurnedDown) {
  PlotterSheet sheet;
  sheet.strokes.push_back({1, 0, 0, {{2000, 2000}, {8750, 6250}}});
  sheet.strokes.push_back({2, 2, 400, {{0, 0}, {10, 0}}});
  const std::string svg = sheetSvg(sheet);
  EXPECT_NE(svg.find("viewBox=\"0 0 10365.0 7962.0\""), std::string::npos);
  // The y axis is turned by subtracting from the sheet's height of 7962: 2000 becomes 5962 and
  // 6250 becomes 1712, while x passes unchanged.
  EXPECT_NE(svg.find("stroke=\"#000000\" stroke-width=\"12.0\" stroke-linecap=\"round\" "
                     "stroke-linejoin=\"round\" points=\"2000.0,5962.0 8750.0,1712.0\""),
            std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#d62728\""), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray=\"200.0 200.0\""), std::string::npos);
}

TEST(PlotSvg, LabelCharactersStandInTheirCells) {
  PlotterSheet sheet;
  sheet.labels.push_back({1, {1000, 1000}, 80, 120, "-5 <&"});
  const std::string svg = sheetSvg(sheet);
  // Cells are 120 wide. The space at 1240 gets no element but still takes its cell, which puts the
  // next character at 1360.
  EXPECT_NE(svg.find("<text x=\"1000.0\" y=\"6962.0\">-</text><text x=\"1120.0\" y=\"6962.0\">5</text>"
                     "<text x=\"1360.0\" y=\"6962.0\">&lt;</text><text x=\"1480.0\" y=\"6962.0\">&amp;</text>"),
            std::string::npos);
}

TEST(PlotSvg, EveryPenHasItsOwnColour) {
  std::set<std::string> colours;
  for (int pen = 1; pen <= 8; ++pen) colours.insert(penColour(pen));
  EXPECT_EQ(colours.size(), 8u);
}

}  // namespace
}  // namespace pumpcard
