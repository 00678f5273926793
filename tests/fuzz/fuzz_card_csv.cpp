// Card files as CSV: any text that does not open with "{" (that is a JSON
// card) is read as the promises of card_file_promises.h say. A file with DOS
// line ends reads as the same file with plain line feeds: the same samples,
// or the same refusal at the same line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/card_file_promises.h"

namespace {

using namespace pumpcard;

bool sameSamples(const CardSamples& a, const CardSamples& b) {
  return a.time == b.time && a.position == b.position && a.load == b.load && a.lines == b.lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '{') return 0;
  const InputReading<CardSamples> plain = fuzzing::readAndAnalyseCard(text, "card.csv", true);
  if (text.find('\r') != std::string_view::npos) return 0;
  const std::string dosText = fuzzing::withDosLineEnds(text);
  const std::filesystem::path dosFile = fuzzing::writeFuzzFile("card.csv", dosText);
  const InputReading<CardSamples> dos = readCardFile(dosFile);
  fuzzing::checkCardReading(dosText, dosFile, dos, true);
  FUZZ_REQUIRE(plain.ok() == dos.ok());
  if (plain.ok()) {
    FUZZ_REQUIRE(sameSamples(*plain.record, *dos.record));
  } else {
    FUZZ_REQUIRE(plain.error.line == dos.error.line && plain.error.key == dos.error.key &&
                 plain.error.message == dos.error.message);
  }
  return 0;
}
