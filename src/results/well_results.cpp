/*
 * Turns the outcome of a well's analysis into its written results: the full JSON document, a
 * summary row that can be printed as CSV or JSON, plain texts of the diagnosis and the equipment
 * loading, and SVG plots. The functions only read the outcome or the analysis, so they can be
 * called in any order. Inside the JSON writer the order does matter: a small stack of open
 * brackets supplies the commas and the indent, so every value follows its key and every open has
 * its close. Figures held as float pass through shortestOfFloat on their way to most outputs, and
 * missing or non-finite ones come out as null or as an empty field.
 */
#include "results/well_results.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "intake/input_error.h"
#include "loading/equipment_loading.h"
#include "loading/rod_loading.h"
#include "results/svg_chart.h"
#include "base/decimal_text.h"

namespace pumpcard {
namespace {

using Json = nlohmann::ordered_json;

/// result.json as it is written: straight into one text, member by member,
/// the library writing each value that is not a table at its depth (so the
/// text is the library's pretty print of the whole document, two blanks an
/// indent), the tables of numbers, most of the file, written in directly,
/// one line each.
struct JsonText {
  std::string text;
  // The adapter keeps a reference to `text` and appends to it, so the library's output and the
  // direct writes land in the same string. `text` therefore has to be declared before this member,
  // and copying is ruled out because a copy's serializer would go on writing into the original's
  // text.
  nlohmann::detail::serializer<Json> serializer{nlohmann::detail::output_adapter<char>(text), ' ',
                                                nlohmann::detail::error_handler_t::replace};
  std::vector<bool> empty;  ///< of each open object or array: no member yet
  // Room for a large document is taken at the start, which spares the string repeated moves while
  // the tables are appended.
  JsonText() { text.reserve(160 * 1024); }
  JsonText(const JsonText&) = delete;
  JsonText& operator=(const JsonText&) = delete;
};

// The number of open brackets is the depth: with an object open inside another, `empty` has two
// entries and the line starts with four blanks.
void newLineAtDepth(JsonText& out) {
  out.text += '\n';
  out.text.append(2 * out.empty.size(), ' ');
}

// Writes no comma, key or line break itself. Call key() first inside an object and element() first
// inside an array; only the outermost bracket goes without.
void open(JsonText& out, char bracket) {
  out.text += bracket;
  out.empty.push_back(true);
}

// The level is popped before the line break, so the closing bracket lines up with the line that
// opened it. A container that got no member closes on the same line, as {} or [].
void close(JsonText& out, char bracket) {
  const bool none = out.empty.back();
  out.empty.pop_back();
  if (!none) newLineAtDepth(out);
  out.text += bracket;
}

/// The next element of the open array, or the key of the open object's next member.
void element(JsonText& out) {
  // The comma is written ahead of an element, not after it, so nothing has to be taken back when
  // the container closes. The flag belongs to the innermost open bracket, and clearing it also
  // tells close() to break the line.
  if (!out.empty.back()) out.text += ',';
  out.empty.back() = false;
  newLineAtDepth(out);
}

// The name goes in without escaping, so it must be a plain key free of quotes, backslashes and
// control characters. Exactly one value has to follow, through value(), open() or a table.
void key(JsonText& out, std::string_view name) {
  element(out);
  out.text += '"';
  out.text += name;
  out.text += "\": ";
}

void value(JsonText& out, const Json& json) {
  // The arguments ask for pretty printing, non-ASCII letters kept as they are, two blanks a level
  // and the present depth as the starting indent. With three brackets open the inner lines of a
  // nested value start from six blanks, which makes them fit the text written by hand around them.
  out.serializer.dump(json, true, false, 2, static_cast<unsigned>(2 * out.empty.size()));
}

void put(JsonText& out, std::string_view name, const Json& json) {
  key(out, name);
  value(out, json);
}

/// A table as a JSON array on one line, each number in its shortest exact
/// text (0.1f is 0.1), a value that is not a number null. The numbers are
/// written into a piece of text on the stack, which joins the document
/// whenever it could not take one more.
template <typename Number>
void putTable(JsonText& out, std::string_view name, const Number* values, std::size_t count) {
  key(out, name);
  char piece[4096];
  char* at = piece;
  *at++ = '[';
  for (std::size_t i = 0; i < count; ++i) {
    // Room is checked for the separator's two characters and the longest number together, before
    // either is written, so an entry is never begun that the piece cannot hold. After a flush,
    // writing starts again at the beginning of the piece.
    if (at + 2 + kShortestTextRoom > piece + sizeof piece) {
      out.text.append(piece, static_cast<std::size_t>(at - piece));
      at = piece;
    }
    if (i != 0) {
      *at++ = ',';
      *at++ = ' ';
    }
    // JSON has no text for NaN or infinity. Writing null instead of leaving the entry out keeps
    // the tables of one card equally long, so equal positions still belong to the same point.
    if (!std::isfinite(values[i])) {
      std::memcpy(at, "null", 4);
      at += 4;
      continue;
    }
    at = writeShortestText(at, values[i]);
  }
  *at++ = ']';
  out.text.append(piece, static_cast<std::size_t>(at - piece));
}

void putTable(JsonText& out, std::string_view name, const std::vector<double>& table) {
  putTable(out, name, table.data(), table.size());
}

/// Table entries first..last of a table indexed from 1.
void putTable(JsonText& out, std::string_view name, const std::vector<float>& table, int first, int last) {
  // Entry 0 of such a table is passed over: 1 to 3 gives three numbers starting at data() + 1. A
  // last below first, as for a grid with no points, gives an empty array, not a huge unsigned
  // count.
  const std::size_t count = last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
  assert(count == 0 || static_cast<std::size_t>(last) < table.size());
  putTable(out, name, table.data() + first, count);
}

/// A figure that may be missing (or not a number) as JSON null.
Json optionalFigure(bool present, double value) { return present && std::isfinite(value) ? Json(value) : Json(); }

/// The four valve events in the order of the cycle, with their key in the
/// result file and their label on the plot.
struct NamedValveEvent {
  const char* key;
  const char* label;
  const ValveEvent* event;
};
// The entries point into `d` and copy nothing, so `d` must outlive the array. cardPlotSvg relies
// on this too, when it recognises an event by its address.
std::array<NamedValveEvent, 4> namedValveEvents(const PumpDiagnosis& d) {
  return {{{"travelling_valve_closes", "TV closes", &d.events.travellingValveCloses},
           {"standing_valve_opens", "SV opens", &d.events.standingValveOpens},
           {"standing_valve_closes", "SV closes", &d.events.standingValveCloses},
           {"travelling_valve_opens", "TV opens", &d.events.travellingValveOpens}}};
}

/// A figure of the valve-test report beside the card's, and whether they
/// differ by more than 15 % of the report's.
struct ReportedBeside {
  std::optional<double> report;
  std::optional<double> card;
  bool differs = false;
};

constexpr double kReportDifference = 0.15;

// The two figures are compared only when both are there; otherwise `differs` stays false. The
// allowed gap is measured from the report's figure: with 400 in the report it is 60, so a card
// figure of 470 differs and one of 455 does not. A gap of exactly the limit does not count as
// differing.
ReportedBeside besideReport(bool reported, double report, std::optional<double> card) {
  ReportedBeside figure;
  if (reported && std::isfinite(report)) figure.report = report;
  figure.card = card;
  if (figure.report && figure.card) {
    figure.differs = std::fabs(*figure.card - *figure.report) > kReportDifference * std::fabs(*figure.report);
  }
  return figure;
}

/// The report's flowing pressure and working fluid depth (from the valve
/// tests) beside the card's intake pressure and fluid level.
std::array<ReportedBeside, 2> reportFigures(const CardAnalysis& a) {
  const AnalysisState& s = a.state;
  // The report's figures count only when both valve loads are positive and the card was read.
  // Without either, both `report` fields stay empty and nothing is marked as differing.
  const bool reported = a.diagnosis.cardRead && s.StandingValveLoad > 0 && s.TravellingValveLoad > 0;
  // The order is fixed: callers take entry 0 as the pressure and entry 1 as the depth.
  return {besideReport(reported, shortestOfFloat(s.FlowingPressure), a.diagnosis.pumpIntakePressurePsi),
          besideReport(reported, shortestOfFloat(s.WorkingFluidDepth), a.diagnosis.fluidLevelFt)};
}

Json diagnosisJson(const CardAnalysis& a) {
  const PumpDiagnosis& d = a.diagnosis;
  Json events = Json::object();
  for (const auto& [name, label, event] : namedValveEvents(d)) {
    // `index` counts from 0 and the file's steps count from 1, so an event at index 0 is written
    // as step 1.
    events[name] = {{"step", event->index + 1}, {"position_in", event->positionIn}, {"load_lb", event->loadLb}};
  }
  Json json;
  json["card_read"] = d.cardRead;
  json["condition"] = std::string(conditionKey(d.condition));
  json["condition_confidence"] = d.confidence;
  json["reason"] = d.reason;
  // When the card could not be read, the events and the figures read off it are written as null,
  // but their keys remain. A reader of the file finds the same members either way and can tell
  // from `card_read` why they are null.
  json["valve_events"] = d.cardRead ? events : Json();
  json["gross_stroke_in"] = optionalFigure(d.cardRead, d.grossStrokeIn);
  json["net_stroke_in"] = optionalFigure(d.cardRead, d.netStrokeIn);
  json["fillage_pct"] = optionalFigure(d.cardRead, d.fillagePct);
  json["pump_efficiency_pct"] = optionalFigure(d.cardRead, d.pumpEfficiencyPct);
  json["upper_load_line_lb"] = optionalFigure(d.cardRead, d.upperLoadLineLb);
  json["lower_load_line_lb"] = optionalFigure(d.cardRead, d.lowerLoadLineLb);
  json["plunger_friction_lb"] = optionalFigure(d.cardRead, d.plungerFrictionLb);
  json["fluid_load_lb"] = optionalFigure(d.cardRead, d.fluidLoadLb);
  json["discharge_pressure_psi"] = optionalFigure(d.cardRead, d.dischargePressurePsi);
  // Both arguments are evaluated before the call, so the value needs a fallback even when it is
  // absent. The 0 never reaches the file, because the first argument then turns the figure into
  // null.
  json["pump_intake_pressure_psi"] = optionalFigure(d.pumpIntakePressurePsi.has_value(), d.pumpIntakePressurePsi.value_or(0));
  json["pump_intake_note"] = d.intakeNote.empty() ? Json() : Json(d.intakeNote);
  json["fluid_level_ft"] = optionalFigure(d.fluidLevelFt.has_value(), d.fluidLevelFt.value_or(0));
  json["fluid_level_note"] = d.fluidLevelNote.empty() ? Json() : Json(d.fluidLevelNote);
  const std::array<ReportedBeside, 2> report = reportFigures(a);
  // A `differs` member is false both when the figures agree and when one of them is missing. The
  // null beside it marks a missing report figure.
  json["report"] = {
      {"flowing_pressure_psi", optionalFigure(report[0].report.has_value(), report[0].report.value_or(0))},
      {"flowing_pressure_differs", report[0].differs},
      {"working_fluid_depth_ft", optionalFigure(report[1].report.has_value(), report[1].report.value_or(0))},
      {"working_fluid_depth_differs", report[1].differs},
  };
  json["pump_displacement_bbl_day"] = optionalFigure(d.cardRead, d.pumpDisplacementBblDay);
  json["production_bbl_day"] = optionalFigure(d.cardRead, d.productionBblDay);
  return json;
}

// A field is quoted only if it holds a comma, a quote or a line break, and each quote inside is
// doubled: 5" rod becomes "5"" rod". Other texts pass unchanged.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

/// Text safe for one line of a summary: control characters become blanks.
std::string oneLine(std::string text) {
  for (char& c : text) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there,
    // fall below 0x20 and be blanked.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}


Json optionalJson(const std::optional<double>& value) { return value && std::isfinite(*value) ? Json(*value) : Json(); }

/// "taper 2 (0.75 in steel, grade D)".
std::string taperName(const CardAnalysis& a, std::size_t j) {
  std::string name = "taper " + std::to_string(j + 1);
  if (j >= a.well.rods.size()) return name;
  const RodSection& rod = a.well.rods[j];
  name += " (" + figureText(rod.diameterIn, 6) + " in " + rodMaterialName(rod.material);
  if (j < a.well.rodStrengths.size()) {
    const RodStrength& strength = a.well.rodStrengths[j];
    if (strength.grade) name += std::string(", grade ") + rodGradeName(*strength.grade);
    if (strength.tensileStrengthPsi) name += ", T " + figureText(*strength.tensileStrengthPsi, 8) + " psi";
  }
  return name + ")";
}

/// A torque or moment in words, to the nearest 100 in-lb.
std::string inLb(double value) { return figureText(std::round(value / 100) * 100, 12) + " in-lb"; }

/// Which solver gave the pump card, the damping it used and whether it was
/// found from the card, and, for the wave solver, the noise it estimated,
/// the harmonics it kept and the rods' friction it carried down.
Json downholeMethodJson(const CardAnalysis& a) {
  Json method;
  method["name"] = downholeMethodName(a.method);
  method["damping_per_s"] = a.dampingUsed;
  method["damping_estimated"] = a.dampingEstimated;
  // These members are left out altogether, not set to null, when the wave solver did not run.
  // Likewise the two about the damping fit appear only when there was a fit.
  if (a.wave) {
    const wave::WaveResult& w = *a.wave;
    if (w.dampingFit) {
      method["damping_rule"] = w.dampingFit->rule;
      method["damping_fit_residual"] = w.dampingFit->residual;
    }
    method["position_noise_in"] = w.positionNoiseIn;
    method["load_noise_lb"] = w.loadNoiseLb;
    method["harmonics_available"] = w.harmonicsAvailable;
    method["position_harmonics_kept"] = w.positionHarmonicsKept;
    method["load_harmonics_kept"] = w.loadHarmonicsKept;
    method["samples_turned"] = w.turned;
    method["times_from_kinematics"] = w.timesFromKinematics;
    method["rod_friction_lb_per_ft"] = w.rodFrictionLbPerFt;
    method["rod_friction_estimated"] = w.rodFrictionEstimated;
  }
  return method;
}

// Writes one member of the object that is open in `out`, and must leave the bracket stack as it
// found it. It writes straight into the text because of its tables; the small values between them
// go through the library.
void putLoading(JsonText& out, const CardAnalysis& a) {
  const EquipmentLoading& l = a.loading;
  key(out, "loading");
  open(out, '{');
  put(out, "unit_geometry", l.unitGeometry);
  key(out, "tapers");
  open(out, '[');
  for (std::size_t j = 0; j < l.tapers.size(); ++j) {
    const TaperLoading& t = l.tapers[j];
    // A taper beyond the end of the strengths list gets a default RodStrength: its grade is then
    // null and its service factor the type's default.
    const RodStrength strength = j < a.well.rodStrengths.size() ? a.well.rodStrengths[j] : RodStrength{};
    element(out);
    open(out, '{');
    put(out, "taper", j + 1);
    put(out, "grade", strength.grade ? Json(rodGradeName(*strength.grade)) : Json());
    put(out, "tensile_strength_psi", optionalJson(t.tensileStrengthPsi));
    put(out, "service_factor", strength.serviceFactor);
    put(out, "max_load_lb", t.maxLoadLb);
    put(out, "min_load_lb", t.minLoadLb);
    put(out, "max_stress_psi", t.maxStressPsi);
    put(out, "min_stress_psi", t.minStressPsi);
    put(out, "allowable_stress_psi", optionalJson(t.allowableStressPsi));
    put(out, "loading_pct", optionalJson(t.loadingPct));
    putTable(out, "time_s", t.timeS);
    putTable(out, "load_lb", t.loadLb);
    close(out, '}');
  }
  close(out, ']');
  const UnitRatings& ratings = a.well.unitRatings;
  // `worstTaper` is an index from 0, while the file numbers tapers from 1 as in the list above. It
  // is also checked before it is used as an index in the next line.
  put(out, "worst_taper", l.worstTaper ? Json(*l.worstTaper + 1) : Json());
  put(out, "max_rod_loading_pct", l.worstTaper ? optionalJson(l.tapers[*l.worstTaper].loadingPct) : Json());
  put(out, "counterbalance_moment_in_lb", optionalJson(l.counterbalanceMomentInLb));
  put(out, "peak_net_torque_in_lb", l.peak.torqueInLb);
  // With no angles there is nothing for the peak's index to point at, so the angle is null.
  put(out, "peak_net_torque_crank_angle_deg", l.crankAngleDeg.empty() ? Json() : Json(l.crankAngleDeg[l.peak.index]));
  // The ratings are reported only for a well with a pumping unit; without one they are null
  // whatever the ratings structure holds.
  put(out, "gearbox_rating_in_lb", optionalJson(a.well.pumpingUnit ? ratings.gearboxRatingInLb : std::nullopt));
  put(out, "gearbox_loading_pct", optionalJson(l.gearboxLoadingPct));
  put(out, "advised_counterbalance_moment_in_lb", l.advice.momentInLb);
  put(out, "advised_peak_net_torque_in_lb", l.advice.peakTorqueInLb);
  put(out, "counterbalance_change_in_lb", optionalJson(l.counterbalanceChangeInLb));
  put(out, "peak_polished_rod_load_lb", l.peakPolishedRodLoadLb);
  put(out, "structure_rating_lb", optionalJson(a.well.pumpingUnit ? ratings.structureRatingLb : std::nullopt));
  put(out, "structure_loading_pct", optionalJson(l.structureLoadingPct));
  key(out, "torque");
  open(out, '{');
  putTable(out, "crank_angle_deg", l.crankAngleDeg);
  putTable(out, "torque_factor_in", l.torqueFactorIn);
  putTable(out, "rod_torque_in_lb", l.rodTorqueInLb);
  putTable(out, "counterbalance_torque_in_lb", l.counterbalanceTorqueInLb);
  putTable(out, "net_torque_in_lb", l.netTorqueInLb);
  close(out, '}');
  put(out, "advice", loadingAdvice(a));
  put(out, "warnings", l.warnings);
  close(out, '}');
}

}  // namespace

// Gives the double that a person would write for the float. Widening 0.1f directly gives
// 0.10000000149011612; printing it as a float gives "0.1", the shortest text that reads back as
// the same float, and reading that as a double gives 0.1. NaN and infinities become NaN, which the
// writers turn into null or an empty field.
double shortestOfFloat(float value) {
  if (!std::isfinite(value)) return std::numeric_limits<double>::quiet_NaN();
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double shortest = value;
  std::from_chars(text, written.ptr, shortest);
  return shortest;
}

namespace {

/// A column of the summary: its name and the decimals its figure is shown
/// to, the precision of what it measures (a tenth of a psi, a hundredth of
/// an inch, a pound, a tenth of a percent); -1 for a text. The figures the
/// report prints and those of the diagnosis that differ in meaning say
/// whose they are: the report's maximum pumpstroke is the span of the
/// computed pump card, the diagnosis' gross stroke the plunger's travel
/// between its valve events; the report's theoretical rate sweeps the
/// effective stroke, the diagnosis' production the net stroke.
struct SummaryColumn {
  const char* name;
  int decimals;
};

// The order here is the order in which summaryRow fills its values, and the two must be changed
// together. The names are also the CSV header and the keys of the summary's JSON object.
constexpr SummaryColumn kSummaryColumns[] = {
    {"name", -1},
    {"status", -1},
    {"error", -1},
    {"well_file", -1},
    {"motion", -1},
    {"strokes_per_minute", 2},
    {"stroke_length_in", 2},
    {"pump_depth_ft", 0},
    {"max_polished_rod_load_lb", 0},
    {"min_polished_rod_load_lb", 0},
    {"polished_rod_horsepower_hp", 2},
    {"peak_torque_in_lb", 0},
    {"report_maximum_pumpstroke_in", 2},
    {"report_effective_pumpstroke_in", 2},
    {"report_theoretical_pumping_rate_bbl_day", 1},
    {"res_retries", 0},
    {"condition", -1},
    {"condition_text", -1},
    {"condition_confidence", 2},
    {"diagnosis_gross_stroke_in", 2},
    {"diagnosis_net_stroke_in", 2},
    {"fillage_pct", 1},
    {"fluid_load_lb", 0},
    {"pump_intake_pressure_psi", 1},
    {"fluid_level_ft", 0},
    {"diagnosis_pump_displacement_bbl_day", 1},
    {"diagnosis_production_bbl_day", 1},
    {"max_rod_loading_pct", 1},
    {"max_rod_loading_taper", 0},
    {"gearbox_loading_pct", 1},
    {"structure_loading_pct", 1},
    {"counterbalance_change_in_lb", 0},
};

/// The least load of the surface card, lb.
double minimumSurfaceLoad(const AnalysisState& s) {
  // The card's tables are used from entry 1 to kCardPoints, so the search starts at 1; entry 0 is
  // not a point of the card and could give a false minimum.
  float least = s.SurfaceLoad[1];
  for (int i = 2; i <= kCardPoints; ++i) least = std::min(least, s.SurfaceLoad[static_cast<std::size_t>(i)]);
  return shortestOfFloat(least);
}

}  // namespace

const std::vector<std::string>& summaryColumns() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The language makes this first construction safe when several threads arrive at once.
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> names;
    for (const SummaryColumn& column : kSummaryColumns) names.emplace_back(column.name);
    return names;
  }();
  return columns;
}

