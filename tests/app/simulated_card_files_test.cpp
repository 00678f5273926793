/*
 * Tests the way from a condition's text and a well file to the three texts of a simulation: the
 * card, its well file and its truth. Conditions are read and refused first, then wells are checked
 * for what the model needs, then finished simulations are written to disk, read back with the
 * intake readers and compared with the model's own figures or with hand calculations. The
 * fixture's simulations are kept in function-local statics, so the tests that share one must treat
 * it as read-only. The last tests cover noise and cards that do not settle.
 */
#include "app/simulated_card_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "intake/card_file.h"
#include "intake/stroke.h"
#include "support/steel_well_file.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using testsupport::writeWholeFile;

constexpr double kPi = std::numbers::pi;

const std::string& kSteelWell = testsupport::kSteelWellFile;

// Comes last wherever it is joined to a well's text, because in TOML the keys after a table header
// belong to that table; a plain key placed behind it would be read as part of the pumping unit.
const std::string& kPumpingUnit = testsupport::kPumpingUnitTable;

/// Every key the forward model reads, with values no default has.
const std::string kTaperedWell =
    "name = \"Taper \\\"2\\\"\"\n"
    "card = \"old-card.csv\"\n"
    "strokes_per_minute = 9.5\n"
    "stroke_length_in = 74.5\n"
    "damping = 0.25\n"
    "plunger_diameter_in = 1.25\n"
    "tubing_head_pressure_psi = 80.5\n"
    "fluid_gravity = 0.93\n"
    "travelling_valve_lb = 1\n"
    "standing_valve_lb = 2\n"
    "counterbalance_lb = 3\n"
    "casing_pressure_psi = 35\n"
    "pump_depth_ft = 3600.25\n"
    "fluid_level_ft = 2900\n"
    "tubing_anchored = false\n"
    "tubing_od_in = 2.375\n"
    "tubing_id_in = 1.995\n"
    "[[rods]]\n"
    "diameter_in = 0.875\n"
    "length_ft = 2000\n"
    "material = \"steel\"\n"
    "[[rods]]\n"
    "diameter_in = 0.75\n"
    "length_ft = 1600.25\n"
    "material = \"steel\"\n" +
    kPumpingUnit;

// For tests in which the condition is only an input. Text that does not read marks the test as
// failed and yields a default condition, so the caller goes on without touching an empty optional.
// EXPECT is used since ASSERT can only return from a void function.
SimulatedCondition conditionOf(const std::string& text) {
  const InputReading<SimulatedCondition> reading = readPumpCondition(text);
  EXPECT_TRUE(reading.ok()) << text << ": " << inputErrorText(reading.error);
  return reading.record.value_or(SimulatedCondition{});
}

