// The transfer of one harmonic down the string against closed forms: the
// static string, a uniform rod with a known motion at its free bottom, and a
// rod cut into sections that must carry the same wave as the whole.

#include "wave/rod_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace pumpcard::wave {
namespace {

using cd = std::complex<double>;

/// 3/4 in steel: 0.4418 sq in, 30.5e6 psi, 1.63 lb/ft.
RodTaper steel(double lengthFt) { return {lengthFt, 0.4418, 30.5e6, 1.63}; }

TaperedString tapered(std::vector<RodTaper> tapers) {
  TaperedString string;
  string.tapers = std::move(tapers);
  return string;
}

TEST(RodTransfer, WaveSpeedOfSteelIsAboutSixteenThousandFeetASecond) {
  // c = sqrt(E g / γ): γ = 1.63 / (12 × 0.4418) = 0.3074 lb/in³,
  // sqrt(30.5e6 × 386.088 / 0.3074) = 195,700 in/s = 16,310 ft/s.
  EXPECT_NEAR(taperWaveSpeed(steel(1000)) / 12, 16310, 10);
  EXPECT_NEAR(taperStiffness(steel(1000)), 0.4418 * 30.5e6, 1e-6);
}

TEST(RodTransfer, MeanTermIsTheStaticStretch) {
  // A force F hung below two sections stretches them by F Σ L / EA.
  const TaperedString string = tapered({steel(2000), {3000, 0.6013, 30.5e6, 2.22}});
  const StringHarmonic h = carryDown(string, 0, 0.3, {cd(1.5), cd(1000)});
  EXPECT_NEAR(h.pump.displacement.real(), 1.5 + 1000 * (24000 / (0.4418 * 30.5e6) + 36000 / (0.6013 * 30.5e6)), 1e-12);
  EXPECT_NEAR(h.pump.force.real(), 1000, 1e-12);
}

TEST(RodTransfer, HangingStringLoadsByHand) {
  // One 1000 ft section in water: buoyant weight per inch
  // 1.63 / 12 - 0.4418 × 62.4 / 1728 = 0.12987 lb/in over 12,000 in, and
  // half of that weight's stretch: W L / (2 EA).
  const TaperedString string = tapered({steel(1000)});
  const StaticLoads loads = hangingStringLoads(string);
  const double perInch = 1.63 / 12 - 0.4418 * 62.4 / 1728;
  EXPECT_NEAR(loads.buoyantRodWeightLb, perInch * 12000, 1e-9);
  EXPECT_NEAR(loads.staticRodStretchIn, perInch * 12000 * 12000 / (2 * 0.4418 * 30.5e6), 1e-12);
}

TEST(RodTransfer, FreeBottomRodRecoversItsKnownMotion) {
  // With the bottom free (F(L) = 0) and moving a e^{iωt}, the rod carries
  // U(x) = a cos(k (L - x)) / 1: at the top U(0) = a cos kL and
  // F(0) = EA a k sin kL. Carried down, that top must give the bottom back.
  const RodTaper rod = steel(6000);
  const double c = taperWaveSpeed(rod);
  const double ea = taperStiffness(rod);
  const double length = 72000;
  for (double damping : {0.0, 0.2, 1.0}) {
    for (int n : {1, 3, 17}) {
      SCOPED_TRACE(testing::Message() << "D " << damping << ", harmonic " << n);
      const double omega = 2 * std::numbers::pi * n / 6.0;
      const cd k = std::sqrt(cd(omega * omega, -omega * damping)) / c;
      const cd a(0.8, -0.3);
      const HarmonicState top{a * std::cos(k * length), ea * a * k * std::sin(k * length)};
      const StringHarmonic h = carryDown(tapered({rod}), omega, damping, top);
      EXPECT_NEAR(std::abs(h.pump.displacement - a), 0, 1e-9);
      EXPECT_NEAR(std::abs(h.pump.force), 0, 1e-6);
    }
  }
}

TEST(RodTransfer, SectionsOfOneRodCarryTheWaveOfTheWhole) {
  // Cutting a rod at any joints changes nothing: displacement and force are
  // the same on both sides of every joint.
  const cd displacement(2.0, 1.0);
  const cd force(-3000, 500);
  const double omega = 2 * std::numbers::pi * 5 / 7.5;
  const StringHarmonic whole = carryDown(tapered({steel(7000)}), omega, 0.15, {displacement, force});
  const StringHarmonic cut = carryDown(tapered({steel(1000), steel(2500), steel(3500)}), omega, 0.15, {displacement, force});
  EXPECT_NEAR(std::abs(whole.pump.displacement - cut.pump.displacement), 0, 1e-9);
  EXPECT_NEAR(std::abs(whole.pump.force - cut.pump.force), 0, 1e-6);
  // The state at the second joint is the whole rod's at 3500 ft.
  const StringHarmonic part = carryDown(tapered({steel(3500)}), omega, 0.15, {displacement, force});
  EXPECT_NEAR(std::abs(cut.sectionTops[2].force - part.pump.force), 0, 1e-6);
}

TEST(RodTransfer, JointOfTwoSizesKeepsEnergyFlowWithoutDamping) {
  // Undamped, the mean power a harmonic carries down, ½ Re(F · conj(iωU)),
  // is the same on both sides of a joint and at every depth.
  const TaperedString string = tapered({{3000, 0.6013, 30.5e6, 2.22}, steel(4000)});
  const double omega = 2 * std::numbers::pi * 4 / 6.0;
  const HarmonicState top{cd(1.2, 0.4), cd(2500, -800)};
  const StringHarmonic h = carryDown(string, omega, 0, top);
  auto power = [&](const HarmonicState& s) {
    return 0.5 * std::real(s.force * std::conj(cd(0, omega) * s.displacement));
  };
  EXPECT_NEAR(power(h.pump), power(top), 1e-6 * std::fabs(power(top)) + 1e-9);
  EXPECT_NEAR(power(h.sectionTops[1]), power(top), 1e-6 * std::fabs(power(top)) + 1e-9);
}

}  // namespace
}  // namespace pumpcard::wave
