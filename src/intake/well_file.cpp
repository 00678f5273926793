/*
 * Turns a well's TOML text into a Well record, or into the one fault that refuses the file.
 * Control runs in stages: the text is read with a size limit, scanned for excessive nesting,
 * parsed, then walked key by key, and a fault in an early stage ends the work there. During the
 * walk the readers share one WellReading, which gathers warnings and holds the first fault, while
 * a refused value is replaced by an empty or zero one so that the walk can go on. Such a
 * half-filled Well never leaves, because the record is handed over only when no fault was noted.
 * The order of the checks therefore decides which message the engineer sees.
 */
#include "intake/well_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <initializer_list>
#include <sstream>
#include <string_view>

#include <toml++/toml.h>

#include "base/arithmetic.h"
#include "base/nearest_name.h"
#include "well/rod_string.h"

namespace pumpcard {
namespace {

/// Where the reader is: the file, and the first fault found in it. Later
/// checks still run but only the first fault is kept, so the message is
/// about the first thing the engineer has to mend.
struct WellReading {
  // Copied into each fault and warning, and the folder the card's path is resolved against.
  std::filesystem::path file;
  // Set through refuse() only; once it holds a value, the Well being built must not be used.
  std::optional<InputError> fault;
  // Complete lines that already name the file; they are passed on even when the file is refused.
  std::vector<std::string> warnings;
};

/// One table of the file: the top level, a [[rods]] entry or [pumping_unit].
struct Section {
  // A reference into the parsed document, so a Section must not outlive the table that
  // readWellFile parsed.
  const toml::table& table;
  std::string prefix;  ///< "" for the top level, "rods[1]", "pumping_unit"
};

// Decides only what an absent key means: a fault or an empty result. A key that is present with
// the wrong type or value is refused either way.
enum class Presence { Required, Optional };

/// What a value can be in any well: from `low` (above it, when `aboveLow`)
/// to `high`. The bounds are listed in docs/well-file.md.
struct Bounds {
  // Allowed itself unless `aboveLow` is set: a pressure of 0 passes, a rod length of 0 does not.
  double low;
  // Always allowed itself.
  double high;
  bool aboveLow = false;
};

// The largest finite double, for a caller that does its own range check; infinities are still
// refused, since readNumber tests for them before the bounds.
constexpr double kNoLimit = std::numeric_limits<double>::max();
/// A well deeper than this is deeper than any pumped by rods.
constexpr double kDeepestWellFt = 20000;
constexpr double kHighestPressurePsi = 10000;

// The same range strokeOfCard accepts for a speed worked out from the card's times.
constexpr Bounds kStrokesPerMinute{0.5, 60};
// The same span as kShortestStrokeIn to kLongestStrokeIn, so a stroke the card check would refuse
// by its length cannot be stated here either.
constexpr Bounds kStrokeLengthIn{5, 600};
constexpr Bounds kDamping{0, 10};
constexpr Bounds kRodFrictionLbPerFt{0, 10};
constexpr Bounds kPlungerDiameterIn{0.5, 10};
constexpr Bounds kPressurePsi{0, kHighestPressurePsi};
constexpr Bounds kFluidGravity{0.1, 2};
constexpr Bounds kRodDiameterIn{0.25, 2.5};
constexpr Bounds kRodLengthFt{0, kDeepestWellFt, true};
// For the fluid level, where 0 is a valid value; the pump depth has its own bounds because 0 is
// refused there.
constexpr Bounds kDepthFt{0, kDeepestWellFt};
constexpr Bounds kPumpDepthFt{0, kDeepestWellFt, true};
constexpr Bounds kTubingDiameterIn{0.5, 10};
constexpr Bounds kUnitDimensionIn{0, 1000, true};
// The upper end is the largest int16_t, which is what lets readPounds narrow its result; raising
// it would overflow that cast.
constexpr Bounds kTestLoadLb{0, 32767};
constexpr Bounds kRodStrengthPsi{0, 300000, true};
constexpr Bounds kServiceFactor{0, 2, true};
// The unbalance may have either sign, so a negative value is not a fault.
constexpr Bounds kUnbalanceLb{-50000, 50000};
constexpr Bounds kTorqueInLb{0, 1e8};
constexpr Bounds kPhaseDeg{-360, 360};
constexpr Bounds kRatingInLb{0, 1e8, true};
constexpr Bounds kRatingLb{0, 1e6, true};

/// Past this size a file is no well file; the limit also bounds the work of
/// the TOML reader. 32767 rod sections take about 2 MB.
constexpr std::uintmax_t kMaximumWellFileBytes = 4u << 20;
/// The deepest a key or a value nests: dotted keys of more parts or tables
/// and arrays nested deeper are refused before the TOML reader, which
/// descends one call a level, reads them.
constexpr int kMaximumKeyDots = 8;
// Counted in open brackets and braces, so a `[[rods]]` header already stands at depth 2 while it
// is being written.
constexpr int kMaximumNesting = 8;

// The key as messages name it: "length_ft" under the prefix "rods[1]" gives "rods[1].length_ft",
// and a top-level key stays bare.
std::string keyPath(const Section& section, std::string_view key) {
  return section.prefix.empty() ? std::string(key) : section.prefix + "." + std::string(key);
}

// Lines count from 1, as in an editor, which matches what InputError expects.
int lineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Only the first call has an effect, so callers may go on checking after a fault without
// overwriting it. First means first in the order of the checks, which need not be the order of the
// lines in the file.
void refuse(WellReading& reading, int line, std::string key, std::string message) {
  if (reading.fault) return;
  reading.fault = InputError{reading.file, line, std::move(key), std::move(message)};
}

// The TOML library's own word for the type, such as "string" or "array", taken from its stream
// output.
std::string typeName(const toml::node& node) {
  std::ostringstream text;
  text << node.type();
  return text.str();
}

/// A key that is missing is placed at its table's header; the top level has
/// no line of its own.
void refuseMissing(WellReading& reading, const Section& section, std::string_view key) {
  refuse(reading, section.prefix.empty() ? 0 : lineOf(section.table), keyPath(section, key), "missing key");
}

// Run before a table's keys are read, so that a misspelt required key is reported as unknown,
// perhaps with the name that was meant, and not as missing. A new key has to be added to the
// caller's list as well as read, or files that use it are refused.
void refuseUnknownKeys(WellReading& reading, const Section& section, std::initializer_list<std::string_view> known) {
  // The TOML table iterates in sorted key order, so of several unknown keys the first by name is
  // reported, not the first in the file.
  for (const auto& [key, node] : section.table) {
    if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
      const std::optional<std::string_view> meant = nearestName(key.str(), std::vector<std::string_view>(known));
      refuse(reading, lineOf(node), keyPath(section, key.str()),
             meant ? "unknown key: did you mean `" + std::string(*meant) + "`?"
                   : "unknown key (the keys of a well file are listed in docs/well-file.md)");
    }
  }
}

/// A number key, integer or decimal, finite and within its bounds.
std::optional<double> readNumber(WellReading& reading, const Section& section, std::string_view key,
                                 Presence presence, Bounds bounds) {
  // An empty result has two meanings: the key is optional and absent, or a fault was noted.
  // Callers that must tell them apart look at the table again or at reading.fault.
  const toml::node* node = section.table.get(key);
  if (!node) {
    if (presence == Presence::Required) refuseMissing(reading, section, key);
    return std::nullopt;
  }
  if (!node->is_number()) {
    refuse(reading, lineOf(*node), keyPath(section, key), "expected a number, found " + typeName(*node));
    return std::nullopt;
  }
  // An integer is widened to a double; beyond 2^53 it may lose its last digits, but a number of
  // that size is far outside the bounds used here.
  const double value = node->is_integer() ? static_cast<double>(node->as_integer()->get())
                                          : node->as_floating_point()->get();
  // TOML can spell `inf` and `nan`. This test has to come before the bounds, because comparisons
  // with NaN are false and it would otherwise pass an inclusive range such as 0 to 10.
  if (!std::isfinite(value)) {
    refuse(reading, lineOf(*node), keyPath(section, key), "expected a finite number, found " + figureText(value));
    return std::nullopt;
  }
  // The wording follows the kind of bound: a length_ft of 0 "must be greater than 0", a damping of
  // -1 "must not be negative", and a fluid_gravity of 0.05 "must be at least 0.1".
  if (bounds.aboveLow ? !(value > bounds.low) : value < bounds.low) {
    refuse(reading, lineOf(*node), keyPath(section, key),
           bounds.aboveLow ? "must be greater than " + figureText(bounds.low) + ", found " + figureText(value)
           : bounds.low == 0 ? "must not be negative, found " + figureText(value)
                             : "must be at least " + figureText(bounds.low) + ", found " + figureText(value) +
                                   " (the bounds of every key are in docs/well-file.md)");
    return std::nullopt;
  }
  if (value > bounds.high) {
    refuse(reading, lineOf(*node), keyPath(section, key),
           "must be at most " + figureText(bounds.high) + ", more than any well has, found " + figureText(value) +
               " (the bounds of every key are in docs/well-file.md)");
    return std::nullopt;
  }
  return value;
}

/// A test value in whole pounds, as the analysis holds it: a 16-bit integer,
/// a fraction rounded to the nearest, halves to the even one; 0 when absent.
int16_t readPounds(WellReading& reading, const Section& section, std::string_view key) {
  // Read without limits, because the range applies to the rounded value: 32767.4 becomes 32767 and
  // is accepted, 32767.5 becomes 32768 and is refused, and -0.4 rounds to zero and is accepted.
  const std::optional<double> value = readNumber(reading, section, key, Presence::Optional, Bounds{-kNoLimit, kNoLimit});
  // Zero also comes back after a fault, so a result of 0 does not tell an absent test from one
  // given as 0.
  if (!value) return 0;
  const long double rounded = roundHalfEven(*value);
  if (rounded < kTestLoadLb.low || rounded > kTestLoadLb.high) {
    // The message quotes the value as written, not the rounded one. The key is known to be in the
    // table, since a value was read from it.
    refuse(reading, lineOf(*section.table.get(key)), keyPath(section, key),
           figureText(*value) + " lb does not fit the analysis' whole pounds, 0 to 32767 lb");
    return 0;
  }
  // The range check above guarantees that the value fits 16 bits.
  return static_cast<int16_t>(rounded);
}

std::optional<std::string> readText(WellReading& reading, const Section& section, std::string_view key,
                                    Presence presence) {
  // An empty text counts as a text here; callers for which blank is a fault, such as those of
  // name, id and card, test for it themselves.
  const toml::node* node = section.table.get(key);
  if (!node) {
    if (presence == Presence::Required) refuseMissing(reading, section, key);
    return std::nullopt;
  }
  if (!node->is_string()) {
    refuse(reading, lineOf(*node), keyPath(section, key), "expected a text in quotes, found " + typeName(*node));
    return std::nullopt;
  }
  return node->as_string()->get();
}

// Takes no Presence: a missing switch is never a fault, and the caller supplies the default.
std::optional<bool> readSwitch(WellReading& reading, const Section& section, std::string_view key) {
  const toml::node* node = section.table.get(key);
  if (!node) return std::nullopt;
  if (!node->is_boolean()) {
    refuse(reading, lineOf(*node), keyPath(section, key), "expected true or false, found " + typeName(*node));
    return std::nullopt;
  }
  return node->as_boolean()->get();
}

/// The steel diameters the analysis has a weight for; it compares the
/// diameter in single precision for equality, so 0.88 is not 0.875.
std::optional<RodSection> readRodSection(WellReading& reading, const Section& section) {
  // The strength keys are listed although readRodStrength reads them later, because both functions
  // work on the same table and this is its only check for unknown keys.
  refuseUnknownKeys(reading, section,
                    {"diameter_in", "length_ft", "material", "grade", "tensile_strength_psi", "service_factor",
                     "allowable_stress_psi"});
  const std::optional<double> diameter =
      readNumber(reading, section, "diameter_in", Presence::Required, kRodDiameterIn);
  const std::optional<double> length = readNumber(reading, section, "length_ft", Presence::Required, kRodLengthFt);
  const std::optional<std::string> material = readText(reading, section, "material", Presence::Required);
  // All three keys are required, so an empty one means a fault has already been noted and the
  // section can be dropped without another message.
  if (!diameter || !length || !material) return std::nullopt;
  // Steel is provisional until the material text has been compared below.
  RodSection rod{*diameter, *length, RodMaterial::Steel};
  if (*material == "fiberglass") {
    rod.material = RodMaterial::Fiberglass;
  } else if (*material != "steel") {
    refuse(reading, lineOf(*section.table.get("material")), keyPath(section, "material"),
           "unknown material \"" + echoText(*material) + "\" (expected \"steel\" or \"fiberglass\")");
    return std::nullopt;
  }
  // Only a warning: the section is kept with its diameter as given, so 0.88 in is accepted but
  // announced.
  if (rod.material == RodMaterial::Steel && !isStandardSteelDiameter(static_cast<float>(rod.diameterIn))) {
    reading.warnings.push_back(inputErrorText(
        {reading.file, lineOf(*section.table.get("diameter_in")), keyPath(section, "diameter_in"),
         figureText(rod.diameterIn) +
             " in is not a standard steel rod size (0.5 to 1.25 in by eighths, or 1.5 in): it is weighed from the "
             "density of steel, without couplings"}));
  }
  return rod;
}

/// A section's strength: steel by its grade or tensile strength, fiberglass
/// by its allowable stress, each derated by the service factor.
RodStrength readRodStrength(WellReading& reading, const Section& section, RodMaterial material) {
  // Reads whatever strength keys are present first and judges their combination afterwards, so a
  // bad value is reported before a key that does not suit the material.
  RodStrength strength;
  if (const std::optional<std::string> grade = readText(reading, section, "grade", Presence::Optional)) {
    // An unknown name leaves the grade empty, and the fault noted next keeps the well from being
    // used in that state.
    strength.grade = rodGradeOfName(*grade);
    if (!strength.grade) {
      refuse(reading, lineOf(*section.table.get("grade")), keyPath(section, "grade"),
             "unknown grade \"" + echoText(*grade) + "\" (expected \"C\", \"K\", \"D\" or \"KD\")");
    }
  }
  strength.tensileStrengthPsi =
      readNumber(reading, section, "tensile_strength_psi", Presence::Optional, kRodStrengthPsi);
  // Without the key the factor is 1, which leaves the strength as it is.
  strength.serviceFactor =
      readNumber(reading, section, "service_factor", Presence::Optional, kServiceFactor).value_or(1.0);
  strength.allowableStressPsi =
      readNumber(reading, section, "allowable_stress_psi", Presence::Optional, kRodStrengthPsi);
  // Call it only for a key that is present in the table, since the lookup is dereferenced for its
  // line; each branch below tests for that in its condition.
  auto refuseKey = [&](const char* key, const char* message) {
    refuse(reading, lineOf(*section.table.get(key)), keyPath(section, key), message);
  };
  if (material == RodMaterial::Steel && strength.allowableStressPsi) {
    refuseKey("allowable_stress_psi", "steel is rated by its grade or tensile_strength_psi");
  } else if (material == RodMaterial::Fiberglass && section.table.get("grade")) {
    refuseKey("grade", "fiberglass is rated by its allowable_stress_psi, not an API grade");
  } else if (material == RodMaterial::Fiberglass && strength.tensileStrengthPsi) {
    refuseKey("tensile_strength_psi", "fiberglass is rated by its allowable_stress_psi");
  } else if (strength.grade && strength.tensileStrengthPsi) {
    // Only steel can get this far with a grade, as a fiberglass section with that key is caught
    // two branches earlier.
    refuseKey("tensile_strength_psi", "give either grade or tensile_strength_psi, not both");
  }
  return strength;
}

/// Once one section gives its strength the rods' loading is asked for, and
/// every section needs one.
void refuseMissingStrengths(WellReading& reading, const toml::array& entries, const std::vector<RodSection>& rods,
                            const std::vector<RodStrength>& strengths) {
  // One section is enough to ask. With three steel sections and a grade on the first alone, the
  // fault names rods[1].grade, the first section that lacks one.
  bool asked = false;
  for (const RodStrength& strength : strengths) asked = asked || strength.given();
  if (!asked || rods.size() != strengths.size()) return;
  // Index i counts accepted sections, and equals the index in `entries` only if no entry was
  // dropped. When one was, a fault is already held and refuse() ignores what is reported here, so
  // a wrong index never reaches a message.
  for (std::size_t i = 0; i < rods.size(); ++i) {
    if (strengths[i].given()) continue;
    const std::string prefix = "rods[" + std::to_string(i) + "]";
    if (rods[i].material == RodMaterial::Fiberglass) {
      refuse(reading, lineOf(*entries.get(i)), prefix + ".allowable_stress_psi",
             "missing key: the rods' loading needs the allowable stress of every fiberglass section");
    } else {
      refuse(reading, lineOf(*entries.get(i)), prefix + ".grade",
             "missing key: the rods' loading needs every steel section's grade or tensile_strength_psi");
    }
  }
}

// Fills `strengths` in step with the returned rods, one strength for each rod at the same index;
// it is expected to be empty on entry.
std::vector<RodSection> readRods(WellReading& reading, const toml::table& top, std::vector<RodStrength>& strengths) {
  const toml::node* node = top.get("rods");
  if (!node) {
    refuse(reading, 0, "rods", "missing key: the rod string, one [[rods]] table a section, top to bottom");
    return {};
  }
  const toml::array* entries = node->as_array();
  // A single [rods] table is not an array and is reported as "table"; `rods = []` is reported as
  // "none". Past this test every entry is known to be a table, which the loop below relies on when
  // it dereferences as_table().
  if (!entries || !entries->is_array_of_tables() || entries->empty()) {
    refuse(reading, lineOf(*node), "rods",
           "expected one [[rods]] table a section, top to bottom, found " +
               (entries && entries->empty() ? std::string("none") : typeName(*node)));
    return {};
  }
  // The analysis counts its sections in 16 bits.
  if (entries->size() > 32767) {
    refuse(reading, lineOf(*node), "rods",
           std::to_string(entries->size()) + " sections, more than the analysis holds (32767)");
    return {};
  }
  std::vector<RodSection> rods;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    // Sections are numbered from 0 in messages, so the top section is rods[0].
    const Section section{*entries->get(i)->as_table(), "rods[" + std::to_string(i) + "]"};
    if (std::optional<RodSection> rod = readRodSection(reading, section)) {
      // The rod and its strength are pushed together or not at all, which keeps the two lists
      // aligned.
      rods.push_back(*rod);
      strengths.push_back(readRodStrength(reading, section, rod->material));
    }
  }
  // Each length was bounded only by itself: two sections of 12000 ft both pass, but their 24000 ft
  // together are over the 20000 ft limit.
  double totalFt = 0;
  for (const RodSection& rod : rods) totalFt += rod.lengthFt;
  if (totalFt > kDeepestWellFt) {
    refuse(reading, lineOf(*node), "rods",
           "the rod string is " + figureText(totalFt) + " ft long, longer than any well pumped by rods is deep (" +
               figureText(kDeepestWellFt) + " ft)");
  }
  // Comes last, so that a fault within a section is reported before a missing strength.
  refuseMissingStrengths(reading, *entries, rods, strengths);
  return rods;
}

