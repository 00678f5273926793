#include "intake/input_error.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/text_columns.h"

namespace pumpcard {

std::string inputErrorText(const InputError& error) {
  std::string text = error.file.string();
  if (error.line > 0) text.append(":").append(std::to_string(error.line));
  if (!text.empty()) text += ": ";
  if (!error.key.empty()) text.append(echoText(error.key, 80)).append(": ");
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

BoundedText boundedFileText(const std::filesystem::path& file, std::uintmax_t limit) {
  BoundedText result;
  std::error_code fault;
  const bool regular = std::filesystem::is_regular_file(file, fault);
  const std::uintmax_t size = regular ? std::filesystem::file_size(file, fault) : 0;
  std::ifstream in;
  if (regular && !fault) in.open(file, std::ios::binary);
  if (!in.is_open()) return result;
  if (size > limit) {
    result.bytes = size;
    result.tooLarge = true;
    return result;
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > limit) {
      result.bytes = text.size();
      result.tooLarge = true;
      return result;
    }
  }
  if (in.bad()) return result;
  result.bytes = text.size();
  result.text = std::move(text);
  return result;
}

}  // namespace pumpcard
