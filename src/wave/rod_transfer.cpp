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
  for (std::size_t i = count; i-- > 0;) {
    const RodTaper& taper = string.tapers[i];
    const double length = 12 * taper.lengthFt;
    loads.staticRodStretchIn += length * (below + buoyantPerInch[i] * length / 2) / taperStiffness(taper);
    below += buoyantPerInch[i] * length;
    loads.tensionAtTopLb[i] = below;
  }
  loads.buoyantRodWeightLb = below;
  return loads;
}

StringHarmonic carryDown(const TaperedString& string, double omega, double damping, const HarmonicState& top) {
  StringHarmonic result;
  result.sectionTops.reserve(string.tapers.size());
  HarmonicState state = top;
  for (const RodTaper& taper : string.tapers) {
    result.sectionTops.push_back(state);
    const double stiffness = taperStiffness(taper);
    const double length = 12 * taper.lengthFt;
    assert(stiffness > 0 && length > 0);
    if (omega == 0) {
      state.displacement += state.force * (length / stiffness);
      continue;
    }
    const double c = taperWaveSpeed(taper);
    const std::complex<double> k = std::sqrt(std::complex<double>(omega * omega, -omega * damping)) / c;
    const std::complex<double> kl = k * length;
    const std::complex<double> cosine = std::cos(kl);
    const std::complex<double> sine = std::sin(kl);
    const HarmonicState above = state;
    state.displacement = cosine * above.displacement + sine / (stiffness * k) * above.force;
    state.force = -stiffness * k * sine * above.displacement + cosine * above.force;
  }
  result.pump = state;
  return result;
}

}  // namespace pumpcard::wave