// Changes the first match only, in a copy, so the shared well texts stay as they are. Text that is
// not found fails the test; otherwise a case meant to break a well would quietly run on the
// unbroken one.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(PumpConditionText, EveryConditionIsReadAndBadTextIsRefused) {
  struct Case {
    const char* text;
    PumpConditionKind kind;
    double value;
    const char* error;  ///< a part of the refusal; nullptr when read
  };
  // The rows mark which end of each range is open: a fillage of 1 is read and 0 refused, while a
  // gas fraction of 0 is read and 1 refused. An exponent is accepted (5e-2 reads as 0.05), a
  // decimal comma is not. A condition without a value is refused for the colon alone, as
  // "unanchored:" shows. In the refused rows, kind and value are fillers that the loop does not
  // look at.
  const Case cases[] = {
      {"full", PumpConditionKind::Full, 0, nullptr},
      {"unanchored", PumpConditionKind::Unanchored, 0, nullptr},
      {"fluid_pound:0.6", PumpConditionKind::FluidPound, 0.6, nullptr},
      {"fluid_pound:1", PumpConditionKind::FluidPound, 1, nullptr},
      {"gas:0", PumpConditionKind::Gas, 0, nullptr},
      {"gas:0.35", PumpConditionKind::Gas, 0.35, nullptr},
      {"tv_leak:0.1", PumpConditionKind::TravellingValveLeak, 0.1, nullptr},
      {"sv_leak:5e-2", PumpConditionKind::StandingValveLeak, 0.05, nullptr},
      {"tag_down:2.5", PumpConditionKind::TagDown, 2.5, nullptr},
      {"worn_barrel:0.4", PumpConditionKind::WornBarrel, 0.4, nullptr},
      {"gas_lock", PumpConditionKind::GasLock, 0, nullptr},
      {"rod_part:3500", PumpConditionKind::RodPart, 3500, nullptr},
      {"pump_tag_up:2", PumpConditionKind::TagUp, 2, nullptr},
      {"gas_lock:1", {}, 0, "gas_lock takes no value"},
      {"worn_barrel:1", {}, 0, "worn_barrel: the share of the fluid load lost must be 0 or more and below 1"},
      {"rod_part:0", {}, 0, "rod_part: the depth of the break, feet, must be above 0"},
      {"pump_tag_up:0", {}, 0, "pump_tag_up: the tag, inches before the top of the stroke, must be above 0"},
      {"", {}, 0, "no pump condition (expected full, fluid_pound:FILLAGE"},
      {"pound:0.5", {}, 0, "unknown pump condition \"pound\""},
      {"Full", {}, 0, "unknown pump condition \"Full\""},
      {"full:1", {}, 0, "full takes no value, found \"full:1\""},
      {"unanchored:", {}, 0, "unanchored takes no value"},
      {"fluid_pound", {}, 0, "fluid_pound needs its value: fluid_pound:FILLAGE"},
      {"tag_down:", {}, 0, "tag_down needs its value: tag_down:IN"},
      {"gas:abc", {}, 0, "\"abc\" is not a finite decimal number (gas:FRACTION)"},
      {"gas:nan", {}, 0, "\"nan\" is not a finite decimal number"},
      {"gas:0,5", {}, 0, "\"0,5\" is not a finite decimal number"},
      {"fluid_pound:0", {}, 0, "fluid_pound: the fillage must be above 0 and at most 1, found 0"},
      {"fluid_pound:1.5", {}, 0, "the fillage must be above 0 and at most 1, found 1.5"},
      {"gas:1", {}, 0, "the gas fraction must be 0 or more and below 1"},
      {"tv_leak:-0.1", {}, 0, "tv_leak: the leak"},
      {"sv_leak:1", {}, 0, "sv_leak: the leak"},
      {"tag_down:0", {}, 0, "tag_down: the tag, inches before the bottom of the stroke, must be above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const InputReading<SimulatedCondition> reading = readPumpCondition(c.text);
    if (!c.error) {
      ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
      EXPECT_EQ(reading.record->kind, c.kind);
      EXPECT_EQ(reading.record->value, c.value);
      EXPECT_EQ(reading.error.message, "");
      // The text written back reads as the same condition.
      const InputReading<SimulatedCondition> again = readPumpCondition(pumpConditionText(*reading.record));
      ASSERT_TRUE(again.ok());
      EXPECT_EQ(again.record->kind, c.kind);
      EXPECT_EQ(again.record->value, c.value);
    } else {
      EXPECT_FALSE(reading.ok());
      // The option's name stands where a well file's error has its key, so both kinds of refusal
      // print in the same form.
      EXPECT_EQ(reading.error.key, "--condition");
      EXPECT_NE(reading.error.message.find(c.error), std::string::npos) << reading.error.message;
    }
  }
  // A round trip would also pass with an odd spelling that happens to read back. These two lines
  // pin the spelling itself: the number in short form, and no ":0" after a condition that takes no
  // value.
  EXPECT_EQ(pumpConditionText({PumpConditionKind::FluidPound, 0.6}), "fluid_pound:0.6");
  EXPECT_EQ(pumpConditionText({PumpConditionKind::Unanchored, 0}), "unanchored");
}

TEST(SimulatedWellOf, EveryKeyOfTheWellFileReachesTheModel) {
  testsupport::TemporaryFolder folder;
  folder.addFile("well.toml", kTaperedWell);
  // The text names old-card.csv, which is not put in the folder. The well must still read, as a
  // simulation needs the well and makes a card of its own.
  const InputReading<Well> source = readWellFile(folder.root / "well.toml", CardKey::Optional);
  ASSERT_TRUE(source.ok()) << inputErrorText(source.error);
  const InputReading<Well> reading =
      simulatedWellOf(*source.record, folder.root / "well.toml", {PumpConditionKind::Gas, 0.2});
  ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
  const Well& well = *reading.record;
  // Stops the test here if a rod is missing, before the second one is indexed.
  ASSERT_EQ(well.rods.size(), 2u);
  EXPECT_EQ(well.rods[1].diameterIn, 0.75);
  EXPECT_EQ(well.rods[1].lengthFt, 1600.25);
  EXPECT_EQ(well.damping, 0.25);
  EXPECT_EQ(well.strokesPerMinute, 9.5);
  EXPECT_EQ(well.strokeLengthIn, 74.5);
  EXPECT_EQ(well.plungerDiameterIn, 1.25);
  EXPECT_EQ(well.tubingHeadPressurePsi, 80.5);
  EXPECT_EQ(well.fluidGravity, 0.93);
  EXPECT_EQ(well.pumpDepthFt, 3600.25);
  // This well gives a fluid level and a casing pressure instead of an intake pressure. The field
  // has to stay empty, since a 0 would be a pressure like any other.
  EXPECT_EQ(well.pumpIntakePressurePsi, std::nullopt);
  EXPECT_EQ(well.fluidLevelFt, 2900);
  EXPECT_EQ(well.casingPressurePsi, 35);
  EXPECT_FALSE(well.tubingAnchored);
  EXPECT_EQ(well.tubingOdIn, 2.375);
  EXPECT_EQ(well.tubingIdIn, 1.995);
  ASSERT_TRUE(well.pumpingUnit);
  EXPECT_EQ(well.pumpingUnit->beamFrontIn, 111);
  EXPECT_EQ(well.pumpingUnit->beamBackIn, 96.05);
  EXPECT_EQ(well.pumpingUnit->crankOffsetIn, 96);
  EXPECT_EQ(well.pumpingUnit->crankToSaddleIn, 151.34);
  EXPECT_EQ(well.pumpingUnit->pitmanIn, 114);
  EXPECT_EQ(well.pumpingUnit->crankRadiusIn, 37);
  EXPECT_EQ(well.pumpingUnit->rotation, CrankRotation::Counterclockwise);
}

