#include "well/rod_properties.h"

#include <cstddef>

#include "base/arithmetic.h"
#include "well/constants.h"

namespace pumpcard {
namespace {

/// Steel rod weights in pounds per foot of the standard diameters. The 1.5
/// inch rod is not listed: its weight comes from the density of steel.
struct SteelRodWeight {
  float diameter;
  long double poundsPerFoot;
};
constexpr SteelRodWeight kSteelRodWeights[] = {
    {1.25f, 4.538L}, {1.125f, 3.676L}, {1.0f, 2.904L}, {0.875f, 2.224L},
    {0.75f, 1.634L}, {0.625f, 1.135L}, {0.5f, 0.726L},
};

/// Weight of one inch of steel rod: the table's weight for a standard rod
/// (its couplings included), matched exactly; the 1.5 in sinker bar and any
/// other diameter (0.88 is how many well records write 7/8) from the steel's
/// density, 533 lb per cubic foot.
long double steelUnitWeight(float diameter, long double pi) {
  for (const SteelRodWeight& entry : kSteelRodWeights) {
    if (diameter == entry.diameter) return entry.poundsPerFoot / 12.0L;
  }
  const long double d = diameter;
  return pi * kSteelDensityLbPerCuFt * (d * d) / 6912.0L;
}

}  // namespace

bool isStandardSteelDiameter(float diameter) {
  if (diameter == 1.5f) return true;
  for (const SteelRodWeight& entry : kSteelRodWeights) {
    if (diameter == entry.diameter) return true;
  }
  return false;
}

RodEntry rodEntry(float diameterIn, float lengthFt, int16_t type, float& totalLengthFt) {
  // The total is the depth of the pump in feet; the section keeps inches.
  totalLengthFt = storeSingle(static_cast<long double>(totalLengthFt) + lengthFt, Location::RodTotalLength);
  return {diameterIn, storeSingle(12.0L * lengthFt, Location::RodLengthInInches), type};
}

std::vector<RodEntry> rodEntries(const std::vector<RodSection>& rods, float* totalLengthFt) {
  std::vector<RodEntry> entries;
  float total = 0.0f;
  for (const RodSection& rod : rods) {
    entries.push_back(rodEntry(static_cast<float>(rod.diameterIn), static_cast<float>(rod.lengthFt),
                               rod.material == RodMaterial::Fiberglass ? int16_t{2} : int16_t{1}, total));
  }
  if (totalLengthFt) *totalLengthFt = total;
  return entries;
}

RodProperties rodProperties(const std::vector<RodEntry>& entries, float storedPi) {
  const long double pi = storedPi;
  RodProperties properties;
  properties.sections.resize(entries.size());
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const RodEntry& entry = entries[n];
    RodSectionProperties& section = properties.sections[n];
    const long double d = entry.diameterIn;
    if (entry.type == 2) {
      section.waveSpeed = kFiberglassWaveSpeedInPerS;
      section.elasticModulus = kFiberglassModulusPsi;
      section.unitWeight = storeSingle(pi * kFiberglassDensityLbPerCuFt * (d * d) / (144.0L * 4.0L * 12.0L),
                                       Location::RodUnitWeight);
    } else {
      section.waveSpeed = kSteelWaveSpeedInPerS;
      section.elasticModulus = kSteelModulusPsi;
      section.unitWeight = storeSingle(steelUnitWeight(entry.diameterIn, pi), Location::RodUnitWeight);
    }
    section.stiffness = storeSingle((d * d) * pi * section.elasticModulus / 4.0L, Location::RodStiffness);
    section.weight =
        storeSingle(static_cast<long double>(entry.lengthIn) * section.unitWeight, Location::RodSectionWeight);
  }

  // Summed in single precision after every addition, as the stored totals are.
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const long double d = entries[n].diameterIn;
    properties.totalVolume = storeSingle(properties.totalVolume + entries[n].lengthIn * ((d * d) * pi / 4.0L),
                                         Location::RodTotalVolume);
    properties.totalWeight = storeSingle(static_cast<long double>(properties.totalWeight) + properties.sections[n].weight,
                                         Location::RodTotalWeight);
  }
  return properties;
}

Buoyancy buoyancy(float fluidGravity, const RodProperties& properties) {
  Buoyancy result;
  result.force = storeSingle(static_cast<long double>(fluidGravity) * properties.totalVolume *
                                 kWaterWeightLbPerCuFt / 1728.0L,
                             Location::BuoyancyForce);
  result.buoyantRodWeight =
      storeSingle(static_cast<long double>(properties.totalWeight) - result.force, Location::BuoyantRodWeight);
  return result;
}

float staticRodStretch(const std::vector<RodEntry>& entries, const RodProperties& properties, float buoyancyForce,
                       float pi) {
  const int sections = static_cast<int>(entries.size());
  // Section i (from 1) stretches by load × 4 L / (d² π E) under a load hung
  // below it; a zero diameter makes this a division by zero.
  auto loadStretch = [&](int i, long double load, Location location) {
    const std::size_t n = static_cast<std::size_t>(i - 1);
    const long double d = entries[n].diameterIn;
    return divide(load * (4.0L * entries[n].lengthIn), (d * d) * pi * properties.sections[n].elasticModulus,
                  location);
  };
  auto weightOf = [&](int i) { return i <= sections ? properties.sections[static_cast<std::size_t>(i - 1)].weight : 0.0f; };

  // Summed in single precision after every addition, as the stored stretch is.
  float stretch = 0.0f;
  for (int i = 1; i <= sections; ++i) {
    const std::size_t n = static_cast<std::size_t>(i - 1);
    // The rod's own weight: with c² = E / density, its stretch goes with
    // g (L / c)², g in inches per second squared.
    const long double travelTime =
        divide(entries[n].lengthIn, properties.sections[n].waveSpeed, Location::StretchOwnWeight);
    stretch = storeSingle(stretch + travelTime * travelTime * kGravityFtPerS2 * 12.0L, Location::StretchOwnWeight);
    // The next section down hangs on this one, lightened by the buoyancy of
    // the whole string (the section below the last weighs nothing).
    const long double nextLoad = static_cast<long double>(weightOf(i + 1)) - buoyancyForce;
    stretch = storeSingle(stretch + loadStretch(i, nextLoad, Location::StretchNextSectionLoad),
                          Location::StretchNextSectionLoad);
  }
  // Then each section also carries the sections below its next one, their
  // weights summed from the bottom upward.
  for (int i = 1; i <= sections - 2; ++i) {
    long double lowerWeight = 0.0L;
    for (int j = sections; j >= i + 2; --j) lowerWeight += weightOf(j);
    stretch = storeSingle(stretch + loadStretch(i, lowerWeight, Location::StretchLowerSectionsLoad),
                          Location::StretchLowerSectionsLoad);
  }
  return stretch;
}

}  // namespace pumpcard
