// The series of a closed stroke on its own times, and its noise floor.

#include "wave/card_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace pumpcard::wave {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(CardSpectrum, EvenSamplesGiveTheirFourierTransformAndPassThroughThemselves) {
  // y = 3 + 2 cos(2πt/T) + 0.5 sin(2π 7 t/T): c1 = 1, c7 = -0.25 i.
  const double period = 6;
  const std::size_t n = 64;
  std::vector<double> times, values;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = period * static_cast<double>(k) / n;
    times.push_back(t);
    values.push_back(3 + 2 * std::cos(2 * kPi * t / period) + 0.5 * std::sin(14 * kPi * t / period) +
                     (k % 2 ? -0.1 : 0.1) * (k == 5 ? 1 : 0));
  }
  const Spectrum s = cardSpectrum(times, values, period, highestHarmonic(n));
  EXPECT_EQ(s.harmonics(), 31u);
  const std::vector<double> back = evaluateSeries({&s}, times)[0];
  // A single odd sample (the 0.1 at k = 5) has content at the Nyquist
  // harmonic the series leaves out: 0.1 / 64 of it is missing at each sample.
  for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(back[k], values[k], 0.1 / 64 + 1e-12) << k;
}

TEST(CardSpectrum, UnevenSamplesOfASmoothCardGiveItsHarmonics) {
  // Times crowded at the ends of the stroke, as a crank's are.
  const double period = 5;
  std::vector<double> times, values;
  for (int k = 0; k < 400; ++k) {
    const double share = k / 400.0;
    const double t = period * (share - 0.05 * std::sin(2 * kPi * share));
    times.push_back(t);
    values.push_back(50 * (1 - std::cos(2 * kPi * t / period)) + 4 * std::cos(6 * kPi * t / period));
  }
  const Spectrum s = cardSpectrum(times, values, period, 20);
  EXPECT_NEAR(s.coefficients[0].real(), 50, 1e-3);
  EXPECT_NEAR(std::abs(s.coefficients[1] - std::complex<double>(-25, 0)), 0, 0.01);
  EXPECT_NEAR(std::abs(s.coefficients[3] - std::complex<double>(2, 0)), 0, 0.01);
  EXPECT_NEAR(std::abs(s.coefficients[2]), 0, 0.01);
}

/// The powers e^{±iω₁nt} of one time, stepped by one product a harmonic.
struct PowerChain {
  double stepRe, stepIm, re, im;
  PowerChain(double phase) : stepRe(std::cos(phase)), stepIm(std::sin(phase)), re(stepRe), im(stepIm) {}
  void next() {
    const double nextRe = re * stepRe - im * stepIm;
    im = re * stepIm + im * stepRe;
    re = nextRe;
  }
};

