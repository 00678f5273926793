/*
 * Computes a hanging rod string's static loads in fluid and carries one harmonic of displacement
 * and force from its top to its bottom. The string is a chain of tapers listed from the top down,
 * and the bottom state of one taper is the top state of the next. Lengths arrive in feet and are
 * turned into inches before they meet stiffness or wave speed.
 */
#include "wave/rod_transfer.h"

#include <cassert>
#include <cmath>

namespace pumpcard::wave {

double taperStiffness(const RodTaper& taper) { return taper.modulusPsi * taper.areaSqIn; }

double taperWaveSpeed(const RodTaper& taper) {
  const double weightDensity = taper.weightLbPerFt / (12 * taper.areaSqIn);
  return std::sqrt(taper.modulusPsi * kGravityInPerS2 / weightDensity);
}

StaticLoads hangingStringLoads(const TaperedString& string) {
  StaticLoads loads;
  const std::size_t count = string.tapers.size();
  std::vector<double> buoyantPerInch(count);
  for (std::size_t i = 0; i < count; ++i) {
    const RodTaper& taper = string.tapers[i];
    buoyantPerInch[i] = taper.weightLbPerFt / 12 - string.fluidGravity * kWaterWeightLbPerCuIn * taper.areaSqIn;
  }
  loads.tensionAtTopLb.assign(count, 0);
  double below = 0;
  // Bottom up, because the tension at a taper's top is the buoyant weight of everything below plus
  // its own.
  for (std::size_t i = count; i-- > 0;) {
    const RodTaper& taper = string.tapers[i];
    const double length = 12 * taper.lengthFt;
    // Stretch by the taper's mean tension: with 500 lb below and 0.2 lb/in over 1200 in, that is
    // 500 + 120 = 620 lb.
    loads.staticRodStretchIn += length * (below + buoyantPerInch[i] * length / 2) / taperStiffness(taper);
    below += buoyantPerInch[i] * length;
    loads.tensionAtTopLb[i] = below;
  }
  loads.buoyantRodWeightLb = below;
  return loads;
}

HarmonicState carryAcross(const RodTaper& taper, double omega, double damping, const HarmonicState& top) {
  const double stiffness = taperStiffness(taper);
  const double length = 12 * taper.lengthFt;
  assert(stiffness > 0 && length > 0);
  HarmonicState state = top;
  // At zero frequency k is 0 and sine over EAk would be 0/0; its limit, L/EA, is the plain elastic
  // stretch.
  if (omega == 0) {
    state.displacement += state.force * (length / stiffness);
    return state;
  }
  const double c = taperWaveSpeed(taper);
  // The root's sign does not matter: cosine, sine / k and k * sine are all even in k.
  const std::complex<double> k = std::sqrt(std::complex<double>(omega * omega, -omega * damping)) / c;
  // cos and sin of kL = a + ib from one sine, cosine and exponential:
  // cos(a + ib) = cos a cosh b - i sin a sinh b,
  // sin(a + ib) = sin a cosh b + i cos a sinh b.
  const std::complex<double> kl = k * length;
  const double sinA = std::sin(kl.real());
  const double cosA = std::cos(kl.real());
  const double grow = std::exp(kl.imag());
  const double coshB = (grow + 1 / grow) / 2;
  const double sinhB = (grow - 1 / grow) / 2;
  const std::complex<double> cosine(cosA * coshB, -sinA * sinhB);
  const std::complex<double> sine(sinA * coshB, cosA * sinhB);
  const std::complex<double> eak = stiffness * k;
  const std::complex<double> overEak = std::conj(eak) / std::norm(eak);
  state.displacement = cosine * top.displacement + sine * overEak * top.force;
  state.force = -eak * sine * top.displacement + cosine * top.force;
  return state;
}

StringHarmonic carryDown(const TaperedString& string, double omega, double damping, const HarmonicState& top) {
  StringHarmonic result;
  result.sectionTops.reserve(string.tapers.size());
  HarmonicState state = top;
  for (const RodTaper& taper : string.tapers) {
    // Stored before the carry, so the first entry is the given top state.
    result.sectionTops.push_back(state);
    state = carryAcross(taper, omega, damping, state);
  }
  result.pump = state;
  return result;
}

}  // namespace pumpcard::wave
