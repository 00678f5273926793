#include "store/document_packing.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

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

/// Writes a count at `out`, returning the end: at most 10 bytes.
char* writeCount(char* out, std::size_t count) {
  while (count >= 0x80) {
    *out++ = static_cast<char>(0x80 | (count & 0x7f));
    count >>= 7;
  }
  *out++ = static_cast<char>(count);
  return out;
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

std::uint8_t codeOf(char c) { return kCodes[static_cast<unsigned char>(c)]; }

/// Writes a pair at `out`, returning the end: two counts more than the
/// kept bytes and half the run.
char* writePair(char* out, std::string_view kept, std::string_view run) {
  out = writeCount(out, kept.size());
  if (!kept.empty()) std::memcpy(out, kept.data(), kept.size());
  out = writeCount(out + kept.size(), run.size());
  const char* in = run.data();
  const char* const end = in + run.size();
  for (; end - in >= 2; in += 2) *out++ = static_cast<char>(codeOf(in[0]) << 4 | codeOf(in[1]));
  if (in < end) *out++ = static_cast<char>(codeOf(in[0]) << 4);
  return out;
}

}  // namespace

std::string packedDocument(std::string_view text) {
  // A pair costs at most two counts beside its bytes, and a pair is written
  // only for a run of kShortestPackedRun or more, the last one aside. The
  // room is left unset, as writing it first would cost more than packing.
  std::size_t countBytes = 1;
  for (std::size_t size = text.size(); size >= 0x80; size >>= 7) ++countBytes;
  const std::size_t room = text.size() + 2 * countBytes * (text.size() / kShortestPackedRun + 1);
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(room);
  char* const begin = buffer.get();
  char* at = begin;
  std::size_t kept = 0;  // where the bytes kept as they are begin
  std::size_t k = 0;
  while (k < text.size()) {
    if (codeOf(text[k]) == kNotPacked) {
      ++k;
      continue;
    }
    std::size_t end = k + 1;
    while (end < text.size() && codeOf(text[end]) != kNotPacked) ++end;
    if (end - k >= kShortestPackedRun) {
      at = writePair(at, text.substr(kept, k - kept), text.substr(k, end - k));
      kept = end;
    }
    k = end;
  }
  if (kept < text.size() || at == begin) at = writePair(at, text.substr(kept), {});
  assert(static_cast<std::size_t>(at - begin) <= room);
  return std::string(begin, at);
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
    const std::size_t from = text.size();
    text.resize(from + *run);
    char* out = text.data() + from;
    for (std::size_t c = 0; c + 1 < *run; c += 2) {
      const auto byte = static_cast<unsigned char>(packed[at + c / 2]);
      if ((byte >> 4) >= kPackedCharacters.size() || (byte & 0x0f) >= kPackedCharacters.size()) return std::nullopt;
      *out++ = kPackedCharacters[byte >> 4];
      *out++ = kPackedCharacters[byte & 0x0f];
    }
    if (*run % 2 == 1) {
      const auto byte = static_cast<unsigned char>(packed[at + *run / 2]);
      if ((byte >> 4) >= kPackedCharacters.size() || (byte & 0x0f) != 0) return std::nullopt;
      *out++ = kPackedCharacters[byte >> 4];
    }
    at += *run / 2 + *run % 2;
  }
  return text;
}

}  // namespace pumpcard
