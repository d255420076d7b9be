// Circles of the plan: validity (also for coordinates that are not numbers
// or do not fit an integer), inside tests and the intersection points.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KXDCircle.h"

namespace {

TEST(KXDCircleTest, Validity) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  struct Case {
    KXDCircle circle;
    int valid;
  } const cases[] = {
      {{5, {0, 0}}, 1},
      {{0.1, {0, 0}}, 1},
      {{0.05, {0, 0}}, 0},
      {{5, {1e9 + 0.5, -1e9 - 0.5}}, 1},  // truncated to ±1e9
      {{5, {1e9 + 1, 0}}, 0},
      {{5, {0, 1e300}}, 0},
      {{5, {-inf, 0}}, 0},
      {{5, {nan, 0}}, 0},
      {{5, {0, nan}}, 0},
      {{nan, {0, 0}}, 0},
  };
  for (Case const& c : cases)
    EXPECT_EQ(c.circle.IsValid(), c.valid) << c.circle.radius << " " << c.circle.centre.x << " " << c.circle.centre.y;
}

TEST(KXDCircleTest, InsideAndOverlap) {
  KXDCircle const c(5, KXDPoint2(1, 1));
  EXPECT_EQ(c.IsInside(KXDPoint2(4, 4)), 1);
  EXPECT_EQ(c.IsInside(KXDPoint2(6, 1)), 0);  // on the circle: strict
  EXPECT_EQ(c.Intersect(KXDCircle(1, KXDPoint2(6, 1))), 1);
  EXPECT_EQ(c.Intersect(KXDCircle(1, KXDPoint2(7, 1))), 0);  // touching: strict
  EXPECT_EQ(c.Intersect(KXDCircle(1, KXDPoint2(8, 1))), 0);
}

TEST(KXDCircleTest, IntersectionPoints) {
  struct Case {
    char const* what;
    KXDCircle a, b;
    int count;
    KXDPoint2 p1, p2;
  } const cases[] = {
      {"on the X axis", {5, {0, 0}}, {5, {6, 0}}, 2, {3, 4}, {3, -4}},
      {"moved along X", {5, {10, 0}}, {5, {16, 0}}, 2, {13, 4}, {13, -4}},
      {"apart", {5, {0, 0}}, {5, {20, 0}}, 0, {}, {}},
      {"concentric", {5, {0, 0}}, {3, {0, 0}}, 0, {}, {}},
      {"on the Y axis", {5, {0, 0}}, {5, {0, 6}}, 2, {4, 3}, {-4, 3}},
      {"tangent on Y", {5, {0, 0}}, {5, {0, 10}}, 1, {0, 5}, {}},
  };
  for (Case const& c : cases) {
    KXDPoint2 p1(99, 99), p2(99, 99);
    ASSERT_EQ(c.a.Intersect(c.b, p1, p2), c.count) << c.what;
    if (c.count >= 1) {
      EXPECT_NEAR(p1.x, c.p1.x, 1e-9) << c.what;
      EXPECT_NEAR(p1.y, c.p1.y, 1e-9) << c.what;
    }
    if (c.count == 2) {
      EXPECT_NEAR(p2.x, c.p2.x, 1e-9) << c.what;
      EXPECT_NEAR(p2.y, c.p2.y, 1e-9) << c.what;
    } else {
      EXPECT_EQ(p2, KXDPoint2(99, 99)) << c.what;
    }
  }
  // Random pairs: every point found lies on both circles.
  for (int i = 0; i < 200; ++i) {
    KXDCircle const a(3 + i % 7, KXDPoint2(i % 5, i % 3)), b(2 + i % 4, KXDPoint2(i % 11 - 4.5, i % 13 - 6.25));
    KXDPoint2 p1, p2;
    int n = a.Intersect(b, p1, p2);
    for (int k = 0; k < n; ++k) {
      KXDPoint2 const& p = k == 0 ? p1 : p2;
      EXPECT_NEAR((p - a.centre).GetLength(), a.radius, 1e-4) << i;
      EXPECT_NEAR((p - b.centre).GetLength(), b.radius, 1e-4) << i;
    }
  }
}

}  // namespace
