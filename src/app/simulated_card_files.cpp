/*
 * Turns a well file and a pump condition into the texts of three files: a surface card as CSV, a
 * well file that goes with it and a JSON record of the pump behind it. Control runs through
 * simulateWellFile, which reads the source well, lets simulatedWellOf refuse what the forward
 * model cannot use, runs the model and only then builds the texts, from one SimulationRun and one
 * SimulatedCard. The text builders read several optional keys of the well without testing them, so
 * they depend on those checks having passed. One table of conditions serves both reading an
 * argument and writing it back. No file is written here: texts, warnings and failures are handed
 * back to the caller.
 */
#include "app/simulated_card_files.h"

#include <array>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include "intake/card_file.h"
#include "intake/stroke.h"
#include "base/nearest_name.h"
#include "base/arithmetic.h"
#include "base/decimal_text.h"
#include "base/fault.h"
#include "forward/polished_rod_motion.h"
#include "well/rod_string.h"

namespace pumpcard {
namespace {

/// Each condition: its kind, its name on the command line and the name of
/// its value in the usage (none for a condition without one).
struct ConditionForm {
  PumpConditionKind kind;
  const char* name;
  // Null also serves as the flag for "takes no value": pumpConditionHasValue and readPumpCondition
  // decide by it.
  const char* valueName;
};

// A new kind needs a row here and the count raised with it; a count above the rows given would
// leave null names, which the comparisons in readPumpCondition cannot take. Its range belongs in
// valueRangeError and its spelling in kConditionList.
constexpr std::array<ConditionForm, 11> kConditionForms{{
    {PumpConditionKind::Full, "full", nullptr},
    {PumpConditionKind::FluidPound, "fluid_pound", "FILLAGE"},
    {PumpConditionKind::Gas, "gas", "FRACTION"},
    {PumpConditionKind::TravellingValveLeak, "tv_leak", "RATE"},
    {PumpConditionKind::StandingValveLeak, "sv_leak", "RATE"},
    {PumpConditionKind::Unanchored, "unanchored", nullptr},
    {PumpConditionKind::TagDown, "tag_down", "IN"},
    {PumpConditionKind::WornBarrel, "worn_barrel", "SHARE"},
    {PumpConditionKind::GasLock, "gas_lock", nullptr},
    {PumpConditionKind::RodPart, "rod_part", "FT"},
    {PumpConditionKind::TagUp, "pump_tag_up", "IN"},
}};

// Kept by hand beside the table and used in messages only, so parsing does not notice when the two
// differ.
constexpr const char* kConditionList =
    "full, fluid_pound:FILLAGE, gas:FRACTION, tv_leak:RATE, sv_leak:RATE, unanchored, tag_down:IN, "
    "worn_barrel:SHARE, gas_lock, rod_part:FT or pump_tag_up:IN";

const ConditionForm& formOf(PumpConditionKind kind) {
  for (const ConditionForm& form : kConditionForms) {
    if (form.kind == kind) return form;
  }
  // Reached only by a kind without a row, which would then be named "full".
  return kConditionForms[0];
}

/// Why a value is out of its condition's range, or nothing when it is in it.
std::optional<std::string> valueRangeError(PumpConditionKind kind, double value) {
  // There is no default case: the kinds without a value are listed at the end, so a compiler that
  // warns of unhandled enumerators points at a newly added kind.
  switch (kind) {
    case PumpConditionKind::FluidPound:
      // The ranges are written as negated conditions so that a NaN, for which each comparison is
      // false, is refused too. A fillage of 1 passes and 0 does not; for the shares below it is
      // the other way round.
      if (!(value > 0 && value <= 1)) return "the fillage must be above 0 and at most 1";
      break;
    case PumpConditionKind::Gas:
      if (!(value >= 0 && value < 1)) return "the gas fraction must be 0 or more and below 1";
      break;
    case PumpConditionKind::WornBarrel:
      if (!(value >= 0 && value < 1)) return "the share of the fluid load lost must be 0 or more and below 1";
      break;
    case PumpConditionKind::TravellingValveLeak:
    case PumpConditionKind::StandingValveLeak:
      if (!(value >= 0 && value < 1)) return "the leak, a share of the displacement a stroke, must be 0 or more and below 1";
      break;
    case PumpConditionKind::TagDown:
      // This bound holds for whatever well is simulated; simulatedWellOf compares the tag with the
      // stroke of the well at hand once that is read.
      if (!(value > 0 && value < kLongestStrokeIn)) {
        return "the tag, inches before the bottom of the stroke, must be above 0 and below " +
               figureText(kLongestStrokeIn) + ", the longest stroke";
      }
      break;
    case PumpConditionKind::TagUp:
      // No upper bound is set here: simulatedWellOf later refuses a tag that is not below the
      // well's stroke.
      if (!(value > 0)) return "the tag, inches before the top of the stroke, must be above 0";
      break;
    case PumpConditionKind::RodPart:
      // Only the sign can be judged here, since the rod string is not known while the argument is
      // read.
      if (!(value > 0)) return "the depth of the break, feet, must be above 0";
      break;
    case PumpConditionKind::Full:
    case PumpConditionKind::Unanchored:
    case PumpConditionKind::GasLock:
      break;
  }
  return std::nullopt;
}

// Streaming a toml::value writes the string with its quotes and escapes, so a well name that holds
// a quote or a backslash still gives valid TOML.
std::string quotedToml(const std::string& text) {
  std::ostringstream quoted;
  quoted << toml::value<std::string>(text);
  return quoted.str();
}

/// A test load as the analysis holds it, whole pounds in 16 bits; nothing
/// when it does not fit.
std::optional<long> wholePounds(double pounds) {
  const long double rounded = roundHalfEven(pounds);
  // The range is tested after rounding, so 32767.4 lb still fits as 32767 while 32768 lb does not.
  // A NaN fails the test as well, which keeps the cast below within what a long can hold.
  if (!(rounded >= 0 && rounded <= 32767)) return std::nullopt;
  return static_cast<long>(rounded);
}

/// Writes `key = value` lines, numbers in their shortest exact text.
struct TomlLines {
  std::string text;
  void number(const char* key, double value) { text += std::string(key) + " = " + shortestDecimalText(value) + "\n"; }
  void quoted(const char* key, const std::string& value) { text += std::string(key) + " = " + quotedToml(value) + "\n"; }
  void line(const std::string& line) { text += line + "\n"; }
};

// A load that does not fit becomes a comment line instead of a key. The well file stays valid
// TOML, the other loads are still written, and a reader of the file sees which figure was dropped:
// 40000 lb, for example, gives a line starting with "#".
void writeTestLoad(TomlLines& lines, const char* key, double pounds) {
  if (const std::optional<long> whole = wholePounds(pounds)) {
    lines.line(std::string(key) + " = " + std::to_string(*whole));
  } else {
    lines.line("# " + std::string(key) + " left out: " + figureText(pounds, 6) +
               " lb does not fit the analysis' whole pounds, 0 to 32767 lb");
  }
}

/// A section's strength keys as the source gave them, for the loading.
void writeRodStrength(TomlLines& lines, const RodStrength& strength) {
  // Keys the source did not give are not made up: the optional ones are written only when present,
  // and a service factor of 1 is left out.
  if (strength.grade) lines.quoted("grade", rodGradeName(*strength.grade));
  if (strength.tensileStrengthPsi) lines.number("tensile_strength_psi", *strength.tensileStrengthPsi);
  if (strength.serviceFactor != 1) lines.number("service_factor", strength.serviceFactor);
  if (strength.allowableStressPsi) lines.number("allowable_stress_psi", *strength.allowableStressPsi);
}

// Starting from array() makes an empty vector come out as [] in the JSON; a default-constructed
// value would be written as null.
nlohmann::ordered_json numberArray(const std::vector<double>& values) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (double value : values) array.push_back(value);
  return array;
}

// The record is left unset and the line is 0, as no line of the file is singled out; the key,
// which may be empty, tells the user where to look.
InputReading<Well> refused(const std::filesystem::path& file, std::string key, std::string message) {
  InputReading<Well> reading;
  reading.error = {file, 0, std::move(key), std::move(message)};
  return reading;
}

}  // namespace

