#pragma once
// The picture of the screen: the display as a 640 by 200 PNG file, so the
// operator, or a scripted run, can look at the traced card afterwards.

#include <string>

#include "base/screen.h"

namespace pumpcard {

/// Writes the picture to `path`, replacing any file there: one grey level a
/// pixel, light where a text character's glyph or a lit pixel is and dark
/// elsewhere, as on the graphics display (text and graphics are or-ed, as
/// they share one bitmap on the machine). A file that cannot
/// be made is error 75 (path or file access); a picture that cannot be
/// written whole (disk full, device error) is error 57.
void saveScreenPicture(const VirtualDisplay& display, const std::string& path);

/// The screen picture kept as a PNG file at one path.
class PngScreenPicture : public ScreenPicture {
 public:
  explicit PngScreenPicture(std::string path) : path_(std::move(path)) {}
  void save(const VirtualDisplay& display) override { saveScreenPicture(display, path_); }

 private:
  std::string path_;
};

}  // namespace pumpcard
