#include "loading/equipment_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace pumpcard {
namespace {

constexpr double kPi = std::numbers::pi;

bool mentions(const std::vector<std::string>& warnings, const std::string& text) {
  return std::any_of(warnings.begin(), warnings.end(),
                     [&](const std::string& warning) { return warning.find(text) != std::string::npos; });
}

/// A harmonic 100 in card of 500 points without times: 4000 lb down, 9000 lb up.
LoadingInput harmonicCard() {
  LoadingInput input;
  input.strokeLengthIn = 100;
  for (int i = 0; i < 500; ++i) {
    const bool up = i < 250;
    const double half = kPi * (up ? i : 500 - i) / 250;
    input.positionFraction.push_back((1 - std::cos(half)) / 2);
    input.upstroke.push_back(up);
    input.surfaceLoadLb.push_back(up ? 9000 : 4000);
  }
  TaperLoadSeries top{input.surfaceLoadLb, {}, 0.6013, RodMaterial::Steel, {RodGrade::D, {}, 1.0, {}}};
  input.tapers = {top};
  return input;
}

// Without a unit the torque is the harmonic estimate (S/2) sin(theta) (W -
// CBE), said so; with no counterbalance either, the rods' torque alone, said
// so, with the moment to set and no gearbox loading or change.
TEST(EquipmentLoading, WithoutAUnitTheEstimateIsSaid) {
  LoadingInput input = harmonicCard();
  input.counterbalanceLb = 6500;
  const EquipmentLoading loading = equipmentLoading(input);
  EXPECT_FALSE(loading.unitGeometry);
  EXPECT_TRUE(mentions(loading.warnings, "no [pumping_unit]: the torque is the unit-free estimate"));
  ASSERT_TRUE(loading.counterbalanceMomentInLb);
  EXPECT_DOUBLE_EQ(*loading.counterbalanceMomentInLb, 6500 * 50);
  // At mid-upstroke: 50 in x (9000 - 6500) lb.
  EXPECT_NEAR(loading.netTorqueInLb[125], 50 * 2500, 1e-6);
  EXPECT_NEAR(loading.peak.torqueInLb, 125000, 1e-6);
  // The best balance is halfway between the loads: 6500 lb, a change of 0.
  EXPECT_NEAR(loading.advice.momentInLb, 6500 * 50, 1);
  EXPECT_NEAR(*loading.counterbalanceChangeInLb, 0, 1);
  EXPECT_FALSE(loading.gearboxLoadingPct);  // no rating without a unit
  ASSERT_TRUE(loading.tapers[0].loadingPct);

  input.counterbalanceLb = 0;
  const EquipmentLoading bare = equipmentLoading(input);
  EXPECT_TRUE(mentions(bare.warnings, "no counterbalance (counterbalance_lb): the net torque is the rods' torque alone"));
  EXPECT_FALSE(bare.counterbalanceMomentInLb);
  EXPECT_FALSE(bare.counterbalanceChangeInLb);
  EXPECT_NEAR(bare.peak.torqueInLb, 50 * 9000, 1e-6);
  EXPECT_NEAR(bare.advice.momentInLb, 6500 * 50, 1);
  ASSERT_TRUE(bare.tapers[0].loadingPct);  // the rods need no unit
}

// With a unit but no counterbalance moment, no ratings and no unbalance:
// the rods, the torque factors and the advice, and a warning for each gap.
TEST(EquipmentLoading, AUnitWithoutItsFiguresGivesWhatItCan) {
  LoadingInput input = harmonicCard();
  input.unit = PumpingUnit{111.0, 96.05, 96.0, 151.34, 114.0, 37.0, CrankRotation::Clockwise};
  const StrokeEnds ends = strokeEnds(*input.unit);
  input.strokeLengthIn = unitStrokeIn(*input.unit, ends);
  const EquipmentLoading loading = equipmentLoading(input);
  EXPECT_TRUE(loading.unitGeometry);
  for (const char* gap : {"no counterbalance (counterbalance_moment_in_lb)", "no structural_unbalance_lb",
                          "no gearbox_rating_in_lb", "no structure_rating_lb"}) {
    EXPECT_TRUE(mentions(loading.warnings, gap)) << gap;
  }
  EXPECT_FALSE(loading.gearboxLoadingPct);
  EXPECT_FALSE(loading.structureLoadingPct);
  EXPECT_FALSE(loading.counterbalanceChangeInLb);
  EXPECT_GT(loading.advice.momentInLb, 0);
  // The angles of an untimed card from the unit's kinematics: each gives its
  // point's position back.
  for (std::size_t i = 0; i < 500; i += 50) {
    EXPECT_NEAR(polishedRodFraction(*input.unit, ends, loading.crankAngleDeg[i] * kPi / 180),
                input.positionFraction[i], 1e-9);
  }

  input.ratings = {0.0, 300000.0, 0, 400000.0, 20000.0};
  const EquipmentLoading rated = equipmentLoading(input);
  EXPECT_TRUE(rated.warnings.empty()) << rated.warnings.front();
  ASSERT_TRUE(rated.gearboxLoadingPct && rated.structureLoadingPct && rated.counterbalanceChangeInLb);
  EXPECT_NEAR(*rated.gearboxLoadingPct, 100 * std::fabs(rated.peak.torqueInLb) / 400000, 1e-9);
  EXPECT_NEAR(*rated.structureLoadingPct, 45, 1e-9);
  EXPECT_NEAR(*rated.counterbalanceChangeInLb, rated.advice.momentInLb - 300000, 1e-6);
}

}  // namespace
}  // namespace pumpcard
