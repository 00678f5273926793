#include "wave/card_spectrum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace pumpcard::wave {
namespace {

/// Samples whose powers of the fundamental are stepped together in the
/// series' integrals: their terms are summed in this order, sample by
/// sample, before a block's sum is added to a harmonic's.
constexpr std::size_t kBlock = 8;

/// Times whose powers are stepped together when the series are summed: each
/// time's chain of powers and each sum are the same for any block, so this
/// is free to suit the vector units.
constexpr std::size_t kTimeBlock = 16;

// The hot loops below are built twice, for AVX2 and for any x86-64, the
// one the processor can run chosen once. AVX2 has no fused multiply-add
// (that is the separate FMA extension, left out), and each vector lane is
// rounded as its scalar would be, so both give the same bits as a loop of
// scalars. The loops keep raw pointers: the checked vector index of the
// test build would keep them from being vectorised. Their little arrays of
// vectors stay in registers only when the loops over them are unrolled.

/// Two or four doubles side by side, copied from and to any doubles.
typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));

/// The powers e^{±iω₁nt} of harmonics 1..`harmonics` of `lanes` samples
/// from their first powers `step`, by repeated products: power n of sample
/// b at [(n - 1) * lanes + b].
template <typename V, std::size_t lanes>
[[gnu::always_inline]] inline void stepPowers(const double* stepRe, const double* stepIm, std::size_t harmonics,
                                              double* powersRe, double* powersIm) {
  constexpr std::size_t width = sizeof(V) / sizeof(double);
  constexpr std::size_t count = lanes / width;
  static_assert(count * width == lanes);
  V sRe[count], sIm[count], powerRe[count], powerIm[count];
  #pragma GCC unroll 16
  for (std::size_t j = 0; j < count; ++j) {
    __builtin_memcpy(&sRe[j], stepRe + j * width, sizeof(V));
    __builtin_memcpy(&sIm[j], stepIm + j * width, sizeof(V));
    powerRe[j] = sRe[j];
    powerIm[j] = sIm[j];
  }
  for (std::size_t n = 0; n < harmonics; ++n) {
    #pragma GCC unroll 16
    for (std::size_t j = 0; j < count; ++j) {
      __builtin_memcpy(powersRe + n * lanes + j * width, &powerRe[j], sizeof(V));
      __builtin_memcpy(powersIm + n * lanes + j * width, &powerIm[j], sizeof(V));
      const V nextRe = powerRe[j] * sRe[j] - powerIm[j] * sIm[j];
      powerIm[j] = powerRe[j] * sIm[j] + powerIm[j] * sRe[j];
      powerRe[j] = nextRe;
    }
  }
}

