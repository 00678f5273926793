#pragma once
// The rod string: sections from the polished rod down to the pump, their
// material constants, weights and stiffness, and the totals of the string.

#include "base/analysis_state.h"
#include "base/devices.h"
#include "base/print_items.h"
#include <vector>

#include "well/rod_properties.h"
#include "well/well.h"

namespace pumpcard {

/// The rod type codes of the rod table.
inline constexpr int16_t kSteel = 1;
inline constexpr int16_t kFiberglass = 2;

/// Opens the "Rod String Data" block and sizes the rod tables for
/// `sectionCount` sections (at least 1), the total length 0.
void beginRodString(ReportPrinter& printer, AnalysisState& state, int16_t sectionCount);

/// Section `i` as entered: its diameter, its length in feet (added to the
/// total length in feet and kept in inches) and its type code.
void storeRodSection(AnalysisState& state, int i, float diameterIn, float lengthFt, int16_t type);

/// The report lines of section `i`.
void printRodSection(ReportPrinter& printer, const AnalysisState& state, int i);

/// Closes the block, sets the shared constants of the later computations
/// (the stored π, RES, the minimum remainder) and computes the rod
/// properties.
void endRodString(ReportPrinter& printer, AnalysisState& state);

/// The rod string dialogue and its "Rod String Data" report block, then the
/// shared constants of the later computations (π, RES, the minimum
/// remainder) and the rod properties. A section count below 1 or a rod type
/// other than 1 or 2 is refused with "bad input" and asked again.
void enterRodString(Devices& devices, AnalysisState& state);

/// The rod string of a well record with its report block, each diameter
/// and length stored as the dialogue stores it typed: at most 32767 sections,
/// at least one.
void enterRodStringOf(ReportPrinter& printer, AnalysisState& state, const std::vector<RodSection>& rods);

/// The rod table of the state (sections 1..SectionCount), and the
/// properties computeRodProperties left in it, as the typed functions of
/// well/rod_properties.h take them.
std::vector<RodEntry> rodEntriesOf(const AnalysisState& state);
RodProperties rodPropertiesOf(const AnalysisState& state);

/// Elastic modulus, wave speed, unit weight, stiffness and weight of every
/// section, then the total weight and volume of the string, from the
/// diameters, lengths (inches) and types entered and from `Pi`.
void computeRodProperties(AnalysisState& state);

/// Whether a steel rod of this diameter has its weight in the rod table
/// (0.5 to 1.25 in by eighths, and the 1.5 in sinker bar).
bool isStandardSteelDiameter(float diameter);

}  // namespace pumpcard
