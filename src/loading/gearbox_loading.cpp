#include "loading/gearbox_loading.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace pumpcard {
namespace {

/// The largest |rod torque - moment x sine| over the stroke. The search
/// below asks it some fifty times a card: four running maxima side by side
/// (a maximum is exact in any order, so the result is the one of a plain
/// loop), with raw pointers, so that the loop is vectorised.
double largestNet(const std::vector<double>& rodTorque, const std::vector<double>& sines, double moment) {
  const std::size_t count = rodTorque.size();
  const double* torque = rodTorque.data();
  const double* sine = sines.data();
  double largest[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      largest[lane] = std::max(largest[lane], std::fabs(torque[i + lane] - moment * sine[i + lane]));
    }
  }
  for (; i < count; ++i) largest[0] = std::max(largest[0], std::fabs(torque[i] - moment * sine[i]));
  return std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
}

}  // namespace

std::vector<double> rodLoadTorque(const std::vector<double>& torqueFactorIn, const std::vector<double>& loadLb,
                                  double structuralUnbalanceLb) {
  assert(torqueFactorIn.size() == loadLb.size());
  std::vector<double> torque(loadLb.size());
  for (std::size_t i = 0; i < loadLb.size(); ++i) torque[i] = torqueFactorIn[i] * (loadLb[i] - structuralUnbalanceLb);
  return torque;
}

std::vector<double> counterbalanceTorque(const std::vector<double>& crankAngle, double momentInLb, double phase) {
  std::vector<double> torque(crankAngle.size());
  for (std::size_t i = 0; i < crankAngle.size(); ++i) torque[i] = momentInLb * std::sin(crankAngle[i] + phase);
  return torque;
}

PeakTorque peakNetTorque(const std::vector<double>& rodTorque, const std::vector<double>& crankAngle,
                         double momentInLb, double phase) {
  assert(rodTorque.size() == crankAngle.size());
  PeakTorque peak;
  for (std::size_t i = 0; i < rodTorque.size(); ++i) {
    const double net = rodTorque[i] - momentInLb * std::sin(crankAngle[i] + phase);
    if (std::fabs(net) > std::fabs(peak.torqueInLb)) peak = {net, i};
  }
  return peak;
}

CounterbalanceAdvice bestCounterbalance(const std::vector<double>& rodTorque, const std::vector<double>& crankAngle,
                                        double phase) {
  assert(rodTorque.size() == crankAngle.size());
  std::vector<double> sines(crankAngle.size());
  double largestRod = 0;
  double largestSine = 0;
  for (std::size_t i = 0; i < crankAngle.size(); ++i) {
    sines[i] = std::sin(crankAngle[i] + phase);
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
