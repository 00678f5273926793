/*
 * Drives the fluid and pump data step with scripted answers and checks the printed report, the
 * prompts and the figures left in an AnalysisState. The dialogue tests first build a state through
 * the rod string dialogue, because the gravity, stretch and pressure steps read rod data and valve
 * loads from it. Other tests fill the state by hand and call a single calculation, comparing it
 * with a formula worked out independently here. The last ones check tapered strings against basic
 * physics, and that a zero divisor stops the run at a known step with the earlier output kept.
 */
#include "well/fluid_and_pump_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fault.h"
#include "support/test_devices.h"
#include "well/rod_string.h"

namespace pumpcard {
namespace {

// Answers to the rod dialogue in the order it reads them: number of sections, then diameter in
// inches, length in feet and rod type for the section.
constexpr const char* k1500FeetOfSteel = "1\n.875\n1500\n1\n";

/// A well with the rod string entered through its own dialogue and the
/// recorded valve tests.
AnalysisState wellWith(const std::string& rodAnswers, int16_t travellingValve, int16_t standingValve) {
  // The rod dialogue gets devices of its own, so its prompts and output stay out of the report and
  // transcript that a test later compares in full.
  testsupport::TestDevices rodBench(rodAnswers);
  AnalysisState state;
  enterRodString(rodBench.devices, state);
  state.TravellingValveLoad = travellingValve;
  state.StandingValveLoad = standingValve;
  state.CounterbalanceEffect = 2000;
  return state;
}

TEST(FluidAndPumpData, TheThreeBlocksOfA1500FootSteelString) {
  AnalysisState state = wellWith(k1500FeetOfSteel, 850, 600);
  // The "n" declines to enter a gravity, so one is calculated. The rest are damping factor,
  // strokes per minute, stroke length, plunger diameter and tubing head pressure, and their order
  // must match the prompts.
  testsupport::TestDevices bench("n\n.1\n8.5\n86\n1.5\n100\n");
  enterFluidAndPumpData(bench.devices, state);

  // The depth shows rounding towards minus infinity: 1500 - (4474 - 100) × 2.31 / 6.4578 is about
  // -64.6 and prints as -65, where truncation would give -64.
  EXPECT_EQ(bench.report(),
            "     Recorded Travelling Valve Load =  850  pounds\r\n\r\n"
            "     Recorded Standing Valve Load =  600  pounds\r\n\r\n"
            "     Recorded Counter Balance Effect =  2000  pounds\r\n\r\n"
            "     *********************************\r\n\r\n\r\n"
            "     Calculated Fluid Gravity =6.4578 \r\n\r\n"
            "     Damping factor (1/sec) =0.100\r\n\r\n\r\n"
            "     *********************************\r\n\r\n\r\n"
            "     Pump Data\r\n\r\n"
            "          Number of Strokes / Minute  8.5 \r\n\r\n"
            "          Stroke Length=  86  inches\r\n\r\n"
            "          Pump Plunger Diameter = 1.5 inches\r\n\r\n"
            "          Tubing Head Pressure = 100 psi\r\n\r\n"
            "          Flowing Pressure = 4474 psi\r\n\r\n"
            "          Working Fluid Depth =-65 feet\r\n\r\n"
            "     *********************************\r\n\r\n\r\n");
  // The transcript holds the prompts with the typed answers and ends lines with a bare \n, while
  // the report uses \r\n.
  EXPECT_EQ(bench.transcript(),
            "\nDo you want to input a fluid gravity instead of allowing a value be calculated?  n\n"
            "\nEnter damping factor (0.1 1/sec is recommended) :.1\n"
            "\nInput number of strokes / minute:8.5\n"
            "\nInput stroke Length - in:86\n"
            "\nInput Pump Plunger Diameter - inches:1.5\n"
            "\nTubing Head Pressure - psi:100\n");

  // Exact comparison pins the single-precision results, so reordering the arithmetic or widening
  // an intermediate value can break these checks even when the formula is unchanged. The buoyancy
  // force and the buoyant weight add up to the weight in air, 1500 ft × 2.224 lb/ft = 3336 lb.
  EXPECT_EQ(state.FluidGravity, 6.457812786102295f);
  EXPECT_EQ(state.BuoyancyForce, 2524.089599609375f);
  EXPECT_EQ(state.BuoyantRodWeight, 811.91015625f);
  EXPECT_NEAR(state.StaticRodStretch, 0.7949754f, 1e-7);
  EXPECT_EQ(state.PlungerArea, 1.7671457529067993f);
  EXPECT_EQ(state.StrokesPerMinute, 8.5);
  EXPECT_EQ(state.DampingFactor, 0.1f);
}

struct GravityCase {
  int16_t travellingValve;
  int16_t standingValve;
  const char* gravityAnswers;  ///< the answer to the question (if asked) and the gravity (if entered)
  bool questionAsked;
  bool entered;
  bool flowingPressure;
};

// With a standing valve load of 0 the question is skipped and the gravity is read straight away.
// Otherwise only a single y or Y chooses entry: leading blanks are ignored, but a trailing blank,
// "yes" or an empty line leads to the calculated value. The pressure and depth lines are expected
// only in the rows where both valve loads are above zero.
TEST(FluidGravity, EnteredOnlyForALoneYOrWithoutAStandingValveTest) {
  const GravityCase cases[] = {
      {850, 0, "1.02\n", false, true, false},
      {850, 600, "y\n1.02\n", true, true, true},
      {850, 600, "   y\n1.02\n", true, true, true},
      {850, 600, "Y\n1.02\n", true, true, true},
      {850, 600, "Y \n", true, false, true},
      {850, 600, "yes\n", true, false, true},
      {850, 600, "\n", true, false, true},
      {0, 600, "n\n", true, false, false},
      {850, -5, "n\n", true, false, false},
  };
  for (const GravityCase& c : cases) {
    AnalysisState state = wellWith(k1500FeetOfSteel, c.travellingValve, c.standingValve);
    // The gravity answers go in front because they vary in number, from one line to two; the five
    // answers after them are the same for every case.
    testsupport::TestDevices bench(std::string(c.gravityAnswers) + ".1\n8.5\n86\n1.5\n100\n");
    enterFluidAndPumpData(bench.devices, state);
    const std::string& report = bench.report();
    const std::string label = std::string("TV ") + std::to_string(c.travellingValve) + ", SV " +
                              std::to_string(c.standingValve) + ", answers \"" + c.gravityAnswers + '"';
    EXPECT_EQ(bench.transcript().find("Do you want to input") != std::string::npos, c.questionAsked) << label;
    EXPECT_EQ(report.find("     Input Fluid Gravity =1.020\r\n\r\n") != std::string::npos, c.entered) << label;
    EXPECT_EQ(report.find("     Calculated Fluid Gravity =") != std::string::npos, !c.entered) << label;
    EXPECT_EQ(report.find("Flowing Pressure") != std::string::npos, c.flowingPressure) << label;
    EXPECT_EQ(report.find("Working Fluid Depth") != std::string::npos, c.flowingPressure) << label;
    // The closing row of stars must end the report even when the pressure and depth lines are left
    // out.
    const std::string closing = "     *********************************\r\n\r\n\r\n";
    EXPECT_EQ(report.substr(report.size() - closing.size()), closing) << label;
  }
}

TEST(PumpData, SpeedPrintsInDoublePrecisionAndTheStrokeInSingle) {
  AnalysisState state = wellWith(k1500FeetOfSteel, 0, 0);
  // With no standing valve load the question is not asked, so the leading 1 is the gravity itself.
  testsupport::TestDevices bench("1\n.1\n7.3\n64.3\n1.75\n0\n");
  enterFluidAndPumpData(bench.devices, state);
  const std::string& report = bench.report();
  EXPECT_NE(report.find("          Number of Strokes / Minute  7.3 \r\n"), std::string::npos) << report;
  // 64.3 has no exact binary form, so a single-precision value shows its error once printed with
  // double digits, while 7.3 kept in double prints as typed. Values such as 86 or 1.5 are exact
  // and could not tell the two apart.
  EXPECT_NE(report.find("          Stroke Length=  64.30000305175781  inches\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("          Pump Plunger Diameter = 1.75 inches\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("          Tubing Head Pressure = 0 psi\r\n"), std::string::npos) << report;
}

/// A string of steel sections of the given diameters and lengths (feet), with
/// its rod properties.
AnalysisState steelString(const std::vector<std::pair<float, float>>& sections, float buoyancy) {
  AnalysisState state;
  state.Pi = 3.1415926f;
  state.SectionCount = static_cast<int16_t>(sections.size());
  // The tables must be sized before the loop writes to them. Sections are numbered from 1, top to
  // bottom, so section i comes from sections[i - 1].
  sizeRodTables(state, state.SectionCount);
  for (std::size_t i = 1; i <= sections.size(); ++i) {
    state.RodDiameter[i] = sections[i - 1].first;
    // Lengths are given in feet but stored in inches.
    state.RodLength[i] = sections[i - 1].second * 12;
    state.RodType[i] = 1;
  }
  // Runs after the diameters, lengths and types are filled in, since the section weights, wave
  // speeds and elastic moduli used by the stretch are derived from them.
  computeRodProperties(state);
  state.BuoyancyForce = buoyancy;
  return state;
}

/// The stretch as the physics has it: each section under its own weight and
/// under everything hung below it less the buoyancy force.
double physicalStretch(const AnalysisState& state) {
  double stretch = 0;
  for (int i = 1; i <= state.SectionCount; ++i) {
    const double length = state.RodLength[i];
    double below = 0;
    for (int j = i + 1; j <= state.SectionCount; ++j) below += state.SectionWeight[j];
    const double area = state.RodDiameter[i] * state.RodDiameter[i] * 3.1415926 / 4;
    // Lengths are in inches, so the 12 turns 32.2 ft/s² into inches per second squared.
    stretch += (length / state.WaveSpeed[i]) * (length / state.WaveSpeed[i]) * 32.2 * 12;
    // For the bottom section nothing hangs below, so this term is negative and the buoyancy
    // shortens the rod.
    stretch += (below - state.BuoyancyForce) * length / (area * state.ElasticModulus[i]);
  }
  return stretch;
}

TEST(StaticRodStretch, EverySectionCarriesAllSectionsBelowItLessTheBuoyancy) {
  const std::vector<std::pair<float, float>> strings[] = {
      {{0.875f, 1500}},
      {{1.0f, 2000}, {0.875f, 800}},
      {{1.25f, 1000}, {1.125f, 1200}, {1.0f, 1400}, {0.875f, 1600}, {0.75f, 1800}},
  };
  for (const auto& sections : strings) {
    AnalysisState state = steelString(sections, 1500);
    computeStaticRodStretch(state);
    // The tolerance is relative because the stretch differs greatly between a single section and
    // five.
    const double expected = physicalStretch(state);
    EXPECT_NEAR(state.StaticRodStretch, expected, 1e-6 * std::abs(expected)) << sections.size() << " sections";
  }
}

struct FloorCase {
  int16_t travellingValve;
  float tubingHeadPressure;
  float flowingPressure;
  float workingFluidDepth;
};

// Negative values tell a floor from a truncation: 3/4 × -4.2666667 is -3.2, which must become -4
// and not -3. The depth is then worked out from the floored pressure: 1000 - (-4 + 4.2666667) ×
// 2.31 = 999.38, giving 999, whereas the unrounded -3.2 would give 997.
TEST(FlowingPressure, BothFiguresAreFlooredDownward) {
  // A 1 inch bottom rod under a 2 inch plunger: a quarter of the plunger
  // area, so the tubing head term is 3/4 of the pressure; the rods weigh the
  // standing valve load, so the first term is 0.
  const FloorCase cases[] = {
      {1000, -4.2666667f, -4, 999},   // bracket -3.2
      {1000, 4.2666667f, 3, 1002},    // bracket 3.2
      {1200, 0, -64, 1147},           // -(200 lb on the plunger) / π
  };
  for (const FloorCase& c : cases) {
    AnalysisState state = steelString({{1.0f, 1000}}, 0);
    // Set after steelString so that these round figures replace whatever the rod properties
    // produced; a weight equal to the standing valve load cancels the first term.
    state.TotalRodWeight = 1000;
    state.TotalRodLength = 1000;
    state.StandingValveLoad = 1000;
    state.TravellingValveLoad = c.travellingValve;
    state.PlungerArea = state.Pi;
    state.TubingHeadPressure = c.tubingHeadPressure;
    state.FluidGravity = 1;
    // The pressure has to come first, because the depth calculation reads FlowingPressure.
    computeFlowingPressure(state);
    computeWorkingFluidDepth(state);
    EXPECT_EQ(state.FlowingPressure, c.flowingPressure) << c.tubingHeadPressure;
    EXPECT_EQ(state.WorkingFluidDepth, c.workingFluidDepth) << c.tubingHeadPressure;
  }
}

struct DivisionCase {
  const char* name;
  const char* rodAnswers;
  int16_t standingValve;
  const char* answers;
  Location location;
};

// Each script runs only as far as the step expected to fail. The rod of diameter 0 stops after the
// damping factor, as the stretch is calculated before the strokes are asked for. A zero plunger or
// gravity needs all the answers, since those divisions come after the tubing head pressure.
TEST(FluidAndPumpData, DivisionsByZeroEndTheRunAtTheirStep) {
  const DivisionCase cases[] = {
      {"a calculated gravity of a string that weighs nothing", "1\n0\n1500\n1\n", 600, "n\n",
       Location::FluidGravityCalculation},
      {"a rod of diameter 0", "1\n0\n1500\n1\n", 0, "1\n.1\n", Location::StretchNextSectionLoad},
      {"a plunger of diameter 0", k1500FeetOfSteel, 600, "n\n.1\n8.5\n86\n0\n100\n", Location::FlowingPressure},
      {"a fluid gravity of 0", k1500FeetOfSteel, 600, "y\n0\n.1\n8.5\n86\n1.5\n100\n",
       Location::WorkingFluidDepth},
  };
  for (const DivisionCase& c : cases) {
    AnalysisState state = wellWith(c.rodAnswers, 850, c.standingValve);
    testsupport::TestDevices bench(c.answers);
    try {
      enterFluidAndPumpData(bench.devices, state);
      // ADD_FAILURE records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << c.name << ": no fault";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.errorNumber, error::kDivisionByZero) << c.name;
      EXPECT_EQ(fault.location, c.location) << c.name;
    }
  }
}

/// A well seen from first principles: its rods weighed in air from the rod
/// table (lb/ft) and the steel's density, their volume from the diameters,
/// the standing valve test the rods in the fluid and the travelling valve
/// test that plus the fluid load on the plunger, with the casing pressure
/// equal to the tubing head pressure.
struct SoundWell {
  struct Rod {
    double diameter;
    double feet;
    double poundsPerFoot;
  };
  std::vector<Rod> rods;
  double gravity;
  double fluidLevel;
  double plunger;
  double tubingHead;

  double depth() const {
    double feet = 0;
    for (const Rod& rod : rods) feet += rod.feet;
    return feet;
  }
  double volume() const {  // cubic inches
    double cubicInches = 0;
    for (const Rod& rod : rods) cubicInches += 12 * rod.feet * M_PI / 4 * rod.diameter * rod.diameter;
    return cubicInches;
  }
  double weight() const {
    double pounds = 0;
    for (const Rod& rod : rods) pounds += rod.feet * rod.poundsPerFoot;
    return pounds;
  }
  double gradient() const { return 62.4 / 1728 * 12 * gravity; }  // psi per foot of fluid
  double plungerArea() const { return M_PI / 4 * plunger * plunger; }
  // Dividing the gradient by 12 gives pounds per cubic inch, so the product with the volume is the
  // weight of the displaced fluid. The result is rounded because the state holds whole pounds.
  int16_t standingValve() const { return static_cast<int16_t>(std::lround(weight() - gradient() / 12 * volume())); }
  int16_t travellingValve() const {
    return static_cast<int16_t>(standingValve() + std::lround(gradient() * fluidLevel * plungerArea()));
  }
  /// The head at the pump, less the fluid load over the plunger, plus the
  /// tubing-head term of the bottom rod.
  double flowingPressure() const {
    const double bottom = M_PI / 4 * rods.back().diameter * rods.back().diameter;
    // Uses the rounded loads rather than the fluid level, so this term matches what the program is
    // given.
    return gradient() * depth() - (travellingValve() - standingValve()) / plungerArea() +
           (1 - bottom / plungerArea()) * tubingHead;
  }
  std::string rodAnswers() const {
    std::string answers = std::to_string(rods.size()) + "\n";
    for (const Rod& rod : rods) answers += std::to_string(rod.diameter) + "\n" + std::to_string(rod.feet) + "\n1\n";
    return answers;
  }
  std::string fluidAnswers() const {
    return "y\n" + std::to_string(gravity) + "\n.1\n8.5\n86\n" + std::to_string(plunger) + "\n" +
           std::to_string(tubingHead) + "\n";
  }
};

TEST(FlowingPressure, OfATaperedStringIsTheHeadAtThePumpFromFirstPrinciples) {
  // Cross-section π/4 × d² times 12 inches, over 1728 cubic inches per cubic foot, times 533
  // lb/ft³; 6912 is 4 × 1728. A 1.5 inch bar comes to about 6.54 lb/ft.
  const double sinkerBar = 12 * M_PI * 533 / 6912 * 1.5 * 1.5;  // lb/ft from the steel's density
  const SoundWell wells[] = {
      {{{0.875, 3000, 2.224}, {1.5, 500, sinkerBar}}, 1.0, 2500, 1.5, 100},
      {{{1.0, 1400, 2.904}, {0.875, 1600, 2.224}, {0.75, 2500, 1.634}}, 0.9, 5400, 1.75, 60},
      {{{0.875, 2000, 2.224}, {0.75, 2600, 1.634}}, 1.0, 4100, 1.5, 100},
      {{{1.25, 1000, 4.538}, {0.625, 6000, 1.135}}, 1.1, 3000, 2.25, 250},
  };
  for (const SoundWell& well : wells) {
    SCOPED_TRACE(well.rodAnswers());
    AnalysisState state = wellWith(well.rodAnswers(), well.travellingValve(), well.standingValve());
    testsupport::TestDevices bench(well.fluidAnswers());
    enterFluidAndPumpData(bench.devices, state);
    // Valve loads rounded to whole pounds and a floored pressure rule out an exact match, hence
    // the margin of 3 psi.
    EXPECT_NEAR(state.FlowingPressure, well.flowingPressure(), 3.0);
    // The level follows from the pressure over the pump, casing pressure
    // equal to the tubing head pressure.
    const double level = well.depth() - (state.FlowingPressure - well.tubingHead) * 2.31 / well.gravity;
    // The expected level starts from the program's own floored pressure, so the margin need only
    // cover the flooring of the depth to whole feet.
    EXPECT_NEAR(state.WorkingFluidDepth, level, 1.0);
  }
}

TEST(FlowingPressure, OfAnUntaperedStringKeepsTheBottomRodForm) {
  // 1500 ft of 7/8 in rod: (weight - SV) / bottom area - (TV - SV) / plunger
  // area + (1 - bottom / plunger) × tubing head, floored.
  AnalysisState state = wellWith(k1500FeetOfSteel, 850, 600);
  testsupport::TestDevices bench("n\n.1\n8.5\n86\n1.5\n100\n");
  enterFluidAndPumpData(bench.devices, state);
  const double bottom = 3.1415926f * 0.4375 * 0.4375;
  const double plunger = 3.1415926f / 4 * 1.5 * 1.5;
  // In numbers: 2736 / 0.6013 is about 4550, less 141.5, plus 66.0, gives about 4474.5, floored to
  // 4474.
  EXPECT_EQ(state.FlowingPressure,
            std::floor((1500 * 2.224 - 600) / bottom - 250 / plunger + (1 - bottom / plunger) * 100));
}

// The pressure does not depend on the entered gravity, so it is calculated and printed before the
// depth divides by 0.
TEST(FlowingPressure, ReachesTheReportBeforeAFluidGravityOf0FaultsTheDepth) {
  AnalysisState state = wellWith(k1500FeetOfSteel, 850, 600);
  testsupport::TestDevices bench("y\n0\n.1\n8.5\n86\n1.5\n100\n");
  try {
    enterFluidAndPumpData(bench.devices, state);
    FAIL() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, error::kDivisionByZero);
    EXPECT_EQ(fault.location, Location::WorkingFluidDepth);
  }
  const std::string report = bench.report();
  const std::string last = "          Flowing Pressure = 4474 psi\r\n\r\n";
  // Stops the test on a short report, where the unsigned subtraction below would wrap round and
  // make substr throw.
  ASSERT_GE(report.size(), last.size());
  EXPECT_EQ(report.substr(report.size() - last.size()), last) << report;
}

}  // namespace
}  // namespace pumpcard