const char* pumpConditionName(PumpConditionKind kind) { return formOf(kind).name; }

bool pumpConditionHasValue(PumpConditionKind kind) { return formOf(kind).valueName != nullptr; }

// Gives the form readPumpCondition accepts, such as "fluid_pound:0.6" or plain "full". The well
// file, the truth and the error messages share it, so a condition can be copied from them back to
// the command line.
std::string pumpConditionText(const SimulatedCondition& condition) {
  std::string text = pumpConditionName(condition.kind);
  if (pumpConditionHasValue(condition.kind)) text.append(":").append(shortestDecimalText(condition.value));
  return text;
}

// Splits the text at its first colon, looks the name up in the table, then checks the value's
// presence, form and range in that order, so the message names the first thing wrong. The error
// key is set at the start and holds for each early return; the record is set only on success.
InputReading<SimulatedCondition> readPumpCondition(std::string_view text) {
  InputReading<SimulatedCondition> reading;
  reading.error.key = "--condition";
  const std::size_t colon = text.find(':');
  // Without a colon, find gives npos and substr takes the whole text: "full" gives "full", and
  // "gas:0.3" gives "gas".
  const std::string_view name = text.substr(0, colon);
  const ConditionForm* form = nullptr;
  for (const ConditionForm& candidate : kConditionForms) {
    if (name == candidate.name) form = &candidate;
  }
  // Tested ahead of the unknown name, because an empty text matches no row and would otherwise be
  // reported as an unknown condition "".
  if (text.empty()) {
    reading.error.message = std::string("no pump condition (expected ") + kConditionList + ")";
    return reading;
  }
  if (!form) {
    std::vector<std::string_view> names;
    for (const ConditionForm& candidate : kConditionForms) names.push_back(candidate.name);
    // The suggestion is left out of the message when no name is near enough to offer.
    const std::optional<std::string_view> meant = nearestName(name, names);
    reading.error.message = "unknown pump condition \"" + echoText(name) + "\"" +
                    (meant ? ": did you mean \"" + std::string(*meant) + "\"?" : "") + " (expected " +
                    kConditionList + ")";
    return reading;
  }
  const std::string usage = form->valueName ? std::string(form->name) + ":" + form->valueName : form->name;
  if (!form->valueName) {
    // The colon alone is enough to refuse, so "full:" is an error just as "full:1" is.
    if (colon != std::string_view::npos) {
      reading.error.message = std::string(form->name) + " takes no value, found \"" + echoText(text) + "\"";
      return reading;
    }
    // The 0 only fills the field: pumpConditionText leaves it out and the truth file gives null in
    // its place.
    reading.record = SimulatedCondition{form->kind, 0};
    return reading;
  }
  // The second test catches "gas:", where the colon is the last character, so the value text taken
  // below holds at least one character.
  if (colon == std::string_view::npos || colon + 1 == text.size()) {
    reading.error.message = std::string(form->name) + " needs its value: " + usage;
    return reading;
  }
  // Only the first colon splits, so for "gas:0.3:1" the whole of "0.3:1" is handed on as the
  // value.
  const std::string_view valueText = text.substr(colon + 1);
  const std::optional<double> value = decimalField(valueText);
  if (!value) {
    reading.error.message = "\"" + echoText(valueText) + "\" is not a finite decimal number (" + usage + ")";
    return reading;
  }
  // A well-formed number can still fail here: "gas:1" is refused, as a gas fraction must stay
  // below 1, while "fluid_pound:1" passes.
  if (const std::optional<std::string> error = valueRangeError(form->kind, *value)) {
    reading.error.message = std::string(form->name) + ": " + *error + ", found " + figureText(*value);
    return reading;
  }
  reading.record = SimulatedCondition{form->kind, *value};
  return reading;
}

