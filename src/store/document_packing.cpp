#include "store/document_packing.h"

#include <array>
#include <cstdint>

namespace pumpcard {
namespace {

constexpr std::uint8_t kNotPacked = 0xff;

/// Each byte's code, or kNotPacked.
constexpr std::array<std::uint8_t, 256> codeTable() {
  std::array<std::uint8_t, 256> codes{};
  codes.fill(kNotPacked);
  for (std::size_t k = 0; k < kPackedCharacters.size(); ++k) {
    codes[static_cast<unsigned char>(kPackedCharacters[k])] = static_cast<std::uint8_t>(k);
  }
  return codes;
}
constexpr std::array<std::uint8_t, 256> kCodes = codeTable();

void appendCount(std::string& out, std::size_t count) {
  while (count >= 0x80) {
    out += static_cast<char>(0x80 | (count & 0x7f));
    count >>= 7;
  }
  out += static_cast<char>(count);
}

/// Reads a count at `at`, moving past it; nothing when cut short or longer
/// than a size can be.
std::optional<std::size_t> readCount(std::string_view packed, std::size_t& at) {
  std::size_t count = 0;
  for (unsigned shift = 0; shift < 8 * sizeof(std::size_t); shift += 7) {
    if (at >= packed.size()) return std::nullopt;
    const auto byte = static_cast<unsigned char>(packed[at++]);
    count |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return count;
  }
  return std::nullopt;
}

void appendPair(std::string& out, std::string_view kept, std::string_view run) {
  appendCount(out, kept.size());
  out.append(kept);
  appendCount(out, run.size());
  std::size_t k = 0;
  for (; k + 1 < run.size(); k += 2) {
    out += static_cast<char>(kCodes[static_cast<unsigned char>(run[k])] << 4 |
                             kCodes[static_cast<unsigned char>(run[k + 1])]);
  }
  if (k < run.size()) out += static_cast<char>(kCodes[static_cast<unsigned char>(run[k])] << 4);
}

}  // namespace

std::string packedDocument(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2 + 16);
  std::size_t kept = 0;  // where the bytes kept as they are begin
  std::size_t k = 0;
  while (k < text.size()) {
    if (kCodes[static_cast<unsigned char>(text[k])] == kNotPacked) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < text.size() && kCodes[static_cast<unsigned char>(text[end])] != kNotPacked) ++end;
    if (end - k >= kShortestPackedRun) {
      appendPair(out, text.substr(kept, k - kept), text.substr(k, end - k));
      kept = end;
    }
    k = end;
  }
  if (kept < text.size() || out.empty()) appendPair(out, text.substr(kept), {});
  return out;
}

std::optional<std::string> unpackedDocument(std::string_view packed) {
  if (packed.empty()) return std::nullopt;
  std::string text;
  text.reserve(2 * packed.size());
  std::size_t at = 0;
  while (at < packed.size()) {
    const std::optional<std::size_t> kept = readCount(packed, at);
    if (!kept || *kept > packed.size() - at) return std::nullopt;
    text.append(packed.substr(at, *kept));
    at += *kept;
    const std::optional<std::size_t> run = readCount(packed, at);
    if (!run || *run / 2 + *run % 2 > packed.size() - at) return std::nullopt;
    for (std::size_t c = 0; c < *run; ++c) {
      const auto byte = static_cast<unsigned char>(packed[at + c / 2]);
      const unsigned code = c % 2 == 0 ? byte >> 4 : byte & 0x0f;
      if (code >= kPackedCharacters.size()) return std::nullopt;
      text += kPackedCharacters[code];
    }
    if (*run % 2 == 1 && (static_cast<unsigned char>(packed[at + *run / 2]) & 0x0f) != 0) return std::nullopt;
    at += *run / 2 + *run % 2;
  }
  return text;
}

}  // namespace pumpcard
