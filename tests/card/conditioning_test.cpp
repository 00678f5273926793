#include "card/conditioning.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/fault.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

/// A converted card: positions of points 1..N, loads 1..N (0 where not given).
AnalysisState cardOf(const std::vector<float>& positions, const std::vector<float>& loads = {}) {
  AnalysisState state;
  state.PointCount = static_cast<int16_t>(positions.size());
  for (std::size_t k = 0; k < positions.size(); ++k) state.SurfacePosition[k + 1] = positions[k];
  for (std::size_t k = 0; k < loads.size(); ++k) state.SurfaceLoad[k + 1] = loads[k];
  return state;
}

/// Every whole thousandth from 0 up to 1000 and back to 0: 2001 points.
std::vector<float> everyThousandth() {
  std::vector<float> positions;
  for (int s = 0; s <= 1000; ++s) positions.push_back(static_cast<float>(s));
  for (int s = 999; s >= 0; --s) positions.push_back(static_cast<float>(s));
  return positions;
}

std::vector<float> positionsOf(const AnalysisState& state, int first, int last) {
  return {state.SurfacePosition.begin() + first, state.SurfacePosition.begin() + last + 1};
}

struct EliminationCase {
  const char* name;
  std::vector<float> card;
  std::vector<float> expected;  ///< positions 1..last point
  float afterLast;              ///< the entry after the last point
};

TEST(DuplicateElimination, MakesEachHalfStrictlyMonotonic) {
  const EliminationCase cases[] = {
      {"pushed up and pushed down",
       {0, 5, 5, 3, 9, 1000, 1000, 998, 999, 0},
       {0, 5, 6, 7, 9, 1000, 999, 998, 997, 0},
       -1},
      {"point 1 goes to 0 and the turn point's 1001 to 1000", {7, 500, 1001, 500, 0}, {0, 500, 1000, 500, 0}, -1},
      {"points pushed to 1000 before the turn point fall to the downstroke",
       {0, 999, 999, 1005, 500, 0},
       {0, 999, 1000, 999, 500, 0},
       -1},
      {"a closing point above 0 gains an end point at 0", {0, 1000, 10}, {0, 1000, 10, 0}, -1},
      {"a downstroke point below 0 before the end is kept", {0, 1000, 0, -3}, {0, 1000, 0}, -3},
  };
  for (const EliminationCase& c : cases) {
    AnalysisState state = cardOf(c.card);
    const std::optional<int> last = eliminateDuplicates(state);
    ASSERT_TRUE(last.has_value()) << c.name;
    EXPECT_EQ(*last, static_cast<int>(c.expected.size())) << c.name;
    EXPECT_EQ(positionsOf(state, 1, *last), c.expected) << c.name;
    EXPECT_EQ(state.SurfacePosition[static_cast<std::size_t>(*last) + 1], c.afterLast) << c.name;
  }
}

/// A card of `count` points: up to 1000 at point 2, then `downstroke`
/// everywhere after.
std::vector<float> longCard(std::size_t count, float downstroke) {
  std::vector<float> card(count, downstroke);
  card[0] = 0;
  card[1] = 1000;
  return card;
}

/// A downstroke that jumps past 0 never comes back to it: the card finds no
/// end within the tables, whatever its number of points, and the run ends.
TEST(CardConditioning, ACardThatFindsNoEndWithinTheTablesEndsTheRun) {
  const std::pair<const char*, std::vector<float>> cases[] = {
      {"downstroke jumps past 0", {0, 1000, 500, -5}},
      {"closing point left of the beginning point", {0, 400, 1000, 300, -2}},
      {"4999 points below 0", longCard(4999, -5)},
      {"5000 points below 0", longCard(5000, -5)},
  };
  for (const auto& [name, card] : cases) {
    testsupport::TestDevices bench;
    AnalysisState state = cardOf(card);
    try {
      conditionSurfaceCard(bench.devices, state);
      ADD_FAILURE() << name << ": the run goes on";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.exitStatus, 1) << name;
    }
    EXPECT_EQ(bench.transcript(), "Error in Interpolation\n") << name;
  }
}

TEST(DuplicateElimination, ACardWithAnEndHasItWellInsideTheTables) {
  // Forced steps of one thousandth take any card to 1000 and back to 0 within
  // 2001 points, so a card of 5000 traced points needs no entry past 5000.
  for (const std::size_t count : {4999u, 5000u}) {
    AnalysisState state = cardOf(std::vector<float>(count, 0.0f));
    EXPECT_EQ(eliminateDuplicates(state), 1002) << count;
    EXPECT_EQ(state.SurfacePosition[1001], 1000.0f) << count;
    EXPECT_EQ(state.SurfacePosition[1003], -1.0f) << count;
  }
}

struct PassesCase {
  const char* name;
  std::vector<float> card;
  std::string passLines;
};

