// Angles of single-precision 2D vectors: the polar angle with its special
// cases and the signed angle between unit vectors.

#include <gtest/gtest.h>

#include <cmath>

#include "KXPoint2.h"
#include "KXVector2.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(KXVector2Test, PolarAngleCoversEveryQuadrantAndTheAxes) {
  struct Case {
    KXVector2 v;
    float angle;
  } const cases[] = {
      {{0, 0}, -kPi / 2},  {{0, 1}, kPi / 2},           {{0, -3}, -kPi / 2},         {{-1, 0}, kPi},
      {{1, 0}, 0},         {{1, 1}, kPi / 4},           {{1, -1}, -kPi / 4},         {{-1, 1}, 3 * kPi / 4},
      {{-1, -1}, -3 * kPi / 4}, {{-1, -0.0001f}, -kPi + 0.0001f},
  };
  for (Case const& c : cases) EXPECT_NEAR(c.v.GetAngle(), c.angle, 1e-6f) << c.v.x << ", " << c.v.y;
  EXPECT_EQ(KXVector2(0, 1).GetAngle(), 1.5707964f);
}

TEST(KXVector2Test, SignedAngleBetweenUnitVectors) {
  struct Case {
    KXVector2 a, b;
    float angle;
  } const cases[] = {
      {{1, 0}, {1, 0}, 0},
      {{0.6f, 0.8f}, {0.6f, 0.8f}, 0},
      {{1, 0}, {-1, 0}, kPi},
      {{0, 1}, {0, -1}, kPi},
      {{1, 0}, {0, 1}, kPi / 2},
      {{1, 0}, {0, -1}, -kPi / 2},
      {{0, 1}, {1, 0}, -kPi / 2},
      // A dot product far below −1 (vectors that are not unit) counts as 0.
      {{1, 0}, {-1.2f, 0}, 0},
  };
  for (Case const& c : cases) EXPECT_NEAR(c.a.GetAngle(c.b), c.angle, 1e-5f) << c.a.x << "," << c.a.y;
}

TEST(KXVector2Test, FromAngleAndBackAgree) {
  for (float a = -3.1f; a < 3.1f; a += 0.37f) {
    KXVector2 v = KXVector2::FromAngle(a);
    EXPECT_NEAR(v.GetLength(), 1, 1e-6f);
    EXPECT_NEAR(v.GetAngle(), a, 1e-5f);
    EXPECT_NEAR(KXVector2(1, 0).GetAngle(v), a, 1e-3f);
  }
  EXPECT_EQ(KXPoint2(3, 4) - KXPoint2::Origin, KXVector2(3, 4));
}

}  // namespace
