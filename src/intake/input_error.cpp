#include "intake/input_error.h"

#include <cmath>
#include <sstream>

namespace pumpcard {

std::string inputErrorText(const InputError& error) {
  std::string text = error.file.string();
  if (error.line > 0) text.append(":").append(std::to_string(error.line));
  if (!text.empty()) text += ": ";
  if (!error.key.empty()) text.append(error.key).append(": ");
  return oneLineText(text.append(error.message));
}

std::string oneLineText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      line += c;
    } else if (c == '\n' || c == '\r' || c == '\t') {
      line.append(c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t");
    } else {
      static constexpr char kDigits[] = "0123456789abcdef";
      line.append("\\x").append(1, kDigits[byte >> 4]).append(1, kDigits[byte & 0xf]);
    }
  }
  return line;
}

std::string figureText(double value, int digits) {
  std::ostringstream text;
  if (digits < 15 && std::fabs(value) >= 1000) {
    text << std::llround(value);
  } else {
    text.precision(digits);
    text << value;
  }
  return text.str();
}

}  // namespace pumpcard
