/*
 * Checks the scan that finds a pump card's extremes and load drop, and the report that turns them
 * into strokes and a pumping rate. Each test seeds a small card, runs one of the two on it and
 * reads the results from the same state or from the printed text. The report is called without a
 * scan before it and still finds the figures.
 */
#include "analysis/downhole_figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/characteristics_solver.h"
#include "platform/file_printer.h"

namespace pumpcard {
namespace {

/// A pump card of one section, seeded step by step.
AnalysisState pumpCard(const std::vector<float>& positions, const std::vector<float>& loads) {
  AnalysisState state;
  state.SectionCount = 1;
  sizeRodTables(state, 1);
  state.GridCount = static_cast<int16_t>(positions.size());
  // Steps count from 1, so vector entry k - 1 goes to step k. `loads` must be at least as long as
  // `positions`, whose length alone sets the grid.
  for (int k = 1; k <= state.GridCount; ++k) {
    state.PumpPosition[static_cast<std::size_t>(k)] = positions[static_cast<std::size_t>(k - 1)];
    state.PumpLoad[static_cast<std::size_t>(k)] = loads[static_cast<std::size_t>(k - 1)];
  }
  return state;
}

TEST(LoadDrop, IsTheFirstStepOfTheSecondHalfBelowFivePercentOfTheRunningPeak) {
  struct Case {
    const char* name;
    std::vector<float> loads;
    float expectedDrop;  ///< the position of the step, which is 10 x its number
  };
  // Of six steps, 4 to 6 are the second half, and 5 % of a peak of 1000 is 50. In the first case
  // the 0 at step 2 is passed over and the 40 at step 5 counts.
  const Case cases[] = {
      {"a low load in the first half never counts", {1000, 0, 1000, 1000, 40, 1000}, 50},
      {"exactly 5 % is not a drop", {1000, 1000, 1000, 1000, 50, 49}, 60},
      {"only the first drop counts", {1000, 1000, 1000, 10, 10, 10}, 40},
      {"the running peak includes the step itself", {10, 10, 10, 1000, 60, 40}, 60},
      {"loads all at or below 0 need a load below 0", {0, 0, 0, 0, -1, -2}, 50},
      {"no drop leaves the start value", {1000, 1000, 1000, 1000, 1000, 1000}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisState state = pumpCard({10, 20, 30, 40, 50, 60}, c.loads);
    scanPumpCard(state);
    EXPECT_EQ(state.LoadDropPosition, c.expectedDrop);
  }
}

TEST(LoadDrop, WithAnOddGridCountTheSecondHalfStartsPastHalfAStep) {
  // GridCount 5: steps past 2.5, so step 3 is already in the second half.
  AnalysisState state = pumpCard({10, 20, 30, 40, 50}, {1000, 1000, 10, 10, 10});
  scanPumpCard(state);
  EXPECT_EQ(state.LoadDropPosition, 30);
  // GridCount 500: steps 251..500.
  std::vector<float> positions(500), loads(500, 1000);
  for (int k = 1; k <= 500; ++k) positions[static_cast<std::size_t>(k - 1)] = static_cast<float>(k);
  // Index 249 is step 250, exactly half of 500 and still in the first half. Both loads are 0, so a
  // half that began one step early would give 250.
  loads[249] = 0;
  loads[250] = 0;
  AnalysisState full = pumpCard(positions, loads);
  scanPumpCard(full);
  EXPECT_EQ(full.LoadDropPosition, 251);
}

// The extremes start from fixed values, not from step 1: positions 1500 and 2000 never fall below
// the starting minimum of 1000, so it stays.
TEST(PumpCardExtremes, KeepTheirStartValuesWhenNoStepPassesThem) {
  AnalysisState high = pumpCard({1500, 2000}, {-5, -7});
  scanPumpCard(high);
  EXPECT_EQ(high.MinPumpPosition, 1000);
  EXPECT_EQ(high.MaxPumpPosition, 2000);
  EXPECT_EQ(high.MaxPumpLoad, 0);
  EXPECT_EQ(high.MinPumpLoad, -7);
  AnalysisState low = pumpCard({-1500, -2000}, {2e7f, 3e7f});
  scanPumpCard(low);
  EXPECT_EQ(low.MaxPumpPosition, -1000);
  EXPECT_EQ(low.MinPumpLoad, 10000000);
}

TEST(DownholeDynagraphData, TenStrokesOfAHundredInchesThroughAOneAndAHalfInchPlunger) {
  // 10 x 100 in x 1.767 sq in a minute, for a day, in barrels: 262.3.
  AnalysisState state = pumpCard({-20, 40, 85, 80, 30, 10}, {4000, 4000, 4000, 4000, 10, 10});
  // The drop is at step 5, where 10 lb is under 5 % of 4000 lb. Its position, 30 in, lies 50 in
  // above the lowest, -20; the full stroke is 85 + 20 = 105 in.
  state.StrokesPerMinute = 10;
  state.PlungerArea = 1.767f;
  MemoryPrinter paper;
  ReportPrinter printer{&paper, 0};
  reportDownholeFigures(printer, state);
  EXPECT_EQ(paper.printed,
            "     Downhole Dynagraph Data\r\n"
            "          Maximum Pumpstroke (inches)=105\r\n\r\n"
            "          Effective Pumpstroke (inches) = 50\r\n\r\n"
            "          Theoretical Pumping Rate (BBL/day)= 131\r\n\r\n");
  state.PumpPosition[5] = 80;  // the drop now at 80 in, 100 in above the bottom
  MemoryPrinter second;
  ReportPrinter secondPrinter{&second, 0};
  reportDownholeFigures(secondPrinter, state);
  EXPECT_EQ(state.EffectivePumpStroke, 100);
  EXPECT_NEAR(state.TheoreticalPumpingRate, 262.25, 0.01);
  EXPECT_NE(second.printed.find("(BBL/day)= 262\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pumpcard
