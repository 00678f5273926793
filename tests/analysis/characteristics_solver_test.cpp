#include "analysis/characteristics_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "analysis/seeded_well.h"

namespace pumpcard {
namespace {

using testsupport::SeededSection;
using testsupport::SeededWell;

constexpr double kSteelWaveSpeed = 195600;

/// A well whose surface row is seeded directly: `gridCount` steps of the
/// time step of `strokesPerMinute`, filled by `surface(t)`.
struct SeededMarch {
  AnalysisState state;
  SurfaceRow surface;
};

struct SurfacePoint {
  double displacement;
  double strain;
  double velocity;
};

template <typename Surface>
SeededMarch seededMarch(const SeededWell& well, Surface surface, int gridCount = 500) {
  SeededMarch march;
  testsupport::seedRodString(march.state, well);
  AnalysisState& state = march.state;
  state.TimeStep = static_cast<float>(60.0 / well.strokesPerMinute / 500);
  state.GridCount = static_cast<int16_t>(gridCount);
  for (int k = 1; k <= gridCount + 1; ++k) {
    const int step = k > gridCount ? 1 : k;
    const SurfacePoint p = surface((step - 1) * static_cast<double>(state.TimeStep));
    state.RodDisplacement.at(0, k) = static_cast<float>(p.displacement);
    state.RodStrain.at(0, k) = static_cast<float>(p.strain);
    state.RodVelocity.at(0, k) = static_cast<float>(p.velocity);
  }
  march.surface = saveSurfaceRow(state);
  return march;
}

TEST(SectionConstants, FourThousandFeetOfSteelAtTenStrokes) {
  AnalysisState state;
  testsupport::seedRodString(state, SeededWell{});
  state.TimeStep = 0.012f;
  const WholeStepConstants whole = wholeStepConstants(state, 1);
  EXPECT_NEAR(whole.NodeSpacing / 12, 97.8, 1e-4);  // feet: a wave's run in half a time step
  EXPECT_EQ(whole.WholeSteps, 40);
  EXPECT_NEAR(whole.SectionRemainder / 12, 88, 1e-3);
  EXPECT_EQ(state.SectionRemainder[1], whole.SectionRemainder);
  const PartialStepConstants partial = partialStepConstants(state, 1);
  EXPECT_NEAR(partial.PartialTime, 0.0054, 0.00005);
  // Damping 0.1 / s: the coefficients straddle 1/c by dt D / (4 c) and tau D / (2 c).
  EXPECT_NEAR(whole.CoefficientPlus * kSteelWaveSpeed, 1 + 0.012 * 0.1 / 4, 1e-6);
  EXPECT_NEAR(whole.CoefficientMinus * kSteelWaveSpeed, 1 - 0.012 * 0.1 / 4, 1e-6);
  EXPECT_NEAR(partial.PartialCoefficientPlus * kSteelWaveSpeed, 1 + 0.0054 * 0.1 / 2, 1e-5);
}

TEST(SectionConstants, WithoutDampingBothCoefficientsAreTheSlownessOfTheRod) {
  AnalysisState state;
  SeededWell well;
  well.dampingFactor = 0;
  testsupport::seedRodString(state, well);
  state.TimeStep = 0.012f;
  const WholeStepConstants whole = wholeStepConstants(state, 1);
  const PartialStepConstants partial = partialStepConstants(state, 1);
  const float slowness = static_cast<float>(1 / kSteelWaveSpeed);
  EXPECT_EQ(whole.CoefficientPlus, slowness);
  EXPECT_EQ(whole.CoefficientMinus, slowness);
  EXPECT_EQ(partial.PartialCoefficientPlus, slowness);
  EXPECT_EQ(partial.PartialCoefficientMinus, slowness);
}

/// A wave running down the rod: U(x, t) = Re sum a_n exp(i (n w t - k_n x)).
/// The damped wave equation gives -(n w)^2 + i n w D = -c^2 k_n^2, so
/// k_n = (n w / c) sqrt(1 - i D / (n w)): without damping U = f(t - x / c) and
/// the strain is -V / c everywhere; with damping each harmonic also shrinks
/// by exp(-D x / 2c) on its way down. One cycle of 6 s.
struct DownwardWave {
  double damping = 0;

