#pragma once
// The card history's documents (result.json, the card file) packed for the
// database: they are mostly tables of numbers written out in decimal, whose
// characters are of fifteen kinds (the digits, the point, the comma, the
// minus, the space, the line end), so each run of them is kept in half a
// byte a character and everything else as it is. That halves a result file
// at a small fraction of what a general compressor costs (measured in
// bench/store_bench.cpp), and unpacking gives back every byte exactly.
//
// The packed form is a sequence of pairs: a varint (7 bits a byte, low
// first, the high bit saying that more follow) counting the bytes kept as
// they are, those bytes, a varint counting the packed characters, and those
// characters two a byte, the first in the high half; an odd count ends in a
// zero half. The codes are those of kPackedCharacters by position.
// docs/history.md gives the same.

#include <optional>
#include <string>
#include <string_view>

namespace pumpcard {

/// The characters packed, each coded by its position (0..14).
inline constexpr std::string_view kPackedCharacters = "0123456789.,- \n";

/// The shortest run of those characters that is packed: a shorter one is
/// kept as it is, as packing it would save less than its two counts cost.
inline constexpr std::size_t kShortestPackedRun = 8;

/// `text` packed; any bytes at all.
std::string packedDocument(std::string_view text);

/// The text `packed` was made from; nothing when `packed` is not a packed
/// document (cut short, a count past its end, a code out of range).
std::optional<std::string> unpackedDocument(std::string_view packed);

}  // namespace pumpcard