// The missing keys are tested first because the steps after them read those optionals directly:
// the stroke for the tag, the stroke and speed for the motion. The first failed check decides the
// message, and its key is the one the user has to change.
InputReading<Well> simulatedWellOf(const Well& source, const std::filesystem::path& file,
                                   const SimulatedCondition& condition) {
  if (!source.strokesPerMinute) {
    return refused(file, "strokes_per_minute", "missing key: the forward model needs the pumping speed to make the card");
  }
  if (!source.strokeLengthIn) {
    return refused(file, "stroke_length_in", "missing key: the forward model needs the stroke length to make the card");
  }
  // The source leaves the damping to be found from a card, and here there is none yet: the card is
  // what is being made.
  if (source.dampingFromCard) {
    return refused(file, "damping",
                   "missing key: the forward model needs the damping to make the card (it finds it from a card "
                   "only when it analyses one)");
  }
  if (!source.fluidGravity) {
    return refused(file, "fluid_gravity",
                   "missing key: the forward model needs the fluid gravity (it does not calculate it from "
                   "standing_valve_lb)");
  }
  const bool tags = condition.kind == PumpConditionKind::TagDown || condition.kind == PumpConditionKind::TagUp;
  // The comparison is strict: with a stroke of 100 in, a tag of 100 in is refused and one of 99.9
  // in passes. The key stays empty because the figure at odds came from the command line, not from
  // the file.
  if (tags && !(condition.value < *source.strokeLengthIn)) {
    return refused(file, "",
                   "--condition " + pumpConditionText(condition) + ": the tag does not lie within the stroke of " +
                       figureText(*source.strokeLengthIn) + " in (stroke_length_in): give a tag below " +
                       figureText(*source.strokeLengthIn) + " in");
  }

  const Well& well = source;
  if (const std::optional<PumpingUnit>& unit = well.pumpingUnit) {
    // The speed and stroke are above 0 (the reader saw to it), so a motion
    // the unit cannot make is its linkage's fault.
    try {
      // Called only to see whether it throws; a result is not kept. Trying it here lets the
      // message name pumping_unit rather than report a general failure of the model.
      makePolishedRodMotion(*well.strokeLengthIn, *well.strokesPerMinute, unit);
    } catch (const Fault& fault) {
      return refused(file, "pumping_unit", "a linkage that cannot turn: " + fault.detail);
    }
  }

  const PumpPressures pressures = pumpPressures(well);
  // Equal pressures are refused too, since the pump would have no difference to lift against; the
  // negated form also refuses a NaN.
  if (!(pressures.intakePsi < pressures.dischargePsi)) {
    // Blames the key the intake pressure rests on: the pressure itself if the source gives it,
    // else the fluid level, else the casing pressure.
    const char* key = source.pumpIntakePressurePsi ? "pump_intake_pressure_psi"
                      : source.fluidLevelFt        ? "fluid_level_ft"
                                                   : "casing_pressure_psi";
    return refused(file, key,
                   "the pump intake pressure, " + figureText(pressures.intakePsi, 6) +
                       " psi, is not below the discharge pressure, " + figureText(pressures.dischargePsi, 6) +
                       " psi (the tubing head pressure and the fluid column to the pump): the pump would lift "
                       "nothing");
  }
  InputReading<Well> reading;
  // The well is passed on as it was read. The condition is not worked into it; it travels beside
  // it in SimulationRun.
  reading.record = well;
  return reading;
}