/// The unit's balance and ratings, for the equipment loading.
UnitRatings readUnitRatings(WellReading& reading, const Section& section) {
  // Ratings that are absent stay empty and so can be told from zero; only the phase falls back to
  // 0 degrees.
  UnitRatings ratings;
  ratings.structuralUnbalanceLb =
      readNumber(reading, section, "structural_unbalance_lb", Presence::Optional, kUnbalanceLb);
  ratings.counterbalanceMomentInLb =
      readNumber(reading, section, "counterbalance_moment_in_lb", Presence::Optional, kTorqueInLb);
  ratings.counterbalancePhaseDeg =
      readNumber(reading, section, "counterbalance_phase_deg", Presence::Optional, kPhaseDeg).value_or(0);
  ratings.gearboxRatingInLb = readNumber(reading, section, "gearbox_rating_in_lb", Presence::Optional, kRatingInLb);
  ratings.structureRatingLb = readNumber(reading, section, "structure_rating_lb", Presence::Optional, kRatingLb);
  return ratings;
}

// Without the table there is no unit and `ratings` is left untouched; with it, all six dimensions
// and the rotation are required.
std::optional<PumpingUnit> readPumpingUnit(WellReading& reading, const toml::table& top, UnitRatings& ratings) {
  const toml::node* node = top.get("pumping_unit");
  if (!node) return std::nullopt;
  if (!node->is_table()) {
    refuse(reading, lineOf(*node), "pumping_unit", "expected a [pumping_unit] table, found " + typeName(*node));
    return std::nullopt;
  }
  const Section section{*node->as_table(), "pumping_unit"};
  refuseUnknownKeys(reading, section,
                    {"beam_front_in", "beam_back_in", "crank_offset_in", "crank_to_saddle_in", "pitman_in",
                     "crank_radius_in", "rotation", "structural_unbalance_lb", "counterbalance_moment_in_lb",
                     "counterbalance_phase_deg", "gearbox_rating_in_lb", "structure_rating_lb"});
  // A zero marks a dimension that was missing or refused. It cannot be mistaken for a real one,
  // because the bounds accept only values above 0.
  auto dimension = [&](std::string_view key) {
    return readNumber(reading, section, key, Presence::Required, kUnitDimensionIn).value_or(0);
  };
  PumpingUnit unit;
  unit.beamFrontIn = dimension("beam_front_in");
  unit.beamBackIn = dimension("beam_back_in");
  unit.crankOffsetIn = dimension("crank_offset_in");
  unit.crankToSaddleIn = dimension("crank_to_saddle_in");
  unit.pitmanIn = dimension("pitman_in");
  unit.crankRadiusIn = dimension("crank_radius_in");
  const std::optional<std::string> rotation = readText(reading, section, "rotation", Presence::Required);
  // An absent rotation compares unequal here and is passed over below, its fault having been noted
  // already. "clockwise" matches neither branch and leaves the rotation PumpingUnit starts with.
  if (rotation == "counterclockwise") {
    unit.rotation = CrankRotation::Counterclockwise;
  } else if (rotation && *rotation != "clockwise") {
    refuse(reading, lineOf(*section.table.get("rotation")), "pumping_unit.rotation",
           "unknown rotation \"" + echoText(*rotation) + "\" (expected \"clockwise\" or \"counterclockwise\")");
  }
  // Both tests for more than zero keep a refused dimension out of the comparison, and ensure that
  // crank_offset_in exists when its line is looked up. Equal lengths are refused too.
  if (unit.crankOffsetIn > 0 && unit.crankToSaddleIn > 0 && !(unit.crankOffsetIn < unit.crankToSaddleIn)) {
    refuse(reading, lineOf(*section.table.get("crank_offset_in")), "pumping_unit.crank_offset_in",
           "the horizontal distance I must be shorter than the straight distance K (crank_to_saddle_in)");
  }
  ratings = readUnitRatings(reading, section);
  return unit;
}

