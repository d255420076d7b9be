// The single-precision static helpers: random floats, the frame around a
// direction, point in polygon and quadratic roots.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KXMath.h"
#include "KXUnits.h"

namespace {

TEST(KXMathTest, RandomStaysBelowOneEvenForTheLargestDraws) {
  // With seed 293 the 8198th draw is at least 0xFFFFFF80, which times 2^−32
  // rounds to 1.0f.
  KXUIntegerRandomSeed(293);
  for (int i = 0; i < 8197; ++i) KXUIntegerRandom();
  ASSERT_GE(KXUIntegerRandom(), 0xFFFFFF80u);

  KXUIntegerRandomSeed(293);
  for (int i = 0; i < 8197; ++i) KXUIntegerRandom();
  float r = KXMath::Random();
  EXPECT_LT(r, 1.0f);
  EXPECT_GT(r, 0.9999f);

  KXUIntegerRandomSeed(1);
  double sum = 0;
  for (int i = 0; i < 10000; ++i) {
    float v = KXMath::Random();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

TEST(KXMathTest, DirXAndDirYFrameADirection) {
  KXVector3 x, y;
  KXMath::GetDirXAndDirY(KXVector3(0, 0, 1), x, y);
  EXPECT_EQ(x, KXVector3(1, 0, 0));
  EXPECT_EQ(y, KXVector3(0, 1, 0));
  KXMath::GetDirXAndDirY(KXVector3(0.05f, 0, -1), x, y);
  EXPECT_EQ(x, KXVector3(-1, 0, 0));
  EXPECT_EQ(y, KXVector3(0, 1, 0));
  KXMath::GetDirXAndDirY(KXVector3(2, 0, 0), x, y);  // (y, −x, 0) normalised, then d × dirX
  EXPECT_EQ(x, KXVector3(0, -1, 0));
  EXPECT_EQ(y, KXVector3(0, 0, -1));

  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 200; ++i) {
    KXVector3 d(u(rng), u(rng), u(rng));
    if (std::fabs(d.x) <= 0.1f && std::fabs(d.y) <= 0.1f) continue;
    KXMath::GetDirXAndDirY(d, x, y);
    EXPECT_NEAR(x.GetLength(), 1, 1e-5f);
    EXPECT_NEAR(y.GetLength(), 1, 1e-5f);
    EXPECT_NEAR(x.Dot(d), 0, 1e-5f);
    EXPECT_NEAR(y.Dot(d), 0, 1e-5f);
    EXPECT_NEAR(x.Dot(y), 0, 1e-5f);
  }
}

TEST(KXMathTest, PointInClosedPolygon) {
  KXTList<KXPoint2> square;
  for (KXPoint2 p : {KXPoint2(0, 0), KXPoint2(10, 0), KXPoint2(10, 10), KXPoint2(0, 10), KXPoint2(0, 0)})
    square.Add(p);
  struct Case {
    KXPoint2 point;
    int inside;
  } const cases[] = {
      {{5, 5}, 1},   {{15, 5}, 0},    {{-1, -1}, 0}, {{9.95f, 10}, 1},  // within 0.1 of a vertex
      {{5, 0}, 1},   {{10, 3}, 1},    // on an edge
      {{5, 10.5f}, 0},
  };
  for (Case const& c : cases) EXPECT_EQ(KXMath::IsInside(square, c.point), c.inside) << c.point.x << "," << c.point.y;
  KXTList<KXPoint2> two;
  two.Add(KXPoint2(0, 0));
  two.Add(KXPoint2(1, 1));
  EXPECT_EQ(KXMath::IsInside(two, KXPoint2(0, 0)), 0);
}

TEST(KXMathTest, Solve) {
  float x1 = 99, x2 = 99;
  EXPECT_EQ(KXMath::Solve(1, -2, 1, x1, x2), 1);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(x2, 99);  // untouched
  EXPECT_EQ(KXMath::Solve(1, 0, 1, x1, x2), 0);
  EXPECT_EQ(KXMath::Solve(2, -2, -4, x1, x2), 2);
  EXPECT_EQ(x1, 2);
  EXPECT_EQ(x2, -1);
}

}  // namespace
