#include "loading/gearbox_loading.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace pumpcard {
namespace {

/// Two or four doubles side by side, as the SSE2 registers every x86-64
/// has hold them and the AVX2 ones; and their bits.
typedef double Pair __attribute__((vector_size(16)));
typedef long long PairBits __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));
typedef long long QuadBits __attribute__((vector_size(32)));

/// The largest |rod torque - moment x sine| over `count` points. The search
/// below asks it some fifty times a card: running maxima in two vectors of
/// V side by side (a maximum is exact in any order, so the result is the one
/// of a plain loop; each lane's product and difference are the scalar ones,
/// rounded alike), so that each step is a handful of packed instructions.
template <typename V, typename Bits>
[[gnu::always_inline]] inline double largestNetOf(const double* torque, const double* sine, std::size_t count, double moment) {
  constexpr std::size_t lanes = sizeof(V) / sizeof(double);
  const V scale = moment - V{};
  const Bits magnitude = 0x7fffffffffffffffLL - Bits{};
  V low = {};
  V high = {};
  std::size_t i = 0;
  for (; i + 2 * lanes <= count; i += 2 * lanes) {
    V t0, t1, s0, s1;
    __builtin_memcpy(&t0, torque + i, sizeof t0);
    __builtin_memcpy(&t1, torque + i + lanes, sizeof t1);
    __builtin_memcpy(&s0, sine + i, sizeof s0);
    __builtin_memcpy(&s1, sine + i + lanes, sizeof s1);
    // |v| as std::fabs takes it, the sign bit cleared; then std::max(l, v),
    // v only where l < v, so that a NaN never enters.
    const V v0 = (V)((Bits)(t0 - scale * s0) & magnitude);
    const V v1 = (V)((Bits)(t1 - scale * s1) & magnitude);
    low = low < v0 ? v0 : low;
    high = high < v1 ? v1 : high;
  }
  double largest = 0;
  for (std::size_t lane = 0; lane < lanes; ++lane) largest = std::max({largest, low[lane], high[lane]});
  for (; i < count; ++i) largest = std::max(largest, std::fabs(torque[i] - moment * sine[i]));
  return largest;
}

[[gnu::target("avx2")]] double largestNetWide(const double* torque, const double* sine, std::size_t count,
                                              double moment) {
  return largestNetOf<Quad, QuadBits>(torque, sine, count, moment);
}

double largestNetNarrow(const double* torque, const double* sine, std::size_t count, double moment) {
  return largestNetOf<Pair, PairBits>(torque, sine, count, moment);
}

double largestNet(const std::vector<double>& rodTorque, const std::vector<double>& sines, double moment) {
  static const bool wide = __builtin_cpu_supports("avx2");
  return (wide ? largestNetWide : largestNetNarrow)(rodTorque.data(), sines.data(), rodTorque.size(), moment);
}

}  // namespace

std::vector<double> rodLoadTorque(const std::vector<double>& torqueFactorIn, const std::vector<double>& loadLb,
                                  double structuralUnbalanceLb) {
  assert(torqueFactorIn.size() == loadLb.size());
  std::vector<double> torque(loadLb.size());
  for (std::size_t i = 0; i < loadLb.size(); ++i) torque[i] = torqueFactorIn[i] * (loadLb[i] - structuralUnbalanceLb);
  return torque;
}

std::vector<double> counterbalanceSines(const std::vector<double>& crankAngle, double phase) {
  std::vector<double> sines(crankAngle.size());
  for (std::size_t i = 0; i < crankAngle.size(); ++i) sines[i] = std::sin(crankAngle[i] + phase);
  return sines;
}

std::vector<double> counterbalanceTorque(const std::vector<double>& sines, double momentInLb) {
  std::vector<double> torque(sines.size());
  for (std::size_t i = 0; i < sines.size(); ++i) torque[i] = momentInLb * sines[i];
  return torque;
}

PeakTorque peakNetTorque(const std::vector<double>& netTorque) {
  PeakTorque peak;
  for (std::size_t i = 0; i < netTorque.size(); ++i) {
    if (std::fabs(netTorque[i]) > std::fabs(peak.torqueInLb)) peak = {netTorque[i], i};
  }
  return peak;
}

CounterbalanceAdvice bestCounterbalance(const std::vector<double>& rodTorque, const std::vector<double>& sines) {
  assert(rodTorque.size() == sines.size());
  double largestRod = 0;
  double largestSine = 0;
  for (std::size_t i = 0; i < sines.size(); ++i) {
    largestRod = std::max(largestRod, std::fabs(rodTorque[i]));
    largestSine = std::max(largestSine, std::fabs(sines[i]));
  }
  if (largestSine == 0 || largestRod == 0) return {0, largestRod};
  // Past 2 max|a| / max|s| every point's torque grows with M (the peak
  // there is above max|a|, the peak at M = 0), so the minimum lies below.
  double low = 0;
  double high = 2 * largestRod / largestSine;
  const double golden = (std::sqrt(5.0) - 1) / 2;
  double left = high - golden * (high - low);
  double right = low + golden * (high - low);
  double atLeft = largestNet(rodTorque, sines, left);
  double atRight = largestNet(rodTorque, sines, right);
  while (high - low > 1e-9 * (2 * largestRod / largestSine)) {
    if (atLeft <= atRight) {
      high = right;
      right = left;
      atRight = atLeft;
      left = high - golden * (high - low);
      atLeft = largestNet(rodTorque, sines, left);
    } else {
      low = left;
      left = right;
      atLeft = atRight;
      right = low + golden * (high - low);
      atRight = largestNet(rodTorque, sines, right);
    }
  }
  const double moment = (low + high) / 2;
  return {moment, largestNet(rodTorque, sines, moment)};
}

double ratingLoadingPct(double value, double rating) { return 100 * std::fabs(value) / rating; }

}  // namespace pumpcard
