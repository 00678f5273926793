/*
 * Renders the display into a buffer of one grey byte per pixel, then has libpng's simplified API
 * encode it to a file. Glyphs of the text cells go in first and the pixel plane second; both only
 * raise bytes to full white, so neither erases the other. A failure to open, encode or close comes
 * back as text that starts with the path.
 */
#include "platform/screen_picture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/screen_font.h"

namespace pumpcard {
namespace {

constexpr uint8_t kLit = 0xFF;

/// Grey levels of the display, row by row from the top.
std::vector<uint8_t> pictureLevels(const VirtualDisplay& display) {
  constexpr int kWidth = VirtualDisplay::kPixelColumns;
  std::vector<uint8_t> levels(static_cast<std::size_t>(kWidth * VirtualDisplay::kPixelRows), 0);
  for (int row = 1; row <= VirtualDisplay::kRows; ++row) {
    for (int column = 1; column <= VirtualDisplay::kColumns; ++column) {
      const char32_t c = displayCell(display, row, column);
      if (c == U' ') continue;
      // The font has the machine's ASCII glyphs; other letters show as "?".
      const ScreenGlyph& glyph = screenGlyph(c < 0x80 ? static_cast<char>(c) : '?');
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) == 0) continue;
          // Cells count from 1, pixels from 0: row 2, column 3, y 1, x 4 lands at (8 + 1) * 640 +
          // 16 + 4 = 5780.
          levels[static_cast<std::size_t>(((row - 1) * 8 + y) * kWidth + (column - 1) * 8 + x)] =
              kLit;
        }
      }
    }
  }
  for (int y = 0; y < VirtualDisplay::kPixelRows; ++y) {
    const uint8_t* pixels = displayPixelRow(display, y);
    for (int x = 0; x < kWidth; ++x) {
      if (pixels[x] != 0) levels[static_cast<std::size_t>(y * kWidth + x)] = kLit;
    }
  }
  return levels;
}

}  // namespace

std::string saveScreenPicture(const VirtualDisplay& display, const std::string& path) {
  const std::vector<uint8_t> levels = pictureLevels(display);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return path + ": " + std::strerror(errno);

  png_image image;
  // libpng needs the struct's opaque pointer null before a simplified write.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = VirtualDisplay::kPixelColumns;
  image.height = VirtualDisplay::kPixelRows;
  image.format = PNG_FORMAT_GRAY;
  const bool written = png_image_write_to_stdio(&image, file, 0, levels.data(),
                                                VirtualDisplay::kPixelColumns, nullptr) != 0;
  const std::string message = written ? "" : image.message;
  png_image_free(&image);
  // Buffered bytes meet a full disk only when the file is closed.
  const bool closed = std::fclose(file) == 0;
  // libpng's own message wins; errno is used only when the encoding succeeded and the close
  // failed.
  if (!written || !closed) return path + ": " + (written ? std::strerror(errno) : message);
  return "";
}

}  // namespace pumpcard
