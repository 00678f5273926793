/*
 * Checks how rod string data is asked for, stored and turned into weights, volume and stiffness.
 * The entry tests script the operator's answers into a test bench, run enterRodString on a fresh
 * AnalysisState, then compare the screen transcript, the printed report and the stored values. The
 * property tests skip the dialogue: they set Pi and the section count, size the tables, fill in
 * the sections and call computeRodProperties directly. Section tables are indexed from 1, with one
 * more entry after the last section that has zero weight. Lengths are stored per section in inches
 * but totalled in feet.
 */
#include "well/rod_string.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fault.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

TEST(RodStringEntry, OneSectionOf1500FeetOfSteelPrintsItsBlock) {
  // The answers are consumed in prompt order: section count, then diameter, length in feet and
  // material for each section.
  testsupport::TestDevices bench("1\n.875\n1500\n1\n");
  AnalysisState state;
  enterRodString(bench.devices, state);

  EXPECT_EQ(bench.report(),
            "     Rod String Data\r\n\r\n\r\n"
            "       Rod Section Number  1 \r\n"
            "          1500  feet of  .875  inch steel rods.\r\n\r\n"
            "     *********************************\r\n\r\n");
  EXPECT_EQ(bench.transcript(),
            "Enter number of different rod sections:1\n"
            "\nEnter rod data top to bottom.\n\n"
            "\nRod section number           1 \n\n"
            "Enter diameter of this rod section #.### in :.875\n"
            "\nenter length of this rod section - ft :1500\n"
            "\nEnter rod type (1 = steel, 2 = fiberglass) :1\n");

  EXPECT_EQ(state.SectionCount, 1);
  // 1500 ft × 12 = 18000 in.
  EXPECT_EQ(state.RodLength[1], 18000.0f);
  EXPECT_EQ(state.TotalRodLength, 1500.0f);
  EXPECT_EQ(state.UnitWeight[1], static_cast<float>(2.224L / 12));  // 2.224 lb per foot
  // The nominal weight is 2.224 × 1500 = 3336 lb; the exact comparison pins the small loss from
  // holding the weight per inch in single precision.
  EXPECT_EQ(state.SectionWeight[1], 3335.999755859375f);
  EXPECT_EQ(state.TotalRodWeight, state.SectionWeight[1]);
  // Cross-section times length in inches: π × 0.875² / 4 × 18000 is about 10823.77 cubic inches.
  EXPECT_EQ(state.TotalRodVolume, 10823.767578125f);
  // Elastic modulus times cross-section: 30500000 × 0.60132 is about 18340274.
  EXPECT_EQ(state.RodStiffness[1], 18340274.0f);
  ASSERT_EQ(state.SectionWeight.size(), 3u);  // the section below the last one weighs nothing
  EXPECT_EQ(state.SectionWeight[2], 0.0f);
  EXPECT_EQ(state.Pi, 3.1415926f);
  EXPECT_EQ(state.Res, 5.0f);
  EXPECT_EQ(state.MinimumRemainder, 12.0f);
  EXPECT_EQ(state.RodDisplacement.nodes, 3);
}

TEST(RodStringEntry, ASectionCountBelowOneIsRefusedAndAskedAgain) {
  // 0.4 rounds to 0 and is refused, while 1.6 rounds to 2, so answers for two sections follow.
  testsupport::TestDevices bench("0\n-1\n0.4\n1.6\n1\n10\n1\n1\n20\n2\n");
  AnalysisState state;
  enterRodString(bench.devices, state);
  const std::string expected =
      "Enter number of different rod sections:0\nbad input\n"
      "Enter number of different rod sections:-1\nbad input\n"
      "Enter number of different rod sections:0.4\nbad input\n"
      "Enter number of different rod sections:1.6\n\nEnter rod data top to bottom.\n";
  // Only the start of the transcript is compared, which leaves the later section prompts to the
  // other tests.
  EXPECT_EQ(bench.transcript().substr(0, expected.size()), expected);
  EXPECT_EQ(state.SectionCount, 2);
}

struct RodTypeCase {
  const char* answers;  ///< rod type answers, the last one accepted
  int refusals;
  int16_t type;
  const char* word;
};