// Worked from the rod weight and fluid load, not from the simulated pump loads. With rods of 8000
// lb and a fluid load of 4000 lb, the standing valve test is 8000, the travelling valve test 12000
// and the counterbalance 10000.
SoundValveTests soundValveTests(const SimulatedCard& card) {
  SoundValveTests tests;
  tests.standingValveLb = card.buoyantRodWeightLb;
  tests.travellingValveLb = card.buoyantRodWeightLb + card.fluidLoadLb;
  tests.counterbalanceLb = card.buoyantRodWeightLb + card.fluidLoadLb / 2;
  return tests;
}

std::string simulatedCardCsv(const SimulatedCard& card) {
  std::string text = "time,position,load\n";
  // The count of times sets the rows, so the position and load vectors must be at least as long.
  for (std::size_t i = 0; i < card.time.size(); ++i) {
    text += shortestDecimalText(card.time[i]) + "," + shortestDecimalText(card.surfacePosition[i]) + "," +
            shortestDecimalText(card.surfaceLoad[i]) + "\n";
  }
  return text;
}

// The speed, stroke and fluid gravity must be set, as simulatedWellOf makes sure; they are read
// without a test. The order of the lines matters as well: in TOML a key belongs to the last table
// header above it, so the top-level keys must all come before the first [[rods]].
std::string simulatedWellFileText(const SimulationRun& run, const SimulatedCard& card) {
  const Well& well = run.well;
  const std::string condition = pumpConditionText(run.condition);
  TomlLines lines;
  // Only the file name is written, without its directory.
  lines.line("# Simulated by pumpcard simulate from " + run.sourceWellFile.filename().string() +
             ", pump condition " + condition + ".");
  lines.line("# The valve tests and the counterbalance are those of a sound pump on this well:");
  lines.line("# the standing valve holds the rods in the fluid, the travelling valve those and");
  lines.line("# the fluid load on the plunger, the counterbalance the rods and half the fluid load.");
  lines.line("");
  lines.quoted("name", well.name + " (simulated " + condition + ")");
  lines.quoted("card", run.cardFileName);
  lines.number("strokes_per_minute", *well.strokesPerMinute);
  lines.number("stroke_length_in", *well.strokeLengthIn);
  lines.number("damping", well.damping);
  lines.number("plunger_diameter_in", well.plungerDiameterIn);
  lines.number("tubing_head_pressure_psi", well.tubingHeadPressurePsi);
  lines.number("fluid_gravity", *well.fluidGravity);
  const SoundValveTests tests = soundValveTests(card);
  writeTestLoad(lines, "travelling_valve_lb", tests.travellingValveLb);
  writeTestLoad(lines, "standing_valve_lb", tests.standingValveLb);
  writeTestLoad(lines, "counterbalance_lb", tests.counterbalanceLb);
  if (well.casingPressurePsi) lines.number("casing_pressure_psi", *well.casingPressurePsi);
  lines.line("");
  lines.line("# The forward model's keys.");
  lines.number("pump_depth_ft", card.pumpDepthFt);
  // One of the two keys is written. A source with a fluid level keeps it; otherwise the intake
  // pressure the card was made with is stated outright, even if the source gave neither key.
  if (well.fluidLevelFt) {
    lines.number("fluid_level_ft", *well.fluidLevelFt);
  } else {
    lines.number("pump_intake_pressure_psi", card.pumpIntakePressurePsi);
  }
  // The unanchored condition overrides the well: a source with anchored tubing still gets
  // "tubing_anchored = false", to agree with the pump that was simulated.
  const bool anchored = well.tubingAnchored && run.condition.kind != PumpConditionKind::Unanchored;
  lines.line(std::string("tubing_anchored = ") + (anchored ? "true" : "false"));
  // Sizes the source left out are written with their defaults, so the new file states them
  // explicitly.
  lines.number("tubing_od_in", well.tubingOdIn.value_or(kDefaultTubingOdIn));
  lines.number("tubing_id_in", well.tubingIdIn.value_or(kDefaultTubingIdIn));
  for (std::size_t j = 0; j < well.rods.size(); ++j) {
    const RodSection& rod = well.rods[j];
    lines.line("");
    // Each header opens a further element of the array, so the sections keep the order they have
    // in the well.
    lines.line("[[rods]]");
    lines.number("diameter_in", rod.diameterIn);
    lines.number("length_ft", rod.lengthFt);
    lines.quoted("material", rodMaterialName(rod.material));
    // Strengths are matched to sections by index, and the list may be shorter than the rods; a
    // section past its end gets no strength keys.
    if (j < well.rodStrengths.size()) writeRodStrength(lines, well.rodStrengths[j]);
  }
  if (const std::optional<PumpingUnit>& unit = well.pumpingUnit) {
    lines.line("");
    lines.line("[pumping_unit]");
    lines.number("beam_front_in", unit->beamFrontIn);
    lines.number("beam_back_in", unit->beamBackIn);
    lines.number("crank_offset_in", unit->crankOffsetIn);
    lines.number("crank_to_saddle_in", unit->crankToSaddleIn);
    lines.number("pitman_in", unit->pitmanIn);
    lines.number("crank_radius_in", unit->crankRadiusIn);
    lines.quoted("rotation", unit->rotation == CrankRotation::Clockwise ? "clockwise" : "counterclockwise");
    // The ratings are keys of the [pumping_unit] table, so they are written only for a well that
    // has a unit. A phase of 0 is left out.
    const UnitRatings& ratings = well.unitRatings;
    if (ratings.structuralUnbalanceLb) lines.number("structural_unbalance_lb", *ratings.structuralUnbalanceLb);
    if (ratings.counterbalanceMomentInLb) lines.number("counterbalance_moment_in_lb", *ratings.counterbalanceMomentInLb);
    if (ratings.counterbalancePhaseDeg != 0) lines.number("counterbalance_phase_deg", ratings.counterbalancePhaseDeg);
    if (ratings.gearboxRatingInLb) lines.number("gearbox_rating_in_lb", *ratings.gearboxRatingInLb);
    if (ratings.structureRatingLb) lines.number("structure_rating_lb", *ratings.structureRatingLb);
  }
  return lines.text;
}

