#pragma once
// A closed stroke as a Fourier series on its own sample times. The samples
// need not be equally spaced: the coefficients are the exact integrals of the
// periodic straight-line interpolant, each divided by the attenuation that
// interpolant gives a harmonic on an even spacing of T / N (sinc² of half
// the harmonic's phase advance from one sample to the next), so that equally
// spaced samples give exactly their discrete Fourier transform and the
// series passes through them.
//
//   y(t) = c0 + Σ_{n≥1} 2 Re(c_n e^{i ω_n t}),  ω_n = 2π n / T

#include <complex>
#include <cstddef>
#include <vector>

namespace pumpcard::wave {

/// Coefficients c_0..c_H of one periodic series (c_0 real: the mean).
struct Spectrum {
  double period = 0;
  double origin = 0;  ///< the time t = 0 of the series, s: the first sample's
  std::vector<std::complex<double>> coefficients;
  std::size_t harmonics() const { return coefficients.empty() ? 0 : coefficients.size() - 1; }
};

/// The highest harmonic a closed stroke of `samples` samples resolves:
/// below the Nyquist harmonic N / 2.
std::size_t highestHarmonic(std::size_t samples);

/// The series of `values` sampled at `times` (strictly increasing, all
/// within one period from times[0]) up to `harmonics`.
Spectrum cardSpectrum(const std::vector<double>& times, const std::vector<double>& values, double period,
                      std::size_t harmonics);

/// The series of several columns sampled at the same times, in one pass.
std::vector<Spectrum> cardSpectra(const std::vector<double>& times, const std::vector<const std::vector<double>*>& values,
                                  double period, std::size_t harmonics);

/// Several series with the same period and harmonics, summed at `times` in
/// one pass: result[s][k] is series s at times[k].
std::vector<std::vector<double>> evaluateSeries(const std::vector<const Spectrum*>& series,
                                                const std::vector<double>& times);

/// Times at which series of one period and origin are to be summed again
/// and again (a search over the damping): the first power e^{iω₁(t - origin)}
/// of each, worked out once.
struct SeriesTimes {
  double period = 0;
  double origin = 0;
  std::size_t count = 0;
  std::vector<double> stepRe;  ///< cos ω₁(t - origin), padded with zeros to whole blocks
  std::vector<double> stepIm;
};
SeriesTimes seriesTimes(const std::vector<double>& times, double period, double origin);

/// evaluateSeries at prepared times, with the same bits: the series' period
/// is the times', and their origin the times' (the first series' for
/// evaluateSeries at plain times).
std::vector<std::vector<double>> evaluateSeries(const std::vector<const Spectrum*>& series, const SeriesTimes& times);

/// The noise of a series estimated two ways, the lesser taken. From its
/// highest harmonics, where a polished rod's card carries next to no signal:
/// the median |c_n|² of the top quarter of the harmonics over ln 2 (the
/// median of an exponential variable is its mean × ln 2) is the noise power
/// per coefficient, σ² / N for white noise of standard deviation σ over N
/// samples. And from the samples themselves: the second difference
/// y[k-1] - 2 y[k] + y[k+1] of white noise has standard deviation σ √6,
/// and the median of its size is 0.6745 of that (nearly normal, a sum of
/// three draws); a sharp event of the card (a pound, a tag), which puts
/// signal into the highest harmonics and would read there as noise, moves
/// only the few differences at the event and so not their median.
struct NoiseFloor {
  double powerPerCoefficient = 0;
  double standardDeviation = 0;  ///< σ of one sample, in the series' unit
};
NoiseFloor noiseFloor(const Spectrum& spectrum, const std::vector<double>& samples);

/// The gain kept of each harmonic 0..H: a harmonic whose power stands above
/// the universal threshold ln(H) × floor (the level pure noise reaches in
/// about one of the H harmonics) is kept and shrunk by its signal-to-noise,
/// 1 - floor / |c|² (Wiener); the rest are dropped. The mean is always kept.
/// For a `smooth` series (the polished rod's motion, whose harmonics fall
/// off steadily) the first harmonic that sinks into the noise ends the
/// series: a later one that stands above the floor is the noise's chance
/// peak, and the string would amplify it by EA k.
std::vector<double> noiseGains(const Spectrum& spectrum, const NoiseFloor& floor, bool smooth);

/// The least-squares gain of each harmonic 0..H against white noise of the
/// floor's power: E|c|² = |s|² + floor, so the gain that leaves the least
/// mean square error is |s|² / (|s|² + floor) ≈ 1 - floor / |c|²; 0 where
/// the power does not stand above the floor. No harmonic is dropped for
/// standing near the floor: a blow's or a pound's high harmonics, which the
/// floor read off the card may partly be, keep what they carry above it.
/// The mean is always kept.
std::vector<double> wienerGains(const Spectrum& spectrum, const NoiseFloor& floor);

/// The spectrum with every coefficient multiplied by its gain.
Spectrum filtered(const Spectrum& spectrum, const std::vector<double>& gains);

}  // namespace pumpcard::wave
