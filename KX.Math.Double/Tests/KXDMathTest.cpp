// The double-precision static helpers: random doubles, quadratic roots, ray
// against triangle, triangle areas and turn angles.

#include <gtest/gtest.h>

#include <cmath>

#include "KXDMath.h"
#include "KXUnits.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(KXDMathTest, RandomAndSolve) {
  KXUIntegerRandomSeed(5489);
  EXPECT_EQ(KXDMath::Random(), 3499211612.0 / 4294967295.0);  // the reference MT19937 first draw
  for (int i = 0; i < 1000; ++i) {
    double r = KXDMath::Random();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 1);
  }
  double x1 = 9, x2 = 9;
  EXPECT_EQ(KXDMath::Solve(1, -2, 1, x1, x2), 1);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(x2, 9);
  EXPECT_EQ(KXDMath::Solve(1, 0, 1, x1, x2), 0);
  EXPECT_EQ(KXDMath::Solve(1, -5, 6, x1, x2), 2);
  EXPECT_EQ(x1, 3);
  EXPECT_EQ(x2, 2);
}

TEST(KXDMathTest, RayAgainstTriangle) {
  KXDPoint3 const a(0, 0, 0), b(10, 0, 0), c(0, 10, 0);
  struct Case {
    char const* what;
    KXDPoint3 origin;
    KXDVector3 direction;
    double limit;
    int forwardOnly;
    int result;
    double distance;
  } const cases[] = {
      {"inside", {2, 2, 5}, {0, 0, -1}, 0, 1, 0, 5},
      {"on an edge", {5, 5, 5}, {0, 0, -1}, 0, 1, 0, 5},
      {"on a vertex", {0, 0, 5}, {0, 0, -2}, 0, 1, 0, 2.5},
      {"outside", {6, 6, 5}, {0, 0, -1}, 0, 1, 1, 0},
      {"behind, forward only", {2, 2, -5}, {0, 0, -1}, 0, 1, 1, 0},
      {"behind, both ways", {2, 2, -5}, {0, 0, -1}, 0, 0, 0, -5},
      {"beyond the limit", {2, 2, 5}, {0, 0, -1}, 4, 1, 1, 0},
      {"within the limit", {2, 2, 5}, {0, 0, -1}, 6, 1, 0, 5},
      {"parallel", {2, 2, 5}, {1, 0, 0}, 0, 1, 1, 0},
  };
  for (Case const& t : cases) {
    double distance = t.limit;
    KXDVector3 normal(7, 7, 7);
    EXPECT_EQ(KXDMath::Intersect(a, b, c, t.origin, t.direction, distance, normal, t.forwardOnly), t.result) << t.what;
    if (t.result == 0) {
      EXPECT_DOUBLE_EQ(distance, t.distance) << t.what;
      EXPECT_EQ(normal, KXDVector3(0, 0, 100)) << t.what;
    } else {
      EXPECT_EQ(distance, t.limit) << t.what;
      EXPECT_EQ(normal, KXDVector3(7, 7, 7)) << t.what;
    }
  }
  double distance = 0;
  KXDVector3 normal;
  EXPECT_EQ(KXDMath::Intersect(a, b, KXDPoint3(20, 0, 0), KXDPoint3(2, 0, 5), KXDVector3(0, 0, -1), distance, normal, 0),
            1);  // degenerate triangle
}

TEST(KXDMathTest, SurfacesAndAngles) {
  EXPECT_DOUBLE_EQ(KXDMath::GetSurface(KXDPoint3(0, 0, 0), KXDPoint3(4, 0, 0), KXDPoint3(1, 0, 3)), 6);
  EXPECT_EQ(KXDMath::GetSurface(KXDPoint3(1, 1, 1), KXDPoint3(1, 1, 1 + 1e-6), KXDPoint3(5, 5, 5)), 0);
  // 2 m × 3 m in millimetres, halved: 3 square metres.
  EXPECT_DOUBLE_EQ(KXDMath::GetSurface(KXDPoint2(0, 0), KXDPoint2(2000, 0), KXDPoint2(500, 3000)), 3);
  EXPECT_DOUBLE_EQ(KXDMath::GetSurface(KXDPoint2(0, 0), KXDPoint2(2000, 0), KXDPoint2(500, -3000)), 3);

  EXPECT_NEAR(KXDMath::GetAngle(KXDPoint2(0, 0), KXDPoint2(10, 0), KXDPoint2(10, 10)), kPi / 2, 1e-15);
  EXPECT_NEAR(KXDMath::GetAngle(KXDPoint2(0, 0), KXDPoint2(10, 0), KXDPoint2(10, -10)), -kPi / 2, 1e-15);
  EXPECT_NEAR(KXDMath::GetAngle(KXDPoint2(0, 0), KXDPoint2(10, 0), KXDPoint2(20, 0)), 0, 1e-15);
}

}  // namespace