TEST(CardSpectrum, SumsAndIntegralsAreThoseOfAPlainLoopToTheBit) {
  // The vector loops must round as the loops they stand for: each series
  // summed term by term over the harmonics (a harmonic with coefficient 0
  // included), each integral over the samples in blocks of eight, blocks in
  // order. Sample counts that fill no whole vector; uneven times; a series
  // with holes in its harmonics and one of its mean alone.
  std::mt19937_64 generator(3);
  std::uniform_real_distribution<double> draw(-1, 1);
  for (const std::size_t count : {17u, 64u, 203u, 500u}) {
    SCOPED_TRACE(count);
    const double period = 7;
    std::vector<double> times, position, load;
    for (std::size_t k = 0; k < count; ++k) {
      const double share = static_cast<double>(k) / static_cast<double>(count);
      times.push_back(1.5 + period * (share - 0.04 * std::sin(2 * kPi * share)));
      position.push_back(50 * (1 - std::cos(2 * kPi * share)) + draw(generator));
      load.push_back(9000 + 3000 * std::sin(2 * kPi * share) + 500 * draw(generator));
    }
    const std::size_t harmonics = highestHarmonic(count);
    const std::vector<Spectrum> spectra = cardSpectra(times, {&position, &load}, period, harmonics);

    const double fundamental = 2 * kPi / period;
    for (std::size_t s = 0; s < 2; ++s) {
      const std::vector<double>& y = s == 0 ? position : load;
      std::vector<double> slope(count);
      for (std::size_t k = 0; k < count; ++k) {
        const bool last = k + 1 == count;
        slope[k] = ((last ? y[0] : y[k + 1]) - y[k]) / ((last ? times[0] + period : times[k + 1]) - times[k]);
      }
      std::vector<double> sumRe(harmonics + 1, 0.0), sumIm(harmonics + 1, 0.0);
      for (std::size_t first = 0; first < count; first += 8) {
        std::vector<PowerChain> chains;
        for (std::size_t k = first; k < std::min(count, first + 8); ++k) {
          chains.emplace_back(-fundamental * (times[k] - times[0]));
        }
        for (std::size_t n = 1; n <= harmonics; ++n) {
          double addRe = 0, addIm = 0;
          for (std::size_t b = 0; b < chains.size(); ++b) {
            const std::size_t k = first + b;
            const double kink = slope[(k + count - 1) % count] - slope[k];
            addRe += kink * chains[b].re;
            addIm += kink * chains[b].im;
            chains[b].next();
          }
          sumRe[n] += addRe;
          sumIm[n] += addIm;
        }
      }
      for (std::size_t n = 1; n <= harmonics; ++n) {
        const double omega = fundamental * static_cast<double>(n);
        const double half = omega * (period / static_cast<double>(count)) / 2;
        const double sinc = std::sin(half) / half;
        const std::complex<double> expected =
            std::complex<double>(sumRe[n], sumIm[n]) / (period * omega * omega * sinc * sinc);
        ASSERT_EQ(spectra[s].coefficients[n], expected) << "series " << s << " harmonic " << n;
      }
    }

    Spectrum holes = spectra[1];
    for (std::size_t n = 1; n <= harmonics; ++n) {
      if (n % 3 == 0 || n > harmonics / 2) holes.coefficients[n] = 0;
    }
    Spectrum mean = spectra[0];
    for (std::size_t n = 1; n <= harmonics; ++n) mean.coefficients[n] = 0;
    const std::vector<const Spectrum*> series = {&spectra[0], &holes, &mean, &spectra[1]};
    const std::vector<std::vector<double>> values = evaluateSeries(series, times);
    for (std::size_t s = 0; s < series.size(); ++s) {
      for (std::size_t k = 0; k < count; ++k) {
        PowerChain chain(fundamental * (times[k] - times[0]));
        double sum = 0;
        for (std::size_t n = 1; n <= harmonics; ++n) {
          const std::complex<double> c = series[s]->coefficients[n];
          sum += c.real() * chain.re - c.imag() * chain.im;
          chain.next();
        }
        ASSERT_EQ(values[s][k], series[s]->coefficients[0].real() + 2 * sum) << "series " << s << " time " << k;
      }
    }
  }
}

TEST(CardSpectrum, NoiseFloorOfUniformNoiseIsItsStandardDeviation) {
  // Uniform in ±a has σ = a / √3; the estimate from the top quarter of the
  // harmonics, a median of 62 exponential powers, is good to about 15 %.
  std::mt19937_64 generator(5);
  std::uniform_real_distribution<double> draw(-30, 30);
  const std::size_t n = 500;
  std::vector<double> times, values;
  for (std::size_t k = 0; k < n; ++k) {
    times.push_back(static_cast<double>(k) * 0.01);
    values.push_back(1000 * std::sin(2 * kPi * static_cast<double>(k) / n) + draw(generator));
  }
  const Spectrum s = cardSpectrum(times, values, 5, highestHarmonic(n));
  const NoiseFloor floor = noiseFloor(s, values);
  EXPECT_NEAR(floor.standardDeviation, 30 / std::sqrt(3.0), 0.15 * 30 / std::sqrt(3.0));
  const std::vector<double> gains = noiseGains(s, floor, true);
  EXPECT_GT(gains[1], 0.99);  // the stroke itself
  EXPECT_EQ(gains[2], 0);     // and nothing after it
}

