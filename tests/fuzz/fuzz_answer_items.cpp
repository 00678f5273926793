// The operator's answers: any line typed at a prompt, read as number and
// text items in any order, and the keys of any input stream through the line
// editor. Answers are never refused, so nothing here may fault except the
// stores into a receiving quantity (5 not a number, 6 overflow) and an "&"
// number of more than 16 bits (6).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/arithmetic.h"
#include "base/fault.h"
#include "base/prompted_input.h"
#include "base/screen.h"
#include "base/text_columns.h"
#include "fuzz/fuzz_check.h"
#include "platform/stream_keyboard.h"

namespace {

using namespace pumpcard;

/// Each store either keeps the value or ends the run with 5 or 6, at its location.
void storeEveryWay(long double value) {
  const auto check = [](auto store) {
    try {
      store();
    } catch (const Fault& fault) {
      FUZZ_REQUIRE(fault.errorNumber == error::kInvalidOperation || fault.errorNumber == error::kOverflow);
      FUZZ_REQUIRE(fault.location == Location::AnswerToSingle);
    }
  };
  check([&] { storeSingle(value, Location::AnswerToSingle); });
  check([&] { storeDouble(value, Location::AnswerToSingle); });
  check([&] { storeInt16(value, Location::AnswerToSingle); });
}

/// The value of a number item, or nothing when it is an "&" number of more
/// than 16 bits, which is an overflow at its own location.
template <typename Read>
std::optional<long double> numberOrRadixOverflow(Read read) {
  try {
    return read();
  } catch (const Fault& fault) {
    FUZZ_REQUIRE(fault.errorNumber == error::kOverflow && fault.location == Location::NumberTextRadix);
    return std::nullopt;
  }
}

void readItems(std::string_view line, uint8_t kinds) {
  Answer answer{std::string(line), 0};
  // Every item takes at least its comma, so a line of n characters has at
  // most n + 1 items before the reads stand at its end.
  for (std::size_t items = 0; answer.position < answer.line.size(); ++items) {
    FUZZ_REQUIRE(items <= answer.line.size());
    const std::size_t before = answer.position;
    if ((kinds >> (items % 8)) & 1) {
      if (const auto value = numberOrRadixOverflow([&] { return readNumberItem(answer); })) {
        storeEveryWay(*value);
      }
    } else {
      const std::string text = readTextItem(answer);
      FUZZ_REQUIRE(text.find(',') == std::string::npos);
      FUZZ_REQUIRE(text.empty() || text.front() != ' ');
    }
    FUZZ_REQUIRE(answer.position > before && answer.position <= answer.line.size());
  }
  // Past the end every item is empty: 0 or the empty text.
  FUZZ_REQUIRE(readNumberItem(answer) == 0.0L);
  FUZZ_REQUIRE(readTextItem(answer).empty());
}

void checkNumberText(std::string_view text) {
  const std::optional<long double> read = numberOrRadixOverflow([&] { return numberTextValue(text); });
  if (!read) return;
  const long double value = *read;
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '&') {
    FUZZ_REQUIRE(value >= -32768.0L && value <= 32767.0L && value == static_cast<int16_t>(value));
  }
  storeEveryWay(value);
}

/// The bytes as keys at a prompt: the line the editor keeps holds printable
/// ASCII characters and whole UTF-8 letters only, at most 255 bytes of them,
/// whatever was typed.
void typeAtPrompt(std::string_view keys) {
  std::istringstream typed{std::string(keys)};
  StreamKeyboard keyboard(typed);
  Screen screen;
  for (int prompts = 0;; ++prompts) {
    FUZZ_REQUIRE(prompts <= static_cast<int>(keys.size()) + 1);
    try {
      const Answer answer = promptedInput(screen, keyboard, "Enter value", PromptForm::Plain);
      FUZZ_REQUIRE(answer.line.size() <= kMaxAnswerLength);
      for (std::size_t at = 0; at < answer.line.size();) {
        const std::size_t start = at;
        const char32_t c = nextCharacter(answer.line, at);
        FUZZ_REQUIRE((c >= 32 && c <= 126) || c >= 0x80);
        FUZZ_REQUIRE(c != 0xFFFD || at - start == 3);  // a typed U+FFFD, never a broken byte
      }
    } catch (const RunEnded& ended) {
      FUZZ_REQUIRE(ended.exitStatus != 0);
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t kinds = data[0];
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  checkNumberText(line);
  readItems(line, kinds);
  typeAtPrompt(line);
  return 0;
}