// The ordered JSON type keeps keys in the order they are assigned, so moving a line here moves it
// in the file. It needs the same optional keys set as the well file text does.
std::string simulatedTruthJson(const SimulationRun& run, const SimulatedCard& card) {
  using Json = nlohmann::ordered_json;
  const Well& well = run.well;
  Json truth;
  truth["well"] = well.name;
  truth["condition"] = {
      {"name", pumpConditionName(run.condition.kind)},
      {"value", pumpConditionHasValue(run.condition.kind) ? Json(run.condition.value) : Json(nullptr)},
      {"text", pumpConditionText(run.condition)},
  };
  truth["settled"] = card.repeated;
  truth["strokes_per_minute"] = *well.strokesPerMinute;
  truth["stroke_length_in"] = *well.strokeLengthIn;
  truth["motion"] = well.pumpingUnit ? "crank" : "harmonic";
  // The times are the same vector the CSV uses, so sample i here and row i there belong to the
  // same moment: one at the pump, the other at the surface.
  truth["pump_card"] = {
      {"time_s", numberArray(card.time)},
      {"plunger_position_in", numberArray(card.pumpPosition)},
      {"pump_load_lb", numberArray(card.pumpLoad)},
  };
  truth["fillage"] = card.fillage;
  truth["fluid_load_lb"] = card.fluidLoadLb;
  truth["buoyant_rod_weight_lb"] = card.buoyantRodWeightLb;
  truth["static_rod_stretch_in"] = card.staticRodStretchIn;
  truth["pump_depth_ft"] = card.pumpDepthFt;
  truth["pump_intake_pressure_psi"] = card.pumpIntakePressurePsi;
  truth["pump_discharge_pressure_psi"] = card.pumpDischargePressurePsi;
  truth["gross_plunger_stroke_in"] = card.grossPlungerStrokeIn;
  truth["plunger_stroke_in_barrel_in"] = card.plungerStrokeInBarrelIn;
  truth["net_plunger_stroke_in"] = card.netPlungerStrokeIn;
  truth["rod_stretch_in"] = card.rodStretchIn;
  truth["tubing_stretch_in"] = card.tubingStretchIn;
  truth["convergence"] = {
      {"strokes_run", card.strokesRun},
      {"final_change_lb", card.finalChangeLb},
      {"repeat_lb", run.options.repeatLb},
      {"repeated", card.repeated},
  };
  truth["friction"] = {
      {"plunger_lb", run.options.plungerFrictionLb},
      {"rod_lb_per_ft", run.options.rodFrictionLbPerFt},
  };
  truth["rods_above_break_lb"] = card.rodsAboveBreakLb;
  // What the polished rod puts in over a stroke leaves through the pump (its
  // card holds the plunger's friction), the damping and the rods' friction;
  // the imbalance is the share of it unaccounted for.
  const double imbalance = card.polishedRodWorkInLb != 0
                               ? (card.polishedRodWorkInLb - card.pumpWorkInLb - card.dampingLossInLb -
                                  card.rodFrictionLossInLb) /
                                     card.polishedRodWorkInLb
                               : 0;
  // With 100000 in-lb put in, 70000 through the pump, 25000 lost to damping and 4000 to rod
  // friction, the imbalance is 1000 / 100000 = 0.01. The plunger friction is listed but not
  // subtracted, as the pump work already includes it. When no work is put in, the imbalance is
  // given as 0 to avoid dividing by zero.
  truth["energy"] = {
      {"polished_rod_work_in_lb", card.polishedRodWorkInLb},
      {"pump_work_in_lb", card.pumpWorkInLb},
      {"damping_loss_in_lb", card.dampingLossInLb},
      {"rod_friction_loss_in_lb", card.rodFrictionLossInLb},
      {"plunger_friction_loss_in_lb", card.plungerFrictionLossInLb},
      {"imbalance", imbalance},
  };
  truth["march"] = {
      {"time_step_s", card.timeStep},
      {"steps_per_stroke", card.stepsPerStroke},
      {"nodes", card.nodes},
  };
  if (const std::optional<CardNoise>& noise = run.options.noise) {
    truth["noise"] = {{"load_lb", noise->loadLb}, {"position_in", noise->positionIn}, {"seed", noise->seed}};
  } else {
    // An explicit null keeps the key in the file, so a card without noise is stated as such.
    truth["noise"] = nullptr;
  }
  return truth.dump(2) + "\n";
}

