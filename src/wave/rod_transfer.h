#pragma once
// One harmonic of the damped wave equation carried down a tapered rod
// string, section by section. With u the displacement from the string's
// static position (inches, positive downward) and F = EA ∂u/∂x the dynamic
// force (pounds, tension positive), a harmonic u = Re(U(x) e^{iωt}) of
//
//   ∂²u/∂t² = c² ∂²u/∂x² - D ∂u/∂t
//
// obeys U'' = -k² U with k² = (ω² - iωD) / c². Across a section of length L
// and stiffness EA the state (U, F) goes by the transfer matrix
//
//   | cos kL           sin kL / (EA k) |
//   | -EA k sin kL     cos kL          |
//
// which is even in k (either root gives it) and at ω = 0 is the static
// | 1 L/EA ; 0 1 |. Displacement and force are the same on both sides of a
// joint, so the string's matrix is the product of its sections'.

#include <complex>
#include <optional>
#include <vector>

namespace pumpcard::wave {

/// Standard gravity, in/s².
inline constexpr double kGravityInPerS2 = 386.088;
/// Weight of fresh water, lb/in³ (62.4 lb/ft³).
inline constexpr double kWaterWeightLbPerCuIn = 62.4 / 1728;

/// One section of the string, listed from the polished rod down.
struct RodTaper {
  double lengthFt = 0;
  double areaSqIn = 0;
  double modulusPsi = 0;
  double weightLbPerFt = 0;  ///< in air
};

/// EA, lb.
double taperStiffness(const RodTaper& taper);
/// c = sqrt(E g / γ) with γ = weight per foot / (12 A) the weight density; in/s.
double taperWaveSpeed(const RodTaper& taper);

/// The string and its static state. The buoyant weight and static stretch
/// set the zero of the pump card: given, they are used as they are (the
/// analysis's own values, so the two solvers' cards can be read alike);
/// left out, they are those of a string hanging in the fluid
/// (hangingStringLoads).
struct TaperedString {
  std::vector<RodTaper> tapers;
  double fluidGravity = 1;  ///< of the fluid around the rods, water 1
  std::optional<double> buoyantRodWeightLb;
  std::optional<double> staticRodStretchIn;
};

/// A hanging string's own static loads: every section weighs its weight in
/// air less the fluid it displaces, and stretches under the buoyant weight
/// of what hangs below each point:
///   W_b = Σ (w_i - γ_f A_i) L_i,
///   stretch = Σ_i L_i (W_below_i + b_i L_i / 2) / (E A)_i  (b_i buoyant weight per inch).
struct StaticLoads {
  double buoyantRodWeightLb = 0;
  double staticRodStretchIn = 0;
  std::vector<double> tensionAtTopLb;  ///< static tension at the top of each section
};
StaticLoads hangingStringLoads(const TaperedString& string);

/// Displacement (in) and force (lb) amplitudes of one harmonic at a point.
struct HarmonicState {
  std::complex<double> displacement;
  std::complex<double> force;
};

/// The state of one harmonic ω (rad/s) under damping D (1/s) at the foot of
/// `taper` from the state at its top.
HarmonicState carryAcross(const RodTaper& taper, double omega, double damping, const HarmonicState& top);

/// The state at the top of each section (first: the polished rod's own) and
/// at the pump, of one harmonic ω (rad/s) under damping D (1/s).
struct StringHarmonic {
  std::vector<HarmonicState> sectionTops;
  HarmonicState pump;
};
StringHarmonic carryDown(const TaperedString& string, double omega, double damping, const HarmonicState& top);

}  // namespace pumpcard::wave