// A well file `pumpcard analyse` takes may still lack what the model needs;
// each refusal names the key to mend.
TEST(SimulatedWellOf, AWellTheModelCannotRunIsRefusedAtItsKey) {
  struct Case {
    const char* what;
    std::string text;
    const char* condition;
    const char* expected;
  };
  // The discharge pressure in the messages is the tubing head's 100 psi plus 3000 ft of water at
  // 2.31 ft/psi, 1398.7 and so 1399 psi; intakes of 1500 and 2000 psi lie above it. A tag of 64 in
  // equals the stroke, which shows that the limit itself is refused. In the last row the intake
  // pressure comes from the casing pressure, so the refusal names that key.
  const Case cases[] = {
      {"no speed", replaced(kSteelWell, "strokes_per_minute = 12\n", ""), "full",
       "well.toml: strokes_per_minute: missing key: the forward model needs the pumping speed"},
      {"no stroke", replaced(kSteelWell, "stroke_length_in = 64\n", ""), "full",
       "well.toml: stroke_length_in: missing key"},
      {"gravity from the standing valve", replaced(kSteelWell, "fluid_gravity = 1\n", "standing_valve_lb = 7000\n"),
       "full", "well.toml: fluid_gravity: missing key: the forward model needs the fluid gravity"},
      {"tag below the stroke", kSteelWell, "tag_down:64",
       "well.toml: --condition tag_down:64: the tag does not lie within the stroke of 64 in (stroke_length_in): give "
       "a tag below 64 in"},
      {"intake above discharge",
       replaced(kSteelWell, "pump_intake_pressure_psi = 300\n", "pump_intake_pressure_psi = 1500\n"), "full",
       "well.toml: pump_intake_pressure_psi: the pump intake pressure, 1500 psi, is not below the discharge "
       "pressure, 1399 psi"},
      {"a pitman too short", kSteelWell + replaced(kPumpingUnit, "pitman_in = 114\n", "pitman_in = 20\n"), "full",
       "well.toml: pumping_unit: a linkage that cannot turn: the pitman cannot reach the beam"},
      {"casing pressure above discharge",
       replaced(kSteelWell, "pump_intake_pressure_psi = 300\n", "casing_pressure_psi = 2000\n"), "full",
       "well.toml: casing_pressure_psi: the pump intake pressure, 2000 psi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TemporaryFolder folder;
    folder.addFile("well.toml", c.text);
    const fs::path file = folder.root / "well.toml";
    const InputReading<Well> source = readWellFile(file, CardKey::Optional);
    // The reader has to accept the text first. Only then does the refusal below come from the
    // check of what the model needs, and not from the file's syntax or the reader's own rules.
    ASSERT_TRUE(source.ok()) << inputErrorText(source.error);
    const InputReading<Well> reading = simulatedWellOf(*source.record, file, conditionOf(c.condition));
    EXPECT_FALSE(reading.ok());
    const std::string text = inputErrorText(reading.error);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

/// Wells simulated once a test process for the tests of the files they
/// give, in a folder of the process's own (the tests may run as processes
/// side by side).
class SimulatedCardFiles : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The process number keeps side-by-side processes
  // apart, and clearing the path drops what an earlier process with the same number may have left.
  // The folder is not created here: writes into it and its subfolders count on writeWholeFile
  // making them.
  static void SetUpTestSuite() {
    folder = fs::path(::testing::TempDir()) / ("pumpcard-simulated-card-files-" + std::to_string(::getpid()));
    fs::remove_all(folder);
  }
  static void TearDownTestSuite() {
    std::error_code error;
    // The overload with an error code does not throw when a file cannot be removed, so a failed
    // cleanup does not fail the tests.
    fs::remove_all(folder, error);
  }

  // The model runs on the first call and later callers get the same object. That first call must
  // come from within a test, after the suite's setup has set the folder, because the well file is
  // written there. Checks made inside simulated() count against whichever test calls first.
  static const WellSimulation& steelFull() {
    static const WellSimulation simulation = simulated("steel.toml", kSteelWell, "full");
    return simulation;
  }
  // Writes steel.toml with the same text as steelFull(), so it makes no difference which of the
  // two is called first.
  static const WellSimulation& steelPound() {
    static const WellSimulation simulation = simulated("steel.toml", kSteelWell, "fluid_pound:0.6");
    return simulation;
  }
  // The same well with a pumping unit added: the linkage then drives the polished rod in place of
  // harmonic motion, with stroke length and speed unchanged.
  static const WellSimulation& steelCrank() {
    static const WellSimulation simulation = simulated("crank.toml", kSteelWell + kPumpingUnit, "full");
    return simulation;
  }
  static const WellSimulation& tapered() {
    static const WellSimulation simulation = simulated("tapered.toml", kTaperedWell, "full");
    return simulation;
  }

  /// The well file `name` in the folder, with `text`.
  static fs::path wellFileOf(const std::string& name, const std::string& text) {
    // Each call writes the file again, so a name used with another text holds the latest one.
    // Callers therefore read the file straight after this call.
    writeWholeFile(folder / name, text);
    return folder / name;
  }

  // Takes the full path from a file on disk to the finished texts. The name card.csv is what the
  // resulting well file will call its card, so writtenWellFile() has to save the card under that
  // name.
  static WellSimulation simulated(const std::string& name, const std::string& text, const std::string& condition,
                                  std::optional<CardNoise> noise = std::nullopt) {
    SimulationOptions options;
    options.noise = noise;
    WellSimulation simulation = simulateWellFile(wellFileOf(name, text), conditionOf(condition), options, "card.csv");
    EXPECT_TRUE(simulation.files) << simulation.failure;
    // Testing the card first lets a failed simulation show up as a failed check instead of a read
    // through an empty value. The card must also have repeated, because the tests compare it as
    // one steady stroke.
    EXPECT_TRUE(simulation.card && simulation.card->repeated);
    return simulation;
  }

  /// Writes the simulation's card and well file into a folder and reads the
  /// well file back as `pumpcard analyse` does, the card with it.
  static InputReading<Well> writtenWellFile(const WellSimulation& simulation, const fs::path& into) {
    writeWholeFile(into / "card.csv", simulation.files->card);
    writeWholeFile(into / "card.toml", simulation.files->wellFile);
    return readWellFile(into / "card.toml", CardKey::Required);
  }

  // Static because the suite's setup runs before any fixture object exists; inline so that it can
  // be defined inside the class.
  static inline fs::path folder;
};

TEST_F(SimulatedCardFiles, TheWrittenWellFileReadsBackAsTheSameWell) {
  // The subfolder keeps the result apart from the source well file, which is read from the folder
  // above for the comparison.
  const InputReading<Well> reading = writtenWellFile(tapered(), folder / "tapered-out");
  const InputReading<Well> source = readWellFile(wellFileOf("tapered.toml", kTaperedWell), CardKey::Optional);
  ASSERT_TRUE(source.ok());
  ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error) << "\n" << tapered().files->wellFile;
  // The program's own well file must not draw a warning from the program's own reader.
  EXPECT_TRUE(reading.warnings.empty());
  const Well& original = *source.record;
  const Well& written = *reading.record;
  // The condition is added to the name so the result is not mistaken for the measured well. The
  // quotes around the 2 have to be escaped again on writing, or the TOML would not parse.
  EXPECT_EQ(written.name, "Taper \"2\" (simulated full)");
  EXPECT_EQ(written.card, folder / "tapered-out" / "card.csv");
  // These comparisons are exact on purpose: a number written with too few digits, say for 0.93,
  // would read back as a neighbouring double and fail.
  EXPECT_EQ(written.strokesPerMinute, original.strokesPerMinute);
  EXPECT_EQ(written.strokeLengthIn, original.strokeLengthIn);
  EXPECT_EQ(written.damping, original.damping);
  EXPECT_EQ(written.plungerDiameterIn, original.plungerDiameterIn);
  EXPECT_EQ(written.tubingHeadPressurePsi, original.tubingHeadPressurePsi);
  EXPECT_EQ(written.fluidGravity, original.fluidGravity);
  // The source's valve tests of 1, 2 and 3 lb are left out of the comparison, as the written file
  // carries figures worked out from the simulated card instead.
  EXPECT_EQ(written.casingPressurePsi, original.casingPressurePsi);
  ASSERT_EQ(written.rods.size(), original.rods.size());
  for (std::size_t i = 0; i < written.rods.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(written.rods[i].diameterIn, original.rods[i].diameterIn);
    EXPECT_EQ(written.rods[i].lengthFt, original.rods[i].lengthFt);
    EXPECT_EQ(written.rods[i].material, original.rods[i].material);
  }
  EXPECT_EQ(written.pumpDepthFt, original.pumpDepthFt);
  EXPECT_EQ(written.fluidLevelFt, original.fluidLevelFt);
  // The source gave a fluid level, and the written file keeps to that form: no intake pressure
  // worked out from it is added.
  EXPECT_EQ(written.pumpIntakePressurePsi, std::nullopt);
  EXPECT_EQ(written.tubingAnchored, original.tubingAnchored);
  EXPECT_EQ(written.tubingOdIn, original.tubingOdIn);
  EXPECT_EQ(written.tubingIdIn, original.tubingIdIn);
  ASSERT_TRUE(written.pumpingUnit);
  EXPECT_EQ(written.pumpingUnit->beamBackIn, original.pumpingUnit->beamBackIn);
  EXPECT_EQ(written.pumpingUnit->crankToSaddleIn, original.pumpingUnit->crankToSaddleIn);
  EXPECT_EQ(written.pumpingUnit->rotation, original.pumpingUnit->rotation);

  // Simulated again, the written file is the same well.
  const InputReading<Well> first = simulatedWellOf(original, folder / "tapered.toml", {});
  const InputReading<Well> again = simulatedWellOf(written, folder / "tapered-out" / "card.toml", {});
  ASSERT_TRUE(first.ok() && again.ok());
  // Both pressures are derived from several keys, among them depth and gravity. Exact equality
  // shows that writing the file changed none of them enough to shift the result.
  EXPECT_EQ(pumpPressures(*again.record).intakePsi, pumpPressures(*first.record).intakePsi);
  EXPECT_EQ(pumpPressures(*again.record).dischargePsi, pumpPressures(*first.record).dischargePsi);
}

// The valve tests of a sound pump from first principles: 1 in steel weighs
// 2.904 lb/ft and displaces π/4 in² × 12 in of water a foot (62.4 lb/ft³);
// the plunger carries the column from the intake's 300 psi to the tubing
// head's 100 psi and 3000 ft of water (2.31 ft/psi).
TEST_F(SimulatedCardFiles, TheValveTestsAreThoseOfASoundPump) {
  // In numbers: 8712 lb of steel less 1021 lb of displaced water leaves 7691 lb.
  const double buoyantRods = 2.904 * 3000 - 62.4 * (kPi / 4 / 144) * 3000;
  // The pressure difference is 1398.7 - 300 = 1098.7 psi, on a 1.5 in plunger of 1.767 square
  // inches: 1941.6 lb.
  const double fluidLoad = (100 + 3000 / 2.31 - 300) * kPi / 4 * 1.5 * 1.5;
  const SoundValveTests tests = soundValveTests(*steelFull().card);
  // With the standing valve holding the column, the polished rod carries only the buoyant rods,
  // 7691 lb. With the travelling valve holding it, the rods carry the fluid as well, 9633 lb. The
  // counterbalance lies halfway, 8662 lb, so the loads of the two strokes differ from it by the
  // same amount.
  EXPECT_NEAR(tests.standingValveLb, buoyantRods, 1);
  EXPECT_NEAR(tests.travellingValveLb, buoyantRods + fluidLoad, 1);
  EXPECT_NEAR(tests.counterbalanceLb, buoyantRods + fluidLoad / 2, 1);

  const InputReading<Well> reading = writtenWellFile(steelFull(), folder / "steel-out");
  ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
  // The file holds whole pounds, so the model's figures are rounded in the same way before the
  // exact comparison.
  EXPECT_EQ(reading.record->standingValveLb, std::lround(tests.standingValveLb));
  EXPECT_EQ(reading.record->travellingValveLb, std::lround(tests.travellingValveLb));
  EXPECT_EQ(reading.record->counterbalanceLb, std::lround(tests.counterbalanceLb));
  // Neither a fluid level nor a pump depth was given: the file says what
  // the model took.
  EXPECT_EQ(reading.record->pumpDepthFt, 3000);
  EXPECT_EQ(reading.record->pumpIntakePressurePsi, 300);
  EXPECT_TRUE(reading.record->tubingAnchored);
}

// What the text of the well file takes from the card, on made-up figures:
// a test load beyond the analysis's 16-bit pounds is left out as not
// measured, and a condition that frees the tubing writes it unanchored.
TEST_F(SimulatedCardFiles, ALoadBeyondWholePoundsIsLeftOutAndUnanchoredIsWritten) {
  const InputReading<Well> source = readWellFile(wellFileOf("steel.toml", kSteelWell), CardKey::Optional);
  ASSERT_TRUE(source.ok());
  // The run is put together by hand and no model is started, which lets the card hold loads chosen
  // to meet the limit.
  SimulationRun run{folder / "steel.toml", *source.record, {PumpConditionKind::Unanchored, 0}, {}, "card.csv"};
  ASSERT_TRUE(simulatedWellOf(run.well, run.sourceWellFile, run.condition).ok());
  SimulatedCard card;
  // The travelling valve test becomes 25000 + 9000 = 34000 lb, above 32767, the largest signed
  // 16-bit number. The standing valve test of 25000 lb and the counterbalance of 25000 + 4500 =
  // 29500 lb still fit, so only one of the three is left out.
  card.buoyantRodWeightLb = 25000;
  card.fluidLoadLb = 9000;
  card.pumpDepthFt = 3000;
  card.pumpIntakePressurePsi = 300;
  const std::string text = simulatedWellFileText(run, card);
  EXPECT_NE(text.find("# travelling_valve_lb left out: 34000 lb does not fit"), std::string::npos) << text;
  writeWholeFile(folder / "beyond" / "card.toml", text);
  // Only the well file is written here and no card beside it, so the card key is read as optional.
  const InputReading<Well> reading = readWellFile(folder / "beyond" / "card.toml", CardKey::Optional);
  ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
  // A key that is left out reads back as 0, which stands for a test that was not made.
  EXPECT_EQ(reading.record->travellingValveLb, 0);
  EXPECT_EQ(reading.record->standingValveLb, 25000);
  EXPECT_EQ(reading.record->counterbalanceLb, 29500);
  EXPECT_FALSE(reading.record->tubingAnchored);
}

// The card is read back by the analysis's own readers as one stroke of the
// simulated length and speed, every sample as the model gave it.
TEST_F(SimulatedCardFiles, TheCardReadsBackAsOneStrokeOfTheSimulatedLengthAndSpeed) {
  struct Case {
    const char* what;
    const WellSimulation* simulation;
    std::string wellFile;
    double strokeTolerance;  ///< in: a crank's top falls between two samples
  };
  // A harmonic stroke tops out at half its 5 s period, and sample 100 of 200 falls right on 2.5 s,
  // so its length comes out to rounding error. The crank's top has no such sample, hence the wider
  // tolerance.
  const Case cases[] = {
      {"harmonic", &steelFull(), kSteelWell, 1e-9},
      {"conventional unit", &steelCrank(), kSteelWell + kPumpingUnit, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeWholeFile(folder / "cards" / "card.csv", c.simulation->files->card);
    const InputReading<CardSamples> samples = readCardFile(folder / "cards" / "card.csv");
    ASSERT_TRUE(samples.ok()) << inputErrorText(samples.error);
    const SimulatedCard& card = *c.simulation->card;
    // Exact equality again: the CSV has to carry enough digits for each time, position and load to
    // come back as the same double.
    EXPECT_EQ(samples.record->time, card.time);
    EXPECT_EQ(samples.record->position, card.surfacePosition);
    EXPECT_EQ(samples.record->load, card.surfaceLoad);
    const InputReading<Well> well = readWellFile(wellFileOf("well.toml", c.wellFile), CardKey::Optional);
    ASSERT_TRUE(well.ok());
    const InputReading<Stroke> stroke = strokeOfCard(*samples.record, *well.record);
    ASSERT_TRUE(stroke.ok()) << inputErrorText(stroke.error);
    EXPECT_TRUE(stroke.warnings.empty());
    // The card starts at the bottom of the stroke, so the stroke finder has nothing to rotate.
    EXPECT_EQ(stroke.record->bottomSample, 0u);
    EXPECT_NEAR(stroke.record->strokeLengthIn, 64, c.strokeTolerance);
    ASSERT_TRUE(stroke.record->strokesPerMinute);
    EXPECT_NEAR(*stroke.record->strokesPerMinute, 12, 1e-9);
  }
  // The conventional unit's linkage is not harmonic motion.
  const SimulatedCard& crank = *steelCrank().card;
  // A stroke of 64 in at 12 strokes a minute gives an amplitude of 32 in and a period of 60 / 12 =
  // 5 s. At 2.5 s the cosine is -1 and the formula gives the full 64 in. A departure above 1 in
  // proves that the linkage was used: had the pumping unit been ignored, the two motions would
  // agree.
  double largestDeparture = 0;
  for (std::size_t i = 0; i < crank.time.size(); ++i) {
    const double harmonic = 32 * (1 - std::cos(2 * kPi * crank.time[i] / 5));
    largestDeparture = std::max(largestDeparture, std::abs(crank.surfacePosition[i] - harmonic));
  }
  EXPECT_GT(largestDeparture, 1);
}

TEST_F(SimulatedCardFiles, TheTruthIsTheModelsPumpCard) {
  const nlohmann::json truth = nlohmann::json::parse(steelPound().files->truth);
  const SimulatedCard& card = *steelPound().card;
  EXPECT_EQ(truth["well"], "Steel 1");
  EXPECT_EQ(truth["condition"]["name"], "fluid_pound");
  EXPECT_EQ(truth["condition"]["value"], 0.6);
  EXPECT_EQ(truth["condition"]["text"], "fluid_pound:0.6");
  EXPECT_EQ(truth["motion"], "harmonic");
  EXPECT_EQ(truth["strokes_per_minute"], 12);
  EXPECT_EQ(truth["stroke_length_in"], 64);

  // Taken out as vectors of doubles so that they can be compared whole, sample by sample, with the
  // model's own arrays.
  const auto positions = truth["pump_card"]["plunger_position_in"].get<std::vector<double>>();
  const auto loads = truth["pump_card"]["pump_load_lb"].get<std::vector<double>>();
  EXPECT_EQ(truth["pump_card"]["time_s"].get<std::vector<double>>(), card.time);
  EXPECT_EQ(positions, card.pumpPosition);
  EXPECT_EQ(loads, card.pumpLoad);
  // Also keeps the search for the extremes below from dereferencing the end of an empty vector.
  ASSERT_EQ(positions.size(), 200u);
  // The gross stroke is the span of the plunger's travel; the 200 points
  // miss its ends by a hair.
  const auto [lowest, highest] = std::minmax_element(positions.begin(), positions.end());
  EXPECT_NEAR(truth["gross_plunger_stroke_in"].get<double>(), *highest - *lowest, 0.002 * (*highest - *lowest));
  // A pounding pump keeps about its fillage of the stroke in the barrel.
  EXPECT_NEAR(truth["fillage"].get<double>(), 0.6, 0.02);
  // The net stroke is a share of the travel within the barrel, not of the gross stroke.
  EXPECT_NEAR(truth["net_plunger_stroke_in"].get<double>(),
              truth["fillage"].get<double>() * truth["plunger_stroke_in_barrel_in"].get<double>(), 1e-9);

  // Pressures and fluid load from first principles.
  EXPECT_EQ(truth["pump_depth_ft"], 3000);
  EXPECT_EQ(truth["pump_intake_pressure_psi"], 300);
  EXPECT_NEAR(truth["pump_discharge_pressure_psi"].get<double>(), 100 + 3000 / 2.31, 1e-9);
  const double fluidLoad = (100 + 3000 / 2.31 - 300) * kPi / 4 * 1.5 * 1.5;
  // The tolerance is relative: a millionth of 1941.6 lb is about 0.002 lb, close enough to show
  // that the model uses the same 2.31 ft/psi and plunger area.
  EXPECT_NEAR(truth["fluid_load_lb"].get<double>(), fluidLoad, 1e-6 * fluidLoad);
  // On the upstroke the pump pulls the fluid load once the barrel's void
  // has closed: the highest pump load is the fluid load.
  EXPECT_NEAR(*std::max_element(loads.begin(), loads.end()), fluidLoad, 0.05 * fluidLoad);

  EXPECT_EQ(truth["convergence"]["strokes_run"], card.strokesRun);
  EXPECT_EQ(truth["convergence"]["repeated"], true);
  // A card counts as repeated when the last stroke changed the load by less than the limit, so
  // these two figures must agree with the flag above.
  EXPECT_LT(truth["convergence"]["final_change_lb"].get<double>(), truth["convergence"]["repeat_lb"].get<double>());
  const double rodWork = truth["energy"]["polished_rod_work_in_lb"];
  const double pumpWork = truth["energy"]["pump_work_in_lb"];
  const double dampingLoss = truth["energy"]["damping_loss_in_lb"];
  // The imbalance is the share of the polished rod's work that pump work and damping do not
  // account for. This line checks the arithmetic of the file; the next one checks the model, which
  // may lose or gain less than 1% of the energy.
  EXPECT_NEAR(truth["energy"]["imbalance"].get<double>(), (rodWork - pumpWork - dampingLoss) / rodWork, 1e-12);
  EXPECT_LT(std::abs(truth["energy"]["imbalance"].get<double>()), 0.01);
  EXPECT_GT(truth["march"]["steps_per_stroke"].get<int>(), 0);
  // Null marks a quiet card, which keeps it apart from one asked for with amplitudes of zero.
  EXPECT_TRUE(truth["noise"].is_null());
}

// The noise is only there when asked, each sample within its amplitudes of
// the quiet card; a seed gives the same bytes every time, another seed
// another card, and the pump's truth is the quiet card's.
TEST_F(SimulatedCardFiles, ASeedGivesTheSameFilesAndNoiseComesOnlyWhenAsked) {
  // The load amplitude in pounds, the position amplitude in inches, then the seed.
  const CardNoise noise{25, 0.05, 7};
  // Both are run from scratch and not taken from the shared simulations, so equal bytes show that
  // nothing carried over from one run affects the next.
  const WellSimulation first = simulated("steel.toml", kSteelWell, "fluid_pound:0.6", noise);
  const WellSimulation second = simulated("steel.toml", kSteelWell, "fluid_pound:0.6", noise);
  const WellSimulation otherSeed = simulated("steel.toml", kSteelWell, "fluid_pound:0.6", CardNoise{25, 0.05, 8});
  EXPECT_EQ(first.files->card, second.files->card);
  EXPECT_EQ(first.files->wellFile, second.files->wellFile);
  EXPECT_EQ(first.files->truth, second.files->truth);
  EXPECT_NE(first.files->card, otherSeed.files->card);
  // Noise does not reach the well file: its valve tests come from the model's figures, not from
  // the shaken samples.
  EXPECT_EQ(first.files->wellFile, steelPound().files->wellFile);

  const SimulatedCard& quiet = *steelPound().card;
  EXPECT_EQ(steelPound().files->card, simulatedCardCsv(quiet));
  const SimulatedCard& noisy = *first.card;
  double largestLoad = 0;
  double largestPosition = 0;
  for (std::size_t i = 0; i < quiet.time.size(); ++i) {
    // The sample times carry no noise, so each noisy sample can be set against the quiet one of
    // the same index.
    EXPECT_EQ(noisy.time[i], quiet.time[i]);
    largestLoad = std::max(largestLoad, std::abs(noisy.surfaceLoad[i] - quiet.surfaceLoad[i]));
    largestPosition = std::max(largestPosition, std::abs(noisy.surfacePosition[i] - quiet.surfacePosition[i]));
  }
  EXPECT_LE(largestLoad, 25);
  // The lower bounds matter as much as the upper ones. Noise scaled down by mistake, to half its
  // size for example, would stay within 25 lb but would not pass 20; 0.04 of 0.05 in does the same
  // for the position.
  EXPECT_GT(largestLoad, 20);
  EXPECT_LE(largestPosition, 0.05);
  EXPECT_GT(largestPosition, 0.04);

  const nlohmann::json truth = nlohmann::json::parse(first.files->truth);
  const nlohmann::json quietTruth = nlohmann::json::parse(steelPound().files->truth);
  EXPECT_EQ(truth["pump_card"], quietTruth["pump_card"]);
  // Amplitudes and seed are recorded in the truth, so the same noisy card can be made again from
  // it.
  EXPECT_EQ(truth["noise"]["load_lb"], 25);
  EXPECT_EQ(truth["noise"]["position_in"], 0.05);
  EXPECT_EQ(truth["noise"]["seed"], 7);
}

}  // namespace
}  // namespace pumpcard

