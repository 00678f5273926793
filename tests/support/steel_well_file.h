#pragma once
// A well file the forward model runs quickly, for the tests of the files
// and the command built on it.

#include <string>

namespace pumpcard::testsupport {

/// 3000 ft of 1 in steel (2.904 lb/ft from the rod table), 12 strokes of
/// 64 in, a 1.5 in plunger lifting water from 300 psi at the intake against
/// 100 psi at the tubing head; a damping of 0.3/s settles it in a dozen
/// strokes.
inline const std::string kSteelWellFile =
    "name = \"Steel 1\"\n"
    "strokes_per_minute = 12\n"
    "stroke_length_in = 64\n"
    "damping = 0.3\n"
    "plunger_diameter_in = 1.5\n"
    "tubing_head_pressure_psi = 100\n"
    "fluid_gravity = 1\n"
    "pump_intake_pressure_psi = 300\n"
    "[[rods]]\n"
    "diameter_in = 1\n"
    "length_ft = 3000\n"
    "material = \"steel\"\n";

}  // namespace pumpcard::testsupport
