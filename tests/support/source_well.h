#pragma once
// The well file a test simulates a card from: a rod string and the pump's
// motion, with the fluid, damping and pressures the digital-path tests share.

#include <cstdio>
#include <string>
#include <vector>

namespace pumpcard::testsupport {

/// A rod section in the well file.
struct SourceRod {
  double diameterIn;
  double lengthFt;
  const char* material;
};

inline const std::vector<SourceRod> kShallowString = {{0.875, 3000, "steel"}};
inline const std::vector<SourceRod> kMiddleTaper = {{1.0, 1700, "steel"}, {0.875, 1900, "steel"}, {0.75, 2400, "steel"}};
inline const std::vector<SourceRod> kDeepTaper = {{1.0, 2600, "steel"}, {0.875, 2900, "steel"}, {0.75, 3500, "steel"}};
inline const std::vector<SourceRod> kFiberglassOverSteel = {{1.0, 4500, "fiberglass"}, {1.5, 1500, "steel"}};

inline std::string sourceWellText(const char* name, const std::vector<SourceRod>& rods, double strokesPerMinute,
                                  double strokeLengthIn, double plungerDiameterIn) {
  char head[512];
  std::snprintf(head, sizeof head,
                "name = \"%s\"\n"
                "strokes_per_minute = %g\n"
                "stroke_length_in = %g\n"
                "damping = 0.1\n"
                "plunger_diameter_in = %g\n"
                "tubing_head_pressure_psi = 100\n"
                "fluid_gravity = 0.95\n"
                "pump_intake_pressure_psi = 150\n",
                name, strokesPerMinute, strokeLengthIn, plungerDiameterIn);
  std::string text = head;
  for (const SourceRod& rod : rods) {
    char section[160];
    std::snprintf(section, sizeof section, "[[rods]]\ndiameter_in = %g\nlength_ft = %g\nmaterial = \"%s\"\n",
                  rod.diameterIn, rod.lengthFt, rod.material);
    text += section;
  }
  return text;
}

}  // namespace pumpcard::testsupport