// Builds the row by pushing one value for each column, strictly in the order of kSummaryColumns. A
// failed outcome still gives a full row: name, status, error and well file are filled in and the
// rest is empty, so its fields stay under the right headings.
SummaryRow summaryRow(const WellOutcome& outcome) {
  SummaryRow row;
  auto text = [&](const std::string& value) {
    row.values.push_back(oneLine(value));
    row.number.push_back(false);
  };
  auto number = [&](bool present, double value) {
    // The column being filled is the one after those already pushed, so its decimals are found by
    // counting. A call left out or swapped would print later figures with another column's
    // decimals; the assert catches a number that lands on a text column.
    const int decimals = kSummaryColumns[row.values.size()].decimals;
    assert(decimals >= 0);
    row.values.push_back(present && std::isfinite(value) ? fixedDecimalText(value, decimals) : "");
    row.number.push_back(true);
  };
  text(outcome.name);
  text(outcome.analysis ? "ok" : "failed");
  text(outcome.failure);
  text(outcome.wellFile.string());
  const bool ok = outcome.analysis.has_value();
  // Null for a failed outcome. Arguments are evaluated before number() can look at `present`, so
  // each call below needs its own condition in front of the pointer, even though the 0 it falls
  // back on is never shown.
  const CardAnalysis* a = ok ? &*outcome.analysis : nullptr;
  const AnalysisState* s = ok ? &a->state : nullptr;
  text(ok ? motionSourceName(a->motion) : "");
  number(ok, ok ? a->strokesPerMinute : 0);
  number(ok, ok ? a->strokeLengthIn : 0);
  number(ok, ok ? a->pumpDepthFt : 0);
  number(ok, ok ? shortestOfFloat(s->MaxPolishedRodLoad) : 0);
  number(ok, ok ? minimumSurfaceLoad(*s) : 0);
  number(ok, ok ? shortestOfFloat(s->PolishedRodHorsepower) : 0);
  number(ok, ok ? shortestOfFloat(s->PeakTorque) : 0);
  number(ok, ok ? shortestOfFloat(s->MaxPumpPosition - s->MinPumpPosition) : 0);
  number(ok, ok ? shortestOfFloat(s->EffectivePumpStroke) : 0);
  number(ok, ok ? shortestOfFloat(s->TheoreticalPumpingRate) : 0);
  number(ok, ok ? a->resRetries : 0);
  // Figures read off the pump card need both an analysis and a readable card. The condition, its
  // text and its confidence need only the analysis, so a card that could not be read still says so
  // in the row.
  const bool read = ok && a->diagnosis.cardRead;
  const PumpDiagnosis* d = ok ? &a->diagnosis : nullptr;
  text(ok ? std::string(conditionKey(d->condition)) : "");
  text(ok ? std::string(conditionText(d->condition)) : "");
  number(ok, ok ? d->confidence : 0);
  number(read, read ? d->grossStrokeIn : 0);
  number(read, read ? d->netStrokeIn : 0);
  number(read, read ? d->fillagePct : 0);
  number(read, read ? d->fluidLoadLb : 0);
  number(read && d->pumpIntakePressurePsi.has_value(), read ? d->pumpIntakePressurePsi.value_or(0) : 0);
  number(read && d->fluidLevelFt.has_value(), read ? d->fluidLevelFt.value_or(0) : 0);
  number(read, read ? d->pumpDisplacementBblDay : 0);
  number(read, read ? d->productionBblDay : 0);
  const EquipmentLoading* l = ok ? &a->loading : nullptr;
  const bool worst = ok && l->worstTaper.has_value();
  // This relies on the worst taper having a loading figure, as the one with the highest loading
  // should. The taper's number follows in the next column, counted from 1.
  number(worst, worst ? *l->tapers[*l->worstTaper].loadingPct : 0);
  number(worst, worst ? static_cast<double>(*l->worstTaper + 1) : 0);
  number(ok && l->gearboxLoadingPct.has_value(), ok ? l->gearboxLoadingPct.value_or(0) : 0);
  number(ok && l->structureLoadingPct.has_value(), ok ? l->structureLoadingPct.value_or(0) : 0);
  number(ok && l->counterbalanceChangeInLb.has_value(), ok ? l->counterbalanceChangeInLb.value_or(0) : 0);
  // Catches a column added to the table without its value here, or the reverse.
  assert(row.values.size() == std::size(kSummaryColumns));
  return row;
}

