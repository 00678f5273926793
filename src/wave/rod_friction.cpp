#include "wave/rod_friction.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <numbers>

namespace pumpcard::wave {
namespace {

using Complex = std::complex<double>;

/// The discrete Fourier transform of `values` (a power of two long) in
/// place, Σ_k x_k e^{∓2πi nk/G} (minus when `forward`), unscaled.
void fourierInPlace(std::vector<Complex>& values, bool forward) {
  const std::size_t count = values.size();
  assert(count >= 2 && (count & (count - 1)) == 0);
  for (std::size_t i = 1, j = 0; i < count; ++i) {
    std::size_t bit = count >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(values[i], values[j]);
  }
  for (std::size_t length = 2; length <= count; length <<= 1) {
    const double angle = (forward ? -2 : 2) * std::numbers::pi / static_cast<double>(length);
    const Complex step(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < count; start += length) {
      Complex turn = 1;
      for (std::size_t k = 0; k < length / 2; ++k) {
        const Complex a = values[start + k];
        const Complex b = values[start + k + length / 2] * turn;
        values[start + k] = a + b;
        values[start + k + length / 2] = a - b;
        turn *= step;
      }
    }
  }
}

/// The transfer matrix of one piece of rod for every harmonic 0..H: the
/// states carryDown gives the unit displacement and the unit force.
struct PieceMatrices {
  std::vector<Complex> uu, uf, fu, ff;
};

PieceMatrices pieceMatrices(const RodTaper& piece, double fundamental, std::size_t harmonics, double damping) {
  PieceMatrices m;
  TaperedString alone;
  alone.tapers = {piece};
  for (std::size_t n = 0; n <= harmonics; ++n) {
    const double omega = fundamental * static_cast<double>(n);
    const HarmonicState byDisplacement = carryDown(alone, omega, damping, {1.0, 0.0}).pump;
    const HarmonicState byForce = carryDown(alone, omega, damping, {0.0, 1.0}).pump;
    m.uu.push_back(byDisplacement.displacement);
    m.fu.push_back(byDisplacement.force);
    m.uf.push_back(byForce.displacement);
    m.ff.push_back(byForce.force);
  }
  return m;
}

void carryAcross(const PieceMatrices& m, std::vector<HarmonicState>& states) {
  for (std::size_t n = 0; n < states.size(); ++n) {
    const HarmonicState above = states[n];
    states[n].displacement = m.uu[n] * above.displacement + m.uf[n] * above.force;
    states[n].force = m.fu[n] * above.displacement + m.ff[n] * above.force;
  }
}

/// The downward velocity of the rod over the stroke on `grid` evenly spaced
/// times from the series' origin, in/s.
std::vector<double> velocityOverStroke(const std::vector<HarmonicState>& states, double fundamental, std::size_t grid) {
  std::vector<Complex> values(grid, 0.0);
  for (std::size_t n = 1; n < states.size(); ++n) {
    const Complex rate = Complex(0, fundamental * static_cast<double>(n)) * states[n].displacement;
    values[n] = rate;
    values[grid - n] = std::conj(rate);
  }
  fourierInPlace(values, false);
  std::vector<double> velocity(grid);
  for (std::size_t k = 0; k < grid; ++k) velocity[k] = values[k].real();
  return velocity;
}

/// The load's total travel over the stroke in load ranges: 2 for a card
/// that goes from one line to the other and back once.
double loadSwings(const std::vector<double>& load) {
  double travel = 0;
  for (std::size_t k = 0; k < load.size(); ++k) travel += std::fabs(load[(k + 1) % load.size()] - load[k]);
  const auto [lightest, heaviest] = std::minmax_element(load.begin(), load.end());
  return *heaviest > *lightest ? travel / (*heaviest - *lightest) : 0;
}

/// Swings more than the frictionless card's that mark a carry that rings.
constexpr double kMoreSwings = 4;

}  // namespace

CarriedStroke carryStrokeDown(const TaperedString& string, const Spectrum& topDisplacement, const Spectrum& topForce,
                              double damping, double frictionLbPerFt) {
  assert(topDisplacement.harmonics() == topForce.harmonics() && frictionLbPerFt >= 0);
  const std::size_t harmonics = topDisplacement.harmonics();
  const double fundamental = 2 * std::numbers::pi / topDisplacement.period;
  CarriedStroke carried{topDisplacement, topForce, std::vector<Spectrum>(string.tapers.size(), topForce)};

  if (frictionLbPerFt == 0) {
    for (std::size_t n = 0; n <= harmonics; ++n) {
      HarmonicState state{topDisplacement.coefficients[n], topForce.coefficients[n]};
      // A harmonic the surface does not move is still everywhere: its
      // coefficients stay the zeros they were copied as.
      if (state.displacement == 0.0 && state.force == 0.0) continue;
      const double omega = fundamental * static_cast<double>(n);
      for (std::size_t j = 0; j < string.tapers.size(); ++j) {
        carried.sectionTopForce[j].coefficients[n] = state.force;
        state = carryAcross(string.tapers[j], omega, damping, state);
      }
      carried.pumpDisplacement.coefficients[n] = state.displacement;
      carried.pumpForce.coefficients[n] = state.force;
    }
    return carried;
  }

  std::vector<HarmonicState> states(harmonics + 1);
  for (std::size_t n = 0; n <= harmonics; ++n) states[n] = {topDisplacement.coefficients[n], topForce.coefficients[n]};
  // Enough times that the friction's own harmonics above H, which fall off
  // as 1/n, fold back onto the kept ones only faintly.
  std::size_t grid = 64;
  while (grid < 8 * (harmonics + 1)) grid *= 2;
  const std::vector<double> surface = velocityOverStroke(states, fundamental, grid);
  double fastest = 0;
  for (double v : surface) fastest = std::max(fastest, std::fabs(v));
  const double slip = kFrictionSlipShare * fastest;

  std::vector<Complex> friction(grid);
  for (std::size_t j = 0; j < string.tapers.size(); ++j) {
    const RodTaper& taper = string.tapers[j];
    for (std::size_t n = 0; n <= harmonics; ++n) carried.sectionTopForce[j].coefficients[n] = states[n].force;
    const std::size_t pieces = static_cast<std::size_t>(std::max(1.0, std::ceil(taper.lengthFt / kFrictionPieceFt)));
    RodTaper half = taper;
    half.lengthFt = taper.lengthFt / static_cast<double>(pieces) / 2;
    const PieceMatrices across = pieceMatrices(half, fundamental, harmonics, damping);
    const double force = frictionLbPerFt * 2 * half.lengthFt;
    for (std::size_t p = 0; p < pieces; ++p) {
      carryAcross(across, states);
      // The rubbing piece, massless at its point: the rod below pulls with
      // the rod above's tension plus the friction, which holds the rods up
      // while they fall (u̇ > 0) and back while they rise:
      //   F_below = F_above + f Δx sat(u̇ / v_slip).
      const std::vector<double> velocity = velocityOverStroke(states, fundamental, grid);
      for (std::size_t k = 0; k < grid; ++k) {
        const double share = slip > 0 ? std::clamp(velocity[k] / slip, -1.0, 1.0) : 0.0;
        friction[k] = force * share;
      }
      // Reversals: changes between moving down faster than the slip speed
      // and moving up faster than it.
      int sense = 0;
      int reversals = 0;
      for (std::size_t k = 0; k < 2 * grid; ++k) {
        const double v = velocity[k % grid];
        const int now = v > slip ? 1 : v < -slip ? -1 : 0;
        if (now != 0 && sense != 0 && now != sense && k >= grid) ++reversals;
        if (now != 0) sense = now;
      }
      carried.reversals = std::max(carried.reversals, reversals);
      fourierInPlace(friction, true);
      for (std::size_t n = 0; n <= harmonics; ++n) states[n].force += friction[n] / static_cast<double>(grid);
      carryAcross(across, states);
    }
  }
  for (std::size_t n = 0; n <= harmonics; ++n) {
    carried.pumpDisplacement.coefficients[n] = states[n].displacement;
    carried.pumpForce.coefficients[n] = states[n].force;
  }
  return carried;
}

FrictionFit fitRodFriction(const PumpCardOfFriction& pumpCard, double rodLengthFt) {
  assert(rodLengthFt > 0);
  constexpr std::size_t kLeastLevels = 8;
  constexpr int kSteps = 4;
  FrictionFit fit;
  double ceiling = INFINITY;
  double frictionlessSwings = 0;
  for (int step = 0;; ++step) {
    const PumpCardSamples card = pumpCard(fit.frictionLbPerFt);
    const LoadLines lines = loadLines(card.position, card.load);
    if (lines.down.size() < kLeastLevels) return {};
    fit.downstrokeLineLb = median(lines.down);
    if (step == 0) {
      frictionlessSwings = loadSwings(card.load);
      std::vector<double> gaps(lines.up.size());
      for (std::size_t i = 0; i < gaps.size(); ++i) gaps[i] = lines.up[i] - lines.down[i];
      ceiling = std::max(0.0, median(gaps) / 2 / rodLengthFt);
    } else if (loadSwings(card.load) > frictionlessSwings + kMoreSwings) {
      fit = {};
      fit.sticks = true;
      break;
    }
    if (step == kSteps) break;
    const double next = std::clamp(fit.frictionLbPerFt - fit.downstrokeLineLb / rodLengthFt, 0.0, ceiling);
    // Within a pound of the line's level.
    if (std::fabs(next - fit.frictionLbPerFt) * rodLengthFt < 1) break;
    fit.frictionLbPerFt = next;
  }
  return fit;
}

}  // namespace pumpcard::wave
