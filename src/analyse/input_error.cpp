/*
 * Joins the parts of an input error as file:line: key: message, leaving out a line below 1 or an
 * empty key.
 */
#include "analyse/input_error.h"

namespace pumpcard {

std::string inputErrorText(const InputError& error) {
  std::string text = error.file.string();
  if (error.line > 0) text += ":" + std::to_string(error.line);
  text += ": ";
  if (!error.key.empty()) text += error.key + ": ";
  return text + error.message;
}

}  // namespace pumpcard
