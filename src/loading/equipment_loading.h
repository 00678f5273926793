#pragma once
// Whether the equipment is overloaded, from one card: each taper's rods
// against its Goodman allowable, the gearbox's net torque against its
// rating, the polished-rod load against the structure's rating, and the
// counterbalance moment that would make the gearbox's peak least. What the
// well file does not give is said in a warning, never taken as 0 unsaid.

#include <optional>
#include <string>
#include <vector>

#include "loading/gearbox_loading.h"
#include "loading/rod_loading.h"
#include "well/pumping_unit.h"

namespace pumpcard {

/// Everything the loading takes from a card and its well.
struct LoadingInput {
  std::vector<TaperLoadSeries> tapers;  ///< from the top; the first is the polished rod's
  /// The surface card's points in order from the bottom of the stroke.
  std::vector<double> surfaceLoadLb;
  std::vector<double> positionFraction;  ///< 0 at the bottom, 1 at the top
  std::vector<bool> upstroke;
  std::vector<double> timeS;             ///< from the bottom; empty for an untimed card
  double periodS = 0;                    ///< with times
  double strokeLengthIn = 0;             ///< the card's
  std::optional<PumpingUnit> unit;       ///< none: the unit-free estimate
  UnitRatings ratings;
  double counterbalanceLb = 0;           ///< the unit-free estimate's counterbalance effect; 0 not measured
};

struct EquipmentLoading {
  std::vector<TaperLoading> tapers;
  std::optional<std::size_t> worstTaper;  ///< of the highest loading %
  bool unitGeometry = false;              ///< false: the unit-free estimate
  std::vector<double> crankAngleDeg;      ///< of each card point, from 12 o'clock in the direction of rotation
  std::vector<double> torqueFactorIn;     ///< in per radian
  std::vector<double> rodTorqueInLb;      ///< TF (W - SU)
  std::vector<double> counterbalanceTorqueInLb;  ///< M sin(theta + tau), 0 without M
  std::vector<double> netTorqueInLb;
  std::optional<double> counterbalanceMomentInLb;  ///< as the torque uses it
  PeakTorque peak;
  CounterbalanceAdvice advice;
  std::optional<double> counterbalanceChangeInLb;  ///< advice less the present moment
  std::optional<double> gearboxLoadingPct;
  double peakPolishedRodLoadLb = 0;
  std::optional<double> structureLoadingPct;
  std::vector<std::string> warnings;
};

/// The loading of a card. The crank angle of each point: with a unit, from
/// the card's times at a steady crank speed from the bottom of the stroke,
/// or for an untimed card from the unit's kinematics at the point's
/// position; the torque factors from the unit, scaled from the unit's own
/// stroke to the card's. Without a unit, the harmonic estimate TF = (S/2)
/// sin(theta) at the angle of the point's position, with the counterbalance
/// effect as a moment CBE S/2.
/// The input is taken by value: its tapers' series become the loading's.
EquipmentLoading equipmentLoading(LoadingInput input);

}  // namespace pumpcard
