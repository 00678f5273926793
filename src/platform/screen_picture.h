#pragma once
// The picture of the screen: the display as a 640 by 200 PNG file, so the
// operator, or a scripted run, can look at the traced card afterwards.

#include <string>

#include "base/screen.h"

namespace pumpcard {

/// Writes the picture to `path`, replacing any file there: one grey level a
/// pixel, light where a text character's glyph or a lit pixel is and dark
/// elsewhere, as on the graphics display (text and graphics are or-ed, as
/// they share one bitmap on the machine). Returns why the picture could not
/// be written ("/x/screen.png: No such file or directory", a full disk), or
/// empty when it was.
std::string saveScreenPicture(const VirtualDisplay& display, const std::string& path);

/// The screen picture kept as a PNG file at one path. The picture is a side
/// output: one that cannot be written is kept as a warning for the end of
/// the run, and the analysis goes on.
class PngScreenPicture : public ScreenPicture {
 public:
  explicit PngScreenPicture(std::string path) : path_(std::move(path)) {}
  void save(const VirtualDisplay& display) override { failure_ = saveScreenPicture(display, path_); }
  /// Why the last picture was not written, or empty.
  const std::string& failure() const { return failure_; }

 private:
  std::string path_;
  std::string failure_;
};

}  // namespace pumpcard
