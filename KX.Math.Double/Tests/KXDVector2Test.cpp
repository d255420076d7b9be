// Double-precision 2D vectors: safe normalisation, axis snapping and the
// four angle conventions with their thresholds.

#include <gtest/gtest.h>

#include <cmath>

#include "KXDPoint2.h"
#include "KXDVector2.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(KXDVector2Test, NormalisationForms) {
  KXDVector2 v(1, 1e-13);
  v.NormalizeAndAjust();
  EXPECT_EQ(v, KXDVector2(1, 0));
  v = KXDVector2(-1e-13, -3);
  v.NormalizeAndAjust();
  EXPECT_EQ(v, KXDVector2(0, -1));
  v = KXDVector2(3, 4);
  v.NormalizeAndAjust();
  EXPECT_EQ(v, KXDVector2(0.6, 0.8));

  EXPECT_EQ(KXDVector2(1e-6, 0).SafeNormalized(), KXDVector2::DirX);
  EXPECT_EQ(KXDVector2(0, -2).SafeNormalized(), KXDVector2(0, -1));
  v = KXDVector2(1e-6, 0);
  EXPECT_EQ(v.SafeNormalizedDone(), 0);
  EXPECT_EQ(v, KXDVector2(1e-6, 0));
  v = KXDVector2(2e-5, 0);
  EXPECT_EQ(v.SafeNormalizedDone(), 1);
  EXPECT_EQ(v, KXDVector2(1, 0));
}

TEST(KXDVector2Test, AngleConventions) {
  struct Case {
    KXDVector2 a, b;
    double signedAngle, mpiPi, zeroTwoPi, absolute;
  } const cases[] = {
      {{1, 0}, {0, -1}, -kPi / 2, -kPi / 2, 3 * kPi / 2, kPi / 2},
      {{1, 0}, {0, 1}, kPi / 2, kPi / 2, kPi / 2, kPi / 2},
      {{1, 0}, {1, 0}, 0, 0, 0, 0},
      {{1, 0}, {-1, 0}, kPi, kPi, kPi, kPi},
      // A dot product of −1.05 (vectors a little longer than 1): π only with
      // the wide threshold.
      {{1, 0}, {-1.05, 0}, kPi, 0, 0, kPi},
      {{0.6, 0.8}, {0.8, 0.6}, -std::acos(0.96), -std::acos(0.96), 2 * kPi - std::acos(0.96), std::acos(0.96)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b.x << "," << c.b.y);
    EXPECT_NEAR(c.a.GetAngle(c.b), c.signedAngle, 1e-12);
    EXPECT_NEAR(c.a.GetAngle_MPI_PI(c.b), c.mpiPi, 1e-12);
    EXPECT_NEAR(c.a.GetAngle_0_2PI(c.b), c.zeroTwoPi, 1e-12);
    EXPECT_NEAR(c.a.GetAbsoluteAngle(c.b), c.absolute, 1e-12);
  }
}

TEST(KXDVector2Test, MedianRotateAndTurns) {
  KXDVector2 m = KXDVector2(1, 0).GetMedian(KXDVector2(0, 1));
  EXPECT_NEAR(m.x, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(m.y, std::sqrt(0.5), 1e-15);
  m = KXDVector2(0, 1).GetMedian(KXDVector2(1, 0));
  EXPECT_NEAR(m.x, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(m.y, std::sqrt(0.5), 1e-15);
  KXDVector2 r = KXDVector2(0, 1).Rotate(kPi / 2);
  EXPECT_NEAR(r.x, -1, 1e-15);
  EXPECT_NEAR(r.y, 0, 1e-15);
  r = KXDVector2(0, -1).Rotate(0.25);
  EXPECT_NEAR(r.x, std::cos(-kPi / 2 + 0.25), 1e-15);
  EXPECT_NEAR(r.y, std::sin(-kPi / 2 + 0.25), 1e-15);
  EXPECT_EQ(KXDPoint2(3, 4) - KXDPoint2::Origin, KXDVector2(3, 4));
  EXPECT_EQ(KXDVector2(1, 0).Cross(KXDVector2(0, 1)), 1);
}

}  // namespace
