#pragma once
// Values that probe a conversion of numbers to text: every way a float or a
// double can be cut at its 16th digit, exact ties and their neighbours, the
// boundaries where forms change, and bit patterns spread over every value,
// from a deterministic generator.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace pumpcard::testsupport {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

/// Values that probe the 16-digit rounding: every way a float or a double
/// can be cut at its 16th digit, from a deterministic generator.
struct SweepValues {
  std::vector<float> floats;
  std::vector<double> doubles;
};

/// Adds `value` and its `radius` neighbours on either side, those that are
/// finite (a stored value always is).
template <typename T>
inline void addAround(std::vector<T>& values, T value, int radius) {
  auto add = [&](T x) {
    if (std::isfinite(x)) values.push_back(x);
  };
  T down = value;
  T up = value;
  add(value);
  for (int i = 0; i < radius; ++i) {
    down = std::nextafter(down, -std::numeric_limits<T>::infinity());
    up = std::nextafter(up, std::numeric_limits<T>::infinity());
    add(down);
    add(up);
  }
}

/// Roughly `total` values in all (a tenth of them floats' and doubles' exact
/// ties and neighbourhoods, the rest spread over every bit pattern).
inline SweepValues sweepValues(std::size_t total) {
  SweepValues v;
  std::mt19937_64 random(20261220);
  // Exact ties: M / 2^q with M odd has exactly q digits after the point, the
  // last a 5, so with 17 significant digits it lies halfway between two
  // 16-digit numbers. With d integer digits q = 17 - d; below 1 with z zeros
  // after the point q = 17 + z. Each tie with its nearest neighbours.
  const std::size_t tiesPerRange = total / 20 / 24;
  for (int d = 1; d <= 16; ++d) {
    const int q = 17 - d;
    const long double low = std::pow(10.0L, d - 1) * std::ldexp(1.0L, q);
    const long double high = std::min(std::pow(10.0L, d) * std::ldexp(1.0L, q), std::ldexp(1.0L, 53));
    std::uniform_int_distribution<uint64_t> pick(static_cast<uint64_t>(low) / 2, static_cast<uint64_t>(high) / 2 - 1);
    for (std::size_t i = 0; i < tiesPerRange; ++i) {
      const uint64_t m = 2 * pick(random) + 1;
      addAround(v.doubles, std::ldexp(static_cast<double>(m), -q), 1);
      if (m < (uint64_t{1} << 24)) addAround(v.floats, std::ldexp(static_cast<float>(m), -q), 1);
    }
  }
  for (int z = 0; z <= 7; ++z) {
    const int q = 17 + z;
    const long double low = std::pow(10.0L, -(z + 1)) * std::ldexp(1.0L, q);
    const long double high = std::pow(10.0L, -z) * std::ldexp(1.0L, q);
    const uint64_t first = static_cast<uint64_t>(std::ceil(low));
    const uint64_t last = static_cast<uint64_t>(high);
    if (last <= first) continue;
    std::uniform_int_distribution<uint64_t> pick(first, last - 1);
    for (std::size_t i = 0; i < tiesPerRange; ++i) {
      const uint64_t m = pick(random) | 1;
      addAround(v.doubles, std::ldexp(static_cast<double>(m), -q), 1);
      addAround(v.floats, std::ldexp(static_cast<float>(m), -q), 1);
    }
  }
  // Boundaries: the powers of ten (where the exponent of the digits steps),
  // .1 and 1E16 (where the form changes), 2^24 and 2^53 (where whole numbers
  // thin out), the smallest normal and the largest values, each with its
  // neighbourhood.
  for (int e = -330; e <= 310; ++e) {
    const long double power = std::pow(10.0L, e);
    addAround(v.doubles, static_cast<double>(power), 16);
    if (e >= -46 && e <= 38) addAround(v.floats, static_cast<float>(power), 16);
  }
  for (const double edge : {0.1, 1e16, 0x1p24, 0x1p53, DBL_MIN, DBL_MAX, 0x1p-1074}) addAround(v.doubles, edge, 64);
  for (const float edge : {0.1f, 1e16f, 0x1p24f, FLT_MIN, FLT_MAX, 0x1p-149f}) addAround(v.floats, edge, 64);
  // Whole numbers below 1E16 of every size, and the values of the reports.
  const std::size_t spread = total / 40;
  for (std::size_t i = 0; i < spread; ++i) {
    const double whole = std::floor(std::ldexp(1.0, static_cast<int>(random() % 54)) *
                                    std::uniform_real_distribution<double>(0.5, 1.0)(random));
    v.doubles.push_back(whole);
    v.floats.push_back(static_cast<float>(whole));
    const double reading = std::uniform_real_distribution<double>(-40000, 40000)(random);
    v.doubles.push_back(reading);
    v.floats.push_back(static_cast<float>(reading));
  }
  // The rest: bit patterns spread evenly over all floats (subnormals
  // included) with a random offset, and random bit patterns of doubles.
  const std::size_t tablesSoFar = v.floats.size() + v.doubles.size();
  const std::size_t rest = total > tablesSoFar ? total - tablesSoFar : 0;
  const uint64_t stride = (uint64_t{1} << 32) / (rest / 2 + 1);
  for (uint64_t bits = random() % stride; bits < (uint64_t{1} << 32); bits += stride) {
    const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
    if (std::isfinite(value)) v.floats.push_back(value);
  }
  while (v.floats.size() + v.doubles.size() < total) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) v.doubles.push_back(value);
  }
  return v;
}

}  // namespace pumpcard::testsupport
