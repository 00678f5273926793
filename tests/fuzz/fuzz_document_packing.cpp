// The card history's document packing: any bytes pack and unpack back to
// themselves; any bytes read as a packed document are refused or give a
// text that packs and unpacks back to itself, never a read past their end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "store/document_packing.h"

using namespace pumpcard;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string packed = packedDocument(bytes);
  const std::optional<std::string> back = unpackedDocument(packed);
  FUZZ_REQUIRE(back && *back == bytes);
  FUZZ_REQUIRE(packed.size() <= bytes.size() + 2 * (bytes.size() / kShortestPackedRun + 1) * 10);
  const std::optional<std::string> read = unpackedDocument(bytes);
  if (read) FUZZ_REQUIRE(unpackedDocument(packedDocument(*read)) == read);
  return 0;
}