void readCard(WellReading& reading, const toml::table& top, CardKey cardKey, Well& well) {
  const Section section{top, ""};
  const std::optional<std::string> card =
      readText(reading, section, "card", cardKey == CardKey::Required ? Presence::Required : Presence::Optional);
  if (!card) return;
  const int line = lineOf(*top.get("card"));
  if (card->empty()) {
    refuse(reading, line, "card", "empty path");
    return;
  }
  // A relative path starts from the well file's folder, not the working directory:
  // "../cards/a.csv" in wells/a.toml becomes cards/a.csv. An absolute path replaces the folder
  // entirely. The clean-up works on the text alone and does not follow links.
  well.card = (reading.file.parent_path() / *card).lexically_normal();
  // The card has to exist only when the caller requires it; otherwise its path is recorded
  // unchecked.
  if (cardKey == CardKey::Required) {
    // With an error code the lookup does not throw, so a path that cannot be examined ends in the
    // same message as one with no file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(well.card, error)) {
      refuse(reading, line, "card", "no card file at " + well.card.string());
    }
  }
}

/// The card's identity in the history: the well's id and, when the file
/// gives it, the time the card was recorded, a TOML date-time with its offset
/// or an RFC 3339 text.
void readCardIdentity(WellReading& reading, const Section& top, Well& well) {
  // Falls back on the name, so readWell must have set well.name before this is called.
  well.id = readText(reading, top, "id", Presence::Optional).value_or(well.name);
  // Tested only when the key is present, since a blank name has its own fault.
  if (const toml::node* id = top.table.get("id"); id && well.id.find_first_not_of(" \t") == std::string::npos) {
    refuse(reading, lineOf(*id), "id", "empty id");
  }
  const toml::node* node = top.table.get("recorded_at");
  if (!node) return;
  const char* expected = "expected an RFC 3339 time with its offset, as 2026-03-01T06:15:00Z";
  if (const auto* text = node->as_string()) {
    // A text that is no such time leaves recordedAt empty, which the last check of this function
    // turns into the fault.
    well.recordedAt = rfc3339Time(text->get());
  } else if (const auto* stamp = node->as_date_time(); stamp && stamp->get().offset) {
    // Reached only for a date-time with an offset. A local one names no single moment, so it falls
    // through to the fault at the end.
    const toml::date_time& t = stamp->get();
    using namespace std::chrono;
    const year_month_day date{year{t.date.year}, month{t.date.month}, day{t.date.day}};
    if (date.ok()) {
      // The offset is subtracted to reach UTC: 06:15 at +02:00 has an offset of 120 minutes and
      // becomes 04:15. Fractions finer than a millisecond are cut off, not rounded.
      well.recordedAt = UtcTime{sys_days{date}} + hours{t.time.hour} + minutes{t.time.minute} +
                        seconds{t.time.second} + duration_cast<milliseconds>(nanoseconds{t.time.nanosecond}) -
                        minutes{t.offset->minutes};
    }
  }
  // The common end of every failed path: a wrong type, a text that is no time, a missing offset or
  // an impossible date.
  if (!well.recordedAt) refuse(reading, lineOf(*node), "recorded_at", expected);
}

