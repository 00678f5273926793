#include "loading/rod_loading.h"

#include <gtest/gtest.h>

namespace pumpcard {
namespace {

/// A taper whose top swings between `minStress` and `maxStress` psi.
TaperLoadSeries taperBetween(double minStress, double maxStress, RodMaterial material, RodStrength strength) {
  const double area = 0.6013;  // 7/8 in
  return {{minStress * area, (minStress + maxStress) / 2 * area, maxStress * area}, {}, area, material, strength};
}

// Against the modified Goodman diagram by hand: Sa = (T/4 + 0.5625 Smin) SF,
// loading = (Smax - Smin) / (Sa - Smin).
TEST(RodLoading, GoodmanFiguresMatchAHandCalculation) {
  struct Case {
    const char* what;
    RodStrength strength;
    double minStress, maxStress;
    double tensile, allowable, loadingPct;  // by hand
  };
  const Case cases[] = {
      // D: 115000/4 + 0.5625 x 10000 = 28750 + 5625 = 34375; 20000 / 24375
      {"grade D", {RodGrade::D, {}, 1.0, {}}, 10000, 30000, 115000, 34375, 82.051282051},
      // C at SF 0.9: (22500 + 2812.5) x 0.9 = 22781.25; 15000 / 17781.25
      {"grade C, SF 0.9", {RodGrade::C, {}, 0.9, {}}, 5000, 20000, 90000, 22781.25, 84.358523726},
      // KD at SF 0.8: (28750 + 4500) x 0.8 = 26600; 17000 / 18600
      {"grade KD, SF 0.8", {RodGrade::KD, {}, 0.8, {}}, 8000, 25000, 115000, 26600, 91.397849462},
      // K: (22500 + 1687.5) = 24187.5; 18000 / 21187.5
      {"grade K", {RodGrade::K, {}, 1.0, {}}, 3000, 21000, 90000, 24187.5, 84.955752212},
      // T given: (35000 + 6750) = 41750; 28000 / 29750
      {"tensile strength 140000", {{}, 140000.0, 1.0, {}}, 12000, 40000, 140000, 41750, 94.117647059},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TaperLoading loading = taperLoading(taperBetween(c.minStress, c.maxStress, RodMaterial::Steel, c.strength));
    EXPECT_NEAR(loading.minStressPsi, c.minStress, 1e-9);
    EXPECT_NEAR(loading.maxStressPsi, c.maxStress, 1e-9);
    ASSERT_TRUE(loading.tensileStrengthPsi && loading.allowableStressPsi && loading.loadingPct);
    EXPECT_EQ(*loading.tensileStrengthPsi, c.tensile);
    EXPECT_NEAR(*loading.allowableStressPsi, c.allowable, 1e-9);
    EXPECT_NEAR(*loading.loadingPct, c.loadingPct, 1e-8);
  }
}

// Fiberglass by its maker's allowable, derated by the service factor:
// Sa = 20000 x 0.9 = 18000; a range of 13000 of the 16000 above Smin.
TEST(RodLoading, FiberglassIsRatedByItsAllowable) {
  const TaperLoading loading =
      taperLoading(taperBetween(2000, 15000, RodMaterial::Fiberglass, {{}, {}, 0.9, 20000.0}));
  ASSERT_TRUE(loading.allowableStressPsi && loading.loadingPct);
  EXPECT_NEAR(*loading.allowableStressPsi, 18000, 1e-9);
  EXPECT_NEAR(*loading.loadingPct, 100.0 * 13000 / 16000, 1e-9);
  EXPECT_FALSE(loading.tensileStrengthPsi);
}

TEST(RodLoading, WithoutAStrengthOnlyTheStresses) {
  const TaperLoading loading = taperLoading(taperBetween(4000, 22000, RodMaterial::Steel, {}));
  EXPECT_NEAR(loading.maxStressPsi, 22000, 1e-9);
  EXPECT_NEAR(loading.maxLoadLb, 22000 * 0.6013, 1e-9);
  EXPECT_FALSE(loading.allowableStressPsi);
  EXPECT_FALSE(loading.loadingPct);
}

TEST(RodLoading, APIGradesMinimumTensileStrengths) {
  EXPECT_EQ(minimumTensileStrengthPsi(RodGrade::C), 90000);
  EXPECT_EQ(minimumTensileStrengthPsi(RodGrade::K), 90000);
  EXPECT_EQ(minimumTensileStrengthPsi(RodGrade::D), 115000);
  EXPECT_EQ(minimumTensileStrengthPsi(RodGrade::KD), 115000);
  for (RodGrade grade : {RodGrade::C, RodGrade::K, RodGrade::D, RodGrade::KD}) {
    EXPECT_EQ(rodGradeOfName(rodGradeName(grade)), grade);
  }
  EXPECT_FALSE(rodGradeOfName("d"));
}

}  // namespace
}  // namespace pumpcard
