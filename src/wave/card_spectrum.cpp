#include "wave/card_spectrum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace pumpcard::wave {

std::size_t highestHarmonic(std::size_t samples) { return samples < 2 ? 0 : (samples - 1) / 2; }

std::vector<Spectrum> cardSpectra(const std::vector<double>& times, const std::vector<const std::vector<double>*>& values,
                                  double period, std::size_t harmonics) {
  const std::size_t count = times.size();
  const std::size_t width = values.size();
  assert(count >= 2 && period > 0);
  std::vector<Spectrum> spectra(width);
  // The slope of each straight piece, the last closing the stroke onto the
  // first sample one period on; and the mean of the interpolant, the
  // trapezoids' area over the period.
  std::vector<double> kinks(count * width);
  for (std::size_t s = 0; s < width; ++s) {
    const std::vector<double>& y = *values[s];
    assert(y.size() == count);
    spectra[s].period = period;
    spectra[s].origin = times[0];
    spectra[s].coefficients.assign(harmonics + 1, 0.0);
    std::vector<double> slope(count);
    double area = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const bool last = k + 1 == count;
      const double next = last ? y[0] : y[k + 1];
      const double gap = (last ? times[0] + period : times[k + 1]) - times[k];
      assert(gap > 0);
      slope[k] = (next - y[k]) / gap;
      area += (next + y[k]) / 2 * gap;
    }
    spectra[s].coefficients[0] = area / period;
    for (std::size_t k = 0; k < count; ++k) kinks[k * width + s] = slope[(k + count - 1) % count] - slope[k];
  }

  // ∫ y e^{-iωt} dt over the closed stroke, by parts twice on each straight
  // piece: the value terms cancel around the loop and what is left is
  // Σ_k e^{-iωt_k} (slope_{k-1} - slope_k) / ω². The powers of e^{-iω₁t_k}
  // by hand in real arithmetic (the library's complex product checks every
  // result for infinities out of line), shared by the series.
  const double fundamental = 2 * std::numbers::pi / period;
  std::vector<double> re((harmonics + 1) * width, 0.0);
  std::vector<double> im((harmonics + 1) * width, 0.0);
  for (std::size_t k = 0; k < count; ++k) {
    const double* kink = &kinks[k * width];
    const double phase = -fundamental * (times[k] - times[0]);
    const double stepRe = std::cos(phase);
    const double stepIm = std::sin(phase);
    double powerRe = stepRe;
    double powerIm = stepIm;
    for (std::size_t n = 1; n <= harmonics; ++n) {
      for (std::size_t s = 0; s < width; ++s) {
        re[n * width + s] += kink[s] * powerRe;
        im[n * width + s] += kink[s] * powerIm;
      }
      const double nextRe = powerRe * stepRe - powerIm * stepIm;
      powerIm = powerRe * stepIm + powerIm * stepRe;
      powerRe = nextRe;
    }
  }
  const double spacing = period / static_cast<double>(count);
  for (std::size_t n = 1; n <= harmonics; ++n) {
    const double omega = fundamental * static_cast<double>(n);
    const double half = omega * spacing / 2;
    const double sinc = std::sin(half) / half;
    const double scale = period * omega * omega * sinc * sinc;
    for (std::size_t s = 0; s < width; ++s) {
      spectra[s].coefficients[n] = std::complex<double>(re[n * width + s], im[n * width + s]) / scale;
    }
  }
  return spectra;
}

Spectrum cardSpectrum(const std::vector<double>& times, const std::vector<double>& values, double period,
                      std::size_t harmonics) {
  return std::move(cardSpectra(times, {&values}, period, harmonics)[0]);
}