void readTubing(WellReading& reading, const Section& top, Well& well) {
  // Tubing counts as anchored unless the file says otherwise.
  well.tubingAnchored = readSwitch(reading, top, "tubing_anchored").value_or(true);
  well.tubingOdIn = readNumber(reading, top, "tubing_od_in", Presence::Optional, kTubingDiameterIn);
  well.tubingIdIn = readNumber(reading, top, "tubing_id_in", Presence::Optional, kTubingDiameterIn);
  // True when exactly one diameter has a value. That includes a second one refused for its own
  // value, but then the earlier fault is the one kept.
  if (well.tubingOdIn.has_value() != well.tubingIdIn.has_value()) {
    const char* given = well.tubingOdIn ? "tubing_od_in" : "tubing_id_in";
    refuse(reading, lineOf(*top.table.get(given)), given,
           "the tubing needs both tubing_od_in and tubing_id_in, or neither");
  } else if (well.tubingOdIn && !(*well.tubingIdIn < *well.tubingOdIn)) {
    refuse(reading, lineOf(*top.table.get("tubing_id_in")), "tubing_id_in",
           "the inside diameter must be smaller than tubing_od_in");
  }
}

Well readWell(WellReading& reading, const toml::table& top, CardKey cardKey) {
  const Section section{top, ""};
  // Done before any key is read: `plunger_diameter = 2` is then reported as an unknown key rather
  // than as a missing plunger_diameter_in.
  refuseUnknownKeys(reading, section,
                    {"name", "card", "strokes_per_minute", "stroke_length_in", "damping", "plunger_diameter_in",
                     "tubing_head_pressure_psi", "fluid_gravity", "travelling_valve_lb", "standing_valve_lb",
                     "counterbalance_lb", "casing_pressure_psi", "rods", "pump_depth_ft",
                     "pump_intake_pressure_psi", "fluid_level_ft", "tubing_anchored", "tubing_od_in",
                     "tubing_id_in", "pumping_unit", "id", "recorded_at", "rod_friction_lb_per_ft"});
  Well well;
  if (const std::optional<std::string> name = readText(reading, section, "name", Presence::Required)) {
    // Spaces and tabs alone count as empty.
    if (name->find_first_not_of(" \t") == std::string::npos) refuse(reading, lineOf(*top.get("name")), "name", "empty name");
    well.name = *name;
  }
  // Order matters for the next two calls and the name above: the id falls back on the name, which
  // is already set here.
  readCard(reading, top, cardKey, well);
  readCardIdentity(reading, section, well);
  well.strokesPerMinute = readNumber(reading, section, "strokes_per_minute", Presence::Optional, kStrokesPerMinute);
  well.strokeLengthIn = readNumber(reading, section, "stroke_length_in", Presence::Optional, kStrokeLengthIn);
  // A damping left out, or given as "auto", is found from the card.
  if (const toml::node* dampingNode = section.table.get("damping"); dampingNode && dampingNode->is_string()) {
    if (dampingNode->value<std::string>() == std::optional<std::string>("auto")) {
      well.dampingFromCard = true;
    } else {
      refuse(reading, lineOf(*dampingNode), "damping", "expected a number (1/s) or \"auto\", found a string");
    }
  } else {
    const std::optional<double> damping = readNumber(reading, section, "damping", Presence::Optional, kDamping);
    // A damping of 0 written in the file is a real value and is used as such; only leaving the key
    // out asks for it from the card.
    well.damping = damping.value_or(0);
    // The table is asked again because readNumber also returns nothing for a refused value, which
    // must not pass for a key left out.
    well.dampingFromCard = !damping && !section.table.get("damping");
  }
  // The rods' friction on the tubing: left out, none; "auto", found from the card.
  if (const toml::node* frictionNode = section.table.get("rod_friction_lb_per_ft");
      frictionNode && frictionNode->is_string()) {
    if (frictionNode->value<std::string>() == std::optional<std::string>("auto")) {
      well.rodFrictionFromCard = true;
    } else {
      refuse(reading, lineOf(*frictionNode), "rod_friction_lb_per_ft",
             "expected a number (lb per ft of rod) or \"auto\", found a string");
    }
  } else {
    // Unlike damping, an absent key here means no friction and not a search in the card.
    well.rodFrictionLbPerFt =
        readNumber(reading, section, "rod_friction_lb_per_ft", Presence::Optional, kRodFrictionLbPerFt).value_or(0);
  }
  well.plungerDiameterIn =
      readNumber(reading, section, "plunger_diameter_in", Presence::Required, kPlungerDiameterIn).value_or(0);
  well.tubingHeadPressurePsi =
      readNumber(reading, section, "tubing_head_pressure_psi", Presence::Required, kPressurePsi).value_or(0);
  well.travellingValveLb = readPounds(reading, section, "travelling_valve_lb");
  well.standingValveLb = readPounds(reading, section, "standing_valve_lb");
  well.counterbalanceLb = readPounds(reading, section, "counterbalance_lb");
  well.fluidGravity = readNumber(reading, section, "fluid_gravity", Presence::Optional, kFluidGravity);
  // A standing_valve_lb of 0, or one that rounds to 0, counts as no test, because readPounds gives
  // 0 for those and for an absent key alike.
  if (!reading.fault && !well.fluidGravity && well.standingValveLb == 0) {
    refuse(reading, 0, "fluid_gravity",
           "missing key: without a standing valve test (standing_valve_lb) the fluid gravity must be given");
  }
  well.casingPressurePsi = readNumber(reading, section, "casing_pressure_psi", Presence::Optional, kPressurePsi);
  // Fills well.rodStrengths alongside the rods, index for index.
  well.rods = readRods(reading, top, well.rodStrengths);

  well.pumpDepthFt = readNumber(reading, section, "pump_depth_ft", Presence::Optional, kPumpDepthFt);
  well.pumpIntakePressurePsi =
      readNumber(reading, section, "pump_intake_pressure_psi", Presence::Optional, kPressurePsi);
  well.fluidLevelFt = readNumber(reading, section, "fluid_level_ft", Presence::Optional, kDepthFt);
  // Both keys are ways to state the pressure at the pump's intake, so two answers could disagree;
  // the fault is placed at fluid_level_ft.
  if (well.pumpIntakePressurePsi && well.fluidLevelFt) {
    refuse(reading, lineOf(*top.get("fluid_level_ft")), "fluid_level_ft",
           "give either pump_intake_pressure_psi or fluid_level_ft, not both");
  }
  readTubing(reading, section, well);
  well.pumpingUnit = readPumpingUnit(reading, top, well.unitRatings);
  return well;
}

