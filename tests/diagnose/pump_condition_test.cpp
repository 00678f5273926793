#include "diagnose/pump_condition.h"

#include <gtest/gtest.h>

#include <string>

#include "diagnose/synthetic_pump_card.h"

namespace pumpcard {
namespace {

TEST(ConditionReason, NamesWhatToLookForOnTheCard) {
  struct Case {
    PumpCondition condition;
    double parameter;
    const char* says;  ///< a figure of the card as the reason gives it
  };
  const Case cases[] = {
      {PumpCondition::FullPump, 0.01, ": full pump"},
      {PumpCondition::FluidPound, 0.6, "at 59 % of the stroke: fluid pound"},
      {PumpCondition::GasInterference, 0.4, "on a compression curve"},
      // The load leaves the line 0.88 x 0.3 rad before the top, 4.2 % of the
      // cycle; the plunger comes within 0.2 % of the stroke of the top 1.4 %
      // of the cycle before it: 3 % of the cycle before it arrives.
      {PumpCondition::TravellingValveLeak, 0.3, "3 % of the cycle before the plunger reaches the top"},
      {PumpCondition::StandingValveLeak, 0.3, "3 % of the cycle before the plunger reaches the bottom"},
      {PumpCondition::UnanchoredTubing, 0.15, "straight and alike"},
      {PumpCondition::PumpTagDown, 0.05, "dips 60 % of the fluid load below the lower line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(conditionKey(c.condition));
    const PumpDiagnosis d = diagnosePump(test::syntheticCard(test::recipeFor(c.condition, c.parameter, 300)));
    EXPECT_EQ(d.condition, c.condition);
    EXPECT_NE(d.reason.find(c.says), std::string::npos) << d.reason;
  }
}

TEST(ConditionCall, IsUnclearBetweenTwoPatternsAndNamesBoth) {
  // Half-way between a rectangle's sharp corners and the slant of free
  // tubing: both corners move over 0.95 % of the stroke.
  ShapeFeatures features;
  features.pickupSpan = 0.0095;
  features.dropSpan = 0.0095;
  features.netFraction = 0.99;
  features.fillage = 1;
  const ConditionCall call = callCondition(features);
  EXPECT_EQ(call.condition, PumpCondition::Unclear);
  EXPECT_LT(call.confidence, kCallConfidence);
  EXPECT_NE(call.reason.find("no pattern fits"), std::string::npos) << call.reason;
  // The two nearest, each with the marks it would rest on.
  EXPECT_NE(call.reason.find("full pump (load picks up within"), std::string::npos) << call.reason;
  EXPECT_NE(call.reason.find("unanchored tubing (load transfers slant"), std::string::npos) << call.reason;
}

}  // namespace
}  // namespace pumpcard
