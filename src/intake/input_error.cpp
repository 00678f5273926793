#include "intake/input_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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
  // Only a regular file is opened, so that a pipe or a device given as an
  // input is refused unread; should one take the file's place after all,
  // the open neither waits for a writer nor takes a terminal.
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return result;
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return result;
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  if (size > limit) {
    ::close(descriptor);
    result.bytes = size;
    result.tooLarge = true;
    return result;
  }
  // Room for one byte past the size: a file read whole in one read ends at
  // its size, and one that grew shows it and is read on to its end.
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (got > limit) {
        ::close(descriptor);
        result.bytes = got;
        result.tooLarge = true;
        return result;
      }
      text.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(2 * got, limit + 1)));
    }
    const std::size_t asked = text.size() - got;
    const ssize_t piece = ::read(descriptor, text.data() + got, asked);
    if (piece < 0 && errno == EINTR) continue;
    if (piece < 0) {
      ::close(descriptor);
      return result;
    }
    got += static_cast<std::size_t>(piece);
    // A read that stopped short exactly at the size met the end of the file.
    if (piece == 0 || (got == size && static_cast<std::size_t>(piece) < asked)) break;
  }
  ::close(descriptor);
  text.resize(got);
  result.bytes = got;
  result.text = std::move(text);
  return result;
}

}  // namespace pumpcard