namespace pumpcard {
namespace {

// A card that did not repeat within the strokes allowed is no well's card:
// refused, nothing made, unless kept, when its truth says it is unsettled.
TEST(SimulateWellFile, ACardThatDidNotSettleIsRefusedUnlessKeptAndThenMarked) {
  testsupport::TemporaryFolder folder;
  folder.addFile("well.toml", testsupport::kSteelWellFile);
  SimulationOptions options;
  // Two strokes are too few for the motion to settle from its start, which brings about the
  // unsettled case without needing an unusual well.
  options.maxStrokes = 2;
  const SimulatedCondition full{PumpConditionKind::Full, 0};

  // The last argument is left to its default, and that default refuses an unsettled card.
  const WellSimulation refused = simulateWellFile(folder.root / "well.toml", full, options, "card.csv");
  EXPECT_FALSE(refused.files);
  EXPECT_NE(refused.failure.find("well.toml: the card did not repeat in 2 strokes: the last stroke still changed by "),
            std::string::npos)
      << refused.failure;
  // The refusal also names the option that would write the card all the same.
  EXPECT_NE(refused.failure.find("nothing written (--keep-unsettled writes it"), std::string::npos);

  // Same well and same two strokes; only the last argument differs, so the files exist because the
  // card was asked to be kept.
  const WellSimulation kept =
      simulateWellFile(folder.root / "well.toml", full, options, "card.csv", UnsettledCard::Kept);
  ASSERT_TRUE(kept.files) << kept.failure;
  EXPECT_EQ(nlohmann::json::parse(kept.files->truth)["settled"], false);
  // The count is asserted before the first warning is indexed.
  ASSERT_EQ(kept.warnings.size(), 1u);
  EXPECT_NE(kept.warnings[0].find("marked unsettled in its truth file"), std::string::npos);

  // With room for 300 strokes the same well settles, and the truth says so. The mark thus follows
  // what the card did and is not a fixed entry.
  options.maxStrokes = 300;
  const WellSimulation settled = simulateWellFile(folder.root / "well.toml", full, options, "card.csv");
  ASSERT_TRUE(settled.files) << settled.failure;
  EXPECT_EQ(nlohmann::json::parse(settled.files->truth)["settled"], true);
}

}  // namespace
}  // namespace pumpcard
