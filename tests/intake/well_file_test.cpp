/*
 * Checks that a well file in TOML is turned into a Well record, or refused with a message that
 * points at the offending key and line. A test takes one of two constant texts, changes it where
 * the case needs it, writes it as well.toml beside small card files in a temporary folder, and
 * reads it back through readWellFile. What comes out is an InputReading: a record with its
 * warnings when ok, otherwise an error that inputErrorText renders for comparison. Messages are
 * compared to the letter, so rewording one in the reader, or adding a line to a constant text,
 * means changing the expectations here too.
 */
#include "intake/well_file.h"

#include <gtest/gtest.h>

#include "support/temporary_folder.h"

namespace pumpcard {
namespace {

// A well with every key, one per line, so that a case can name the line.
const std::string kFullWell =
    "name = \"Smith 4\"\n"                       // 1
    "card = \"cards/../cards/smith-4.csv\"\n"    // 2
    "strokes_per_minute = 8.5\n"                 // 3
    "stroke_length_in = 86\n"                    // 4
    "damping = 0.1\n"                            // 5
    "plunger_diameter_in = 1.5\n"                // 6
    "tubing_head_pressure_psi = 100\n"           // 7
    "fluid_gravity = 0.95\n"                     // 8
    "travelling_valve_lb = 8500\n"               // 9
    "standing_valve_lb = 5100.5\n"               // 10
    "counterbalance_lb = 32767\n"                // 11
    "casing_pressure_psi = 40\n"                 // 12
    "pump_depth_ft = 5100\n"                     // 13
    "fluid_level_ft = 4200\n"                    // 14
    "tubing_anchored = false\n"                  // 15
    "tubing_od_in = 2.875\n"                     // 16
    "tubing_id_in = 2.441\n"                     // 17
    "\n"                                         // 18
    "[[rods]]\n"                                 // 19
    "diameter_in = 1\n"                          // 20
    "length_ft = 2000\n"                         // 21
    "material = \"steel\"\n"                     // 22
    "\n"                                         // 23
    "[[rods]]\n"                                 // 24
    "diameter_in = 0.875\n"                      // 25
    "length_ft = 3000.5\n"                       // 26
    "material = \"fiberglass\"\n"                // 27
    "\n"                                         // 28
    "[pumping_unit]\n"                           // 29
    "beam_front_in = 111\n"                      // 30
    "beam_back_in = 96.05\n"                     // 31
    "crank_offset_in = 96\n"                     // 32
    "crank_to_saddle_in = 151.34\n"              // 33
    "pitman_in = 114\n"                          // 34
    "crank_radius_in = 37\n"                     // 35
    "rotation = \"counterclockwise\"\n";         // 36

// Only the keys `pumpcard analyse` cannot do without.
const std::string kLeanWell =
    "name = \"Lean\"\n"
    "card = \"card.csv\"\n"
    "damping = 0\n"
    "plunger_diameter_in = 1.25\n"
    "tubing_head_pressure_psi = 0\n"
    "fluid_gravity = 1\n"
    "[[rods]]\n"
    "diameter_in = 0.75\n"
    "length_ft = 4000\n"
    "material = \"steel\"\n";

// Builds the deep nesting cases by plain appending: repeated(".a", 3) gives ".a.a.a", and zero
// times gives an empty string.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Works on its own copy of the text, so the shared constants stay as they are and calls can be
// nested to make two edits.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is changed, so a pattern must be long enough to hit the intended line.
  // "diameter_in = 1\n" needs its line end: without it the match would fall on
  // "plunger_diameter_in = 1.5", well above the rods.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // std::string::replace throws when the position lies past the end, so a pattern that is not
  // found leaves the text unchanged, and the expectation above reports the pattern itself.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The folder a test reads from. The reader refuses a well whose card file does not exist, so the
// cards named by both constant texts are written before any well is.
struct WellFolder {
  testsupport::TemporaryFolder folder;
  WellFolder() {
    folder.addFile("cards/smith-4.csv", "0,1000\n");
    folder.addFile("card.csv", "0,1000\n");
  }
  // The name is the same at each call, so a returned path stands for the text written last: read a
  // well before writing the next one. The method is const because the tests hold their folder as
  // const.
  std::filesystem::path well(const std::string& text) const {
    folder.addFile("well.toml", text);
    return folder.root / "well.toml";
  }
};

TEST(Well, EveryKeyIsReadAsWritten) {
  const WellFolder wells;
  const InputReading<Well> reading = readWellFile(wells.well(kFullWell));
  // The record is dereferenced just below, so a failed reading has to end the test here; the error
  // text says why it failed.
  ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
  EXPECT_TRUE(reading.warnings.empty());
  const Well& well = *reading.record;
  EXPECT_EQ(well.name, "Smith 4");
  // The file says cards/../cards/smith-4.csv. Paths compare piece by piece, not by the file they
  // lead to, so this holds only if the reader both starts from the well file's own folder and
  // folds the ".." away.
  EXPECT_EQ(well.card, wells.folder.root / "cards" / "smith-4.csv");
  // Exact comparison is meant here and below: the decimal in the file and the literal in the test
  // should give the same nearest double, so no tolerance is needed.
  EXPECT_EQ(well.strokesPerMinute, 8.5);
  EXPECT_EQ(well.strokeLengthIn, 86);
  EXPECT_EQ(well.damping, 0.1);
  EXPECT_EQ(well.plungerDiameterIn, 1.5);
  EXPECT_EQ(well.tubingHeadPressurePsi, 100);
  EXPECT_EQ(well.fluidGravity, 0.95);
  EXPECT_EQ(well.travellingValveLb, 8500);
  EXPECT_EQ(well.standingValveLb, 5100);  // whole pounds, a half to the even one
  // The largest load the reader takes. The refused cases further down go just past it, with
  // 32767.5, and below zero, with -1.
  EXPECT_EQ(well.counterbalanceLb, 32767);
  EXPECT_EQ(well.casingPressurePsi, 40);
  EXPECT_EQ(well.pumpDepthFt, 5100);
  EXPECT_EQ(well.fluidLevelFt, 4200);
  // Left empty because the full well gives a fluid level, and a file may give only one of the two;
  // the pair together is among the refused cases.
  EXPECT_EQ(well.pumpIntakePressurePsi, std::nullopt);
  // The default is true, so the false in the file shows that the key was really read.
  EXPECT_FALSE(well.tubingAnchored);
  EXPECT_EQ(well.tubingOdIn, 2.875);
  EXPECT_EQ(well.tubingIdIn, 2.441);
  // The number of sections must be right before they are indexed, or the lines below would reach
  // past the end of the vector. The order is that of the [[rods]] tables in the file.
  ASSERT_EQ(well.rods.size(), 2u);
  EXPECT_EQ(well.rods[0].diameterIn, 1);
  EXPECT_EQ(well.rods[0].lengthFt, 2000);
  EXPECT_EQ(well.rods[0].material, RodMaterial::Steel);
  EXPECT_EQ(well.rods[1].diameterIn, 0.875);
  EXPECT_EQ(well.rods[1].lengthFt, 3000.5);
  EXPECT_EQ(well.rods[1].material, RodMaterial::Fiberglass);
  ASSERT_TRUE(well.pumpingUnit);
  EXPECT_EQ(well.pumpingUnit->beamFrontIn, 111);
  EXPECT_EQ(well.pumpingUnit->beamBackIn, 96.05);
  EXPECT_EQ(well.pumpingUnit->crankOffsetIn, 96);
  EXPECT_EQ(well.pumpingUnit->crankToSaddleIn, 151.34);
  EXPECT_EQ(well.pumpingUnit->pitmanIn, 114);
  EXPECT_EQ(well.pumpingUnit->crankRadiusIn, 37);
  EXPECT_EQ(well.pumpingUnit->rotation, CrankRotation::Counterclockwise);
}

// Absent keys come out in three ways: an empty optional where the caller must be able to tell that
// nothing was given, 0 for the valve test and counterbalance loads, and true for the tubing
// anchor.
TEST(Well, AbsentKeysTakeTheirDefaults) {
  const WellFolder wells;
  const InputReading<Well> reading = readWellFile(wells.well(kLeanWell));
  ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
  const Well& well = *reading.record;
  EXPECT_EQ(well.strokesPerMinute, std::nullopt);
  EXPECT_EQ(well.strokeLengthIn, std::nullopt);
  // A load of 0 counts as no test: the refused cases set the standing valve to 0, drop the
  // gravity, and expect the same complaint as for a missing test.
  EXPECT_EQ(well.travellingValveLb, 0);
  EXPECT_EQ(well.standingValveLb, 0);
  EXPECT_EQ(well.counterbalanceLb, 0);
  EXPECT_EQ(well.casingPressurePsi, std::nullopt);
  EXPECT_EQ(well.pumpDepthFt, std::nullopt);
  EXPECT_TRUE(well.tubingAnchored);
  EXPECT_EQ(well.tubingOdIn, std::nullopt);
  EXPECT_EQ(well.pumpingUnit, std::nullopt);

  // A standing valve test lets the gravity be calculated.
  const std::string calculated = replaced(kLeanWell, "fluid_gravity = 1\n", "standing_valve_lb = 3000\n");
  // The gravity may be left out only because a standing valve load is now present; the optional
  // stays empty rather than being filled in by the reader.
  const InputReading<Well> fromValve = readWellFile(wells.well(calculated));
  ASSERT_TRUE(fromValve.ok()) << inputErrorText(fromValve.error);
  EXPECT_EQ(fromValve.record->fluidGravity, std::nullopt);

  // The forward model may read a well that names no card.
  const std::string noCard = replaced(kLeanWell, "card = \"card.csv\"\n", "");
  // CardKey::Optional lifts the demand for the card key, which is otherwise one of the keys the
  // lean well has to carry.
  EXPECT_TRUE(readWellFile(wells.well(noCard), CardKey::Optional).ok());
}

TEST(Well, AnOddSteelDiameterIsWarnedOf) {
  const WellFolder wells;
  const std::filesystem::path file = wells.well(replaced(kLeanWell, "0.75", "0.88"));
  const InputReading<Well> reading = readWellFile(file);
  // A warning does not refuse the file: the reading is still ok and carries a record.
  ASSERT_TRUE(reading.ok());
  ASSERT_EQ(reading.warnings.size(), 1u);
  EXPECT_EQ(reading.warnings[0], file.string() +
                                     ":8: rods[0].diameter_in: 0.88 in is not a standard steel rod size (0.5 to "
                                     "1.25 in by eighths, or 1.5 in): it is weighed from the density of steel, "
                                     "without couplings");
}

// One key fills two fields. A number goes into the friction with the flag false, "auto" sets the
// flag and leaves the friction at 0, and an absent key gives 0 and false, so a 0 has to be read
// together with the flag.
TEST(Well, TheRodsFrictionIsGivenFoundFromTheCardOrNone) {
  const WellFolder wells;
  struct Case {
    std::string line;
    double frictionLbPerFt;
    bool fromCard;
  };
  for (const Case& c : {Case{"", 0, false}, Case{"rod_friction_lb_per_ft = 0.25\n", 0.25, false},
                        Case{"rod_friction_lb_per_ft = \"auto\"\n", 0, true}}) {
    SCOPED_TRACE(c.line);
    // The line goes in right after the damping because a TOML key belongs to the last table header
    // above it: at the end of the text it would become a key of [pumping_unit].
    const InputReading<Well> reading =
        readWellFile(wells.well(replaced(kFullWell, "damping = 0.1\n", "damping = 0.1\n" + c.line)));
    ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
    EXPECT_EQ(reading.record->rodFrictionLbPerFt, c.frictionLbPerFt);
    EXPECT_EQ(reading.record->rodFrictionFromCard, c.fromCard);
  }
}

TEST(Well, BadFilesAreRefusedAtTheirKeyAndLine) {
  struct Case {
    std::string what;
    std::string text;
    // Starts with the line number when the error has one, or with a space when there is no line to
    // name, as for a missing top-level key or a file that is too large. A key missing from a rod
    // section is reported at its [[rods]] header instead.
    std::string error;  ///< after "<file>:"
  };
  const WellFolder wells;
  const std::string& w = kFullWell;
  const Case cases[] = {
      {"missing key", replaced(w, "plunger_diameter_in = 1.5\n", ""), " plunger_diameter_in: missing key"},
      {"a damping in words", replaced(w, "damping = 0.1\n", "damping = \"low\"\n"),
       "5: damping: expected a number (1/s) or \"auto\", found a string"},
      {"a rods' friction in words", replaced(w, "damping = 0.1\n", "damping = 0.1\nrod_friction_lb_per_ft = \"some\"\n"),
       "6: rod_friction_lb_per_ft: expected a number (lb per ft of rod) or \"auto\", found a string"},
      {"a negative rods' friction", replaced(w, "damping = 0.1\n", "damping = 0.1\nrod_friction_lb_per_ft = -0.2\n"),
       "6: rod_friction_lb_per_ft: must not be negative, found -0.2"},
      {"missing key of a section", replaced(w, "length_ft = 2000\n", ""), "19: rods[0].length_ft: missing key"},
      {"wrong type", replaced(w, "stroke_length_in = 86", "stroke_length_in = \"86\""),
       "4: stroke_length_in: expected a number, found string"},
      {"unknown material", replaced(w, "\"fiberglass\"", "\"wood\""),
       "27: rods[1].material: unknown material \"wood\" (expected \"steel\" or \"fiberglass\")"},
      {"negative length", replaced(w, "length_ft = 3000.5", "length_ft = -3000.5"),
       "26: rods[1].length_ft: must be greater than 0, found -3000.5"},
      {"zero diameter", replaced(w, "diameter_in = 1\n", "diameter_in = 0\n"),
       "20: rods[0].diameter_in: must be at least 0.25, found 0 (the bounds of every key are in docs/well-file.md)"},
      {"not finite", replaced(w, "damping = 0.1", "damping = nan"), "5: damping: expected a finite number, found nan"},
      {"infinite", replaced(w, "= 8.5", "= inf"), "3: strokes_per_minute: expected a finite number, found inf"},
      {"misspelt key", replaced(w, "stroke_length_in", "stroke_lenght_in"),
       "4: stroke_lenght_in: unknown key: did you mean `stroke_length_in`?"},
      {"unknown key far from any", replaced(w, "stroke_length_in", "xyz"),
       "4: xyz: unknown key (the keys of a well file are listed in docs/well-file.md)"},
      {"misspelt key of the unit", replaced(w, "pitman_in", "pitman"),
       "34: pumping_unit.pitman: unknown key: did you mean `pitman_in`?"},
      {"valve test past 16 bits", replaced(w, "8500", "32767.5"),
       "9: travelling_valve_lb: 32767.5 lb does not fit the analysis' whole pounds, 0 to 32767 lb"},
      {"counterbalance past 16 bits", replaced(w, "32767", "40000"),
       "11: counterbalance_lb: 40000 lb does not fit the analysis' whole pounds, 0 to 32767 lb"},
      {"a negative test load", replaced(w, "32767", "-1"),
       "11: counterbalance_lb: -1 lb does not fit the analysis' whole pounds, 0 to 32767 lb"},
      // Values no well can have.
      {"a section of a million feet", replaced(w, "length_ft = 2000", "length_ft = 1000000"),
       "21: rods[0].length_ft: must be at most 20000, more than any well has, found 1000000 (the bounds of every "
       "key are in docs/well-file.md)"},
      {"a rod string deeper than any well", replaced(w, "length_ft = 2000", "length_ft = 17000"),
       "19: rods: the rod string is 20000.5 ft long, longer than any well pumped by rods is deep (20000 ft)"},
      {"a tubing head pressure of 9.2e18 psi", replaced(w, "tubing_head_pressure_psi = 100", "tubing_head_pressure_psi = 9.2e18"),
       "7: tubing_head_pressure_psi: must be at most 10000, more than any well has, found 9.2e+18 (the bounds of "
       "every key are in docs/well-file.md)"},
      {"a plunger of 1e-320 in", replaced(w, "plunger_diameter_in = 1.5", "plunger_diameter_in = 1e-320"),
       "6: plunger_diameter_in: must be at least 0.5, found 9.99988867182683e-321 (the bounds of every key are in "
       "docs/well-file.md)"},
      {"a pump a billion feet down", replaced(w, "pump_depth_ft = 5100", "pump_depth_ft = 1e9"),
       "13: pump_depth_ft: must be at most 20000, more than any well has, found 1000000000 (the bounds of every key "
       "are in docs/well-file.md)"},
      {"0.02 strokes a minute", replaced(w, "= 8.5", "= 0.02"),
       "3: strokes_per_minute: must be at least 0.5, found 0.02 (the bounds of every key are in docs/well-file.md)"},
      {"a fluid lighter than any", replaced(w, "fluid_gravity = 0.95", "fluid_gravity = 1e-50"),
       "8: fluid_gravity: must be at least 0.1, found 1e-50 (the bounds of every key are in docs/well-file.md)"},
      // Files that nest deeper than the TOML reader may descend.
      {"a dotted key 40000 deep", std::string("x").append(repeated(".a", 40000)).append(" = 1\n").append(w),
       "1: a dotted key of more than 9 parts: no well file has such a key (docs/well-file.md)"},
      {"a table header 50000 deep", w + "[a" + repeated(".a", 50000) + "]\n",
       "37: a dotted key of more than 9 parts: no well file has such a key (docs/well-file.md)"},
      {"arrays 100000 deep", std::string("x = ").append(100000, '[').append("\n").append(w),
       "1: tables or arrays nested more than 8 deep: no well file nests so deep (docs/well-file.md)"},
      {"a file of 5 MB", w + "# " + std::string(5'000'000, 'x') + "\n",
       " larger than a well file can be (4194304 bytes): is it a well file? (docs/well-file.md)"},
      {"a material of 10 MB", replaced(w, "\"fiberglass\"", std::string("\"").append(10'000'000, 'w').append("\"")),
       " larger than a well file can be (4194304 bytes): is it a well file? (docs/well-file.md)"},
      {"a long material", replaced(w, "\"fiberglass\"", std::string("\"").append(100'000, 'w').append("\"")),
       "27: rods[1].material: unknown material \"" + std::string(40, 'w') +
           "... (100000 bytes)\" (expected \"steel\" or \"fiberglass\")"},
      {"missing card file", replaced(w, "smith-4.csv", "smith-5.csv"),
       "2: card: no card file at " + (wells.folder.root / "cards" / "smith-5.csv").string()},
      {"no gravity and no standing valve test", replaced(replaced(w, "fluid_gravity = 0.95\n", ""), "5100.5", "0"),
       " fluid_gravity: missing key: without a standing valve test (standing_valve_lb) the fluid gravity must be "
       "given"},
      {"no rods", w.substr(0, w.find("[[rods]]")), " rods: missing key: the rod string, one [[rods]] table a section, "
                                                   "top to bottom"},
      {"rods not tables", replaced(w.substr(0, w.find("[[rods]]")), "casing_pressure_psi = 40", "rods = [1, 2]"),
       "12: rods: expected one [[rods]] table a section, top to bottom, found array"},
      {"intake pressure and fluid level", replaced(w, "pump_depth_ft = 5100", "pump_intake_pressure_psi = 300"),
       "14: fluid_level_ft: give either pump_intake_pressure_psi or fluid_level_ft, not both"},
      {"one tubing diameter", replaced(w, "tubing_id_in = 2.441\n", ""),
       "16: tubing_od_in: the tubing needs both tubing_od_in and tubing_id_in, or neither"},
      {"tubing inside larger", replaced(w, "2.441", "3"),
       "17: tubing_id_in: the inside diameter must be smaller than tubing_od_in"},
      {"tubing_anchored not a switch", replaced(w, "= false", "= \"no\""),
       "15: tubing_anchored: expected true or false, found string"},
      {"unknown rotation", replaced(w, "\"counterclockwise\"", "\"ccw\""),
       "36: pumping_unit.rotation: unknown rotation \"ccw\" (expected \"clockwise\" or \"counterclockwise\")"},
      {"crank offset past the saddle distance", replaced(w, "151.34", "95"),
       "32: pumping_unit.crank_offset_in: the horizontal distance I must be shorter than the straight distance K "
       "(crank_to_saddle_in)"},
      {"empty name", replaced(w, "\"Smith 4\"", "\" \""), "1: name: empty name"},
      {"not TOML", replaced(w, "damping = 0.1", "damping 0.1"), "5: not a TOML file: "},
      {"a byte-order mark and a mistyped key", "\xEF\xBB\xBF" + replaced(w, "plunger_diameter_in", "plunger_diam_in"),
       "6: plunger_diam_in: unknown key: did you mean `plunger_diameter_in`?"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure, since the cases share the same lines of code.
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = wells.well(c.text);
    const InputReading<Well> reading = readWellFile(file);
    // A case that is wrongly accepted ends the whole test here, so the cases after it and the
    // check of an absent file do not run.
    ASSERT_FALSE(reading.ok());
    const std::string text = inputErrorText(reading.error);
    const std::string expected = file.string() + ":" + c.error;
    // What follows "not a TOML file: " is left open here, so only the start of the message is
    // compared. Taking substr from position 0 also works when the message is shorter than
    // expected: the comparison then fails and prints it.
    if (c.what == "not TOML") {
      EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    } else {
      EXPECT_EQ(text, expected);
    }
  }
  // No such file was written, so the error has neither line nor key: after the path comes ": " and
  // the reason.
  const InputReading<Well> missing = readWellFile(wells.folder.root / "none.toml");
  EXPECT_EQ(inputErrorText(missing.error), (wells.folder.root / "none.toml").string() + ": no such well file");
}

// The id falls back to the name, "Lean", when the key is absent. A recorded time must carry its
// offset and is shown in UTC, so 08:15 at +02:00 comes back as 06:15Z; a local time or a bare day
// is refused because it does not fix a moment.
TEST(WellFile, ACardIsKnownByTheWellsIdAndTheTimeItWasRecorded) {
  const WellFolder wells;
  struct Case {
    std::string what;
    std::string keys;
    // Left empty in the refused cases, where it is not looked at.
    std::string id;
    std::optional<std::string> recordedAt;  ///< as rfc3339Text shows it
    std::string error;                      ///< after "<file>:"; empty when read
  };
  const Case cases[] = {
      {"neither", "", "Lean", std::nullopt, ""},
      {"an id", "id = \"field-7/lean\"\n", "field-7/lean", std::nullopt, ""},
      {"a TOML time", "recorded_at = 2026-03-01T08:15:00+02:00\n", "Lean", "2026-03-01T06:15:00Z", ""},
      {"a TOML time to the millisecond", "recorded_at = 2026-03-01T06:15:00.250Z\n", "Lean",
       "2026-03-01T06:15:00.250Z", ""},
      {"a text", "recorded_at = \"2026-03-01T06:15:00Z\"\n", "Lean", "2026-03-01T06:15:00Z", ""},
      {"a local time", "recorded_at = 2026-03-01T06:15:00\n", "", std::nullopt,
       "1: recorded_at: expected an RFC 3339 time with its offset, as 2026-03-01T06:15:00Z"},
      {"a day", "recorded_at = 2026-03-01\n", "", std::nullopt,
       "1: recorded_at: expected an RFC 3339 time with its offset, as 2026-03-01T06:15:00Z"},
      {"a text that is no time", "recorded_at = \"yesterday\"\n", "", std::nullopt,
       "1: recorded_at: expected an RFC 3339 time with its offset, as 2026-03-01T06:15:00Z"},
      {"an empty id", "id = \" \"\n", "", std::nullopt, "1: id: empty id"},
      {"an id not a text", "id = 7\n", "", std::nullopt, "1: id: expected a text in quotes, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputReading<Well> reading = readWellFile(wells.well(c.keys + kLeanWell));
    // A case with an expected error is settled by its message alone, and the loop moves on before
    // touching a record.
    if (!c.error.empty()) {
      EXPECT_EQ(inputErrorText(reading.error), (wells.folder.root / "well.toml").string() + ":" + c.error);
      continue;
    }
    ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
    EXPECT_EQ(reading.record->id, c.id);
    // Both must have a time or both lack one, and a mismatch ends the test, so the two
    // dereferences below have a value to read.
    ASSERT_EQ(reading.record->recordedAt.has_value(), c.recordedAt.has_value());
    if (c.recordedAt) {
      // Compared as text, which also checks that the 250 milliseconds survive and that whole
      // seconds are written without a fraction.
      EXPECT_EQ(rfc3339Text(*reading.record->recordedAt), *c.recordedAt);
    }
  }
}

}  // namespace
}  // namespace pumpcard
