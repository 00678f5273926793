/*
 * Reads one typed line from the keyboard, echoing it on the screen, and turns its comma-separated
 * items into numbers or text. The prompt functions run promptedInput for a finished Answer, take
 * its first item and, for numbers, pass the value with the caller's location to a store function.
 * To get several items from one line, call promptedInput once and then the item readers in order,
 * since each moves the Answer's position past what it took. Number reading is lenient: text that
 * starts with no number gives 0, and whatever follows the number is ignored.
 */
#include "io/prompted_input.h"

#include <cstdlib>

#include "io/arithmetic.h"
#include "io/fault.h"

namespace pumpcard {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Length of the longest prefix of `text` that forms a decimal number.
std::size_t decimalPrefixLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" are numbers, while "-" and "."
  // alone are not.
  if (digits == 0) return 0;
  // The end is fixed before the exponent is tried, so an exponent letter without digits is left
  // out: "12E+" gives 2, "1.5D3" gives 5.
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      end = j;
    }
  }
  return end;
}

/// "&H1F", "&O17", "&Q17", "&B101", "&17": a 16-bit integer in the base the
/// letter names (octal when there is no letter).
long double radixValue(std::string_view text) {
  std::size_t i = 1;
  int base = 8;
  if (i < text.size()) {
    const char letter = text[i];
    if (letter == 'H' || letter == 'h') base = 16, ++i;
    else if (letter == 'O' || letter == 'o' || letter == 'Q' || letter == 'q') base = 8, ++i;
    else if (letter == 'B' || letter == 'b') base = 2, ++i;
  }
  unsigned value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (isDigit(c)) digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // A digit too large for the base ends the number: "&O18" is 1.
    if (digit < 0 || digit >= base) break;
    // Keeping the low 16 bits at each step lets long input wrap instead of overflowing: "&H12345"
    // ends as hexadecimal 2345, 9029.
    value = (value * static_cast<unsigned>(base) + static_cast<unsigned>(digit)) & 0xFFFFu;
  }
  // Through the signed type the upper half becomes negative: "&HFFFF" is -1 and "&H8000" is
  // -32768.
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

void skipBlanks(Answer& answer) {
  while (answer.position < answer.line.size() && answer.line[answer.position] == ' ') {
    ++answer.position;
  }
}

/// The text of the next item, up to the next comma, which is consumed.
std::string nextItemText(Answer& answer) {
  skipBlanks(answer);
  // Past the last item the position equals the line's length, so the search finds nothing and the
  // item is empty, read as 0 by the number reader. In "12, 7" the first item leaves the position
  // at 3, and the second skips the blank and takes "7".
  const std::size_t comma = answer.line.find(',', answer.position);
  const std::size_t end = comma == std::string::npos ? answer.line.size() : comma;
  std::string item = answer.line.substr(answer.position, end - answer.position);
  answer.position = comma == std::string::npos ? answer.line.size() : comma + 1;
  return item;
}

}  // namespace

long double numberTextValue(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '&') return radixValue(text);
  const std::size_t length = decimalPrefixLength(text);
  if (length == 0) return 0.0L;
  std::string number(text.substr(0, length));
  // strtold knows E but not D as the exponent mark. Because the text was cut to its decimal prefix
  // first, strtold's other forms never reach it: "0x10" arrives as "0".
  for (char& c : number) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  return std::strtold(number.c_str(), nullptr);
}

Answer promptedInput(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form) {
  writeScreen(screen, prompt);
  if (form == PromptForm::Plain) writeScreen(screen, "? ");
  Answer answer;
  for (;;) {
    const Key key = keyboard.readKey();
    switch (key.kind) {
      case KeyKind::Character:
        // A character that is refused is not echoed either, so the line and the screen stay in
        // step and each erase below removes one character from both.
        if (key.character >= 32 && key.character <= 126 && answer.line.size() < kMaxAnswerLength) {
          answer.line.push_back(key.character);
          writeScreen(screen, std::string_view(&key.character, 1));
        }
        break;
      case KeyKind::Backspace:
      case KeyKind::CursorLeft:
        if (!answer.line.empty()) {
          answer.line.pop_back();
          eraseLastCharacter(screen);
        }
        break;
      case KeyKind::Escape:
        // Escape empties the line but does not end the input; typing goes on after the same
        // prompt.
        while (!answer.line.empty()) {
          answer.line.pop_back();
          eraseLastCharacter(screen);
        }
        break;
      case KeyKind::Enter:
        screenLineEnd(screen);
        return answer;
      case KeyKind::Other:
        break;
      case KeyKind::EndOfInput:
        screenLineEnd(screen);
        throw RunEnded(1, "The keyboard closed before the answer was complete.");
      case KeyKind::Interrupt:
        screenLineEnd(screen);
        // 130 is the shell's customary status for an interrupted program, 128 plus signal number
        // 2.
        throw RunEnded(130, "Interrupted.");
    }
  }
}

long double readNumberItem(Answer& answer) { return numberTextValue(nextItemText(answer)); }

std::string readTextItem(Answer& answer) { return nextItemText(answer); }

float promptSingle(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form,
                   Location location) {
  Answer answer = promptedInput(screen, keyboard, prompt, form);
  return storeSingle(readNumberItem(answer), location);
}

double promptDouble(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form,
                    Location location) {
  Answer answer = promptedInput(screen, keyboard, prompt, form);
  return storeDouble(readNumberItem(answer), location);
}

int16_t promptInt16(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form,
                    Location location) {
  Answer answer = promptedInput(screen, keyboard, prompt, form);
  return storeInt16(readNumberItem(answer), location);
}

std::string promptText(Screen& screen, Keyboard& keyboard, std::string_view prompt,
                       PromptForm form) {
  Answer answer = promptedInput(screen, keyboard, prompt, form);
  return readTextItem(answer);
}

}  // namespace pumpcard
