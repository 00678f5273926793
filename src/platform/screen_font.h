#pragma once
// The 8 by 8 character font of the display, as the picture of the screen
// draws its text cells.

#include <array>
#include <cstdint>

namespace pumpcard {

/// The pixel rows of one character, top row first; bit 7 of a row is its
/// leftmost pixel. Capitals and digits stand on row 6, row 7 holds only the
/// tails of g, j, p, q, y and the comma, and the underline.
using ScreenGlyph = std::array<uint8_t, 8>;

/// The glyph of a printable character 32..126; any other character shows as
/// "?", as the terminal front end shows it.
const ScreenGlyph& screenGlyph(char c);

}  // namespace pumpcard
