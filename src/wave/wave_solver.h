#pragma once
// The downhole pump card of a digital surface card by the damped wave
// equation, solved harmonic by harmonic on the card's own sample times
// (derivation, units and conventions in docs/wave-solver.md): the surface
// position and load as Fourier series with the harmonics that stand above
// the card's own noise, each harmonic carried down the string by the
// sections' transfer matrices, and the series summed again at the pump (and
// at the top of every section) on the same times.
//
// The pump card reads as the characteristics march's: the pump load is the
// dynamic force at the plunger, the buoyant rod weight taken off; the pump
// position is the static rod stretch less the pump's displacement from its
// static position, positive upward, the polished rod's displacement taken
// from the middle of its stroke.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "wave/card_spectrum.h"
#include "wave/card_timing.h"
#include "wave/damping_estimate.h"
#include "wave/rod_transfer.h"

namespace pumpcard::wave {

/// One closed stroke at the polished rod, starting at the bottom.
struct SurfaceCard {
  std::vector<double> time;      ///< s, increasing, within one period of the first; empty: untimed
  std::vector<double> position;  ///< in, up
  std::vector<double> load;      ///< lb
  double period = 0;             ///< s a stroke
};

struct WaveOptions {
  std::optional<double> damping;  ///< D, 1/s; none: found from the card
  /// D, 1/s, used when it is to be found but the card does not fix it (the
  /// best lies at an end of the range searched, or the fit's cost is flat);
  /// none: the D found is used and a warning says it is not to be trusted.
  std::optional<double> fallbackDamping;
  /// Coulomb friction of the rods on the tubing, lb per ft of rod, against
  /// the rods' motion.
  double rodFrictionLbPerFt = 0;
  /// Find the rods' friction from the card (fitRodFriction) in place of
  /// the one given. Off by default: the lines cannot tell the plunger's
  /// friction from the rods', and a plunger's taken as the rods' rings at
  /// the turning points (docs/wave-solver.md).
  bool findRodFriction = false;
  bool filterNoise = true;
  /// The unit's stroke shape for an untimed card; none: harmonic.
  std::optional<StrokeShape> strokeShape;
  double lowestDamping = 0.005;  ///< range searched for D, 1/s
  double highestDamping = 3;
};

struct WaveResult {
  std::string refusal;  ///< not empty: the card was not solved, and why
  std::vector<std::string> warnings;

  std::vector<double> time;          ///< s, the card's own (or the kinematics')
  std::vector<double> pumpPosition;  ///< in, up
  std::vector<double> pumpLoad;      ///< lb, net of the buoyant rod weight
  /// Load at the top of each section over the stroke, lb: the static
  /// tension there (the buoyant weight below, shared as the sections'
  /// buoyant weights are) plus the dynamic force. The first is the
  /// polished rod's, the surface load as filtered.
  std::vector<std::vector<double>> sectionTopLoad;

  double dampingUsed = 0;
  bool dampingEstimated = false;
  double rodFrictionLbPerFt = 0;  ///< the rods' friction used
  bool rodFrictionEstimated = false;
  std::optional<DampingFit> dampingFit;
  std::size_t harmonicsAvailable = 0;
  std::size_t positionHarmonicsKept = 0;
  std::size_t loadHarmonicsKept = 0;
  double positionNoiseIn = 0;  ///< estimated σ of one sample
  double loadNoiseLb = 0;
  bool turned = false;          ///< the samples ran the wrong way round and were reversed
  bool timesFromKinematics = false;
  double polishedRodWorkInLb = 0;
  double pumpWorkInLb = 0;
  double buoyantRodWeightLb = 0;
  double staticRodStretchIn = 0;

  /// The solution as series on the card's time axis, to be summed at other
  /// times than the samples' (solutionAt): the pump's displacement and
  /// dynamic force and the dynamic force at the top of every section.
  Spectrum pumpDisplacementSeries;
  Spectrum pumpForceSeries;
  std::vector<Spectrum> sectionTopForceSeries;
  double positionMiddleIn = 0;  ///< the middle of the filtered polished-rod stroke, the pump position's zero
};

/// The pump card of `card` on `string`. Never throws on a card: one that
/// cannot be solved (fewer than 16 samples, a value that is not a number,
/// times that do not increase within a period, no stroke, no area, a string
/// with a section not above 0) is refused with the reason.
WaveResult solveWave(const TaperedString& string, SurfaceCard card, const WaveOptions& options = {});

/// A solved card at other times: the pump position and load as
/// WaveResult's, and the dynamic force at the top of each section below the
/// first (the polished rod's is the card's own), lb above the static tension
/// there, tension +.
struct SolutionSamples {
  std::vector<double> pumpPosition;
  std::vector<double> pumpLoad;
  std::vector<std::vector<double>> sectionTopForce;
};

/// The solution of `solved` (not refused) at `times`, s on the card's time
/// axis; the series are periodic, so a time a period on reads as the same.
/// At the card's own times it gives the card's pump position and load.
SolutionSamples solutionAt(const WaveResult& solved, const std::vector<double>& times);

}  // namespace pumpcard::wave