std::string summaryCsvHeader() {
  std::string line;
  for (const std::string& column : summaryColumns()) line.append(line.empty() ? "" : ",").append(column);
  return line + "\n";
}

std::string summaryCsvLine(const SummaryRow& row) {
  std::string line;
  // The comma depends on the position and not on whether the line is still empty, as in the
  // header: a first field may be an empty text, and its comma must still be written.
  for (std::size_t k = 0; k < row.values.size(); ++k) line.append(k == 0 ? "" : ",").append(csvField(row.values[k]));
  return line + "\n";
}

std::string summaryJsonObject(const SummaryRow& row) {
  Json object = Json::object();
  const std::vector<std::string>& columns = summaryColumns();
  for (std::size_t k = 0; k < row.values.size(); ++k) {
    const std::string& value = row.values[k];
    if (!row.number[k]) {
      object[columns[k]] = value;
    } else if (value.empty()) {
      // A number column with an empty text stands for a missing figure, so it becomes null and
      // cannot be taken for zero. An empty text column stays an empty string.
      object[columns[k]] = nullptr;
    } else {
      // The number is read back from the text shown in the row, so the JSON and the CSV carry the
      // same rounding: a stroke shown as 86.25 is written as 86.25.
      object[columns[k]] = std::strtod(value.c_str(), nullptr);
    }
  }
  // The indent of -1 puts the whole object on one line, and malformed UTF-8 in a name or a message
  // is replaced where the library would otherwise throw.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Writes the document from top to bottom in a single pass. A failed outcome ends after its
// warnings, so a reader should look at `status` before expecting any of the later members. The
// text ends with a line break.
std::string resultJson(const WellOutcome& outcome) {
  JsonText out;
  open(out, '{');
  put(out, "format", "pumpcard-result-1");
  put(out, "name", outcome.name);
  put(out, "well_file", outcome.wellFile.string());
  put(out, "status", outcome.analysis ? "ok" : "failed");
  put(out, "error", outcome.failure);
  put(out, "warnings", outcome.warnings);
  if (outcome.analysis) {
    const CardAnalysis& a = *outcome.analysis;
    const AnalysisState& s = a.state;
    // Flowing pressure and working fluid depth are given only when both valve loads are positive;
    // otherwise they are null, whatever the state holds.
    const bool pressureFigures = s.StandingValveLoad > 0 && s.TravellingValveLoad > 0;
    put(out, "card_file", a.well.card.string());
    put(out, "motion", motionSourceName(a.motion));
    put(out, "strokes_per_minute", a.strokesPerMinute);
    put(out, "stroke_length_in", a.strokeLengthIn);
    put(out, "trace_points", a.tracePoints);
    put(out, "res_retries", a.resRetries);
    put(out, "res_in", shortestOfFloat(s.Res));
    put(out, "grid_count", s.GridCount);
    put(out, "time_step_s", shortestOfFloat(s.TimeStep));

    Json rods = Json::array();
    // Sections are numbered from 1 in the state's tables, so entry 0 is not written.
    for (int i = 1; i <= s.SectionCount; ++i) {
      const std::size_t n = static_cast<std::size_t>(i);
      // Lengths are divided by 12 and weights per length multiplied by 12, from inches to feet:
      // 9000 in is written as 750 ft, and 0.125 lb per inch as 1.5 lb per foot. The conversion
      // comes before shortestOfFloat, so its result also gets a short text. Rod type 2 is
      // fiberglass and every other value is written as steel.
      rods.push_back({{"diameter_in", shortestOfFloat(s.RodDiameter[n])},
                      {"length_ft", shortestOfFloat(s.RodLength[n] / 12)},
                      {"material", s.RodType[n] == 2 ? "fiberglass" : "steel"},
                      {"elastic_modulus_psi", shortestOfFloat(s.ElasticModulus[n])},
                      {"wave_speed_in_s", shortestOfFloat(s.WaveSpeed[n])},
                      {"weight_lb_per_ft", shortestOfFloat(s.UnitWeight[n] * 12)},
                      {"section_weight_lb", shortestOfFloat(s.SectionWeight[n])}});
    }
    put(out, "rods", rods);

    Json f;
    f["travelling_valve_lb"] = s.TravellingValveLoad;
    f["standing_valve_lb"] = s.StandingValveLoad;
    f["counterbalance_lb"] = s.CounterbalanceEffect;
    f["total_rod_length_ft"] = shortestOfFloat(s.TotalRodLength);
    f["total_rod_weight_lb"] = shortestOfFloat(s.TotalRodWeight);
    f["total_rod_volume_in3"] = shortestOfFloat(s.TotalRodVolume);
    f["fluid_gravity"] = shortestOfFloat(s.FluidGravity);
    // True when the well gives no fluid gravity of its own, which tells the reader that the figure
    // above was not an input.
    f["fluid_gravity_calculated"] = !a.well.fluidGravity.has_value();
    f["damping_per_s"] = shortestOfFloat(s.DampingFactor);
    f["buoyancy_force_lb"] = shortestOfFloat(s.BuoyancyForce);
    f["buoyant_rod_weight_lb"] = shortestOfFloat(s.BuoyantRodWeight);
    f["static_rod_stretch_in"] = shortestOfFloat(s.StaticRodStretch);
    f["plunger_diameter_in"] = shortestOfFloat(s.PlungerDiameter);
    f["plunger_area_in2"] = shortestOfFloat(s.PlungerArea);
    f["tubing_head_pressure_psi"] = shortestOfFloat(s.TubingHeadPressure);
    f["flowing_pressure_psi"] = optionalFigure(pressureFigures, shortestOfFloat(s.FlowingPressure));
    f["working_fluid_depth_ft"] = optionalFigure(pressureFigures, shortestOfFloat(s.WorkingFluidDepth));
    f["max_polished_rod_load_lb"] = shortestOfFloat(s.MaxPolishedRodLoad);
    f["max_rod_stress_psi"] = shortestOfFloat(s.MaxRodStress);
    f["average_max_polished_rod_load_lb"] = shortestOfFloat(s.AverageMaxLoad);
    f["average_min_polished_rod_load_lb"] = shortestOfFloat(s.AverageMinLoad);
    f["ideal_counterbalance_lb"] = shortestOfFloat(s.IdealCounterbalance);
    f["polished_rod_horsepower_hp"] = shortestOfFloat(s.PolishedRodHorsepower);
    f["maximum_pumpstroke_in"] = shortestOfFloat(s.MaxPumpPosition - s.MinPumpPosition);
    f["effective_pumpstroke_in"] = shortestOfFloat(s.EffectivePumpStroke);
    f["theoretical_pumping_rate_bbl_day"] = shortestOfFloat(s.TheoreticalPumpingRate);
    f["max_pump_position_in"] = shortestOfFloat(s.MaxPumpPosition);
    f["min_pump_position_in"] = shortestOfFloat(s.MinPumpPosition);
    f["max_pump_load_lb"] = shortestOfFloat(s.MaxPumpLoad);
    f["min_pump_load_lb"] = shortestOfFloat(s.MinPumpLoad);
    f["load_drop_position_in"] = shortestOfFloat(s.LoadDropPosition);
    f["peak_torque_in_lb"] = shortestOfFloat(s.PeakTorque);
    f["peak_torque_angle_deg"] = shortestOfFloat(s.PeakTorqueAngle);
    f["min_torque_in_lb"] = shortestOfFloat(s.MinTorque);
    put(out, "figures", f);

    key(out, "surface_card");
    open(out, '{');
    putTable(out, "time_s", s.SurfaceTime, 1, kCardPoints);
    putTable(out, "position_in", s.SurfacePosition, 1, kCardPoints);
    putTable(out, "load_lb", s.SurfaceLoad, 1, kCardPoints);
    close(out, '}');
    key(out, "downhole_card");
    open(out, '{');
    // This card has as many points as the solver's grid, so its length can differ from the surface
    // card's kCardPoints.
    putTable(out, "time_s", s.GridTime, 1, s.GridCount);
    putTable(out, "position_in", s.PumpPosition, 1, s.GridCount);
    putTable(out, "load_lb", s.PumpLoad, 1, s.GridCount);
    close(out, '}');
    put(out, "downhole_method", downholeMethodJson(a));
    key(out, "pump_card");
    open(out, '{');
    // These tables come from the analysis and not from its state: they are vectors of double
    // counted from 0 and written whole, while the downhole card above is taken from float tables
    // counted from 1.
    putTable(out, "time_s", a.pumpTime);
    putTable(out, "position_in", a.pumpPosition);
    putTable(out, "load_lb", a.pumpLoad);
    close(out, '}');
    key(out, "torque");
    open(out, '{');
    putTable(out, "crank_angle_deg", s.CrankAngle, 1, kCardPoints);
    putTable(out, "torque_in_lb", s.Torque, 1, kCardPoints);
    close(out, '}');
    put(out, "diagnosis", diagnosisJson(a));
    putLoading(out, a);
  }
  close(out, '}');
  out.text += '\n';
  // `text` is a member and not a local variable of its own, so a plain return would copy the whole
  // document; the move hands it over.
  return std::move(out.text);
}

std::string diagnosisText(const CardAnalysis& analysis) {
  const PumpDiagnosis& d = analysis.diagnosis;
  std::string text = analysis.well.name + "\n\n";
  text += "Condition: " + std::string(conditionKey(d.condition)) + " (confidence " + figureText(d.confidence, 2) +
          ")\n" + d.reason + "\n";
  // Nothing below has a meaning without a readable card. The reader still gets the name, the
  // condition and the reason.
  if (!d.cardRead) return text;
  auto line = [&](const std::string& what, double value, const char* unit) {
    text += what + ": " + figureText(value, 4) + " " + unit + "\n";
  };
  text += "\n";
  line("Gross plunger stroke", d.grossStrokeIn, "in");
  line("Net plunger stroke", d.netStrokeIn, "in");
  line("Barrel fillage", d.fillagePct, "%");
  line("Fluid load on the plunger", d.fluidLoadLb, "lb");
  line("Upstroke load line", d.upperLoadLineLb, "lb");
  line("Downstroke load line", d.lowerLoadLineLb, "lb");
  line("Pump discharge pressure", d.dischargePressurePsi, "psi");
  line("Plunger friction read off the card", d.plungerFrictionLb, "lb");
  const std::array<ReportedBeside, 2> report = reportFigures(analysis);
  auto beside = [&](const ReportedBeside& figure, const char* reportName, const char* unit) {
    // Adds nothing when the report has no such figure, so the caller need not check. The indent
    // puts the report's figure under the card's figure of the same kind.
    if (!figure.report) return;
    text += "  " + std::string(reportName) + " (valve-test report): " + figureText(*figure.report, 4) + " " + unit;
    if (figure.differs) text += "  DIFFERS from the card's by more than 15 %";
    text += "\n";
  };
  if (d.pumpIntakePressurePsi) {
    line("Pump intake pressure (card, upstroke load line)", *d.pumpIntakePressurePsi, "psi");
  }
  // The note is printed whenever there is one, whether or not a pressure stands above it. For the
  // fluid level below, the note is used only in place of a missing figure.
  if (!d.intakeNote.empty()) text += "Pump intake pressure (card): " + d.intakeNote + "\n";
  beside(report[0], "Flowing pressure", "psi");
  if (d.fluidLevelFt) {
    line("Fluid level (card)", *d.fluidLevelFt, "ft below the surface");
  } else if (!d.fluidLevelNote.empty()) {
    text += "Fluid level (card): " + d.fluidLevelNote + "\n";
  } else {
    text += "Fluid level (card): not known (the well file gives no casing_pressure_psi)\n";
  }
  beside(report[1], "Working fluid depth", "ft");
  line("Pump displacement", d.pumpDisplacementBblDay, "bbl/day");
  line("Pump efficiency", d.pumpEfficiencyPct, "%");
  line("Production at the pump efficiency", d.productionBblDay, "bbl/day");
  return text;
}

std::string shownFigure(double value, int digits) { return thousandsGrouped(figureText(value, digits)); }

std::string plotTitle(const CardAnalysis& analysis) {
  const PumpDiagnosis& d = analysis.diagnosis;
  std::string title = analysis.well.name + ": " + std::string(conditionText(d.condition)) + " (" + figureText(d.confidence, 2) + ")";
  if (d.pumpIntakePressurePsi) title += ", intake " + shownFigure(*d.pumpIntakePressurePsi, 4) + " psi";
  return title;
}

std::string cardPlotSvg(const CardAnalysis& analysis) {
  const AnalysisState& s = analysis.state;
  const PumpDiagnosis& d = analysis.diagnosis;
  Chart chart;
  chart.title = plotTitle(analysis);
  chart.xTitle = "position above the bottom of its stroke (in)";
  chart.yTitle = "load (lb)";
  ChartSeries surface{"surface card", {}, {}, "#1f5fa8", true};
  for (int i = 1; i <= kCardPoints; ++i) {
    // Half the stroke is added to move the zero to the bottom of the stroke: with a half stroke of
    // 60 in, -60 is drawn at 0 and 60 at 120. Widening to double first keeps the sum from being
    // rounded to a float.
    surface.x.push_back(s.SurfacePosition[static_cast<std::size_t>(i)] + double{s.HalfStroke});
    surface.y.push_back(s.SurfaceLoad[static_cast<std::size_t>(i)]);
  }
  ChartSeries pump{"downhole pump card", {}, {}, "#c0392b", true};
  // An empty card needs the fallback, because min_element would then return the end, which must
  // not be read.
  const double bottom = analysis.pumpPosition.empty()
                            ? 0.0
                            : *std::min_element(analysis.pumpPosition.begin(), analysis.pumpPosition.end());
  // Each position is paired with the load at the same index, so pumpLoad must be at least as long
  // as pumpPosition.
  for (std::size_t k = 0; k < analysis.pumpPosition.size(); ++k) {
    pump.x.push_back(analysis.pumpPosition[k] - bottom);
    pump.y.push_back(analysis.pumpLoad[k]);
  }
  chart.series = {surface, pump};
  if (d.cardRead) {
    chart.lines.push_back({true, d.upperLoadLineLb, "upstroke fluid load line", "#5d6d6e"});
    chart.lines.push_back({true, d.lowerLoadLineLb, "downstroke load line", "#5d6d6e"});
    for (const auto& [key, label, event] : namedValveEvents(d)) {
      std::string text = label;
      // The event is recognised by its address, which works because namedValveEvents points into
      // this same diagnosis. The fillage is added to this label alone.
      if (event == &d.events.travellingValveOpens) text += " (fillage " + figureText(d.fillagePct, 3) + " %)";
      // The marker is shifted by the same `bottom` as the curve; without that it would stand
      // beside the pump card instead of on it.
      chart.markers.push_back({event->positionIn - bottom, event->loadLb, text, "#1e7b34"});
    }
  }
  return chartSvg(chart);
}

std::string torquePlotSvg(const CardAnalysis& analysis) {
  const EquipmentLoading& l = analysis.loading;
  Chart chart;
  chart.title = plotTitle(analysis) + (l.unitGeometry ? "" : " (unit-free estimate)");
  chart.xTitle = "crank angle from 12 o'clock (degrees)";
  chart.yTitle = "torque at the gearbox (in-lb)";
  ChartSeries net{"net torque", {}, {}, "#1f5fa8", false, 2.0};
  ChartSeries rods{"rod load's part", {}, {}, "#c0392b", false, 1.2, true};
  ChartSeries counterweights{"counterbalance's part", {}, {}, "#27ae60", false, 1.2, true};
  // From the smallest angle on, so the curves run once across the turn.
  const std::size_t count = l.crankAngleDeg.size();
  // Finds where the turn starts. Angles of 350, 355, 2 and 7 give `first` = 2, and the loop below
  // then takes them as 2, 7, 350 and 355. Drawn as stored, a straight line would run back across
  // the whole plot from 355 to 2.
  std::size_t first = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if (l.crankAngleDeg[i] < l.crankAngleDeg[first]) first = i;
  }
  for (std::size_t k = 0; k < count; ++k) {
    // The remainder wraps the index past the end of the table back to 0, so each sample is taken
    // once. With no samples the loop does not run and there is no division by zero.
    const std::size_t i = (first + k) % count;
    const double angle = l.crankAngleDeg[i];
    net.x.push_back(angle);
    net.y.push_back(l.netTorqueInLb[i]);
    rods.x.push_back(angle);
    rods.y.push_back(l.rodTorqueInLb[i]);
    counterweights.x.push_back(angle);
    // The curve is drawn with its sign turned, while result.json has the counterbalance torque
    // with the sign it is stored with. Compare the two with that in mind.
    counterweights.y.push_back(-l.counterbalanceTorqueInLb[i]);
  }
  chart.series = {net, rods};
  // Without a known counterbalance moment the curve is left out, together with its legend entry;
  // the net torque and the rod load's part are still drawn.
  if (l.counterbalanceMomentInLb) chart.series.push_back(counterweights);
  chart.lines.push_back({true, 0, "zero torque", "#5d6d6e", false});
  if (analysis.well.pumpingUnit && analysis.well.unitRatings.gearboxRatingInLb) {
    const double rating = *analysis.well.unitRatings.gearboxRatingInLb;
    chart.lines.push_back({true, rating, "gearbox rating " + shownFigure(std::round(rating / 100) * 100, 12) + " in-lb",
                           "#8e44ad"});
    // Torque can reach the rating in either direction, so the level is drawn on both sides of
    // zero. The lower line carries no name, so the legend lists the rating once.
    chart.lines.push_back({true, -rating, "", "#8e44ad"});
  }
  // The peak's index points into the angles, so there must be at least one before it is used.
  if (count > 0) {
    chart.markers.push_back({l.crankAngleDeg[l.peak.index], l.peak.torqueInLb,
                             "peak " + shownFigure(std::round(l.peak.torqueInLb / 100) * 100, 12) + " in-lb at " +
                                 figureText(l.crankAngleDeg[l.peak.index], 4) + "\u00b0",
                             "#c0392b"});
  }
  return chartSvg(chart);
}