/// The first place where the text nests deeper than a well file can: a key
/// of more than kMaximumKeyDots dots (`a.b.c...`, in a table's header too) or
/// tables, arrays and inline tables nested more than kMaximumNesting deep.
/// The text is scanned as TOML is written, strings and comments skipped, so
/// that the TOML reader never meets such a file; a run of text between two
/// of `=`, `,`, brackets, braces and line ends holds at most one key or value,
/// and a value holds at most one dot (1.5, a time's fraction).
std::optional<InputError> nestingFault(const std::filesystem::path& file, std::string_view text) {
  int line = 1;
  int depth = 0;
  // Dots since the last separator, so the count covers one key or value and not a whole line.
  int dots = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Called with i on the last opening quote and leaves it on the last closing one, so the outer
    // loop's own step moves past the string. Brackets, dots and # inside strings are thus never
    // counted.
    auto skipPast = [&](std::string_view end, bool escapes, bool multiline) {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '\n') {
          if (!multiline) return;
          ++line;
        }
        // The character after a backslash is skipped so that an escaped quote does not end the
        // string. Literal strings in single quotes have no escapes, and there a backslash is plain
        // text.
        if (escapes && text[i] == '\\') {
          ++i;
          // A backslash may stand at the end of a line in a multi-line string; the line end it
          // skips must still be counted.
          if (i < text.size() && text[i] == '\n') ++line;
          continue;
        }
        if (text.compare(i, end.size(), end) == 0) {
          i += end.size() - 1;
          return;
        }
      }
    };
    switch (c) {
      case '\n':
        ++line;
        dots = 0;
        break;
      // Stops just before the line end, so that the newline case still counts the line and clears
      // the dots.
      case '#':
        while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        break;
      case '"':
        // The triple quote is tested first, as a single quote would otherwise match its first
        // character and take the next for the end.
        if (text.compare(i, 3, "\"\"\"") == 0) {
          i += 2;
          skipPast("\"\"\"", true, true);
        } else {
          skipPast("\"", true, false);
        }
        break;
      case '\'':
        if (text.compare(i, 3, "'''") == 0) {
          i += 2;
          skipPast("'''", false, true);
        } else {
          skipPast("'", false, false);
        }
        break;
      case '[':
      case '{':
        dots = 0;
        // Eight open levels pass and the ninth is refused. A header closes its own brackets, so
        // many [[rods]] entries in a row do not add up.
        if (++depth > kMaximumNesting) {
          return InputError{file, line, "",
                            "tables or arrays nested more than " + std::to_string(kMaximumNesting) +
                                " deep: no well file nests so deep (docs/well-file.md)"};
        }
        break;
      case ']':
      case '}':
        dots = 0;
        // Held at zero, so that a stray closing bracket cannot make room for deeper nesting later;
        // the TOML reader reports the bracket itself.
        depth = std::max(0, depth - 1);
        break;
      case '=':
      case ',':
        dots = 0;
        break;
      case '.':
        // Eight dots, a key of nine parts, pass; the ninth dot makes a tenth part and is refused.
        if (++dots > kMaximumKeyDots) {
          return InputError{file, line, "",
                            "a dotted key of more than " + std::to_string(kMaximumKeyDots + 1) +
                                " parts: no well file has such a key (docs/well-file.md)"};
        }
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

// Gives the same spellings that readRodSection accepts for `material`.
const char* rodMaterialName(RodMaterial material) {
  return material == RodMaterial::Fiberglass ? "fiberglass" : "steel";
}

InputReading<Well> readWellFile(const std::filesystem::path& file, CardKey cardKey) {
  WellReading reading{file, std::nullopt, {}};
  InputReading<Well> result;
  InputError error{file, 0, "", ""};
  const BoundedText text = boundedFileText(file, kMaximumWellFileBytes);
  if (!text.text) {
    // The second message stands for every failure other than size: a missing file, one that is not
    // a regular file, or one that cannot be opened or read.
    error.message = text.tooLarge ? "larger than a well file can be (" + std::to_string(kMaximumWellFileBytes) +
                                        " bytes): is it a well file? (docs/well-file.md)"
                                  : "no such well file";
    result.error = std::move(error);
    return result;
  }
  // A view into `text`, which therefore has to stay alive until parsing is done.
  std::string_view content = *text.text;
  // A UTF-8 byte order mark at the very start is dropped before the scan and the parse; elsewhere
  // those bytes are left alone.
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.remove_prefix(3);
  // Has to come before toml::parse, whose recursion it bounds.
  if (std::optional<InputError> fault = nestingFault(file, content)) {
    result.error = std::move(*fault);
    return result;
  }
  toml::table top;
  try {
    top = toml::parse(content, file.string());
  } catch (const toml::parse_error& fault) {
    // The parser's description can quote the file's text, so echoText cuts it to 160 columns and
    // replaces control characters.
    result.error = {file, static_cast<int>(fault.source().begin.line), "",
                    "not a TOML file: " + echoText(fault.description(), 160)};
    return result;
  }
  Well well = readWell(reading, top, cardKey);
  // Moved over before the fault is looked at, so the caller gets the warnings for a refused file
  // as well.
  result.warnings = std::move(reading.warnings);
  // Exactly one of error and record is filled, which is what InputReading::ok() relies on.
  if (reading.fault) {
    result.error = *reading.fault;
  } else {
    result.record = std::move(well);
  }
  return result;
}

}  // namespace pumpcard
