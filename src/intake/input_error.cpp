#include "intake/input_error.h"

#include <cmath>
#include <sstream>

namespace pumpcard {

std::string inputErrorText(const InputError& error) {
  std::string text = error.file.string();
  if (error.line > 0) text += ":" + std::to_string(error.line);
  if (!text.empty()) text += ": ";
  if (!error.key.empty()) text += error.key + ": ";
  return text + error.message;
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
