#pragma once
// Text as UTF-8: a letter outside ASCII (a well named "Förde 3") takes one
// column on the screen and on the printer, however many bytes it is. ASCII
// text is one byte a column, as before.

#include <cstddef>
#include <string>
#include <string_view>

namespace pumpcard {

/// The next character of `text` from byte `at`, which is moved past it. A
/// byte that does not start a well-formed UTF-8 sequence is one character
/// on its own, U+FFFD.
char32_t nextCharacter(std::string_view text, std::size_t& at);

/// The columns a text takes: one a character. "Förde" -> 5.
std::size_t textColumns(std::string_view text);

/// How many bytes the first `columns` characters of `text` take.
std::size_t bytesOfColumns(std::string_view text, std::size_t columns);

/// The byte where the last character of `text` starts (0 for an empty text).
std::size_t lastCharacterStart(std::string_view text);

void appendUtf8(std::string& out, char32_t c);

}  // namespace pumpcard
