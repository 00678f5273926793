#include "base/card_thousandths.h"

#include <cmath>
#include <cstddef>

namespace pumpcard {
namespace {

/// The card's load at thousandth `n`, point j lying within half a thousandth
/// of it: interpolated on the first segment that spans n, going on from j
/// when n lies ahead of j in the direction of travel, going back when it lies
/// behind. A card whose positions jitter may have no such segment; j's own
/// load is then the nearest the card offers.
double loadAtThousandth(const std::vector<HalfPoint>& half, std::size_t j, double n, long direction) {
  const bool ahead = (n - half[j].thousandth) * static_cast<double>(direction) > 0;
  for (std::size_t k = j; ahead ? k + 1 < half.size() : k > 0; ahead ? ++k : --k) {
    const HalfPoint& from = half[k];
    const HalfPoint& to = half[ahead ? k + 1 : k - 1];
    if (from.thousandth == n) return from.load;
    if (to.thousandth != from.thousandth && (to.thousandth - n) * (from.thousandth - n) <= 0) {
      return from.load + (to.load - from.load) * (n - from.thousandth) / (to.thousandth - from.thousandth);
    }
  }
  return half[j].load;
}

}  // namespace

std::vector<HalfPoint> thousandthsAlong(const std::vector<HalfPoint>& half, long from, long last) {
  const long direction = last > from ? 1 : -1;
  std::vector<HalfPoint> kept;
  long previous = from;
  for (std::size_t j = 0; j < half.size() && previous != last; ++j) {
    const long n = std::lround(half[j].thousandth);
    if ((n - previous) * direction <= 0) continue;
    kept.push_back({static_cast<double>(n), loadAtThousandth(half, j, static_cast<double>(n), direction)});
    previous = n;
  }
  return kept;
}


}  // namespace pumpcard
