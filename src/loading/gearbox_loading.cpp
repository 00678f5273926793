#include "loading/gearbox_loading.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace pumpcard {
namespace {

/// Two doubles side by side, as the SSE2 registers every x86-64 has hold
/// them, and their bits.
typedef double Pair __attribute__((vector_size(16)));
typedef long long PairBits __attribute__((vector_size(16)));

/// The largest |rod torque - moment x sine| over the stroke. The search
/// below asks it some fifty times a card: four running maxima in two pairs
/// (a maximum is exact in any order, so the result is the one of a plain
/// loop; each lane's product and difference are the scalar ones, rounded
/// alike), so that each step is a handful of packed instructions.
double largestNet(const std::vector<double>& rodTorque, const std::vector<double>& sines, double moment) {
  const std::size_t count = rodTorque.size();
  const double* torque = rodTorque.data();
  const double* sine = sines.data();
  const Pair scale = {moment, moment};
  // |v| as std::fabs takes it: the sign bit cleared.
  const PairBits magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  auto size = [&](Pair v) { return (Pair)((PairBits)v & magnitude); };
  // std::max(l, v): v only where l < v, so a NaN never enters.
  auto raise = [](Pair l, Pair v) { return l < v ? v : l; };
  Pair low = {0, 0};
  Pair high = {0, 0};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    Pair t0, t1, s0, s1;
    __builtin_memcpy(&t0, torque + i, sizeof t0);
    __builtin_memcpy(&t1, torque + i + 2, sizeof t1);
    __builtin_memcpy(&s0, sine + i, sizeof s0);
    __builtin_memcpy(&s1, sine + i + 2, sizeof s1);
    low = raise(low, size(t0 - scale * s0));
    high = raise(high, size(t1 - scale * s1));
  }
  double largest = std::max(std::max(low[0], low[1]), std::max(high[0], high[1]));
  for (; i < count; ++i) largest = std::max(largest, std::fabs(torque[i] - moment * sine[i]));
  return largest;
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