TEST(CardSpectrum, ASharpEventIsNotReadAsNoise) {
  // A load that steps by 3000 lb twice a stroke, as a valve's opening and a
  // pound give, has harmonics of 3000 × 2 / (π n) all the way up: the top
  // quarter alone would read them as noise of some 60 lb. The samples'
  // second differences see the steps at four samples only.
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> draw(-30, 30);
  const std::size_t n = 500;
  struct Case {
    const char* name;
    double noise;
  };
  for (const Case c : {Case{"clean", 0.0}, Case{"noisy", 30.0}}) {
    SCOPED_TRACE(c.name);
    std::vector<double> times, values;
    for (std::size_t k = 0; k < n; ++k) {
      times.push_back(static_cast<double>(k) * 0.01);
      values.push_back((k > 40 && k < 260 ? 3000 : 0) + c.noise * draw(generator) / 30);
    }
    const Spectrum s = cardSpectrum(times, values, 5, highestHarmonic(n));
    const double sigma = c.noise / std::sqrt(3.0);
    EXPECT_NEAR(noiseFloor(s, values).standardDeviation, sigma, 0.15 * sigma + 1e-9);
  }
}

TEST(CardSpectrum, TheLeastSquaresGainKeepsAStepAndAFifthOfTheNoise) {
  // Of pure noise a harmonic's power is the floor times an exponential
  // draw X; the gain 1 - 1/X where X > 1 leaves of its power
  // ∫₁^∞ (1 - 1/x)² x e^{-x} dx = E₁(1) = 0.2194 of the noise. The step's
  // harmonics, far above the floor, keep 1 - floor / |c|² of themselves, so
  // the filtered step stands nearer the clean one than the universal
  // threshold leaves it, which drops every harmonic under 4.6 floors.
  std::mt19937_64 generator(11);
  std::uniform_real_distribution<double> draw(-30, 30);
  const std::size_t n = 500;
  std::vector<double> times, noise, step;
  for (std::size_t k = 0; k < n; ++k) {
    times.push_back(static_cast<double>(k) * 0.01);
    noise.push_back(draw(generator));
    step.push_back((k > 40 && k < 260 ? 3000 : 0) + noise.back());
  }
  const std::size_t harmonics = highestHarmonic(n);
  const Spectrum pure = cardSpectrum(times, noise, 5, harmonics);
  const NoiseFloor floor{std::pow(30 / std::sqrt(3.0), 2) / static_cast<double>(n), 30 / std::sqrt(3.0)};
  const std::vector<double> gains = wienerGains(pure, floor);
  double left = 0, all = 0;
  for (std::size_t h = 1; h <= harmonics; ++h) {
    left += std::norm(pure.coefficients[h] * gains[h]);
    all += std::norm(pure.coefficients[h]);
  }
  EXPECT_NEAR(left / all, 0.2194, 0.04);

  const Spectrum noisy = cardSpectrum(times, step, 5, harmonics);
  const Spectrum shrunk = filtered(noisy, wienerGains(noisy, floor));
  const std::vector<double> kept = evaluateSeries({&shrunk}, times)[0];
  const Spectrum thresholded = filtered(noisy, noiseGains(noisy, floor, false));
  const std::vector<double> cut = evaluateSeries({&thresholded}, times)[0];
  double keptError = 0, cutError = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double clean = k > 40 && k < 260 ? 3000 : 0;
    keptError += (kept[k] - clean) * (kept[k] - clean);
    cutError += (cut[k] - clean) * (cut[k] - clean);
  }
  EXPECT_LT(keptError, cutError);
  // Each harmonic's mean square error under the gain is at most the
  // floor's (floor |s|² / (|s|² + floor)), so the step is left within the
  // noise's own size; the threshold's cut harmonics leave the Gibbs ringing.
  EXPECT_LT(std::sqrt(keptError / n), 1.1 * floor.standardDeviation);
}

}  // namespace
}  // namespace pumpcard::wave
