/*
 * Saves a virtual display as a PNG, reads it back with libpng and compares single pixels with the
 * font and the drawn graphics. It also checks failed saves, through both saveScreenPicture, which
 * returns the reason as text or an empty string, and PngScreenPicture, which keeps it for
 * failure().
 */
#include "platform/screen_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "base/fault.h"
#include "platform/screen_font.h"

namespace pumpcard {
namespace {

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<uint8_t> levels;
  bool lit(int column, int row) const { return levels.at(static_cast<std::size_t>(row) * width + column) > 127; }
};

Picture readPicture(const std::string& path) {
  png_image image;
  // libpng's simplified API needs the structure zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << image.message;
    return picture;
  }
  // Grey at 8 bits gives one byte per pixel, so levels can be indexed as row * width + column.
  image.format = PNG_FORMAT_GRAY;
  picture.width = image.width;
  picture.height = image.height;
  picture.levels.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, picture.levels.data(), 0, nullptr)) << image.message;
  return picture;
}

TEST(ScreenPicture, ShowsTextInTheFontOredWithTheGraphics) {
  VirtualDisplay display;
  moveDisplayCursor(display, 2, 3);
  writeDisplayText(display, "Ag");
  drawDisplayLine(display, 0, 9, 639, 9);  // through the text row
  invertDisplayPixel(display, 639, 199);
  const std::string path = ::testing::TempDir() + "screen_picture_test.png";
  ASSERT_EQ(saveScreenPicture(display, path), "");

  const Picture picture = readPicture(path);
  ASSERT_EQ(picture.width, 640u);
  ASSERT_EQ(picture.height, 200u);
  for (const auto& [c, cellColumn] : {std::pair{'A', 3}, std::pair{'g', 4}}) {
    const ScreenGlyph& glyph = screenGlyph(c);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool inGlyph = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
        // Cell column 3 starts at pixel 16. On y == 1 each pixel is lit whatever the glyph has
        // there, since text and graphics are ORed.
        EXPECT_EQ(picture.lit((cellColumn - 1) * 8 + x, 8 + y), inGlyph || y == 1)
            << c << " pixel " << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(picture.lit(0, 9));
  EXPECT_TRUE(picture.lit(639, 199));
  EXPECT_FALSE(picture.lit(639, 198));
  EXPECT_FALSE(picture.lit(320, 100));
  std::filesystem::remove(path);
}

TEST(ScreenPicture, FileThatCannotBeWrittenIsNamedWithTheSystemsReason) {
  const VirtualDisplay display;
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {::testing::TempDir() + "no-such-folder/screen.png", "No such file or directory"},
      {"/dev/full", "No space left on device"},
  };
  // /dev/full can be opened and fails only when data reaches it, so errors after the opening must
  // be reported too.
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(saveScreenPicture(display, path), path + ": " + reason);
  }
  PngScreenPicture picture(cases[0].path);
  picture.save(display);  // a side output: no fault, the run goes on
  EXPECT_EQ(picture.failure(), cases[0].path + ": " + cases[0].reason);
}

}  // namespace
}  // namespace pumpcard
