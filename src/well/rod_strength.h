#pragma once
// What a rod section can bear: the API grade of a steel rod or its own
// tensile strength, the service factor the engineer derates it by for the
// well's fluid, and for fiberglass the maker's allowable stress.

#include <optional>
#include <string_view>

namespace pumpcard {

/// The API grades of steel sucker rods.
enum class RodGrade { C, K, D, KD };

/// The minimum tensile strength of an API grade, psi: C and K 90,000, D and
/// KD 115,000.
double minimumTensileStrengthPsi(RodGrade grade);

/// "C", "K", "D", "KD".
const char* rodGradeName(RodGrade grade);

/// The grade of its name, exactly as rodGradeName writes it.
std::optional<RodGrade> rodGradeOfName(std::string_view name);

/// One section's strength, as the well file gives it: a steel section by
/// its grade or its tensile strength, a fiberglass one by its allowable.
struct RodStrength {
  std::optional<RodGrade> grade;
  std::optional<double> tensileStrengthPsi;  ///< T in place of the grade's
  double serviceFactor = 1;                  ///< SF, > 0: 1.0 non-corrosive, less in brine or H2S
  std::optional<double> allowableStressPsi;  ///< fiberglass: the maker's allowable maximum stress
  bool given() const { return grade || tensileStrengthPsi || allowableStressPsi; }
};

}  // namespace pumpcard
