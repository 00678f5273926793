#include "diagnose/pump_card_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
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

TEST(LoadLines, ReadACardWhosePlungerStandsWhileTheLoadSwings) {
  // A long, deep string's plunger held at the pump's top stands there a
  // quarter of the cycle while the rods ring, the load swinging about the
  // middle of the lines three times: a fifth of the card's points lie on the
  // wrong side of the middle for their arc, all of them where the plunger
  // stands. They belong to neither line, and the card is read.
  const CardRecipe recipe = test::recipeFor(PumpCondition::FullPump, 0.01, 200);
  const DiagnosisInput full = test::syntheticCard(recipe);
  const double fo = test::recipeFluidLoad(recipe);
  std::vector<double> position, load;
  for (std::size_t k = 0; k < full.position.size(); ++k) {
    position.push_back(full.position[k]);
    load.push_back(full.load[k]);
    if (k == full.position.size() / 2) {
      // The top: 70 points standing, the load ringing about Fo / 2 by 0.6 Fo.
      for (int j = 1; j <= 70; ++j) {
        position.push_back(full.position[k]);
        load.push_back(fo * (0.5 + 0.6 * std::sin(3 * 2 * std::numbers::pi * j / 71.0)));
      }
    }
  }
  const ShapeTrace trace = traceCardShape(position, load);
  ASSERT_TRUE(trace.fault.empty()) << trace.fault;
  EXPECT_NEAR(trace.shape.upperLine, fo, 0.01 * fo);
  EXPECT_NEAR(trace.shape.lowerLine, 0, 0.01 * fo);
}

}  // namespace
}  // namespace pumpcard