// Adds a sentence for each loading that is known and then exactly one about the counterbalance, so
// the list is never empty. The sentences go both into result.json and into the loading text, and a
// change of wording shows in both.
std::vector<std::string> loadingAdvice(const CardAnalysis& analysis) {
  const EquipmentLoading& l = analysis.loading;
  std::vector<std::string> advice;
  if (l.worstTaper) {
    const double pct = *l.tapers[*l.worstTaper].loadingPct;
    // Overloaded means above 100 %, decided on the exact figure and not on the printed one: 100.2
    // % may be printed as 100 % and still be called overloaded. The gearbox and the structure are
    // judged in the same way.
    advice.push_back("The most loaded rods are " + taperName(analysis, *l.worstTaper) + ", at " + figureText(pct, 3) +
                     " % of their Goodman allowable range" + (pct > 100 ? ": overloaded." : "."));
  }
  if (l.gearboxLoadingPct) {
    advice.push_back("The gearbox carries " + figureText(*l.gearboxLoadingPct, 3) + " % of its rating (peak " +
                     inLb(l.peak.torqueInLb) + ")" + (*l.gearboxLoadingPct > 100 ? ": overloaded." : "."));
  }
  if (l.structureLoadingPct) {
    advice.push_back("The structure carries " + figureText(*l.structureLoadingPct, 3) + " % of its rated load" +
                     (*l.structureLoadingPct > 100 ? ": overloaded." : "."));
  }
  const std::string peaks = "the peak net torque would be " + inLb(l.advice.peakTorqueInLb);
  if (l.counterbalanceChangeInLb) {
    const double change = *l.counterbalanceChangeInLb;
    // Moments are printed to the nearest 100 in-lb, so a change below 50 would read as adding or
    // removing 0. At 50 the rounding gives 100 and there is something to advise.
    if (std::fabs(change) < 50) {
      advice.push_back("The counterbalance is right: no other moment lowers the peak net torque (" +
                       inLb(l.peak.torqueInLb) + ").");
    } else {
      // The sign of the change picks the verb and its size is printed without it: -12340 becomes
      // "Remove 12300 in-lb". The present peak may be negative, so its size is printed as well, to
      // be compared with the advised peak.
      advice.push_back(std::string(change > 0 ? "Add " : "Remove ") + inLb(std::fabs(change)) +
                       " of counterbalance moment (to " + inLb(l.advice.momentInLb) + "): " + peaks +
                       " in place of " + inLb(std::fabs(l.peak.torqueInLb)) + ".");
    }
  } else {
    // With no known change, only the target moment can be given, not how far the unit is from it.
    advice.push_back("Set the counterbalance moment to " + inLb(l.advice.momentInLb) + ": " + peaks + ".");
  }
  return advice;
}