/// The columns of a square tile of powers: column[j][i] = row[i][j].
template <typename V>
[[gnu::always_inline]] inline void transpose(const V* row, V* column) {
  if constexpr (sizeof(V) == 2 * sizeof(double)) {
    column[0] = __builtin_shufflevector(row[0], row[1], 0, 2);
    column[1] = __builtin_shufflevector(row[0], row[1], 1, 3);
  } else {
    static_assert(sizeof(V) == 4 * sizeof(double));
    const V low01 = __builtin_shufflevector(row[0], row[1], 0, 4, 2, 6);
    const V high01 = __builtin_shufflevector(row[0], row[1], 1, 5, 3, 7);
    const V low23 = __builtin_shufflevector(row[2], row[3], 0, 4, 2, 6);
    const V high23 = __builtin_shufflevector(row[2], row[3], 1, 5, 3, 7);
    column[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
    column[1] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
    column[2] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
    column[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
  }
}

/// The integrals of one block of kBlock samples added to every harmonic's
/// sums (sums[s * harmonics + n - 1]; `harmonics` a whole number of
/// vectors), their powers from `step` (0 past the block's samples); kink
/// holds the series' kinks of the block's samples at [b * width + s] (0 past
/// them). Each harmonic's term sums the block's samples in order, so the
/// vectors run over the harmonics, which are independent: the powers of a
/// few harmonics are turned from lanes of samples to lanes of harmonics.
template <typename V>
[[gnu::always_inline]] inline void addBlockIntegrals(const double* stepRe, const double* stepIm, const double* kink,
                                                     std::size_t harmonics, std::size_t width, double* powersRe,
                                                     double* powersIm, double* sumsRe, double* sumsIm) {
  constexpr std::size_t lanes = sizeof(V) / sizeof(double);
  static_assert(kBlock % lanes == 0);
  assert(harmonics % lanes == 0);
  stepPowers<V, kBlock>(stepRe, stepIm, harmonics, powersRe, powersIm);
  for (std::size_t n = 0; n < harmonics; n += lanes) {
    // columnRe[b] holds the powers of harmonics n.. of sample b.
    V columnRe[kBlock], columnIm[kBlock];
    #pragma GCC unroll 16
    for (std::size_t tile = 0; tile < kBlock; tile += lanes) {
      V rowRe[lanes], rowIm[lanes];
      #pragma GCC unroll 16
      for (std::size_t i = 0; i < lanes; ++i) {
        __builtin_memcpy(&rowRe[i], powersRe + (n + i) * kBlock + tile, sizeof(V));
        __builtin_memcpy(&rowIm[i], powersIm + (n + i) * kBlock + tile, sizeof(V));
      }
      transpose(rowRe, columnRe + tile);
      transpose(rowIm, columnIm + tile);
    }
    for (std::size_t s = 0; s < width; ++s) {
      V addRe = {};
      V addIm = {};
      #pragma GCC unroll 16
      for (std::size_t b = 0; b < kBlock; ++b) {
        const double k = kink[b * width + s];
        addRe += k * columnRe[b];
        addIm += k * columnIm[b];
      }
      V sumRe, sumIm;
      __builtin_memcpy(&sumRe, sumsRe + s * harmonics + n, sizeof(V));
      __builtin_memcpy(&sumIm, sumsIm + s * harmonics + n, sizeof(V));
      sumRe += addRe;
      sumIm += addIm;
      __builtin_memcpy(sumsRe + s * harmonics + n, &sumRe, sizeof(V));
      __builtin_memcpy(sumsIm + s * harmonics + n, &sumIm, sizeof(V));
    }
  }
}

/// One block of kTimeBlock times of every series: the powers of the
/// block's times from `step`, then each series' sum over its terms. Series
/// s has the terms [first[s], first[s + 1]) of `harmonic` (ascending),
/// termRe and termIm; its value at the block's time b goes to values[s][b].
template <typename V>
[[gnu::always_inline]] inline void sumTimeBlock(const double* stepRe, const double* stepIm, std::size_t harmonics,
                                                const std::size_t* first, const std::size_t* harmonic,
                                                const double* termRe, const double* termIm, const double* mean,
                                                std::size_t width, double* powersRe, double* powersIm,
                                                double* const* values, std::size_t block) {
  stepPowers<V, kTimeBlock>(stepRe, stepIm, harmonics, powersRe, powersIm);
  constexpr std::size_t lanes = sizeof(V) / sizeof(double);
  constexpr std::size_t count = kTimeBlock / lanes;
  for (std::size_t s = 0; s < width; ++s) {
    V sum[count] = {};
    for (std::size_t t = first[s]; t < first[s + 1]; ++t) {
      const double cRe = termRe[t];
      const double cIm = termIm[t];
      const double* pRe = powersRe + (harmonic[t] - 1) * kTimeBlock;
      const double* pIm = powersIm + (harmonic[t] - 1) * kTimeBlock;
      #pragma GCC unroll 16
      for (std::size_t j = 0; j < count; ++j) {
        V re, im;
        __builtin_memcpy(&re, pRe + j * lanes, sizeof re);
        __builtin_memcpy(&im, pIm + j * lanes, sizeof im);
        sum[j] += cRe * re - cIm * im;
      }
    }
    for (std::size_t b = 0; b < block; ++b) values[s][b] = mean[s] + 2 * sum[b / lanes][b % lanes];
  }
}

[[gnu::target("avx2")]] void addBlockIntegralsWide(const double* stepRe, const double* stepIm, const double* kink,
                                                   std::size_t harmonics, std::size_t width, double* powersRe,
                                                   double* powersIm, double* sumsRe, double* sumsIm) {
  addBlockIntegrals<Quad>(stepRe, stepIm, kink, harmonics, width, powersRe, powersIm, sumsRe, sumsIm);
}

void addBlockIntegralsNarrow(const double* stepRe, const double* stepIm, const double* kink, std::size_t harmonics,
                             std::size_t width, double* powersRe, double* powersIm, double* sumsRe, double* sumsIm) {
  addBlockIntegrals<Pair>(stepRe, stepIm, kink, harmonics, width, powersRe, powersIm, sumsRe, sumsIm);
}

[[gnu::target("avx2")]] void sumTimeBlockWide(const double* stepRe, const double* stepIm, std::size_t harmonics,
                                              const std::size_t* first, const std::size_t* harmonic,
                                              const double* termRe, const double* termIm, const double* mean,
                                              std::size_t width, double* powersRe, double* powersIm,
                                              double* const* values, std::size_t block) {
  sumTimeBlock<Quad>(stepRe, stepIm, harmonics, first, harmonic, termRe, termIm, mean, width, powersRe, powersIm,
                     values, block);
}

void sumTimeBlockNarrow(const double* stepRe, const double* stepIm, std::size_t harmonics, const std::size_t* first,
                        const std::size_t* harmonic, const double* termRe, const double* termIm, const double* mean,
                        std::size_t width, double* powersRe, double* powersIm, double* const* values,
                        std::size_t block) {
  sumTimeBlock<Pair>(stepRe, stepIm, harmonics, first, harmonic, termRe, termIm, mean, width, powersRe, powersIm,
                     values, block);
}

/// Whether the processor runs AVX2, asked once.
bool wide() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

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
  // trapezoids' area over the period. The kinks padded with zeros to whole
  // blocks.
  const std::size_t blocks = (count + kBlock - 1) / kBlock;
  std::vector<double> kinks(blocks * kBlock * width, 0.0);
  std::vector<double> slope(count);
  for (std::size_t s = 0; s < width; ++s) {
    const std::vector<double>& y = *values[s];
    assert(y.size() == count);
    spectra[s].period = period;
    spectra[s].origin = times[0];
    spectra[s].coefficients.assign(harmonics + 1, 0.0);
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
  if (harmonics == 0) return spectra;

  // ∫ y e^{-iωt} dt over the closed stroke, integrated twice on each straight
  // piece: the value terms cancel around the loop and what is left is
  // Σ_k e^{-iωt_k} (slope_{k-1} - slope_k) / ω². The powers of e^{-iω₁t_k}
  // by hand in real arithmetic (the library's complex product checks every
  // result for infinities out of line), shared by the series. Samples taken
  // kBlock at a time: their powers are independent chains, so one
  // multiplication need not wait for the one before.
  // The harmonics run four to a vector: a few past the last are summed too
  // and dropped.
  const double fundamental = 2 * std::numbers::pi / period;
  const std::size_t stepped = (harmonics + 3) / 4 * 4;
  std::vector<double> sumsRe(stepped * width, 0.0);
  std::vector<double> sumsIm(stepped * width, 0.0);
  std::vector<double> powersRe(kBlock * stepped);
  std::vector<double> powersIm(kBlock * stepped);
  for (std::size_t first = 0; first < count; first += kBlock) {
    const std::size_t block = std::min(kBlock, count - first);
    double stepRe[kBlock] = {}, stepIm[kBlock] = {};
    for (std::size_t b = 0; b < block; ++b) {
      const double phase = -fundamental * (times[first + b] - times[0]);
      stepRe[b] = std::cos(phase);
      stepIm[b] = std::sin(phase);
    }
    (wide() ? addBlockIntegralsWide : addBlockIntegralsNarrow)(stepRe, stepIm, kinks.data() + first * width, stepped,
                                                               width, powersRe.data(), powersIm.data(), sumsRe.data(),
                                                               sumsIm.data());
  }
  const double spacing = period / static_cast<double>(count);
  for (std::size_t n = 1; n <= harmonics; ++n) {
    const double omega = fundamental * static_cast<double>(n);
    const double half = omega * spacing / 2;
    const double sinc = std::sin(half) / half;
    const double scale = period * omega * omega * sinc * sinc;
    for (std::size_t s = 0; s < width; ++s) {
      spectra[s].coefficients[n] =
          std::complex<double>(sumsRe[s * stepped + n - 1], sumsIm[s * stepped + n - 1]) / scale;
    }
  }
  return spectra;
}

Spectrum cardSpectrum(const std::vector<double>& times, const std::vector<double>& values, double period,
                      std::size_t harmonics) {
  return std::move(cardSpectra(times, {&values}, period, harmonics)[0]);
}

SeriesTimes seriesTimes(const std::vector<double>& times, double period, double origin) {
  SeriesTimes prepared;
  prepared.period = period;
  prepared.origin = origin;
  prepared.count = times.size();
  const std::size_t padded = (times.size() + kTimeBlock - 1) / kTimeBlock * kTimeBlock;
  prepared.stepRe.assign(padded, 0.0);
  prepared.stepIm.assign(padded, 0.0);
  const double fundamental = 2 * std::numbers::pi / period;
  for (std::size_t k = 0; k < times.size(); ++k) {
    const double phase = fundamental * (times[k] - origin);
    prepared.stepRe[k] = std::cos(phase);
    prepared.stepIm[k] = std::sin(phase);
  }
  return prepared;
}

std::vector<std::vector<double>> evaluateSeries(const std::vector<const Spectrum*>& series,
                                                const std::vector<double>& times) {
  if (series.empty()) return {};
  return evaluateSeries(series, seriesTimes(times, series.front()->period, series.front()->origin));
}

std::vector<std::vector<double>> evaluateSeries(const std::vector<const Spectrum*>& series, const SeriesTimes& times) {
  std::vector<std::vector<double>> values(series.size(), std::vector<double>(times.count));
  if (series.empty()) return values;
  assert(std::all_of(series.begin(), series.end(), [&](const Spectrum* s) {
    return s->harmonics() == series.front()->harmonics() && s->period == times.period;
  }));
  // Each series' terms, the harmonics it does not keep left out: a term of
  // a coefficient 0 is a zero, and a sum that starts at +0 is never -0, so
  // adding it changes no bit. The powers go up to the last harmonic any
  // series keeps.
  const std::size_t width = series.size();
  std::vector<std::size_t> firstTerm(width + 1, 0);
  std::vector<std::size_t> harmonic;
  std::vector<double> termRe;
  std::vector<double> termIm;
  std::vector<double> mean(width);
  std::size_t harmonics = 0;
  std::size_t most = 0;  // terms at most: every coefficient past the mean
  for (const Spectrum* s : series) most += s->coefficients.empty() ? 0 : s->coefficients.size() - 1;
  harmonic.reserve(most);
  termRe.reserve(most);
  termIm.reserve(most);
  for (std::size_t s = 0; s < width; ++s) {
    const std::vector<std::complex<double>>& c = series[s]->coefficients;
    mean[s] = c.empty() ? 0 : c[0].real();
    for (std::size_t n = 1; n < c.size(); ++n) {
      if (c[n] == 0.0) continue;
      harmonic.push_back(n);
      termRe.push_back(c[n].real());
      termIm.push_back(c[n].imag());
      harmonics = std::max(harmonics, n);
    }
    firstTerm[s + 1] = harmonic.size();
  }
  // For a block of times, the powers e^{i n ω t} of every harmonic first,
  // then each series summed over them in a few registers: each sum adds the
  // same terms in the same order as term by term.
  std::vector<double> powersRe(std::max<std::size_t>(1, harmonics) * kTimeBlock);
  std::vector<double> powersIm(std::max<std::size_t>(1, harmonics) * kTimeBlock);
  std::vector<double*> out(width);
  for (std::size_t start = 0; start < times.count; start += kTimeBlock) {
    const std::size_t block = std::min(kTimeBlock, times.count - start);
    for (std::size_t s = 0; s < width; ++s) out[s] = values[s].data() + start;
    (wide() ? sumTimeBlockWide : sumTimeBlockNarrow)(times.stepRe.data() + start, times.stepIm.data() + start,
                                                     harmonics, firstTerm.data(), harmonic.data(), termRe.data(),
                                                     termIm.data(), mean.data(), width, powersRe.data(),
                                                     powersIm.data(), out.data(), block);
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
