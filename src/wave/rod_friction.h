#pragma once
// The whole stroke carried down a string whose rods rub on the tubing: a
// Coulomb force of f lb per foot of rod against the rods' motion, lumped at
// the middle of short pieces of each section (derivation in
// docs/wave-solver.md). A Coulomb force does not keep to one harmonic (its
// sign follows the velocity), so the string is no longer one matrix per
// harmonic: the state of every harmonic is carried to a friction point, the
// rod's velocity there summed over the stroke, the friction's series taken
// of it and added to the force, and the carry goes on. The velocity at a
// point depends only on the surface card and on the friction above it, so
// one pass from the top down is the whole solution; there is nothing to
// iterate.

#include <functional>
#include <vector>

#include "wave/card_spectrum.h"
#include "wave/damping_estimate.h"
#include "wave/rod_transfer.h"

namespace pumpcard::wave {

/// The series of the displacement (in, down) and dynamic force (lb,
/// tension) at the pump and at the top of every section (the first: the
/// polished rod's own).
struct CarriedStroke {
  Spectrum pumpDisplacement;
  Spectrum pumpForce;
  std::vector<Spectrum> sectionTopForce;
  /// The most reversals of any friction point's motion over the stroke
  /// (moving down faster than the slip speed to moving up faster, or back):
  /// 2 for rods that slip the whole stroke; more where the carry rings.
  int reversals = 0;
};

/// The longest piece of rod one friction point stands for, ft.
inline constexpr double kFrictionPieceFt = 100;

/// The rods' speed below which the friction is taken in proportion (a rod at
/// rest holds any force up to f; the series of a hard sign would ring), as a
/// share of the polished rod's highest speed.
inline constexpr double kFrictionSlipShare = 0.02;

/// The surface series `topDisplacement` and `topForce` carried down the
/// string under damping D (1/s) and a rod friction of `frictionLbPerFt`
/// (0: the harmonics carried one by one, as carryDown does).
CarriedStroke carryStrokeDown(const TaperedString& string, const Spectrum& topDisplacement, const Spectrum& topForce,
                              double damping, double frictionLbPerFt);

/// The rods' friction found from the pump card. While the plunger falls
/// through liquid with its travelling valve open the pressure is the same
/// above and below it, so its net load (the buoyant rod weight taken off)
/// is its own friction and the valve's small loss: about 0. The rods'
/// friction, left out, puts that line f L below (L the rods' length, all of
/// them moving down at mid-stroke) and the upstroke line f L above. So f is
/// the one that brings the median of the downstroke line (where both halves
/// lie on their lines, loadLines) up to 0, found by a few steps of f L at a
/// time; never below 0 (a line above 0 is a pump whose valve holds on the
/// way down), and f L never above half the median up-less-down gap (the
/// lines of a pump that carries one load whichever way it moves, as a
/// parted string's, may not cross). A card with fewer than 8 positions on
/// two lines gives 0. The plunger's own friction shifts that line too and
/// cannot be told from the rods' by the lines: it is taken as the rods'.
struct FrictionFit {
  double frictionLbPerFt = 0;
  /// The card with the friction rang (its load travelled more than two
  /// whole ranges further over the stroke than without it): rods that stand
  /// still part of the stroke, which a friction against the motion cannot
  /// carry; the friction is then 0.
  bool sticks = false;
  double downstrokeLineLb = 0;  ///< the downstroke line's median at the friction found
};
using PumpCardOfFriction = std::function<PumpCardSamples(double frictionLbPerFt)>;
FrictionFit fitRodFriction(const PumpCardOfFriction& pumpCard, double rodLengthFt);

}  // namespace pumpcard::wave