std::string loadingText(const CardAnalysis& analysis) {
  const EquipmentLoading& l = analysis.loading;
  std::string text = analysis.well.name + "\n\nRods, at the top of each taper\n";
  for (std::size_t j = 0; j < l.tapers.size(); ++j) {
    const TaperLoading& t = l.tapers[j];
    text += "  " + taperName(analysis, j) + ": stress " + figureText(t.minStressPsi, 5) + " to " +
            figureText(t.maxStressPsi, 5) + " psi (load " + figureText(t.minLoadLb, 5) + " to " +
            figureText(t.maxLoadLb, 5) + " lb)";
    // The limit and the loading are printed together or not at all; a taper that lacks either
    // keeps its stresses and loads.
    if (t.allowableStressPsi && t.loadingPct) {
      text += ", allowable " + figureText(*t.allowableStressPsi, 5) + " psi, loading " + figureText(*t.loadingPct, 3) +
              " %";
    }
    text += "\n";
  }
  text += std::string("\nGearbox") + (l.unitGeometry ? ", from the unit's geometry\n" : ", unit-free estimate\n");
  text += "  Peak net torque: " + inLb(l.peak.torqueInLb) + " at " + figureText(l.crankAngleDeg[l.peak.index], 4) +
          " degrees of crank angle\n";
  if (l.counterbalanceMomentInLb) text += "  Counterbalance moment: " + inLb(*l.counterbalanceMomentInLb) + "\n";
  text += "  Peak polished-rod load: " + figureText(l.peakPolishedRodLoadLb, 5) + " lb\n";
  text += "\nAdvice\n";
  for (const std::string& line : loadingAdvice(analysis)) text += "  " + line + "\n";
  // The warnings of the loading analysis close the text under their own heading, which is left out
  // when there are none.
  if (!l.warnings.empty()) {
    text += "\nNot known\n";
    for (const std::string& warning : l.warnings) text += "  " + warning + "\n";
  }
  return text;
}

