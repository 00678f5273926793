#pragma once
// The physical constants of the well, each in one place, in the precision
// its formulas have always used: the dialogue's figures are computed from
// these very values, and the digital path, the forward model and the
// diagnosis take theirs from here as well.

namespace pumpcard {

/// π as the rod table stores it, in single precision.
inline constexpr float kStoredPi = 3.1415926f;

/// The height of a column of water that weighs one psi on its foot, feet.
inline constexpr long double kFeetOfWaterPerPsi = 2.31L;

/// The pressure gradient of fresh water, psi per foot: the same column read
/// the other way, 1 / 2.31 = 0.4329 psi/ft.
inline constexpr double kWaterGradientPsiPerFt = static_cast<double>(1.0L / kFeetOfWaterPerPsi);

/// The atmosphere's pressure, psi: gauge pressures are above it, and the
/// gas law and the least pressure anything can have count from below it.
inline constexpr double kAtmospherePsi = 14.7;

/// Weight of a cubic foot of fresh water, lb.
inline constexpr long double kWaterWeightLbPerCuFt = 62.4L;

/// Specific gravity of steel, water 1.
inline constexpr long double kSteelGravity = 7.874L;

/// Acceleration of gravity, ft/s².
inline constexpr long double kGravityFtPerS2 = 32.2L;

/// Densities of the rod materials, lb per cubic foot.
inline constexpr long double kSteelDensityLbPerCuFt = 533.0L;
inline constexpr long double kFiberglassDensityLbPerCuFt = 153.0L;

/// Elastic moduli, psi, and the speeds of sound along the rods, in/s.
inline constexpr float kSteelModulusPsi = 30500000.0f;
inline constexpr float kFiberglassModulusPsi = 7200000.0f;
inline constexpr float kSteelWaveSpeedInPerS = 195600.0f;
inline constexpr float kFiberglassWaveSpeedInPerS = 177270.0f;

}  // namespace pumpcard
