#include "diagnose/pump_card_shape.h"

#include <gtest/gtest.h>

#include <random>

#include "diagnose/synthetic_pump_card.h"

namespace pumpcard {
namespace {

using test::CardRecipe;

TEST(LoadLines, StandOnThePlateausNotOnSpikesOrATag) {
  struct Case {
    const char* name;
    PumpCondition condition;
    double parameter;
    bool spiked;
  };
  const Case cases[] = {
      {"one point in twenty thrown half a fluid load off", PumpCondition::FullPump, 0.01, true},
      {"a tag 60 % of Fo deep over an eighth of the cycle", PumpCondition::PumpTagDown, 0.05, false},
      {"a barrel 30 % full", PumpCondition::FluidPound, 0.3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CardRecipe recipe = test::recipeFor(c.condition, c.parameter, 400);
    DiagnosisInput input = test::syntheticCard(recipe);
    const double fo = test::recipeFluidLoad(recipe);
    if (c.spiked) {
      std::mt19937 generator(3);
      for (std::size_t k = 0; k < input.load.size(); k += 20) input.load[k] += (generator() % 2 ? 0.5 : -0.5) * fo;
    }
    const ShapeTrace trace = traceCardShape(input.position, input.load);
    ASSERT_TRUE(trace.fault.empty()) << trace.fault;
    EXPECT_NEAR(trace.shape.upperLine, fo, 0.01 * fo);
    EXPECT_NEAR(trace.shape.lowerLine, 0, 0.01 * fo);
  }
}

TEST(LoadTransfers, AreTheRampsBetweenTheLinesEdges) {
  // Tubing stretch of 20 % of the stroke: the load moves straight over it at
  // both corners, and the ramps end kEdgeFraction inside each line, so each
  // spans (1 - 2 x 0.12) x 0.2 = 0.152 of the stroke, to a point's travel.
  const CardRecipe recipe = test::recipeFor(PumpCondition::UnanchoredTubing, 0.2, 500);
  const DiagnosisInput input = test::syntheticCard(recipe);
  const ShapeTrace trace = traceCardShape(input.position, input.load);
  ASSERT_TRUE(trace.fault.empty()) << trace.fault;
  const CardShape& shape = trace.shape;
  const auto at = [&](std::size_t k) { return strokeFraction(shape, shape.position[k]); };
  EXPECT_NEAR(at(shape.pickupStart), 0.024, 0.006);
  EXPECT_NEAR(at(shape.pickupEnd) - at(shape.pickupStart), 0.152, 0.01);
  EXPECT_NEAR(at(shape.dropStart), 1 - 0.024, 0.006);
  EXPECT_NEAR(at(shape.dropStart) - at(shape.dropEnd), 0.152, 0.01);
  EXPECT_TRUE(onUpstroke(shape, shape.pickupEnd));
  EXPECT_FALSE(onUpstroke(shape, shape.dropEnd));
}

}  // namespace
}  // namespace pumpcard