// Plots each taper as one point, its maximum stress against its minimum, with the line of the
// allowable maximum in the same colour. A point above its own line is beyond the allowable stress.
// The plain line of equal stresses marks the lower bound, since a maximum cannot lie below its
// minimum.
std::string goodmanPlotSvg(const CardAnalysis& analysis) {
  const EquipmentLoading& l = analysis.loading;
  Chart chart;
  chart.title = plotTitle(analysis) + (l.worstTaper ? "; taper " + std::to_string(*l.worstTaper + 1) + " the most loaded" : "");
  chart.xTitle = "minimum stress (psi)";
  chart.yTitle = "maximum stress (psi)";
  double widest = 0;
  double lowest = 0;
  for (const TaperLoading& t : l.tapers) {
    // The lines reach half as far again as the largest minimum stress, and 1000 psi more, so they
    // run past the points: 8000 psi gives 13000. The fixed part leaves a line of some length when
    // the minimum stress is near zero.
    widest = std::max(widest, std::fabs(t.minStressPsi) * 1.5 + 1000);
    // Starts from 0 and only goes down, so the lines begin at zero unless a taper goes into
    // compression: a minimum of -500 psi moves their start to -500.
    lowest = std::min(lowest, t.minStressPsi);
  }
  const char* colours[] = {"#1f5fa8", "#c0392b", "#27ae60", "#8e44ad", "#d35400", "#16a085"};
  ChartSeries equal{"minimum = maximum stress", {0, widest}, {0, widest}, "#5d6d6e", false, 1.0, true};
  chart.series.push_back(equal);
  for (std::size_t j = 0; j < l.tapers.size(); ++j) {
    const TaperLoading& t = l.tapers[j];
    // The 6 is the number of colours in the list above and must change with it. A seventh taper
    // takes the first colour again; its label still tells it apart.
    const std::string colour = colours[j % 6];
    std::string label = "taper " + std::to_string(j + 1);
    if (t.loadingPct) label += ": " + figureText(*t.loadingPct, 3) + " %";
    chart.markers.push_back({t.minStressPsi, t.maxStressPsi, label, colour});
    // The marker has been placed by now, so a taper with no allowable stress shows its point
    // without a line.
    if (!t.allowableStressPsi) continue;
    ChartSeries allowable{"taper " + std::to_string(j + 1) + " allowable", {}, {}, colour, false, 1.5};
    const RodStrength strength = j < analysis.well.rodStrengths.size() ? analysis.well.rodStrengths[j] : RodStrength{};
    // Two points are enough, one at each end of the plotted range, because the chart joins them
    // with a straight line. With a tensile strength the allowable stress is worked out anew at
    // each end; without one the taper's own figure is used at both, which draws a level line.
    for (const double smin : {lowest, widest}) {
      allowable.x.push_back(smin);
      allowable.y.push_back(t.tensileStrengthPsi
                                ? goodmanAllowableStressPsi(*t.tensileStrengthPsi, smin, strength.serviceFactor)
                                : *t.allowableStressPsi);
    }
    chart.series.push_back(allowable);
  }
  return chartSvg(chart);
}

}  // namespace pumpcard
