#include "wave/card_spectrum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace pumpcard::wave {
namespace {

/// Samples whose powers of the fundamental are stepped together.
constexpr std::size_t kBlock = 8;

}  // namespace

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

  // ∫ y e^{-iωt} dt over the closed stroke, integrated twice on each straight
  // piece: the value terms cancel around the loop and what is left is
  // Σ_k e^{-iωt_k} (slope_{k-1} - slope_k) / ω². The powers of e^{-iω₁t_k}
  // by hand in real arithmetic (the library's complex product checks every
  // result for infinities out of line), shared by the series.
  const double fundamental = 2 * std::numbers::pi / period;
  std::vector<double> re((harmonics + 1) * width, 0.0);
  std::vector<double> im((harmonics + 1) * width, 0.0);
  // Samples taken kBlock at a time: their powers are independent chains, so
  // one multiplication need not wait for the one before.
  for (std::size_t first = 0; first < count; first += kBlock) {
    const std::size_t block = std::min(kBlock, count - first);
    double stepRe[kBlock] = {}, stepIm[kBlock] = {}, powerRe[kBlock] = {}, powerIm[kBlock] = {};
    for (std::size_t b = 0; b < block; ++b) {
      const double phase = -fundamental * (times[first + b] - times[0]);
      stepRe[b] = powerRe[b] = std::cos(phase);
      stepIm[b] = powerIm[b] = std::sin(phase);
    }
    // Raw pointers in the hot loop: the checked vector index of the test
    // build would keep it from being vectorised.
    const double* kink = kinks.data() + first * width;
    for (std::size_t n = 1; n <= harmonics; ++n) {
      double* sumRe = re.data() + n * width;
      double* sumIm = im.data() + n * width;
      for (std::size_t s = 0; s < width; ++s) {
        double addRe = 0;
        double addIm = 0;
        for (std::size_t b = 0; b < kBlock; ++b) {
          const double k = b < block ? kink[b * width + s] : 0.0;
          addRe += k * powerRe[b];
          addIm += k * powerIm[b];
        }
        sumRe[s] += addRe;
        sumIm[s] += addIm;
      }
      for (std::size_t b = 0; b < kBlock; ++b) {
        const double nextRe = powerRe[b] * stepRe[b] - powerIm[b] * stepIm[b];
        powerIm[b] = powerRe[b] * stepIm[b] + powerIm[b] * stepRe[b];
        powerRe[b] = nextRe;
      }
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
  assert(std::all_of(series.begin(), series.end(), [&first](const Spectrum* s) {
    return s->harmonics() == first.harmonics() && s->period == first.period;
  }));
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
  // The coefficients side by side, real and imaginary halves apart, so the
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
  const double origin = first.origin;
  // For a block of times, the powers e^{i n ω t} of every harmonic first,
  // then each series summed over them in a few registers: each sum adds the
  // same terms in the same order as term by term.
  std::vector<double> powersRe(harmonics * kBlock);
  std::vector<double> powersIm(harmonics * kBlock);
  for (std::size_t first = 0; first < times.size(); first += kBlock) {
    const std::size_t block = std::min(kBlock, times.size() - first);
    double stepRe[kBlock] = {}, stepIm[kBlock] = {}, powerRe[kBlock] = {}, powerIm[kBlock] = {};
    for (std::size_t b = 0; b < block; ++b) {
      const double phase = fundamental * (times[first + b] - origin);
      stepRe[b] = powerRe[b] = std::cos(phase);
      stepIm[b] = powerIm[b] = std::sin(phase);
    }
    for (std::size_t n = 1; n <= harmonics; ++n) {
      double* pRe = powersRe.data() + (n - 1) * kBlock;
      double* pIm = powersIm.data() + (n - 1) * kBlock;
      for (std::size_t b = 0; b < kBlock; ++b) {
        pRe[b] = powerRe[b];
        pIm[b] = powerIm[b];
        const double nextRe = powerRe[b] * stepRe[b] - powerIm[b] * stepIm[b];
        powerIm[b] = powerRe[b] * stepIm[b] + powerIm[b] * stepRe[b];
        powerRe[b] = nextRe;
      }
    }
    for (std::size_t s = 0; s < width; ++s) {
      double sum[kBlock] = {};
      for (std::size_t n = 1; n <= harmonics; ++n) {
        const double cRe = re[n * width + s];
        const double cIm = im[n * width + s];
        const double* pRe = powersRe.data() + (n - 1) * kBlock;
        const double* pIm = powersIm.data() + (n - 1) * kBlock;
        for (std::size_t b = 0; b < kBlock; ++b) sum[b] += cRe * pRe[b] - cIm * pIm[b];
      }
      for (std::size_t b = 0; b < block; ++b) values[s][first + b] = re[s] + 2 * sum[b];
    }
  }
  return values;
}

NoiseFloor noiseFloor(const Spectrum& spectrum, const std::vector<double>& samples) {
  const std::size_t harmonics = spectrum.harmonics();
  const std::size_t count = samples.size();
  NoiseFloor floor;
  if (harmonics < 4 || count < 3) return floor;
  std::vector<double> powers;
  for (std::size_t n = harmonics - harmonics / 4 + 1; n <= harmonics; ++n) {
    powers.push_back(std::norm(spectrum.coefficients[n]));
  }
  auto middle = powers.begin() + static_cast<std::ptrdiff_t>(powers.size() / 2);
  std::nth_element(powers.begin(), middle, powers.end());
  floor.powerPerCoefficient = *middle / std::numbers::ln2;
  floor.standardDeviation = std::sqrt(floor.powerPerCoefficient * static_cast<double>(count));

  // The closed stroke's samples wrap around.
  std::vector<double> differences(count);
  for (std::size_t k = 0; k < count; ++k) {
    differences[k] = std::fabs(samples[(k + count - 1) % count] - 2 * samples[k] + samples[(k + 1) % count]);
  }
  auto half = differences.begin() + static_cast<std::ptrdiff_t>(count / 2);
  std::nth_element(differences.begin(), half, differences.end());
  const double sampled = *half / (0.6745 * std::sqrt(6.0));
  if (sampled < floor.standardDeviation) {
    floor.standardDeviation = sampled;
    floor.powerPerCoefficient = sampled * sampled / static_cast<double>(count);
  }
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

std::vector<double> wienerGains(const Spectrum& spectrum, const NoiseFloor& floor) {
  std::vector<double> gains(spectrum.coefficients.size(), 1.0);
  for (std::size_t n = 1; n < gains.size(); ++n) {
    const double power = std::norm(spectrum.coefficients[n]);
    gains[n] = power > floor.powerPerCoefficient ? 1 - floor.powerPerCoefficient / power : 0;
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
