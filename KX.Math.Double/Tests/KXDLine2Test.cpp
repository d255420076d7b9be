// Implicit 2D lines: construction, ray and line crossings, circles and the
// border of a box.

#include <gtest/gtest.h>

#include <cmath>

#include "KXDLine2.h"
#include "KXTestGeometry.h"

namespace {

using KXTest::ExpectNear;

TEST(KXDLine2Test, ConstructionAndSignedDistance) {
  KXDLine2 const line(KXDPoint2(0, 0), KXDPoint2(10, 0));
  EXPECT_EQ(line.a, 0);
  EXPECT_EQ(line.b, 1);
  EXPECT_EQ(line.c, 0);
  EXPECT_EQ(line.GetValue(KXDPoint2(5, 3)), 3);
  EXPECT_EQ(line.GetDirection(), KXDVector2(1, 0));
  KXDLine2 const other(0, 0, 0, 5);  // upwards: the normal points to −x
  EXPECT_EQ(other.GetValue(KXDPoint2(-2, 1)), 2);
  KXDLine2 degenerate;
  degenerate.SetInfo(KXDPoint2(3, 4), KXDVector2(1e-6, 0));
  EXPECT_EQ(degenerate.a, 0);
  EXPECT_EQ(degenerate.b, 1);
  EXPECT_EQ(degenerate.c, -4);
}

TEST(KXDLine2Test, RayAndLineCrossings) {
  KXDLine2 const line(KXDPoint2(0, 0), KXDPoint2(10, 0));
  KXDPoint2 q;
  double dist = -1;
  KXDPoint2 const p(2, 3);
  ASSERT_EQ(line.Intersect(p, KXDVector2(1, -1), line.GetValue(p), q, dist), 1);
  ExpectNear(q, KXDPoint2(5, 0));
  EXPECT_NEAR(dist, std::sqrt(18.0), 1e-12);
  // Straight down: the foot itself.
  ASSERT_EQ(line.Intersect(p, KXDVector2(0, -2), 3, q, dist), 1);
  ExpectNear(q, KXDPoint2(2, 0));
  // Parallel (|n·v| ≤ 0.001).
  EXPECT_EQ(line.Intersect(p, KXDVector2(1, 0.0005), 3, q, dist), 0);

  ASSERT_EQ(line.Intersect(KXDLine2(KXDPoint2(4, -1), KXDPoint2(6, 1)), q, dist), 1);
  ExpectNear(q, KXDPoint2(5, 0));
  EXPECT_EQ(line.Intersect(KXDLine2(0, 2, 1, 2), q, dist), 0);
  KXDLine2 const vertical(7, 0, 7, 1);
  ASSERT_EQ(vertical.Intersect(KXDLine2(0, 0, 1, 1), q, dist), 1);
  ExpectNear(q, KXDPoint2(7, 7));
}

TEST(KXDLine2Test, CircleCrossings) {
  KXDPoint2 p1(9, 9), p2(9, 9);
  struct Case {
    char const* what;
    KXDLine2 line;
    int count;
    KXDPoint2 q1, q2;
  } const cases[] = {
      {"horizontal through", {-10, 3, 10, 3}, 2, {4, 3}, {-4, 3}},
      {"horizontal tangent", {-10, 5, 10, 5}, 1, {0, 5}, {9, 9}},
      {"horizontal apart", {-10, 6, 10, 6}, 0, {9, 9}, {9, 9}},
      {"vertical through", {3, -10, 3, 10}, 2, {3, 4}, {3, -4}},
      {"vertical tangent right", {5, -10, 5, 10}, 1, {5, 0}, {9, 9}},
      {"vertical tangent left", {-5, -10, -5, 10}, 1, {-5, 0}, {9, 9}},
      {"vertical apart", {6, -10, 6, 10}, 0, {9, 9}, {9, 9}},
  };
  for (Case const& c : cases) {
    p1 = p2 = KXDPoint2(9, 9);
    EXPECT_EQ(c.line.IntersectWithCircle(KXDPoint2(0, 0), 5, p1, p2), c.count) << c.what;
    ExpectNear(p1, c.q1, 1e-6);
    ExpectNear(p2, c.q2, 1e-6);
  }
}

TEST(KXDLine2Test, BoxBorderCrossings) {
  KXTList<KXDPoint2> points;
  KXDLine2(5, -100, 5, 100).IntersectBox(0, 0, 10, 20, points);
  ASSERT_EQ(points.count, 2);
  ExpectNear(points[0], KXDPoint2(5, 0));
  ExpectNear(points[1], KXDPoint2(5, 20));

  points.RemoveAll();
  KXDLine2(-100, 20.000001, 100, 20.000001).IntersectBox(0, 0, 10, 20, points);  // within the margin
  ASSERT_EQ(points.count, 2);
  ExpectNear(points[0], KXDPoint2(0, 20.000001));

  points.RemoveAll();
  KXDLine2(0, 0, 1, 1).IntersectBox(-5, -10, 5, 10, points);  // x = min, x = max, then y = min, y = max
  ASSERT_EQ(points.count, 2);
  ExpectNear(points[0], KXDPoint2(-5, -5));
  ExpectNear(points[1], KXDPoint2(5, 5));

  points.RemoveAll();
  KXDLine2(0, 0, 1, 1).IntersectBox(0, 0, 10, 10, points);  // through two corners: each added twice
  EXPECT_EQ(points.count, 4);

  points.RemoveAll();
  KXDLine2(20, -100, 20, 100).IntersectBox(0, 0, 10, 20, points);
  EXPECT_EQ(points.count, 0);
}

}  // namespace
