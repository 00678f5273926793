#include "wave/card_spectrum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace pumpcard::wave {

std::size_t highestHarmonic(std::size_t samples) { return samples < 2 ? 0 : (samples - 1) / 2; }

Spectrum cardSpectrum(const std::vector<double>& times, const std::vector<double>& values, double period,
                      std::size_t harmonics) {
  const std::size_t count = times.size();
  assert(count == values.size() && count >= 2 && period > 0);
  Spectrum spectrum;
  spectrum.period = period;
  spectrum.origin = times[0];
  spectrum.coefficients.assign(harmonics + 1, 0.0);

  // The slope of each straight piece, the last closing the stroke onto the
  // first sample one period on; and the mean of the interpolant, the
  // trapezoids' area over the period.
  std::vector<double> slope(count);
  double area = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const bool last = k + 1 == count;
    const double next = last ? values[0] : values[k + 1];
    const double width = (last ? times[0] + period : times[k + 1]) - times[k];
    assert(width > 0);
    slope[k] = (next - values[k]) / width;
    area += (next + values[k]) / 2 * width;
  }
  spectrum.coefficients[0] = area / period;

  // ∫ y e^{-iωt} dt over the closed stroke, by parts twice on each straight
  // piece: the value terms cancel around the loop and what is left is
  // Σ_k e^{-iωt_k} (slope_{k-1} - slope_k) / ω².
  const double fundamental = 2 * std::numbers::pi / period;
  for (std::size_t k = 0; k < count; ++k) {
    const double kink = slope[(k + count - 1) % count] - slope[k];
    const double phase = -fundamental * (times[k] - spectrum.origin);
    const std::complex<double> step(std::cos(phase), std::sin(phase));
    std::complex<double> power = step;
    for (std::size_t n = 1; n <= harmonics; ++n) {
      spectrum.coefficients[n] += kink * power;
      power *= step;
    }
  }
  const double spacing = period / static_cast<double>(count);
  for (std::size_t n = 1; n <= harmonics; ++n) {
    const double omega = fundamental * static_cast<double>(n);
    const double half = omega * spacing / 2;
    const double sinc = std::sin(half) / half;
    spectrum.coefficients[n] /= period * omega * omega * sinc * sinc;
  }
  return spectrum;
}

std::vector<std::vector<double>> evaluateSeries(const std::vector<const Spectrum*>& series,
                                                const std::vector<double>& times) {
  std::vector<std::vector<double>> values(series.size(), std::vector<double>(times.size()));
  if (series.empty()) return values;
  const Spectrum& first = *series.front();
  const std::size_t harmonics = first.harmonics();
  for (const Spectrum* s : series) assert(s->harmonics() == harmonics && s->period == first.period);
  const double fundamental = 2 * std::numbers::pi / first.period;
  std::vector<double> sums(series.size());
  for (std::size_t k = 0; k < times.size(); ++k) {
    const double phase = fundamental * (times[k] - first.origin);
    const std::complex<double> step(std::cos(phase), std::sin(phase));
    std::complex<double> power = step;
    std::fill(sums.begin(), sums.end(), 0.0);
    for (std::size_t n = 1; n <= harmonics; ++n) {
      for (std::size_t s = 0; s < series.size(); ++s) {
        const std::complex<double> c = series[s]->coefficients[n];
        sums[s] += c.real() * power.real() - c.imag() * power.imag();
      }
      power *= step;
    }
    for (std::size_t s = 0; s < series.size(); ++s) {
      values[s][k] = series[s]->coefficients[0].real() + 2 * sums[s];
    }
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