std::vector<std::vector<double>> evaluateSeries(const std::vector<const Spectrum*>& series,
                                                const std::vector<double>& times) {
  std::vector<std::vector<double>> values(series.size(), std::vector<double>(times.size()));
  if (series.empty()) return values;
  const Spectrum& first = *series.front();
  for (const Spectrum* s : series) assert(s->harmonics() == first.harmonics() && s->period == first.period);
  // Harmonics above the last one any series keeps add nothing.
  std::size_t harmonics = 0;
  for (const Spectrum* s : series) {
    for (std::size_t n = s->harmonics(); n > harmonics; --n) {
      if (s->coefficients[n] != 0.0) {
        harmonics = n;
        break;
      }
    }
  }
  // The coefficients side by side, real and imaginary parts apart, so the
  // inner loop runs over the series of one harmonic.
  const std::size_t width = series.size();
  std::vector<double> re((harmonics + 1) * width);
  std::vector<double> im((harmonics + 1) * width);
  for (std::size_t n = 0; n <= harmonics; ++n) {
    for (std::size_t s = 0; s < width; ++s) {
      re[n * width + s] = series[s]->coefficients[n].real();
      im[n * width + s] = series[s]->coefficients[n].imag();
    }
  }
  const double fundamental = 2 * std::numbers::pi / first.period;
  std::vector<double> sums(width);
  for (std::size_t k = 0; k < times.size(); ++k) {
    const double phase = fundamental * (times[k] - first.origin);
    const double stepRe = std::cos(phase);
    const double stepIm = std::sin(phase);
    double powerRe = stepRe;
    double powerIm = stepIm;
    std::fill(sums.begin(), sums.end(), 0.0);
    for (std::size_t n = 1; n <= harmonics; ++n) {
      const double* cRe = &re[n * width];
      const double* cIm = &im[n * width];
      for (std::size_t s = 0; s < width; ++s) sums[s] += cRe[s] * powerRe - cIm[s] * powerIm;
      const double nextRe = powerRe * stepRe - powerIm * stepIm;
      powerIm = powerRe * stepIm + powerIm * stepRe;
      powerRe = nextRe;
    }
    for (std::size_t s = 0; s < width; ++s) values[s][k] = re[s] + 2 * sums[s];
  }
  return values;
}

NoiseFloor noiseFloor(const Spectrum& spectrum, std::size_t samples) {
  const std::size_t harmonics = spectrum.harmonics();
  NoiseFloor floor;
  if (harmonics < 4) return floor;
  std::vector<double> powers;
  for (std::size_t n = harmonics - harmonics / 4 + 1; n <= harmonics; ++n) {
    powers.push_back(std::norm(spectrum.coefficients[n]));
  }
  auto middle = powers.begin() + static_cast<std::ptrdiff_t>(powers.size() / 2);
  std::nth_element(powers.begin(), middle, powers.end());
  floor.powerPerCoefficient = *middle / std::numbers::ln2;
  floor.standardDeviation = std::sqrt(floor.powerPerCoefficient * static_cast<double>(samples));
  return floor;
}

std::vector<double> noiseGains(const Spectrum& spectrum, const NoiseFloor& floor, bool smooth) {
  const std::size_t harmonics = spectrum.harmonics();
  std::vector<double> gains(harmonics + 1, 1.0);
  const double threshold = std::log(std::max<double>(2, static_cast<double>(harmonics))) * floor.powerPerCoefficient;
  for (std::size_t n = 1; n <= harmonics; ++n) {
    const double power = std::norm(spectrum.coefficients[n]);
    gains[n] = power > threshold && power > 0 ? 1 - floor.powerPerCoefficient / power : 0;
    if (smooth && gains[n] == 0) {
      std::fill(gains.begin() + static_cast<std::ptrdiff_t>(n), gains.end(), 0.0);
      break;
    }
  }
  return gains;
}

Spectrum filtered(const Spectrum& spectrum, const std::vector<double>& gains) {
  assert(gains.size() == spectrum.coefficients.size());
  Spectrum result = spectrum;
  for (std::size_t n = 0; n < gains.size(); ++n) result.coefficients[n] *= gains[n];
  return result;
}

}  // namespace pumpcard::wave
