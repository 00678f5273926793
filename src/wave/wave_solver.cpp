/*
 * Turns a measured surface stroke into the load and position at the pump. The string and card are
 * checked first; then the card is put the right way round and given times if it has none, since
 * what follows depends on the samples' order and times. Position and load become Fourier spectra,
 * which are filtered, made into a displacement and a dynamic force at the polished rod, and
 * carried down the string: in trial runs where damping or friction must be found, then once for
 * the answer. The carried spectra stay in the result, so the solution can be summed again at other
 * times.
 */
#include "wave/wave_solver.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <cmath>
#include <cstdio>

#include "wave/card_orientation.h"
#include "wave/card_spectrum.h"
#include "wave/rod_friction.h"

namespace pumpcard::wave {
namespace {

// The refusal text in checkCard spells this number out, so the two must change together.
constexpr std::size_t kLeastSamples = 16;

bool finite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

std::string checkString(const TaperedString& string) {
  if (string.tapers.empty()) return "the rod string has no sections";
  for (const RodTaper& taper : string.tapers) {
    for (double value : {taper.lengthFt, taper.areaSqIn, taper.modulusPsi, taper.weightLbPerFt}) {
      // Written as a negated comparison so that NaN, which fails every comparison, is refused
      // along with zero and negative values; infinity needs its own test.
      if (!(value > 0) || !std::isfinite(value)) {
        return "every rod section needs a length, area, modulus and weight above 0";
      }
    }
  }
  if (!(string.fluidGravity >= 0)) return "the fluid gravity must be 0 or more";
  return "";
}

std::string checkCard(const SurfaceCard& card) {
  if (!(card.period > 0) || !std::isfinite(card.period)) return "the card has no period above 0";
  if (card.position.size() != card.load.size() || (!card.time.empty() && card.time.size() != card.load.size())) {
    return "the card's columns differ in length";
  }
  // The count is tested before minmax_element below, whose iterators are dereferenced and so need
  // a card that is not empty. An untimed card passes the next line because finite() is true of an
  // empty column.
  if (card.position.size() < kLeastSamples) return "the card has fewer than 16 samples";
  if (!finite(card.position) || !finite(card.load) || !finite(card.time)) return "the card holds a value that is not a number";
  const auto [lowest, highest] = std::minmax_element(card.position.begin(), card.position.end());
  if (!(*highest > *lowest)) return "the card has no stroke";
  if (!card.time.empty()) {
    for (std::size_t k = 1; k < card.time.size(); ++k) {
      if (!(card.time[k] > card.time[k - 1])) return "the card's times do not increase";
    }
    // The comparison is strict, so the stroke's closing sample must not be repeated: with a first
    // time of 0 s and a period of 6 s, a last time of 5.9 passes and 6.0 is refused.
    if (!(card.time.back() < card.time.front() + card.period)) return "the card's times span more than one period";
  }
  return "";
}

// Counts the harmonics with a gain above 0 and skips entry 0, the mean. Eleven gains of 1 give 10.
// The vector must hold at least the mean's entry.
std::size_t kept(const std::vector<double>& gains) {
  return static_cast<std::size_t>(std::count_if(gains.begin() + 1, gains.end(), [](double g) { return g > 0; }));
}

}  // namespace

// The card comes by value because its samples may be reversed and its times filled in here. On a
// refusal the result returns early with its series empty, so callers must look at `refusal` before
// reading anything else.
WaveResult solveWave(const TaperedString& string, SurfaceCard card, const WaveOptions& options) {
  WaveResult result;
  result.refusal = checkString(string);
  if (result.refusal.empty()) result.refusal = checkCard(card);
  if (!result.refusal.empty()) return result;

  const OrientationCheck orientation = checkOrientation(card.position, card.load);
  if (orientation.orientation == Orientation::Unreadable) {
    result.refusal = orientation.reason;
    return result;
  }
  if (orientation.orientation == Orientation::Reversed) {
    reverseStroke(card.time, card.position, card.load, card.period);
    result.turned = true;
    result.warnings.push_back("the card's samples ran the wrong way round (negative polished-rod work); they were reversed");
  }
  // The work was measured before any reversal. Running a loop backwards only changes the sign of
  // its work, so the magnitude holds for the card as it now stands.
  result.polishedRodWorkInLb = std::fabs(orientation.workInLb);

  // This has to follow the reversal, because the times are derived from the positions in their
  // final order.
  if (card.time.empty()) {
    card.time = timesFromKinematics(card.position, card.period,
                                    options.strokeShape ? *options.strokeShape : StrokeShape(harmonicStrokeShape));
    result.timesFromKinematics = true;
    result.warnings.push_back(std::string("the card has no times: they were taken from ") +
                              (options.strokeShape ? "the pumping unit's kinematics" : "harmonic motion") +
                              " at a constant crank speed; a timed card is better");
  }

  const std::size_t samples = card.position.size();
  const std::size_t harmonics = highestHarmonic(samples);
  result.harmonicsAvailable = harmonics;
  const std::vector<Spectrum> raw = cardSpectra(card.time, {&card.position, &card.load}, card.period, harmonics);
  const Spectrum& rawPosition = raw[0];
  const Spectrum& rawLoad = raw[1];
  const NoiseFloor positionFloor = noiseFloor(rawPosition, card.position);
  const NoiseFloor loadFloor = noiseFloor(rawLoad, card.load);
  result.positionNoiseIn = positionFloor.standardDeviation;
  result.loadNoiseLb = loadFloor.standardDeviation;
  // The position's series ends where it sinks into the noise (the string
  // multiplies its noise by EA k). The load's lines, which the damping and
  // the friction are read on, keep only the harmonics that stand clear of
  // the noise; the pump card is given from every load harmonic shrunk by
  // its least-squares gain, which keeps what a blow or a pound puts into
  // the high harmonics above the floor (docs/wave-solver.md).
  std::vector<double> positionGains(harmonics + 1, 1.0);
  // Index 0 is the mean and index n the nth harmonic, hence one entry more than there are
  // harmonics. Without filtering all gains stay 1, and lineForce and topForce below are the same.
  std::vector<double> lineGains(harmonics + 1, 1.0);
  std::vector<double> loadGains(harmonics + 1, 1.0);
  if (options.filterNoise) {
    positionGains = noiseGains(rawPosition, positionFloor, true);
    lineGains = noiseGains(rawLoad, loadFloor, false);
    loadGains = wienerGains(rawLoad, loadFloor);
  }
  result.positionHarmonicsKept = kept(positionGains);
  result.loadHarmonicsKept = kept(loadGains);
  const Spectrum position = filtered(rawPosition, positionGains);

  const StaticLoads hanging = hangingStringLoads(string);
  result.buoyantRodWeightLb = string.buoyantRodWeightLb.value_or(hanging.buoyantRodWeightLb);
  result.staticRodStretchIn = string.staticRodStretchIn.value_or(hanging.staticRodStretchIn);

  // The polished rod's displacement, down from its position's zero, and its
  // dynamic force, the load less the buoyant rod weight. The displacement is
  // taken from the middle of the filtered stroke at the end: the middle is a
  // constant, which the mean term carries to the pump unchanged.
  Spectrum topDisplacement = position;
  // The card's position is positive upward and the transfer matrices take displacement positive
  // downward, so every coefficient changes sign, the mean included.
  for (auto& c : topDisplacement.coefficients) c = -c;
  auto topForceOf = [&](const std::vector<double>& gains) {
    Spectrum force = filtered(rawLoad, gains);
    // The buoyant weight is constant over the stroke, so it comes off the mean alone.
    force.coefficients[0] -= result.buoyantRodWeightLb;
    return force;
  };
  const Spectrum lineForce = topForceOf(lineGains);
  const Spectrum topForce = topForceOf(loadGains);

  const double stretch = result.staticRodStretchIn;
  const SeriesTimes sampleTimes = seriesTimes(card.time, card.period, rawLoad.origin);
  // Sums a trial solution at the sample times as a pump card, with position turned upward again.
  // The middle of the stroke is not taken off here as it is in the final answer, which shifts the
  // trial card by a constant and leaves its shape alone.
  auto pumpCard = [&](const CarriedStroke& s) {
    std::vector<std::vector<double>> values = evaluateSeries({&s.pumpDisplacement, &s.pumpForce}, sampleTimes);
    PumpCardSamples pump{std::move(values[0]), std::move(values[1])};
    for (double& p : pump.position) p = stretch - p;
    return pump;
  };

  auto carry = [&](double damping, double friction) {
    return carryStrokeDown(string, topDisplacement, lineForce, damping, friction);
  };
  const auto [lightest, heaviest] = std::minmax_element(card.load.begin(), card.load.end());
  const double surfaceLoadRange = *heaviest - *lightest;
  // The damping of the card under a rod friction: given, or the least bow.
  auto findDamping = [&](double friction) {
    const PumpCardOfDamping ofDamping = [&](double d) { return pumpCard(carry(d, friction)); };
    const DampingFit fit = fitDamping(ofDamping, options.lowestDamping, options.highestDamping, surfaceLoadRange);
    result.dampingFit = fit;
    // A fallback replaces only the damping used; dampingFit keeps the value found, so the warning
    // can name both. With a search ending at 3 1/s, a best at 3 and a fallback of 0.1, dampingUsed
    // is 0.1 and dampingEstimated is false.
    result.dampingUsed = fit.damping;
    result.dampingEstimated = true;
    if (fit.atBound || fit.flat) {
      if (options.fallbackDamping) {
        result.dampingUsed = *options.fallbackDamping;
        result.dampingEstimated = false;
      }
    }
  };
  if (options.damping) {
    result.dampingUsed = *options.damping;
  } else {
    findDamping(0);
  }
  // The friction is read off the lines the damping leaves flat; a damping
  // found from the card is found again under the friction, which the lines
  // took up as part of the bow.
  result.rodFrictionLbPerFt = options.rodFrictionLbPerFt;
  if (options.findRodFriction) {
    double rodLengthFt = 0;
    for (const RodTaper& taper : string.tapers) rodLengthFt += taper.lengthFt;
    // Copied so that the friction is fitted under one fixed damping; a second findDamping may
    // change result.dampingUsed afterwards.
    const double damping = result.dampingUsed;
    const FrictionFit friction =
        fitRodFriction([&](double f) { return pumpCard(carry(damping, f)); }, rodLengthFt);
    result.rodFrictionLbPerFt = friction.frictionLbPerFt;
    result.rodFrictionEstimated = true;
    if (friction.sticks) {
      result.warnings.push_back(
          "the rods' friction could not be found from the card (the rods seem to stand still part of the stroke): "
          "it was left out");
    }
    if (friction.frictionLbPerFt > 0 && !options.damping) findDamping(friction.frictionLbPerFt);
  }
  // Judged only after the last fit, since a second findDamping overwrites dampingFit. There is no
  // fit, and so no warning, when the damping was given.
  if (const std::optional<DampingFit>& fit = result.dampingFit; fit && (fit->atBound || fit->flat)) {
    auto perSecond = [](double d) {
      char text[32];
      std::snprintf(text, sizeof text, "%.3g 1/s", d);
      return std::string(text);
    };
    const std::string why = "the card does not fix the damping (" +
                            std::string(fit->flat ? "its load lines bow alike under every damping"
                                                  : "the best lies at an end of the range searched") +
                            "): ";
    if (options.fallbackDamping) {
      result.warnings.push_back(why + perSecond(*options.fallbackDamping) + " was used, not the " +
                                perSecond(fit->damping) + " found");
    } else {
      result.warnings.push_back(why + "the " + perSecond(fit->damping) +
                                " found is not to be trusted; give the well's damping");
    }
  }

  // The answer uses topForce, with the gain-shrunk load harmonics, where the trials used
  // lineForce.
  CarriedStroke solution =
      carryStrokeDown(string, topDisplacement, topForce, result.dampingUsed, result.rodFrictionLbPerFt);
  // The order fixes the indices read below: 0 is the filtered position, 1 and 2 the pump's
  // displacement and force, and 3 + j the force at the top of section j. The pointers reach into
  // `solution`, so its spectra may be moved out only after the series are summed.
  std::vector<const Spectrum*> series = {&position, &solution.pumpDisplacement, &solution.pumpForce};
  for (const Spectrum& s : solution.sectionTopForce) series.push_back(&s);
  std::vector<std::vector<double>> values = evaluateSeries(series, sampleTimes);
  const auto [lowest, highest] = std::minmax_element(values[0].begin(), values[0].end());
  // With a filtered stroke from 10 to 110 in the middle is 60. For a stretch of 5 in and a
  // displacement carried down unchanged, the pump position runs from 5 + 10 - 60 = -45 to 5 + 110
  // - 60 = 55, centred on the stretch.
  const double middle = (*lowest + *highest) / 2;
  result.pumpPosition = std::move(values[1]);
  // u(0, t) = -(p(t) - middle): the series of -p carries the middle down as -middle.
  for (double& p : result.pumpPosition) p = stretch - p - middle;
  result.pumpLoad = std::move(values[2]);
  // Scales the computed static tensions to a buoyant weight that was given. If the sections weigh
  // 8000 lb in the fluid and 7600 was given, the share is 0.95 and a tension of 5000 lb becomes
  // 4750. A computed weight of 0 gives a share of 0 and avoids the division.
  const double share = hanging.buoyantRodWeightLb != 0 ? result.buoyantRodWeightLb / hanging.buoyantRodWeightLb : 0;
  for (std::size_t j = 0; j < string.tapers.size(); ++j) {
    std::vector<double>& top = values[3 + j];
    for (double& f : top) f += hanging.tensionAtTopLb[j] * share;
    result.sectionTopLoad.push_back(std::move(top));
  }
  result.pumpWorkInLb = loopWork(result.pumpPosition, result.pumpLoad);
  result.time = std::move(card.time);
  result.positionMiddleIn = middle;
  result.pumpDisplacementSeries = std::move(solution.pumpDisplacement);
  result.pumpForceSeries = std::move(solution.pumpForce);
  result.sectionTopForceSeries = std::move(solution.sectionTopForce);
  return result;
}

SolutionSamples solutionAt(const WaveResult& solved, const std::vector<double>& times) {
  assert(solved.refusal.empty());
  // The first section's top is the polished rod, whose load is the card's.
  std::vector<const Spectrum*> series = {&solved.pumpDisplacementSeries, &solved.pumpForceSeries};
  // Starting at 1 shifts the indices: sectionTopForce[0] in the samples belongs to the string's
  // second section. A string of one section leaves that list empty.
  for (std::size_t j = 1; j < solved.sectionTopForceSeries.size(); ++j) series.push_back(&solved.sectionTopForceSeries[j]);
  std::vector<std::vector<double>> values = evaluateSeries(series, times);
  SolutionSamples samples;
  samples.pumpPosition = std::move(values[0]);
  // The same conversion as in solveWave, and the two must stay alike for the card's own times to
  // give back its pump position.
  for (double& p : samples.pumpPosition) p = solved.staticRodStretchIn - p - solved.positionMiddleIn;
  samples.pumpLoad = std::move(values[1]);
  samples.sectionTopForce.assign(std::make_move_iterator(values.begin() + 2), std::make_move_iterator(values.end()));
  return samples;
}

}  // namespace pumpcard::wave
