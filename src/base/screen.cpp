/*
 * Applies each change to the virtual display first and then tells the front end, if there is one,
 * so the front end is handed the display as it stands after the change. Without a front end the
 * display is still kept up to date, and column checks work the same.
 */
#include "base/screen.h"

namespace pumpcard {

void clearScreen(Screen& screen) {
  clearDisplay(screen.display);
  if (screen.frontEnd) screen.frontEnd->cleared(screen.display);
}

void moveCursor(Screen& screen, int row, int column) {
  moveDisplayCursor(screen.display, row, column);
  if (screen.frontEnd) screen.frontEnd->cursorMoved(screen.display);
}

void writeScreen(Screen& screen, std::string_view text) {
  writeDisplayText(screen.display, text);
  if (screen.frontEnd) screen.frontEnd->wrote(screen.display, text);
}

void screenLineEnd(Screen& screen) {
  displayLineEnd(screen.display);
  if (screen.frontEnd) screen.frontEnd->lineEnded(screen.display);
}

void eraseLastCharacter(Screen& screen) {
  eraseDisplayCharacter(screen.display);
  if (screen.frontEnd) screen.frontEnd->erased(screen.display);
}

void drawScreenLine(Screen& screen, long long column0, long long row0, long long column1,
                    long long row1) {
  drawDisplayLine(screen.display, column0, row0, column1, row1);
  // The call carries no coordinates, and comes once for the whole line.
  if (screen.frontEnd) screen.frontEnd->pixelsChanged(screen.display);
}

void invertScreenPixel(Screen& screen, long long column, long long row) {
  invertDisplayPixel(screen.display, column, row);
  if (screen.frontEnd) screen.frontEnd->pixelsChanged(screen.display);
}

void awaitInput(Screen& screen) {
  // The display is unchanged; promptedInput calls this after writing the prompt and before reading
  // the first key.
  if (screen.frontEnd) screen.frontEnd->inputAwaited(screen.display);
}

void showProgress(Screen& screen, int percent) {
  if (screen.frontEnd) screen.frontEnd->progressed(screen.display, percent);
}

// Display columns count from 1, so display column 57 is 56 here.
int screenColumn(const Screen& screen) { return screen.display.column - 1; }

}  // namespace pumpcard
