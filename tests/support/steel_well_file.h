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

/// A conventional crank-balanced unit of about 86 in of stroke (the forward
/// model scales its motion to the well's stroke), as a well file's table.
inline const std::string kPumpingUnitTable =
    "[pumping_unit]\n"
    "beam_front_in = 111\n"
    "beam_back_in = 96.05\n"
    "crank_offset_in = 96\n"
    "crank_to_saddle_in = 151.34\n"
    "pitman_in = 114\n"
    "crank_radius_in = 37\n"
    "rotation = \"counterclockwise\"\n";

}  // namespace pumpcard::testsupport
