#pragma once
// The gearbox's torque over the stroke from the polished-rod load and the
// unit's torque factors, and the counterbalance that evens it out:
//
//   T(theta) = TF(theta) (W(theta) - SU) - M sin(theta + tau)
//
// with TF the torque factor (in per radian), W the polished-rod load, SU the
// structural unbalance (lb), M the counterbalance moment (in-lb) and tau its
// phase. Angles in radians; torques in in-lb, positive driving the crank on.

#include <vector>

namespace pumpcard {

/// The torque the rods alone put on the crankshaft at each point:
/// TF (W - SU). The vectors are of one length.
std::vector<double> rodLoadTorque(const std::vector<double>& torqueFactorIn, const std::vector<double>& loadLb,
                                  double structuralUnbalanceLb);

/// sin(theta + tau) at each crank angle: the share of the counterbalance
/// moment each point's torque takes. The net torque, its peak and the best
/// counterbalance all read these, so the sines are taken once a card.
std::vector<double> counterbalanceSines(const std::vector<double>& crankAngle, double phase);

/// The counterbalance's torque at each point, M sin(theta + tau), from the
/// points' counterbalanceSines.
std::vector<double> counterbalanceTorque(const std::vector<double>& sines, double momentInLb);

/// The gearbox's peak: the largest net torque either way, with its sign and
/// where it falls. The gear teeth carry the torque whichever way it acts.
struct PeakTorque {
  double torqueInLb = 0;  ///< signed
  std::size_t index = 0;  ///< the point where it falls
};
/// The peak of the net torque at each point (rod torque less the
/// counterbalance's): the first point of the largest |T|.
PeakTorque peakNetTorque(const std::vector<double>& netTorque);

/// The counterbalance moment (at least 0) that makes the peak net torque
/// least, and that peak. The peak is the largest of |a_i - M s_i| over the
/// points, a convex function of M with a kink where two lines cross; a
/// golden-section search over a bracket that holds every crossing finds its
/// minimum to a billionth of the bracket. `sines` are the points'
/// counterbalanceSines.
struct CounterbalanceAdvice {
  double momentInLb = 0;
  double peakTorqueInLb = 0;  ///< |T| at that moment
};
CounterbalanceAdvice bestCounterbalance(const std::vector<double>& rodTorque, const std::vector<double>& sines);

/// A load or torque as a percentage of its rating.
double ratingLoadingPct(double value, double rating);

}  // namespace pumpcard
