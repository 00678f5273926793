#pragma once
// The screen: the virtual display and the front end that shows it to the
// operator (a terminal, a plain transcript, or nothing in a test).

#include <string_view>

#include "base/virtual_display.h"

namespace pumpcard {

/// What a front end is told after each change of the display, so that it can
/// show it. The display has already changed when a call arrives.
class ScreenFrontEnd {
 public:
  virtual ~ScreenFrontEnd() = default;
  virtual void cleared(const VirtualDisplay& display) = 0;
  virtual void cursorMoved(const VirtualDisplay& display) = 0;
  virtual void wrote(const VirtualDisplay& display, std::string_view text) = 0;
  virtual void lineEnded(const VirtualDisplay& display) = 0;
  virtual void erased(const VirtualDisplay& display) = 0;
  virtual void pixelsChanged(const VirtualDisplay& display) = 0;
  /// The program is about to wait for the operator: what the front end
  /// still holds must be shown now.
  virtual void inputAwaited(const VirtualDisplay&) {}
  /// A long computation has come `percent` of its way (100: done). A front
  /// end that an operator watches may show it beside the display; the
  /// display itself does not change.
  virtual void progressed(const VirtualDisplay&, int /*percent*/) {}
};

/// Where a picture of the screen is kept when a phase has something worth
/// seeing on it (the traced card): a picture file of the host, or nowhere.
class ScreenPicture {
 public:
  virtual ~ScreenPicture() = default;
  virtual void save(const VirtualDisplay& display) = 0;
};

struct Screen {
  VirtualDisplay display;
  ScreenFrontEnd* frontEnd = nullptr;  ///< may be null: nothing is shown
};

void clearScreen(Screen& screen);
/// Row 1..25, column 1..80; the next item starts there.
void moveCursor(Screen& screen, int row, int column);
/// Characters at the cursor, continuing on the next line at the right edge.
void writeScreen(Screen& screen, std::string_view text);
void screenLineEnd(Screen& screen);
void eraseLastCharacter(Screen& screen);
void drawScreenLine(Screen& screen, long long column0, long long row0, long long column1,
                    long long row1);
void invertScreenPixel(Screen& screen, long long column, long long row);
/// Shows everything before the program waits for the operator's answer.
void awaitInput(Screen& screen);
/// Tells the front end how far a long computation has come, 0..100.
void showProgress(Screen& screen, int percent);
/// Cursor column counted from 0, as the line-width and zone rules count it.
int screenColumn(const Screen& screen);

}  // namespace pumpcard