TEST(RodStringEntry, OnlyRodTypesRoundingTo1Or2AreAccepted) {
  // Answers are rounded before the check: 2.6 becomes 3 and is refused, 1.4 becomes 1. Halves go
  // to the even neighbour, so both 1.5 and 2.5 become 2.
  const RodTypeCase cases[] = {
      {"0\n3\n2.6\nx\n1.4\n", 4, 1, "steel"},
      {"1.5\n", 0, 2, "fiberglass"},
      {"2.5\n", 0, 2, "fiberglass"},
  };
  for (const RodTypeCase& c : cases) {
    testsupport::TestDevices bench(std::string("1\n1\n100\n") + c.answers);
    AnalysisState state;
    enterRodString(bench.devices, state);
    const std::string transcript = bench.transcript();
    int refusals = 0;
    // Each refusal prints one "bad input" line, so counting them counts the refused answers. The
    // line is 10 characters long, which puts at + 10 at the start of the prompt that follows.
    for (std::size_t at = transcript.find("bad input\n"); at != std::string::npos;
         at = transcript.find("bad input\n", at + 1)) {
      ++refusals;
      // only the material is asked again
      EXPECT_EQ(transcript.compare(at + 10, 10, "\nEnter rod"), 0) << c.answers;
    }
    EXPECT_EQ(refusals, c.refusals) << c.answers;
    EXPECT_EQ(state.RodType[1], c.type) << c.answers;
    EXPECT_NE(bench.report().find(std::string(" inch ") + c.word + " rods."), std::string::npos) << c.answers;
  }
}

TEST(RodStringEntry, LengthsPrintBackFromTheStoredInchesAndTotalInSinglePrecision) {
  // 100000000 + 3 + 3 feet in single precision stays 100000000; summed in
  // extended precision first it would round to 100000008.
  testsupport::TestDevices bench("3\n1\n333.3\n1\n1\n3\n1\n1\n3\n1\n");
  AnalysisState state;
  enterRodString(bench.devices, state);
  // 333.3 ft is stored as 3999.599853515625 in; dividing that by 12 prints 333.2999877929688
  // rather than the typed figure.
  EXPECT_NE(bench.report().find("          333.2999877929688  feet of  1  inch steel rods.\r\n"), std::string::npos)
      << bench.report();
  EXPECT_EQ(state.RodLength[1], 3999.599853515625f);
  EXPECT_EQ(state.TotalRodLength, 339.2999877929688f);

  // Single-precision values near 100000000 are 8 apart. Adding 3 falls short of half a step and is
  // dropped each time, whereas 6 added at once would round up to the next step.
  testsupport::TestDevices wide("3\n1\n100000000\n1\n1\n3\n1\n1\n3\n1\n");
  AnalysisState wideState;
  enterRodString(wide.devices, wideState);
  EXPECT_EQ(wideState.TotalRodLength, 100000000.0f);
}

TEST(RodStringEntry, SectionCountsBeyondSixteenBitsAreRefusedNotWrapped) {
  // One more section than 16 bits hold is an overflow, not a wrapped count.
  testsupport::TestDevices beyond("32768\n");
  AnalysisState beyondState;
  try {
    enterRodString(beyond.devices, beyondState);
    // Without this line the test would pass silently if no fault were thrown.
    ADD_FAILURE() << "32768 sections were taken";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, error::kOverflow);
    EXPECT_EQ(fault.location, Location::RodSectionCountEntry);
  }

  // The lowest 16-bit count is no string at all.
  testsupport::TestDevices lowest("-32768\n1\n1\n10\n1\n");
  // -32768 still fits in 16 bits, so it gets the ordinary refusal and a new prompt instead of the
  // overflow fault.
  AnalysisState lowestState;
  enterRodString(lowest.devices, lowestState);
  EXPECT_NE(lowest.transcript().find("sections:-32768\nbad input\n"), std::string::npos);
  EXPECT_EQ(lowestState.SectionCount, 1);
}

