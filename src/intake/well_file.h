#pragma once
// The well file: one well's rod string, fluid, pump and valve tests, and the
// card recorded on it, in TOML. Every key carries its unit in its name; the
// keys, their units, defaults and meaning are listed in docs/well-file.md.
//
//   name = "Smith 4"
//   card = "smith-4.csv"              # relative to this file
//   strokes_per_minute = 8.5          # optional when the card has times
//   stroke_length_in = 86             # optional: the card's position span
//   damping = 0.1                     # 1/s
//   plunger_diameter_in = 1.5
//   tubing_head_pressure_psi = 100
//   fluid_gravity = 1.0               # optional when standing_valve_lb is given
//   travelling_valve_lb = 8500        # each optional, 0 when not measured
//   standing_valve_lb = 5100
//   counterbalance_lb = 9000
//
//   [[rods]]                          # top to bottom
//   diameter_in = 0.875
//   length_ft = 2000
//   material = "steel"                # or "fiberglass"
//
// The forward model adds the pump depth, the pump intake pressure or the
// fluid level, the tubing and the pumping unit's geometry (all optional).
//
// A key the reader does not know is refused, so that a misspelt key does not
// silently leave its quantity at a default.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "intake/input_error.h"
#include "well/well.h"

namespace pumpcard {

/// Whether the well file must name a card that exists: `pumpcard analyse`
/// reads one; the forward model makes one and may be given a file without.
enum class CardKey { Required, Optional };

/// Reads and checks a well file. Refused, with the file, the line (where the
/// TOML reader gives one) and the key: a file that cannot be read, is larger
/// than 4 MiB, nests deeper than a well file can (a dotted key of more than
/// 9 parts, tables or arrays more than 8 deep: refused before the TOML
/// reader descends into it) or is not TOML; an unknown key (with the nearest
/// known one when one is near); a missing key; a value of the wrong type, not
/// finite, or outside what any well can have (the bounds of docs/well-file.md:
/// a plunger of 0.5 to 10 in, a rod string of at most 20000 ft, a valve test
/// or counterbalance of 0 to 32767 lb, ...); an unknown
/// material; no rod section; no fluid gravity when the standing valve test is
/// 0; both the pump intake pressure and the fluid level; one tubing diameter
/// without the other or an inside diameter not below the outside one; and,
/// with CardKey::Required, no card key or no file at the card's path.
/// Valve tests and counterbalance are whole pounds: a fraction is rounded to
/// the nearest, halves to the even one. Warned: a steel section whose
/// diameter is none of the standard sizes, which the analysis weighs from the
/// density of steel, without couplings.
InputReading<Well> readWellFile(const std::filesystem::path& file, CardKey cardKey = CardKey::Required);

/// The text of a material as the well file writes it: "steel", "fiberglass".
const char* rodMaterialName(RodMaterial material);

}  // namespace pumpcard
