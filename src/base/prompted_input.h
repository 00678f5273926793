#pragma once
// Prompted input: a prompt on the screen, a line typed at the keyboard, and
// the number and text items of that answer. Answers are never refused: a
// text that is not a number counts as 0.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault_location.h"
#include "base/keyboard.h"
#include "base/screen.h"

namespace pumpcard {

enum class PromptForm {
  Plain,  ///< "? " follows the prompt
  Comma,  ///< nothing follows the prompt
};

inline constexpr std::size_t kMaxAnswerLength = 255;

/// One typed line and how far its items have been read.
struct Answer {
  std::string line;
  std::size_t position = 0;
};

/// Shows the prompt at the cursor and reads one line with the line editor:
/// characters 32..126 and letters outside ASCII (as UTF-8) are shown and
/// kept (at most 255 bytes), Backspace and cursor-left take back the last one, Escape takes back all, Enter ends the
/// line and moves the cursor to the next line. A closed keyboard or Ctrl-C
/// ends the run (RunEnded).
Answer promptedInput(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form);

/// The value of a number text: leading blanks skipped, the longest prefix that
/// forms a decimal number (sign, digits, point, exponent with E or D), or an
/// "&H", "&O", "&Q", "&B" or "&" integer of 16 bits (more than 16 bits is
/// error 6); anything else is 0.
long double numberTextValue(std::string_view text);

/// The value of a number text stored in single or double precision; a decimal
/// text is rounded once, straight to that precision. Too large is error 6.
float singleNumberValue(std::string_view text, Location location);

/// A number as an operator would type it: the shortest text that reads back
/// as the same double ("0.875", "1E-05", "8.5").
std::string typedNumber(double value);

/// The single-precision value the dialogue stores when `value` is typed in
/// its shortest form: a value from a file takes exactly the figure it would
/// take at the keyboard.
float singleAsTyped(double value, Location location);
double doubleNumberValue(std::string_view text, Location location);

/// The next number item of an answer; a comma ends the item.
long double readNumberItem(Answer& answer);
/// The next text item: leading blanks skipped, up to the next comma or the
/// end of the line, trailing blanks kept.
std::string readTextItem(Answer& answer);

/// A prompt answered with one number item, stored in the receiving precision.
float promptSingle(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form,
                   Location location);
double promptDouble(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form,
                    Location location);
/// Rounded half to even; outside -32768..32767 is error 6.
int16_t promptInt16(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form,
                    Location location);
/// A prompt answered with one text item.
std::string promptText(Screen& screen, Keyboard& keyboard, std::string_view prompt,
                       PromptForm form);

}  // namespace pumpcard