TEST(CardConditioning, InterpolationPassesUntilEveryThousandthIsPresent) {
  const PassesCase cases[] = {
      {"every thousandth already present", everyThousandth(), "num= 2001 \n"},
      {"three points 0, 1000, 0",
       {0, 1000, 0},
       "num= 5 \nnum= 9 \nnum= 17 \nnum= 33 \nnum= 65 \nnum= 129 \nnum= 257 \nnum= 513 \nnum= 1025 \n"
       "num= 2001 \n"},
  };
  for (const PassesCase& c : cases) {
    testsupport::TestDevices bench;
    AnalysisState state = cardOf(c.card);
    conditionSurfaceCard(bench.devices, state);
    EXPECT_EQ(bench.transcript(),
              "Duplicate Points Eliminated..Wait\n" + c.passLines + "Interpolation Completed\n\n")
        << c.name;
    EXPECT_EQ(state.PassPointCount, 2001) << c.name;
  }
}

TEST(InterpolationPass, OddGapsPutTheMidpointOnTheUpperSide) {
  //                  1   2    3    4     5    6    7
  AnalysisState state = cardOf({0, 10, 13, 1000, 13, 10, 0}, {0, 500, 495, 0, 500, 495, 0});
  EXPECT_EQ(interpolationPass(state), 13);
  const std::vector<float> positions(state.WorkPosition.begin() + 1, state.WorkPosition.begin() + 14);
  EXPECT_EQ(positions, (std::vector<float>{0, 5, 10, 12, 13, 507, 1000, 506, 13, 11, 10, 5, 0}));
  EXPECT_EQ(state.WorkLoad[4], 498.0f);   // 500 + ceiling(-2.5) on the way up
  EXPECT_EQ(state.WorkLoad[10], 497.0f);  // 500 - ceiling(2.5) on the way down
}

TEST(InterpolationPass, APassThatFindsNoTopStopsAtTheEndOfTheTables) {
  // Without duplicate elimination nothing guarantees the top; the pass must
  // still stay inside the tables and report far more than 2001 points.
  AnalysisState state = cardOf({0, 1, 2});
  EXPECT_GT(interpolationPass(state), kInterpolatedPoints);
}

TEST(CardConditioning, LoadsFallTowardsTheExtraEndPointOfAClosingPointAboveZero) {
  testsupport::TestDevices bench;
  AnalysisState state = cardOf({0, 1000, 10}, {3000, 9000, 650});
  conditionSurfaceCard(bench.devices, state);
  // Points above 500 keep the 2001-point card: position p of the downstroke
  // is point 2001 - p.
  std::vector<float> loads;
  for (int position = 9; position >= 1; --position) loads.push_back(state.SurfaceLoad[2001 - position]);
  EXPECT_EQ(loads, (std::vector<float>{609, 568, 487, 406, 325, 284, 243, 162, 81}));
  EXPECT_EQ(state.SurfaceLoad[2001], 0.0f);
  EXPECT_EQ(state.SurfaceLoad[499], 568.0f);
  EXPECT_EQ(state.SurfaceLoad[500], 284.0f);
}

/// The positions every conditioned card has: steps of four thousandths, three
/// at points 84, 251 and 418.
std::vector<float> resampledPositions() {
  std::vector<float> positions;
  for (int p = 3; p <= 331; p += 4) positions.push_back(static_cast<float>(p));
  for (int p = 334; p <= 998; p += 4) positions.push_back(static_cast<float>(p));
  for (int p = 999; p >= 335; p -= 4) positions.push_back(static_cast<float>(p));
  for (int p = 332; p >= 4; p -= 4) positions.push_back(static_cast<float>(p));
  return positions;
}

TEST(Resampling, EveryCardGetsTheSame500Positions) {
  const std::vector<float> cards[] = {
      everyThousandth(),
      {0, 1000, 0},
      {0, 1000, 10},
      {0, 5, 5, 3, 9, 1000, 1000, 998, 999, 0},
      {3, 250, 1001, 600, 2},
  };
  ASSERT_EQ(resampledPositions().size(), 500u);
  for (const std::vector<float>& card : cards) {
    testsupport::TestDevices bench;
    AnalysisState state = cardOf(card);
    conditionSurfaceCard(bench.devices, state);
    EXPECT_EQ(positionsOf(state, 1, 500), resampledPositions()) << "card of " << card.size() << " points";
  }
}

TEST(Resampling, PointJTakesTheLoadOfPointJTimes2001Over501) {
  AnalysisState state;
  for (int s = 1; s <= 2001; ++s) state.SurfaceLoad[static_cast<std::size_t>(s)] = static_cast<float>(s);
  resampleCard(state);
  const std::pair<int, float> samples[] = {{1, 4}, {2, 8}, {83, 332}, {84, 335}, {250, 999},
                                           {251, 1002}, {418, 1669}, {499, 1993}, {500, 1997}};
  for (const auto& [j, s] : samples) EXPECT_EQ(state.SurfaceLoad[static_cast<std::size_t>(j)], s) << "j = " << j;
}

}  // namespace
}  // namespace pumpcard
