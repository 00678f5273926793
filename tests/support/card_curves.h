#pragma once
// Two pump cards compared as curves in the position-load plane, each half of
// the stroke with the same half of the other card: solvers that store their
// rows at different times (a march's rows a wave's travel late, a truth from
// the bottom of the polished rod's stroke) still compare point for point.

#include <algorithm>
#include <cmath>
#include <vector>

namespace pumpcard::testsupport {

/// A pump card as a closed polygon in the position–load plane.
struct PumpCard {
  std::vector<double> position;  ///< in
  std::vector<double> load;      ///< lb
};

inline double spanOf(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return *high - *low;
}

/// The card's two halves, each a run of points around the closed card: the
/// upstroke from the plunger's lowest point to its highest, the downstroke
/// from the highest back to the lowest. Both ends belong to both halves.
struct CardHalf {
  std::vector<double> position;
  std::vector<double> load;
};

/// The halves of `card`, each run on past its ends while the position stays
/// within `band` of the stroke's end: near the ends of the stroke the valves
/// turn the load at an all but fixed position, and which half such a point
/// belongs to depends on where exactly the plunger turned.
inline std::vector<CardHalf> halvesOf(const PumpCard& card, double band) {
  const std::size_t count = card.position.size();
  const auto [lowest, highest] = std::minmax_element(card.position.begin(), card.position.end());
  const std::size_t bottom = static_cast<std::size_t>(lowest - card.position.begin());
  const std::size_t top = static_cast<std::size_t>(highest - card.position.begin());
  const double reach = band * (*highest - *lowest);
  auto near = [&](std::size_t i, bool bottomEnd) {
    return bottomEnd ? card.position[i] < *lowest + reach : card.position[i] > *highest - reach;
  };
  auto run = [&](std::size_t from, std::size_t to, bool rising) {
    for (std::size_t k = 0; k < count / 4 && near((from + count - 1) % count, rising); ++k) {
      from = (from + count - 1) % count;
    }
    for (std::size_t k = 0; k < count / 4 && near((to + 1) % count, !rising); ++k) {
      to = (to + 1) % count;
    }
    CardHalf half;
    for (std::size_t i = from;; i = (i + 1) % count) {
      half.position.push_back(card.position[i]);
      half.load.push_back(card.load[i]);
      if (i == to) break;
    }
    return half;
  };
  return {run(bottom, top, true), run(top, bottom, false)};
}

/// The distance of a point from a polyline in a plane where one inch of
/// position weighs as much as `loadPerInch` pounds of load: on a part of the
/// card where the load changes slowly with position it is the load error
/// itself, on the steep parts near the ends of the stroke (where the valves
/// open and close and a load at a position is ill-defined) the position error
/// in pounds' worth.
inline double distanceToHalf(double position, double load, const CardHalf& half, double loadPerInch) {
  double nearest = INFINITY;
  for (std::size_t i = 0; i + 1 < half.position.size(); ++i) {
    const double ax = half.position[i] * loadPerInch;
    const double ay = half.load[i];
    const double bx = half.position[i + 1] * loadPerInch;
    const double by = half.load[i + 1];
    const double px = position * loadPerInch;
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = dx * dx + dy * dy;
    const double share = length > 0 ? std::clamp(((px - ax) * dx + (load - ay) * dy) / length, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, std::hypot(px - ax - share * dx, load - ay - share * dy));
  }
  return nearest;
}

/// The distances of the points of one card from the same half of the
/// other, both ways round, in pounds.
inline std::vector<double> distances(const PumpCard& a, const PumpCard& b, double loadPerInch) {
  const std::vector<CardHalf> halvesA = halvesOf(a, 0);
  const std::vector<CardHalf> halvesB = halvesOf(b, 0);
  const std::vector<CardHalf> reachA = halvesOf(a, 0.02);
  const std::vector<CardHalf> reachB = halvesOf(b, 0.02);
  std::vector<double> all;
  for (std::size_t h = 0; h < 2; ++h) {
    for (std::size_t i = 0; i < halvesA[h].position.size(); ++i) {
      all.push_back(distanceToHalf(halvesA[h].position[i], halvesA[h].load[i], reachB[h], loadPerInch));
    }
    for (std::size_t i = 0; i < halvesB[h].position.size(); ++i) {
      all.push_back(distanceToHalf(halvesB[h].position[i], halvesB[h].load[i], reachA[h], loadPerInch));
    }
  }
  return all;
}

/// The worst point's distance, in pounds.
inline double largestDistance(const PumpCard& a, const PumpCard& b, double loadPerInch) {
  const std::vector<double> all = distances(a, b, loadPerInch);
  return all.empty() ? 0 : *std::max_element(all.begin(), all.end());
}

/// The RMS of the distances, in pounds: the curves' gap along the whole card.
inline double rmsDistance(const PumpCard& a, const PumpCard& b, double loadPerInch) {
  const std::vector<double> all = distances(a, b, loadPerInch);
  double square = 0;
  for (double d : all) square += d * d;
  return all.empty() ? 0 : std::sqrt(square / static_cast<double>(all.size()));
}

}  // namespace pumpcard::testsupport