  SurfacePoint at(double depth, double t) const {
    const std::complex<double> amplitudes[] = {40.0, std::polar(6.0, 0.3)};
    const double w = 2 * std::numbers::pi / 6.0;
    const std::complex<double> i{0, 1};
    SurfacePoint point{0, 0, 0};
    for (int n = 1; n <= 2; ++n) {
      const double frequency = n * w;
      const std::complex<double> k = frequency / kSteelWaveSpeed * std::sqrt(1.0 - i * damping / frequency);
      const std::complex<double> u = amplitudes[n - 1] * std::exp(i * (frequency * t - k * depth));
      point.displacement += u.real();
      point.strain += (-i * k * u).real();
      point.velocity += (i * frequency * u).real();
    }
    return point;
  }
  SurfacePoint operator()(double t) const { return at(0, t); }
};

TEST(March, ADownwardWaveReachesThePumpWithItsShapeUnchanged) {
  // A whole step stores the point it computes half a time step (its own
  // travel time) after the point it starts from, under the same step index:
  // row j holds each step at its grid time plus the travel time down to the
  // node, so the pump row at step k is the wave at the pump at time
  // GridTime(k) + M dt / 2 for M whole steps in all. An undamped wave thus
  // keeps its place on the grid through the whole steps and shows late only
  // by the partial steps' travel time.
  struct Case {
    const char* name;
    std::vector<SeededSection> sections;
    float damping;
    int wholeSteps;
    bool moved;  ///< late or damped beyond what the tolerance could hide
  };
  const double nodeSpacing = kSteelWaveSpeed * 0.012f / 2;
  const float wholeAndSixInches = static_cast<float>((40 * nodeSpacing + 6) / 12);
  const Case cases[] = {
      {"4000 ft: 40 whole steps and 88 ft", {{4000, 0.875f}}, 0, 40, true},
      {"whole steps and 6 inches, dropped", {{wholeAndSixInches, 0.875f}}, 0, 40, false},
      {"two equal sections, each with its remainder", {{2000, 0.875f}, {2000, 0.875f}}, 0, 40, true},
      {"a section shorter than one node spacing", {{50, 0.875f}}, 0, 0, true},
      {"4000 ft, damped", {{4000, 0.875f}}, 0.5f, 40, true},
      {"two equal sections, damped", {{2000, 0.875f}, {2000, 0.875f}}, 0.5f, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeededWell well;
    well.sections = c.sections;
    well.dampingFactor = c.damping;
    const DownwardWave wave{c.damping};
    SeededMarch march = seededMarch(well, wave);
    AnalysisState& state = march.state;
    ASSERT_EQ(runMarch(state, march.surface), MarchOutcome::Finished);
    double depth = 0;
    for (int j = 1; j <= state.SectionCount; ++j) depth += state.RodLength[static_cast<std::size_t>(j)];
    const double wholeStepTime = c.wholeSteps * static_cast<double>(state.TimeStep) / 2;
    const DownwardWave undamped{0};
    double largestDifference = 0;
    for (int k = 1; k <= state.GridCount; ++k) {
      const double t = (k - 1) * static_cast<double>(state.TimeStep) + wholeStepTime;
      const SurfacePoint expected = wave.at(depth, t);
      EXPECT_NEAR(state.PumpPosition[static_cast<std::size_t>(k)], state.StaticRodStretch - expected.displacement, 0.01) << "step " << k;
      EXPECT_NEAR(state.PumpLoad[static_cast<std::size_t>(k)], state.RodStiffness[1] * expected.strain, 0.5) << "step " << k;
      // What the pump would show had the wave arrived unchanged at its grid time.
      const SurfacePoint naive = undamped.at(0, t - wholeStepTime);
      largestDifference = std::max(largestDifference, std::fabs(expected.displacement - naive.displacement));
    }
    if (c.moved) {
      EXPECT_GT(largestDifference, 0.1);
    }
  }
}

TEST(March, ANonPositiveResStopsAtTheFirstPointOfTheFirstWholeStep) {
  for (const float res : {0.0f, -1.0f}) {
    SCOPED_TRACE(res);
    SeededMarch march = seededMarch(SeededWell{}, DownwardWave{});
    AnalysisState& state = march.state;
    state.Res = res;
    constexpr float kUntouched = 12345.0f;
    state.RodDisplacement.at(1, 1) = kUntouched;
    state.RodVelocity.at(1, 2) = kUntouched;
    EXPECT_EQ(runMarch(state, march.surface), MarchOutcome::RestartRequest);
    EXPECT_EQ(state.RodDisplacement.at(1, 1), kUntouched);  // never accepted
    EXPECT_NE(state.RodVelocity.at(1, 1), 0.0f);             // predicted and corrected
    EXPECT_EQ(state.RodVelocity.at(1, 2), kUntouched);       // never reached
  }
}

TEST(March, AStringShorterThanOneNodeSpacingNeverTestsRes) {
  for (const float feet : {50.0f, 0.5f}) {
    SCOPED_TRACE(feet);
    SeededWell well;
    well.sections = {{feet, 0.875f}, {feet, 0.75f}};
    SeededMarch march = seededMarch(well, DownwardWave{});
    march.state.Res = 0;
    EXPECT_EQ(runMarch(march.state, march.surface), MarchOutcome::Finished);
  }
}

TEST(March, ASectionShorterThanBothStepsOnlyCarriesTheForceAcrossItsJoint) {
  // Half a foot of 7/8 over half a foot of 3/4 rod: no whole step, no partial
  // step; the pump sees the surface, its load carried through both stiffnesses.
  SeededWell well;
  well.sections = {{0.5f, 0.875f}, {0.5f, 0.75f}};
  SeededMarch march = seededMarch(well, DownwardWave{});
  AnalysisState& state = march.state;
  ASSERT_EQ(runMarch(state, march.surface), MarchOutcome::Finished);
  for (int k = 1; k <= state.GridCount; ++k) {
    EXPECT_FLOAT_EQ(state.PumpPosition[static_cast<std::size_t>(k)], state.StaticRodStretch - march.surface.displacement[static_cast<std::size_t>(k)]);
    EXPECT_NEAR(state.PumpLoad[static_cast<std::size_t>(k)], state.RodStiffness[1] * march.surface.strain[static_cast<std::size_t>(k)], 0.01);
  }
}

TEST(March, EqualStiffnessLeavesTheStrainUnchangedAtTheJoint) {
  SeededWell well;
  well.sections = {{0.5f, 0.875f}, {0.5f, 0.875f}, {0.5f, 0.875f}};
  SeededMarch march = seededMarch(well, DownwardWave{});
  AnalysisState& state = march.state;
  ASSERT_EQ(runMarch(state, march.surface), MarchOutcome::Finished);
  for (int k = 1; k <= state.GridCount; ++k) {
    const float strain = march.surface.strain[static_cast<std::size_t>(k)];
    EXPECT_NEAR(state.RodStrain.at(1, k), strain, std::fabs(strain) * 2e-7f) << "step " << k;
  }
}

TEST(March, ARestartedRunStartsAgainFromTheSavedSurface) {
  SeededMarch march = seededMarch(SeededWell{}, DownwardWave{});
  AnalysisState& state = march.state;
  state.Res = 0;
  ASSERT_EQ(runMarch(state, march.surface), MarchOutcome::RestartRequest);
  state.Res = 5;
  ASSERT_EQ(runMarch(state, march.surface), MarchOutcome::Finished);
  const std::vector<float> firstCard = state.PumpPosition;
  ASSERT_EQ(runMarch(state, march.surface), MarchOutcome::Finished);
  EXPECT_EQ(state.PumpPosition, firstCard);
}

TEST(March, CountsItsSolverPointsBeforeItStartsAndShowsProgressOnlyWhenLong) {
  // 4000 ft of steel at 10 strokes a minute: dt = 0.012 s, a node spacing of
  // 195600 in/s x 0.006 s = 1173.6 in, 40 whole steps of 500 grid steps.
  SeededMarch march = seededMarch(SeededWell{}, DownwardWave{});
  EXPECT_EQ(marchPoints(march.state), 40 * march.state.GridCount);
  struct Counter : ScreenFrontEnd {
    void cleared(const VirtualDisplay&) override {}
    void cursorMoved(const VirtualDisplay&) override {}
    void wrote(const VirtualDisplay&, std::string_view) override {}
    void lineEnded(const VirtualDisplay&) override {}
    void erased(const VirtualDisplay&) override {}
    void pixelsChanged(const VirtualDisplay&) override {}
    void progressed(const VirtualDisplay&, int percent) override { shown.push_back(percent); }
    std::vector<int> shown;
  } counter;
  Screen screen;
  screen.frontEnd = &counter;
  ASSERT_EQ(runMarch(march.state, march.surface, &screen), MarchOutcome::Finished);
  EXPECT_TRUE(counter.shown.empty());  // a short march says nothing

  // A string long enough for a march of minutes; RES 0 stops it at its first
  // point, and the progress it began is taken away all the same.
  SeededWell deep;
  deep.sections = {{2e6f, 0.875f}, {2e6f, 0.875f}, {2e6f, 0.875f}, {2e6f, 0.875f}, {2e6f, 0.875f}};
  SeededMarch long_ = seededMarch(deep, DownwardWave{});
  EXPECT_GT(marchPoints(long_.state), kProgressPoints);
  long_.state.Res = 0;
  ASSERT_EQ(runMarch(long_.state, long_.surface, &screen), MarchOutcome::RestartRequest);
  EXPECT_EQ(counter.shown, std::vector<int>{100});
}

// The loads recorded at the joints are what the same march cut at that joint
// gives at its pump, to the bit: the characteristics above a depth do not
// depend on the rods below it.
TEST(CharacteristicsSolver, TheJointsLoadsAreThePumpRowsOfTheStringCutThere) {
  SeededWell well;
  well.sections = {{1700, 1.0f}, {1900, 0.875f}, {2400, 0.75f}};
  SeededMarch march = seededMarch(well, DownwardWave{});
  std::vector<std::vector<float>> joints;
  ASSERT_EQ(runMarch(march.state, march.surface, nullptr, &joints), MarchOutcome::Finished);
  ASSERT_EQ(joints.size(), 2u);
  for (int16_t cut = 1; cut <= 2; ++cut) {
    SCOPED_TRACE(cut);
    SeededMarch upper = seededMarch(well, DownwardWave{});
    upper.state.SectionCount = cut;
    ASSERT_EQ(runMarch(upper.state, upper.surface), MarchOutcome::Finished);
    ASSERT_EQ(joints[static_cast<std::size_t>(cut - 1)].size(), static_cast<std::size_t>(upper.state.GridCount));
    for (int k = 1; k <= upper.state.GridCount; ++k) {
      ASSERT_EQ(joints[static_cast<std::size_t>(cut - 1)][static_cast<std::size_t>(k - 1)],
                upper.state.PumpLoad[static_cast<std::size_t>(k)]);
    }
  }
}

}  // namespace
}  // namespace pumpcard
