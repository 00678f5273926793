#pragma once
// The files of a simulated card: the forward model run on a well file for a
// pump condition given as text, and what it leaves for the engineer and for
// `pumpcard analyse`: the surface card (CSV), a well file that names it, and
// the truth of the pump (JSON), against which an analysis and a diagnosis of
// the card can be judged.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/input_error.h"
#include "intake/well_file.h"
#include "forward/forward_model.h"

namespace pumpcard {

/// Reads a condition as the command line writes it: `full`, `unanchored`,
/// `fluid_pound:FILLAGE` (0 < FILLAGE ≤ 1), `gas:FRACTION`, `tv_leak:RATE`,
/// `sv_leak:RATE` (each 0 ≤ value < 1) or `tag_down:IN` (> 0; that it lies
/// within the stroke is the well's to say). A value is a finite decimal
/// number filling the text after the colon ("fluid_pound:0.6"). A text that
/// is none is refused at the key "--condition", with no file.
InputReading<SimulatedCondition> readPumpCondition(std::string_view text);

/// The condition's name on the command line: "fluid_pound".
const char* pumpConditionName(PumpConditionKind kind);

/// Whether the condition carries a value after its name.
bool pumpConditionHasValue(PumpConditionKind kind);

/// The condition as text that reads back as the same condition: "full",
/// "fluid_pound:0.6", the value in its shortest exact form.
std::string pumpConditionText(const SimulatedCondition& condition);

/// The well the forward model runs, from a well file (read with
/// CardKey::Optional at `file`) and a condition. Refused, naming the file and
/// the key: no strokes_per_minute or stroke_length_in (the model makes the
/// card, so it needs both), no fluid_gravity, a tag_down not within the stroke, a
/// pumping unit whose linkage cannot turn through the whole stroke, and a
/// pump intake pressure not below the discharge pressure.
InputReading<Well> simulatedWellOf(const Well& wellFile, const std::filesystem::path& file,
                                   const SimulatedCondition& condition);

/// The valve tests and counterbalance a sound pump shows on this well, in
/// pounds: the standing valve holds the fluid, so the rods hang in it
/// (TotalRodWeight − BuoyancyForce, as the analysis weighs them); the
/// travelling valve holds the fluid column on the plunger as well, the fluid
/// load (P_discharge − P_intake) × plunger area; the counterbalance that
/// balances the unit carries the rods and half the fluid load.
struct SoundValveTests {
  double standingValveLb = 0;
  double travellingValveLb = 0;
  double counterbalanceLb = 0;
};
SoundValveTests soundValveTests(const SimulatedCard& card);

/// The card as `pumpcard analyse` reads it: a `time,position,load` header,
/// then one line a point, seconds from the bottom of the stroke, inches above
/// it and pounds, each in its shortest exact text.
std::string simulatedCardCsv(const SimulatedCard& card);

/// The three files of one simulated card, as text.
struct SimulatedCardFiles {
  std::string card;       ///< CSV, as simulatedCardCsv
  std::string wellFile;   ///< TOML for `pumpcard analyse`, naming the card
  std::string truth;      ///< JSON, the true pump card and the model's figures
};

/// What the forward model was asked, for the files that record it.
struct SimulationRun {
  std::filesystem::path sourceWellFile;  ///< its file name goes into the written well file's heading
  Well well;                             ///< as read and simulated
  SimulatedCondition condition;
  SimulationOptions options;
  std::string cardFileName;              ///< the card's file name, which the written well file names
};

/// The written well file: the source's name (with the condition), the card
/// by its file name, the same rods, fluid, damping, pump, speed and stroke,
/// the valve tests and counterbalance of a sound pump (whole pounds; a test
/// outside -32768..32767 lb is left out, as not measured, and a comment says
/// why) and the forward model's keys, so that it can be simulated again.
/// The tubing is written as unanchored when the condition frees it.
std::string simulatedWellFileText(const SimulationRun& run, const SimulatedCard& card);

/// The truth of the pump as JSON: the true pump card (time, plunger
/// position, pump load), fillage, fluid load, pump depth and pressures,
/// gross and net plunger stroke, the condition and its value, the
/// convergence of the march (whether it settled, strokes run, final
/// change) and the energy
/// balance of the stroke; every length in inches, load in pounds, pressure
/// in psi, work in inch-pounds.
std::string simulatedTruthJson(const SimulationRun& run, const SimulatedCard& card);

/// What simulating one well file gave: the three files, or the one line
/// that says why not (the file, the key when one is at fault, what is
/// wrong); and the warnings (the well file's, a card that did not repeat).
struct WellSimulation {
  std::optional<SimulatedCardFiles> files;
  std::optional<SimulatedCard> card;
  std::string failure;
  std::vector<std::string> warnings;
};

/// What becomes of a card that did not repeat within the strokes allowed:
/// not the card of the well, so no truth for an analysis to be judged by.
enum class UnsettledCard {
  Refused,  ///< no files; the failure says how far it was from repeating
  Kept,     ///< the files, the truth marked "settled": false, and a warning
};

/// Reads the well file, runs the forward model for the condition and makes
/// the three files, the written well file naming the card `cardFileName`.
/// Never throws for a bad well: a refusal of the reader or of the model is
/// the failure, and so is a card that did not settle unless it is kept.
WellSimulation simulateWellFile(const std::filesystem::path& wellFile, const SimulatedCondition& condition,
                                const SimulationOptions& options, const std::string& cardFileName,
                                UnsettledCard unsettled = UnsettledCard::Refused);

}  // namespace pumpcard
