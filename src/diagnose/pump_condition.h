#pragma once
// What is wrong with the pump, read from the shape of its card.
//
// Every condition leaves its own mark on where and how the load moves between
// the two load lines. The marks are measured as fractions (of the gross
// stroke for positions, of the cycle for times, of the fluid load for loads),
// so one set of thresholds serves every depth, stroke and plunger size. Each
// condition gets a score from 0 to 1 out of soft thresholds; the best score,
// less half the runner-up, is the confidence.

#include <cstddef>
#include <string>
#include <string_view>

#include "diagnose/pump_card_shape.h"

namespace pumpcard {

enum class PumpCondition {
  FullPump,
  FluidPound,
  GasInterference,
  TravellingValveLeak,
  StandingValveLeak,
  UnanchoredTubing,
  PumpTagDown,
  WornBarrel,
  GasLock,
  RodPart,
  PumpTagUp,
  Unclear,
};

/// The conditions a card can be called, Unclear aside.
inline constexpr std::size_t kConditionCount = static_cast<std::size_t>(PumpCondition::Unclear);

/// The key a condition is written under: "full_pump", "fluid_pound",
/// "gas_interference", "tv_leak", "sv_leak", "unanchored_tubing",
/// "pump_tag_down", "worn_barrel", "gas_lock", "rod_part", "pump_tag_up",
/// "unclear".
std::string_view conditionKey(PumpCondition condition);

/// The condition in words, for a person reading a table: "full pump",
/// "fluid pound", "travelling valve leak", "unclear".
std::string_view conditionText(PumpCondition condition);

/// The marks of a card's shape the conditions are told apart by.
struct ShapeFeatures {
  double pickupSpan = 0;      ///< stroke fraction the plunger rises while the load picks up
  double dropSpan = 0;        ///< stroke fraction it falls while the load drops off
  double plateau = 0;         ///< stroke fraction into the downstroke the load stays on the upper line
  double netFraction = 0;     ///< stroke fraction from the bottom to where the load reaches the lower line
  double fillage = 0;         ///< net stroke over the gross stroke less the elastic loss, 0..1
  /// The plunger's travel while the friction turns over at the lesser end,
  /// in (frictionTurnoverTravel).
  double turnoverTravel = 0;
  /// How far into the drop's travel half the load is gone: 0.5 for a straight
  /// (elastic) transfer, more for a compression curve, which holds the load
  /// up first; 0.5 when the drop is too short to have a shape.
  double dropCurvature = 0.5;
  /// How far into the pickup's travel half the load is on: less than 0.5 for
  /// an expansion curve, which gains the load fast first.
  double pickupCurvature = 0.5;
  double earlyUnload = 0;     ///< cycle fraction before the plunger reaches the top that the load leaves the upper line
  double earlyPickup = 0;     ///< cycle fraction before the plunger reaches the bottom that the load leaves the lower line
  /// Fluid-load fractions the load dips, as the plunger reaches the bottom,
  /// below the load on both sides of it in time and below the lower line
  /// (shifted by the friction's turnover), or below the line itself.
  double tagDepth = 0;
  /// The same spike above the upper line as the plunger reaches the top.
  double tagHeight = 0;
  /// The blows' impulses: the load-time area of the dip (spike) beyond the
  /// load on both sides of it and past the line, over the same stretch, in
  /// fluid load times the cycle.
  double tagImpulse = 0;
  double tagUpImpulse = 0;
  /// Fluid-load fractions the load rings about its running median over the
  /// middle of the stroke (the 95th percentile of the reach a blow is
  /// measured by), which a blow at the stroke's end must stand out of.
  double ringing = 0;
  /// Fluid-load fractions the load sags below the upper line between a
  /// fifth and four fifths of the upstroke, where a sound pump holds it.
  double upstrokeSag = 0;
  /// The load the upstroke holds where the plunger seals, lb: its upper
  /// quartile, which stands on the sealed line where a worn zone takes up to
  /// half the upstroke (the sag itself is read from the 90th percentile).
  double sealedLine = 0;
  /// The liquid a leaking travelling valve, a leaking standing valve or a
  /// worn zone takes back over the stroke, as a share of the gross stroke,
  /// measured from the card (measureShapeFeatures says how).
  double travellingLeakLoss = 0;
  double standingLeakLoss = 0;
  double wornLoss = 0;
  /// The card's area over its load span times its gross stroke: near 1 for
  /// a pump that lifts its fluid, near 0 for one whose loads go up and come
  /// down along the same curve.
  double workFraction = 1;
  /// The upper load line over the card's load span: above 0 wherever the
  /// plunger carries fluid, below it when the whole card lies under zero.
  double upperLineFraction = 1;
  /// Fluid-load fractions both branches climb between a fifth and four
  /// fifths of the stroke (the lesser of the two): near 0 on a card that
  /// transfers its fluid load at the ends of the stroke, large where the
  /// loads go up and come down along one curve.
  double branchRise = 0;
  /// The friction the card shows (its downstroke line below zero) over the
  /// fluid load.
  double frictionFraction = 0;
};

/// The most confidence a call on a card that shows friction beyond the
/// lines' edge can have: the friction turns over as the rods do, before the
/// valves, and blurs every corner the marks are read at.
inline constexpr double kFrictionConfidence = 0.85;

/// The marks of a traced card.
ShapeFeatures measureShapeFeatures(const CardShape& shape);

/// The stroke lost to elastic effects, not to an unfilled barrel, in: tubing
/// stretch and liquid compression move the plunger while the load transfers,
/// by the same span at both corners, so the smaller of the two ramps.
double elasticStrokeLoss(const CardShape& shape);

/// The travel, in, that the analysis's plunger makes while the card's
/// friction turns over, at the lesser of the two ends: from where the load
/// leaves the upper line to the top, and from where it leaves the lower line
/// to the bottom; 0 on a card without friction. An analysis that knows only
/// viscous damping leaves the rods' Coulomb friction in the load and its
/// stretch in the motion: the rods rubbing f lb/ft stretch ∫ f z / (E A) dz
/// less on the upstroke and more on the downstroke than it reckons, so its
/// downstroke runs that twice higher than the plunger's, and its plunger
/// travels it at each end while the friction turns over and the true one
/// stands. A leak moves the load early at one end only, so the lesser end.
double frictionTurnoverTravel(const CardShape& shape);

/// A score from 0 to 1 for each condition but Unclear, indexed by the condition.
struct ConditionScores {
  double score[kConditionCount] = {};
};

/// How well the marks fit each condition. A tag or a valve leak, once seen,
/// outranks the shape of the corners, which such a pump can show as well.
ConditionScores scoreConditions(const ShapeFeatures& features);

/// A condition with its confidence and a one-line reason to check on the card.
struct ConditionCall {
  PumpCondition condition = PumpCondition::Unclear;
  double confidence = 0;
  std::string reason;
};

/// Below this confidence no condition is called.
inline constexpr double kCallConfidence = 0.45;

/// The best-scoring condition, or Unclear when its confidence is too low; the
/// reason names the marks the call rests on, e.g. "load stays on the upper
/// line 40 % into the downstroke, then falls within 2 % of the stroke, at 59 %
/// of the stroke: fluid pound"; an unclear call names the nearest condition.
ConditionCall callCondition(const ShapeFeatures& features);

}  // namespace pumpcard
