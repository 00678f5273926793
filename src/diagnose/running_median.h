#pragma once
// The middle of a run of a closed cycle's values at every point: the
// diagnosis's filters take a running median, which takes off noise without
// rounding a step or moving it.

#include <cstddef>
#include <vector>

namespace pumpcard {

/// For each k, the (width / 2)-th smallest (from 0) of the `width` values
/// from index k + offset on, the cycle wrapping around its end: the value
/// std::nth_element puts at width / 2 of that run. Width 3, offset n - 1 over
/// {5, 1, 9, 4}: {4, 5, 4, 5}. The values finite, 1 <= width <= their count.
std::vector<double> runningMedians(const std::vector<double>& values, std::size_t width, std::size_t offset);

}  // namespace pumpcard
