#include "base/prompted_input.h"

#include <algorithm>
#include <cstdlib>

#include "base/arithmetic.h"
#include "base/decimal_text.h"
#include "base/fault.h"
#include "base/text_columns.h"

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
  if (digits == 0) return 0;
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
    if (digit < 0 || digit >= base) break;
    // More than 16 bits cannot be held by the 16-bit integer the form stands for.
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > 0xFFFFu) raiseFault(error::kOverflow, Location::NumberTextRadix);
  }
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
  const std::size_t comma = answer.line.find(',', answer.position);
  const std::size_t end = comma == std::string::npos ? answer.line.size() : comma;
  std::string item = answer.line.substr(answer.position, end - answer.position);
  answer.position = comma == std::string::npos ? answer.line.size() : comma + 1;
  return item;
}

}  // namespace

namespace {

/// The number a text begins with, as the C library reads it ("1.5D1" becomes
/// "1.5E1"), or nothing when it begins with no decimal number.
std::string decimalNumber(std::string_view text) {
  std::string number(text.substr(0, decimalPrefixLength(text)));
  for (char& c : number) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  return number;
}

std::string_view withoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

}  // namespace

long double numberTextValue(std::string_view text) {
  text = withoutLeadingBlanks(text);
  if (!text.empty() && text.front() == '&') return radixValue(text);
  const std::string number = decimalNumber(text);
  return number.empty() ? 0.0L : std::strtold(number.c_str(), nullptr);
}

// The decimal text is rounded once, straight to the receiving precision: by
// way of extended precision a long answer could be rounded twice.
float singleNumberValue(std::string_view text, Location location) {
  text = withoutLeadingBlanks(text);
  if (!text.empty() && text.front() == '&') return storeSingle(radixValue(text), location);
  const std::string number = decimalNumber(text);
  return number.empty() ? 0.0f : storeSingle(std::strtof(number.c_str(), nullptr), location);
}

std::string typedNumber(double value) {
  std::string typed = shortestDecimalText(value);
  std::replace(typed.begin(), typed.end(), 'e', 'E');
  return typed;
}

float singleAsTyped(double value, Location location) { return singleNumberValue(typedNumber(value), location); }

double doubleNumberValue(std::string_view text, Location location) {
  text = withoutLeadingBlanks(text);
  if (!text.empty() && text.front() == '&') return storeDouble(radixValue(text), location);
  const std::string number = decimalNumber(text);
  return number.empty() ? 0.0 : storeDouble(std::strtod(number.c_str(), nullptr), location);
}

namespace {

enum class UnfinishedLetter { Waiting, Whole, Broken };

/// The bytes of one letter outside ASCII as they come from the keyboard:
/// still waiting for more, a whole UTF-8 character, or bytes that cannot
/// become one (dropped, as any other key the editor does not take).
UnfinishedLetter letterState(const std::string& bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0) return UnfinishedLetter::Broken;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return UnfinishedLetter::Broken;
  }
  if (bytes.size() < length) return UnfinishedLetter::Waiting;
  std::size_t at = 0;
  return nextCharacter(bytes, at) != 0xFFFD ? UnfinishedLetter::Whole : UnfinishedLetter::Broken;
}

}  // namespace

Answer promptedInput(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form) {
  writeScreen(screen, prompt);
  if (form == PromptForm::Plain) writeScreen(screen, "? ");
  awaitInput(screen);
  Answer answer;
  std::string pending;  // the first bytes of a letter outside ASCII, until it is whole
  for (;;) {
    const Key key = keyboard.readKey();
    switch (key.kind) {
      case KeyKind::Character: {
        const auto byte = static_cast<unsigned char>(key.character);
        if (byte < 0x80) {
          pending.clear();
          if (byte >= 32 && byte <= 126 && answer.line.size() < kMaxAnswerLength) {
            answer.line.push_back(key.character);
            writeScreen(screen, std::string_view(&key.character, 1));
          }
          break;
        }
        pending.push_back(key.character);
        const UnfinishedLetter state = letterState(pending);
        if (state == UnfinishedLetter::Whole && answer.line.size() + pending.size() <= kMaxAnswerLength) {
          answer.line += pending;
          writeScreen(screen, pending);
        }
        if (state != UnfinishedLetter::Waiting) pending.clear();
        break;
      }
      case KeyKind::Backspace:
      case KeyKind::CursorLeft:
        pending.clear();
        if (!answer.line.empty()) {
          answer.line.resize(lastCharacterStart(answer.line));
          eraseLastCharacter(screen);
        }
        break;
      case KeyKind::Escape:
        pending.clear();
        while (!answer.line.empty()) {
          answer.line.resize(lastCharacterStart(answer.line));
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
        throw RunEnded(130, "Interrupted.");
    }
  }
}

long double readNumberItem(Answer& answer) { return numberTextValue(nextItemText(answer)); }

std::string readTextItem(Answer& answer) { return nextItemText(answer); }

float promptSingle(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form,
                   Location location) {
  Answer answer = promptedInput(screen, keyboard, prompt, form);
  return singleNumberValue(nextItemText(answer), location);
}

double promptDouble(Screen& screen, Keyboard& keyboard, std::string_view prompt, PromptForm form,
                    Location location) {
  Answer answer = promptedInput(screen, keyboard, prompt, form);
  return doubleNumberValue(nextItemText(answer), location);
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
