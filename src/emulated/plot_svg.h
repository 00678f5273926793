#pragma once
// A sheet of the simulated plotter as an SVG picture: the paper, every stroke
// in its pen's colour, every label in characters of its size.

#include <string>

#include "emulated/hpgl_interpreter.h"

namespace pumpcard {

/// The colour of the ink in stall `pen` (1 black, 2 red, 3 blue, 4 green, ...).
const char* penColour(int pen);

/// The whole sheet as an SVG document, one plotter unit per user unit, y up.
std::string sheetSvg(const PlotterSheet& sheet);

}  // namespace pumpcard
