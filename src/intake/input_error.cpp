#include "intake/input_error.h"

#include <cmath>
#include <sstream>

#include "base/text_columns.h"

namespace pumpcard {

std::string inputErrorText(const InputError& error) {
  std::string text = error.file.string();
  if (error.line > 0) text += ":" + std::to_string(error.line);
  if (!text.empty()) text += ": ";
  if (!error.key.empty()) text += echoText(error.key, 80) + ": ";
  return text + error.message;
}

std::string figureText(double value, int digits) {
  std::ostringstream text;
  // A whole number of up to 15 digits is exact in a double; past that the
  // exponent form says the size without an integer that could overflow.
  if (digits < 15 && std::fabs(value) >= 1000 && std::fabs(value) < 1e15) {
    text << std::llround(value);
  } else {
    text.precision(digits);
    text << value;
  }
  return text.str();
}

std::string echoText(std::string_view text, std::size_t limit) {
  const std::size_t cut = bytesOfColumns(text, limit);
  std::string echo(text.substr(0, cut));
  for (char& c : echo) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  if (cut < text.size()) echo += "... (" + std::to_string(text.size()) + " bytes)";
  return echo;
}

}  // namespace pumpcard