TEST(RodProperties, TheLargestSectionCountIsComputedToItsLastSection) {
  // 32767 one-foot sections of 3/4 steel, the most a 16-bit count allows:
  // every section gets its weight, the last included, and the totals add
  // them all (a 16-bit index would wrap to -32768 after the last one).
  constexpr int kMost = 32767;
  AnalysisState state;
  state.Pi = 3.1415926f;
  state.SectionCount = kMost;
  // The tables must be sized before the loop writes to them by index.
  sizeRodTables(state, kMost);
  for (int i = 1; i <= kMost; ++i) {
    state.RodDiameter[static_cast<std::size_t>(i)] = 0.75f;
    state.RodLength[static_cast<std::size_t>(i)] = 12.0f;
    state.RodType[static_cast<std::size_t>(i)] = 1;
  }
  computeRodProperties(state);
  // Two entries beyond the count: the unused index 0 and the zero-weight one after the last
  // section.
  ASSERT_EQ(state.SectionWeight.size(), static_cast<std::size_t>(kMost) + 2);
  EXPECT_NEAR(state.SectionWeight[kMost], 1.634f, 1e-5);
  EXPECT_EQ(state.SectionWeight[kMost + 1], 0.0f);
  // 1.634 lb a foot; a running single-precision sum of n terms near 2^15 to
  // 2^16 loses at most half an ulp (2^-8) an addition.
  EXPECT_NEAR(state.TotalRodWeight, kMost * 1.634, kMost * 0.5 / 256);
  const double volume = kMost * 12.0 * 0.75 * 0.75 * 3.1415926 / 4;
  EXPECT_NEAR(state.TotalRodVolume, volume, kMost * 0.5 / 32);  // ulp 2^-4 near 2^19
}

struct PropertiesCase {
  const char* name;
  float diameter;
  int16_t type;
  float unitWeightPerFoot;  ///< expected, within 0.0001 lb per foot
  float waveSpeed;
  float modulus;
};

TEST(RodProperties, SteelWeighsByTheTableOrByDensityAndFiberglassByDensity) {
  // The steel table applies only to an exact diameter. At 0.8749 in the density gives 2.2252 lb
  // per foot against the table's 2.224 for 7/8 in, a gap well above the 0.0001 tolerance, so
  // taking the wrong branch fails.
  const PropertiesCase cases[] = {
      {"7/8 inch steel", 0.875f, 1, 2.224f, 195600, 30500000},
      // 533 lb/ft³ × π (0.88 in)² / 4 / 144 in²/ft²: 2.2512 lb/ft, not the 7/8 rod's 2.224 with couplings
      {"0.88 inch steel is off the table: from the density of steel", 0.88f, 1, 2.2512f, 195600, 30500000},
      {"0.8749 inch steel: from the density too", 0.8749f, 1, 2.2252f, 195600, 30500000},
      {"1.5 inch steel from the density of steel", 1.5f, 1, 6.5409f, 195600, 30500000},
      {"1.25 inch steel", 1.25f, 1, 4.538f, 195600, 30500000},
      {"1/2 inch steel", 0.5f, 1, 0.726f, 195600, 30500000},
      {"1 inch fiberglass", 1.0f, 2, 0.8345f, 177270, 7200000},
      {"0.88 inch fiberglass", 0.88f, 2, 0.6462f, 177270, 7200000},
  };
  for (const PropertiesCase& c : cases) {
    AnalysisState state;
    state.Pi = 3.1415926f;
    state.SectionCount = 1;
    sizeRodTables(state, 1);
    state.RodDiameter[1] = c.diameter;
    state.RodLength[1] = 1200;
    state.RodType[1] = c.type;
    computeRodProperties(state);
    // UnitWeight is per inch, hence the factor of 12 to compare per foot.
    EXPECT_NEAR(state.UnitWeight[1] * 12, c.unitWeightPerFoot, 1e-4) << c.name;
    EXPECT_EQ(state.WaveSpeed[1], c.waveSpeed) << c.name;
    EXPECT_EQ(state.ElasticModulus[1], c.modulus) << c.name;
    // With a single section the total must equal that section's weight exactly.
    EXPECT_EQ(state.TotalRodWeight, state.SectionWeight[1]) << c.name;
    const double stiffness = c.diameter * c.diameter * 3.1415926 * c.modulus / 4;
    EXPECT_NEAR(state.RodStiffness[1], stiffness, stiffness * 2e-7) << c.name;  // a float's step
  }
}

}  // namespace
}  // namespace pumpcard