// Each early return sets the failure and leaves the files unset, so a caller can tell by either
// whether there is something to write. The card's file name is not opened here; it only goes into
// the new well file.
WellSimulation simulateWellFile(const std::filesystem::path& wellFile, const SimulatedCondition& condition,
                                const SimulationOptions& options, const std::string& cardFileName,
                                UnsettledCard unsettled) {
  WellSimulation simulation;
  InputReading<Well> source = readWellFile(wellFile, CardKey::Optional);
  // Copied ahead of the check, so the warnings reach the caller even when the reading failed.
  simulation.warnings = source.warnings;
  if (!source.ok()) {
    simulation.failure = inputErrorText(source.error);
    return simulation;
  }
  InputReading<Well> well = simulatedWellOf(*source.record, wellFile, condition);
  if (!well.ok()) {
    simulation.failure = inputErrorText(well.error);
    return simulation;
  }
  // The checked well is moved into the run, so from here on it must be read through run.well. The
  // options are copied in too, which lets the texts state the settings the card was made with.
  const SimulationRun run{wellFile, std::move(*well.record), condition, options, cardFileName};
  try {
    simulation.card = simulateWell(run.well, run.condition, options);
  } catch (const Fault& fault) {
    // The fault's own detail is preferred; the general message for the fault stands in when the
    // detail is empty.
    simulation.failure = inputErrorText(
        {wellFile, 0, "",
         "the forward model cannot simulate this well: " + (fault.detail.empty() ? faultMessage(fault) : fault.detail)});
    return simulation;
  }
  const SimulatedCard& card = *simulation.card;
  // The last stroke still differed from the one before by more than the repeat limit. The card
  // stays in the result even when it is refused, but without file texts.
  if (!card.repeated) {
    const std::string notRepeated = wellFile.string() + ": the card did not repeat in " +
                                    std::to_string(card.strokesRun) + " strokes: the last stroke still changed by " +
                                    figureText(card.finalChangeLb, 4) + " lb (the card repeats within " +
                                    figureText(options.repeatLb, 4) + " lb)";
    if (unsettled == UnsettledCard::Refused) {
      simulation.failure = notRepeated + "; nothing written (--keep-unsettled writes it, marked unsettled)";
      return simulation;
    }
    // The "settled" and "repeated" entries of the truth come out false for such a card.
    simulation.warnings.push_back(notRepeated + "; written as asked, marked unsettled in its truth file");
  }
  // Built last and from the same run and card, so the three texts agree with one another on the
  // well, the condition and the loads.
  simulation.files = SimulatedCardFiles{simulatedCardCsv(card), simulatedWellFileText(run, card),
                                        simulatedTruthJson(run, card)};
  return simulation;
}

}  // namespace pumpcard
