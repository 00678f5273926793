// Card files as JSON: any text that opens with "{" is read as the promises
// of card_file_promises.h say; a refusal of a sample names its key and index
// ("load[17]"), of a whole array its key.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/card_file_promises.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace pumpcard;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '{') return 0;
  const InputReading<CardSamples> reading = fuzzing::readAndAnalyseCard(text, "card.json", false);
  // A key the card does not know, or gives twice, is named as written;
  // every other key at fault is one of the three columns, with the index of
  // a sample.
  const std::string& key = reading.error.key;
  const std::string& message = reading.error.message;
  const bool namedAsWritten =
      message.rfind("unknown key", 0) == 0 || message.find("is given twice") != std::string::npos;
  if (!reading.ok() && !key.empty() && !namedAsWritten) {
    const std::string column = key.substr(0, key.find('['));
    FUZZ_REQUIRE(column == "time" || column == "position" || column == "load");
    if (column != key) FUZZ_REQUIRE(key.back() == ']' && key.size() > column.size() + 2);
  }
  return 0;
}
