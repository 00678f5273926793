#pragma once
// The forward model: the surface card a well would show for a known pump
// condition. The rod string's properties, buoyancy and static stretch are
// the analysis's own; the damped wave equation runs along the string with the
// polished rod's motion at the top and the pump at the bottom, stroke after
// stroke until the card repeats. Loads in pounds, positions in inches, times
// in seconds, pressures in psi.

#include <cstdint>
#include <optional>
#include <vector>

#include "forward/polished_rod_motion.h"
#include "well/well.h"

namespace pumpcard {

enum class PumpConditionKind {
  Full,                 ///< the barrel fills with liquid every stroke
  FluidPound,           ///< value: fillage 0..1, the rest of the barrel a void
  Gas,                  ///< value: gas share 0..1 of what the barrel takes in at the intake pressure
  TravellingValveLeak,  ///< value: leak per stroke, a share of the displacement
  StandingValveLeak,    ///< value: leak per stroke, a share of the displacement
  Unanchored,           ///< full, the tubing free to stretch under the fluid load
  TagDown,              ///< value: inches before the bottom of its stroke the plunger meets the barrel's foot
  WornBarrel,           ///< value: share of the fluid load lost in the worn zone at the plunger's peak speed
  GasLock,              ///< the barrel holds gas alone, never squeezed to the discharge pressure
  RodPart,              ///< value: depth of the break, ft; the rods below it and the pump stay behind
  TagUp,                ///< value: inches before the top of its stroke the plunger meets the pump's top
};

struct SimulatedCondition {
  PumpConditionKind kind = PumpConditionKind::Full;
  double value = 0;
  /// The worn zone of a worn barrel, shares of the plunger's travel in the
  /// barrel from its lowest point.
  double wornFrom = 0.25;
  double wornTo = 0.75;
};

/// The tubing the model assumes when the well gives none: 2 7/8 in tubing.
inline constexpr double kDefaultTubingOdIn = 2.875;
inline constexpr double kDefaultTubingIdIn = 2.441;

/// Additive noise on the surface card, uniform within ± the amplitudes.
struct CardNoise {
  double loadLb = 0;
  double positionIn = 0;
  std::uint64_t seed = 0;
};

/// The most time steps a stroke: a slow stroke on a short string takes
/// fewer steps a wave travel rather than more memory (five records of this
/// many steps take 8 MB).
inline constexpr double kMostStepsPerStroke = 200000;
/// The most node steps (nodes × steps a stroke × the strokes allowed) a
/// simulation may take, some tens of seconds: a well past it is refused
/// before the march starts rather than left to run for minutes.
inline constexpr double kMostNodeSteps = 2e10;

/// How the model is run, and the constants of the pump it assumes.
struct SimulationOptions {
  int points = 200;               ///< points of the card written
  int stepsPerWaveTravel = 100;   ///< time steps for a wave to run the whole string
  int leastStepsPerStroke = 2000;
  int maxStrokes = 300;
  double repeatLb = 0.5;          ///< the card repeats when no load changes more than this between strokes
  double bulkModulusPsi = 300000; ///< of the liquid
  double gasExponent = 1.2;       ///< polytropic n
  double clearanceIn = 1.0;       ///< barrel below the plunger's lowest point
  double plungerFrictionLb = 0;   ///< Coulomb, of the plunger in the barrel
  double rodFrictionLbPerFt = 0;  ///< Coulomb, of the rods on the tubing, per foot of rod
  std::optional<CardNoise> noise;
};

/// One steady stroke from the bottom of the stroke, at `points` equal times.
struct SimulatedCard {
  std::vector<double> time;             ///< s from the bottom of the stroke
  std::vector<double> surfacePosition;  ///< in above the bottom of the stroke
  std::vector<double> surfaceLoad;      ///< lb, polished rod
  std::vector<double> pumpPosition;     ///< in, StaticRodStretch - U at the pump, as the analysis reports it
  std::vector<double> pumpLoad;         ///< lb, the pump's pull on the rod (fluid load less the foot's push)
  /// Per section from the top, the rod's tension at the section's top, lb:
  /// its static load (the rods below in the fluid) and the wave's force.
  std::vector<std::vector<double>> taperTopLoad;

  double buoyantRodWeightLb = 0;
  double staticRodStretchIn = 0;
  double pumpDepthFt = 0;
  double pumpIntakePressurePsi = 0;
  double pumpDischargePressurePsi = 0;
  double fluidLoadLb = 0;            ///< (discharge - intake) × plunger area
  double rodStretchIn = 0;           ///< of the rods under the fluid load
  double tubingStretchIn = 0;        ///< of free tubing under the fluid load; 0 when anchored
  double grossPlungerStrokeIn = 0;   ///< span of the plunger's travel, as a pump card shows it
  double plungerStrokeInBarrelIn = 0;  ///< span of the plunger's travel against the barrel
  double netPlungerStrokeIn = 0;     ///< liquid kept from the intake a stroke, over the plunger area
  double fillage = 0;                ///< net liquid over the plunger's displacement in the barrel
  double rodsAboveBreakLb = 0;       ///< of a parted string, the buoyant weight of the rods still hung; else 0

  double polishedRodWorkInLb = 0;    ///< the surface card's area, over the fine march
  double pumpWorkInLb = 0;           ///< the pump card's area, over the fine march
  double dampingLossInLb = 0;        ///< taken by the damping over the stroke
  double rodFrictionLossInLb = 0;    ///< taken by the rods' friction on the tubing over the stroke
  double plungerFrictionLossInLb = 0;  ///< taken by the plunger's friction over the stroke (in the pump card's area)

  int strokesRun = 0;
  double finalChangeLb = 0;  ///< largest load change between the last two strokes
  bool repeated = false;     ///< finalChangeLb below repeatLb
  double timeStep = 0;
  int stepsPerStroke = 0;
  int nodes = 0;
};

/// The pressures at the pump: discharge from the tubing head and the
/// column of fluid to the pump, intake given or from the casing pressure and
/// the fluid above the pump in the annulus.
struct PumpPressures {
  double depthFt = 0;
  double intakePsi = 0;
  double dischargePsi = 0;
};
PumpPressures pumpPressures(const Well& well);

/// Runs the model on `well` with its pump in `condition`. The well needs its
/// speed, stroke length and fluid gravity; without tubing diameters it has
/// 2 7/8 in tubing, without a pumping unit harmonic motion. A well it cannot
/// simulate (no rods, a length, diameter, speed or stroke missing or not
/// above 0, a steel diameter without a standard weight, a value of the
/// condition out of range, an intake pressure not below the discharge
/// pressure) is fault 5 at SimulatedWellData.
SimulatedCard simulateWell(const Well& well, const SimulatedCondition& condition,
                           const SimulationOptions& options = {});


/// Adds the noise to the surface card's positions and loads: 64-bit Mersenne
/// twister of the seed, each draw mapped to [-1, 1) by its top 53 bits, so a
/// seed gives the same card on every library.
void addCardNoise(SimulatedCard& card, const CardNoise& noise);

}  // namespace pumpcard
