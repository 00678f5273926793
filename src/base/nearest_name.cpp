#include "base/nearest_name.h"

#include <algorithm>
#include <numeric>

namespace pumpcard {

namespace {

char folded(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c == '-') return '_';
  return c;
}

}  // namespace

// The optimal-string-alignment distance, kept in three rows: a swap of two
// neighbours looks two rows back.
std::size_t nameDistance(std::string_view a, std::string_view b) {
  const std::size_t n = b.size();
  std::vector<std::size_t> twoBack(n + 1), previous(n + 1), current(n + 1);
  std::iota(previous.begin(), previous.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= n; ++j) {
      const bool same = folded(a[i - 1]) == folded(b[j - 1]);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
          folded(a[i - 2]) == folded(b[j - 1]))
        current[j] = std::min(current[j], twoBack[j - 2] + 1);
    }
    std::swap(twoBack, previous);
    std::swap(previous, current);
  }
  return previous[n];
}

std::optional<std::string_view> nearestName(std::string_view typed,
                                            const std::vector<std::string_view>& known) {
  // A name far longer than any known one is no typo of it; the bound also
  // keeps the table small for a hostile key of megabytes.
  std::size_t longest = 0;
  for (const auto name : known) longest = std::max(longest, name.size());
  const std::size_t allowed = std::min<std::size_t>(5, 1 + typed.size() / 4);
  if (typed.empty() || typed.size() > longest + allowed) return std::nullopt;
  std::optional<std::string_view> best;
  std::size_t bestDistance = allowed + 1;
  for (const auto name : known) {
    const std::size_t d = nameDistance(typed, name);
    if (d < bestDistance) {
      best = name;
      bestDistance = d;
    }
  }
  if (best) return best;
  // A name typed without the unit its known name ends in ("pitman" for
  // "pitman_in") is that name.
  for (const auto name : known) {
    if (typed.size() >= 3 && name.size() > typed.size() && name[typed.size()] == '_' &&
        nameDistance(typed, name.substr(0, typed.size())) == 0)
      return name;
  }
  return std::nullopt;
}

}  // namespace pumpcard
