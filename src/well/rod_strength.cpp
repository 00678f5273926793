/*
 * Maps rod grades to tensile strength and to names; the reverse lookup compares against
 * rodGradeName, so both directions share one spelling.
 */
#include "well/rod_strength.h"

namespace pumpcard {

double minimumTensileStrengthPsi(RodGrade grade) {
  switch (grade) {
    case RodGrade::C:
    case RodGrade::K:
      return 90000;
    case RodGrade::D:
    case RodGrade::KD:
      return 115000;
  }
  return 0;
}

const char* rodGradeName(RodGrade grade) {
  switch (grade) {
    case RodGrade::C:
      return "C";
    case RodGrade::K:
      return "K";
    case RodGrade::D:
      return "D";
    case RodGrade::KD:
      return "KD";
  }
  return "";
}

std::optional<RodGrade> rodGradeOfName(std::string_view name) {
  // A grade left out of this list is never found by name. Matching is exact: "kd" or an empty name
  // gives nullopt.
  for (RodGrade grade : {RodGrade::C, RodGrade::K, RodGrade::D, RodGrade::KD}) {
    if (name == rodGradeName(grade)) return grade;
  }
  return std::nullopt;
}

}  // namespace pumpcard
