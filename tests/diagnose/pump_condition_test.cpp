#include "diagnose/pump_condition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "diagnose/pump_diagnosis.h"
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

/// A running mean over a few points, as the solver's filtering of a noisy
/// card would spread a short blow: it keeps every area under the load.
std::vector<double> spread(const std::vector<double>& load, std::size_t width) {
  std::vector<double> out(load.size());
  const std::size_t n = load.size();
  for (std::size_t k = 0; k < n; ++k) {
    double sum = 0;
    for (std::size_t j = 0; j < width; ++j) sum += load[(k + n + j - width / 2) % n];
    out[k] = sum / static_cast<double>(width);
  }
  return out;
}

TEST(TagMark, ReadsASpreadBlowByTheImpulseItKeeps) {
  // A full pump's card with a blow struck on it just before the plunger's
  // bottom: a triangle 0.5 Fo deep and 6 points wide at its foot, an
  // impulse of 0.5 x 6 / 2 = 1.5 Fo x points, 0.005 Fo x cycle at 300.
  const test::CardRecipe recipe = test::recipeFor(PumpCondition::FullPump, 0.01, 300);
  const DiagnosisInput clean = test::syntheticCard(recipe);
  const double fo = test::recipeFluidLoad(recipe);
  const std::size_t n = clean.load.size();
  const auto bottom =
      static_cast<std::size_t>(std::min_element(clean.position.begin(), clean.position.end()) - clean.position.begin());
  std::vector<double> struck = clean.load;
  for (int j = -3; j <= 3; ++j) {
    // Centred three points before the bottom, where the rods' end still runs on.
    struck[(bottom + n + static_cast<std::size_t>(j + 3) - 6) % n] -= 0.5 * fo * (1 - std::abs(j) / 3.0);
  }
  DiagnosisInput card = clean;
  card.load = struck;
  const PumpDiagnosis sharp = diagnosePump(card);
  EXPECT_EQ(sharp.condition, PumpCondition::PumpTagDown);
  // The depth is a three-point mean: (1/3 + 1/2 + 1/3) / 3 Fo at the tip.
  EXPECT_NEAR(sharp.features.tagDepth, (1.0 / 3 + 0.5 + 1.0 / 3) / 3, 0.02);
  EXPECT_NEAR(sharp.features.tagImpulse, 0.005, 0.00025);
  // A running mean over five points lowers the tip by more than a fifth and
  // keeps nine tenths of the area: still a tag. (Spread much wider, the blow
  // reaches into the loads a dip is measured against, a twenty-fourth of the
  // cycle either side, and into the pickup's corner.)
  card.load = spread(struck, 5);
  const PumpDiagnosis spreadOut = diagnosePump(card);
  EXPECT_EQ(spreadOut.condition, PumpCondition::PumpTagDown);
  EXPECT_LT(spreadOut.features.tagDepth, 0.8 * sharp.features.tagDepth);
  EXPECT_GT(spreadOut.features.tagImpulse, 0.85 * sharp.features.tagImpulse);
}

/// The marks of gas squeezed polytropically (n = 1.2) from the intake
/// pressure to the discharge's, a share `gas` of the stroke at the intake,
/// `ratio` the intake's over the discharge's absolute pressure: the volume
/// at a load fraction L (0 on the upper line, 1 on the lower) is
/// (1 + L (1 / ratio - 1))^(-1 / 1.2) of the gas's; the plateau ends at
/// L = 0.12 and the drop at 0.88 (the lines' edges), half the load is gone at
/// L = 0.5.
ShapeFeatures gasMarks(double gas, double ratio) {
  const auto volume = [&](double l) { return std::pow(1 + l * (1 / ratio - 1), -1 / 1.2); };
  ShapeFeatures f;
  f.pickupSpan = 0.005;
  f.plateau = gas * (1 - volume(0.12));
  f.dropSpan = gas * (volume(0.12) - volume(0.88));
  f.dropCurvature = (volume(0.12) - volume(0.5)) / (volume(0.12) - volume(0.88));
  f.netFraction = 1 - gas * (1 - volume(1));
  f.fillage = f.netFraction;
  return f;
}

TEST(GasMark, IsTheCompressionCurveOrAPlateauShortOfTheDrop) {
  // From a low intake pressure the curve holds the load up and lets it fall
  // late (half of it gone 0.74 of the way down the drop at a ratio of 0.2);
  // squeezed from near the discharge pressure it is all but straight (0.54 at
  // 0.8), and then leaves the line at once: its plateau is under 0.2 of its
  // drop. A pound whose drop a long string spreads straight over 7 % of the
  // stroke held the load over five times that first.
  struct Case {
    const char* name;
    ShapeFeatures features;
    PumpCondition called;
  };
  ShapeFeatures pound;
  pound.plateau = 0.37;
  pound.dropSpan = 0.072;
  pound.netFraction = 0.56;
  pound.fillage = 0.56;
  const Case cases[] = {
      {"a third gas from a fifth of the discharge pressure", gasMarks(0.3, 0.2), PumpCondition::GasInterference},
      {"half gas from a fifth", gasMarks(0.5, 0.2), PumpCondition::GasInterference},
      {"three fifths gas from four fifths", gasMarks(0.6, 0.8), PumpCondition::GasInterference},
      {"a pound spread over 7 % of the stroke", pound, PumpCondition::FluidPound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(callCondition(c.features).condition, c.called) << callCondition(c.features).reason;
  }
  EXPECT_NEAR(gasMarks(0.5, 0.2).dropCurvature, 0.735, 0.005);
  EXPECT_LT(gasMarks(0.6, 0.8).dropCurvature, 0.54);
  EXPECT_LT(gasMarks(0.6, 0.8).plateau, 0.2 * gasMarks(0.6, 0.8).dropSpan);
}

TEST(WornMark, IsASagThatRecovers) {
  // A worn zone over the middle of the upstroke sags the load by 0.3 Fo and
  // gives it back; a travelling valve leaking faster than the plunger (0.8
  // of its peak speed) lets the load fall towards the top and never gives it
  // back: no sag, though the load at four fifths of the stroke is 0.2 Fo
  // under the line.
  const PumpDiagnosis worn = diagnosePump(test::syntheticCard(test::recipeFor(PumpCondition::WornBarrel, 0.3)));
  EXPECT_EQ(worn.condition, PumpCondition::WornBarrel) << worn.reason;
  EXPECT_NEAR(worn.features.upstrokeSag, 0.3, 0.05);
  const PumpDiagnosis leak = diagnosePump(test::syntheticCard(test::recipeFor(PumpCondition::TravellingValveLeak, 0.8)));
  EXPECT_LT(leak.features.upstrokeSag, 0.05);
  // A sag outranks the leaks' marks at the ends of the stroke, which an
  // analysis that misplaces the friction's turnover leaves at both.
  ShapeFeatures f;
  f.netFraction = 0.99;
  f.fillage = 1;
  f.upstrokeSag = 0.5;
  f.earlyUnload = 0.01;
  f.earlyPickup = 0.025;
  const ConditionCall call = callCondition(f);
  EXPECT_EQ(call.condition, PumpCondition::WornBarrel) << call.reason;
  EXPECT_GT(call.confidence, 0.9);
}

}  // namespace
}  // namespace pumpcard
