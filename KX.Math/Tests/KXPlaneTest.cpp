// Planes and axes: the line–plane intersection, the triangle cut and the
// intersection line of two planes.

#include <gtest/gtest.h>

#include <random>

#include "KXAxis.h"
#include "KXPlane.h"
#include "KXTestGeometry.h"

namespace {

using KXTest::ExpectNear;

TEST(KXPlaneTest, CreateAndLineIntersection) {
  KXPlane const plane = KXPlane::Create(KXPoint3(0, 0, 2), KXVector3(0, 0, 2));  // z = 2, normal not unit
  EXPECT_EQ(plane.d, -4);
  EXPECT_EQ(plane.GetValue(KXPoint3(5, 5, 3)), 2);
  ExpectNear(plane.Intersect(KXPoint3(1, 1, 0), KXPoint3(1, 1, 4)), KXPoint3(1, 1, 2));
  // The line, not the segment: both points below the plane.
  ExpectNear(plane.Intersect(KXPoint3(0, 0, 0), KXPoint3(1, 0, 1)), KXPoint3(2, 0, 2));
  // A point on the plane is returned as it is; a parallel line gives the origin.
  EXPECT_EQ(plane.Intersect(KXPoint3(7, 8, 2), KXPoint3(0, 0, 9)), KXPoint3(7, 8, 2));
  EXPECT_EQ(plane.Intersect(KXPoint3(0, 0, 9), KXPoint3(7, 8, 2)), KXPoint3(7, 8, 2));
  EXPECT_EQ(plane.Intersect(KXPoint3(0, 0, 3), KXPoint3(5, 1, 3)), KXPoint3::Origin);
}

TEST(KXPlaneTest, TriangleCutPicksTheLoneVertex) {
  KXPlane const plane(0, 0, 1, 0);  // z = 0
  KXPoint3 const a(0, 0, -1), b(2, 0, 1), c(0, 2, 1);
  KXPoint3 q1, q2;
  // All on one side.
  EXPECT_EQ(plane.Intersect(KXPoint3(0, 0, 1), KXPoint3(1, 0, 2), KXPoint3(0, 1, 3), q1, q2), 0);
  EXPECT_EQ(plane.Intersect(KXPoint3(0, 0, -1), KXPoint3(1, 0, -2), KXPoint3(0, 1, -3), q1, q2), 0);

  struct Case {
    KXPoint3 p1, p2, p3, q1, q2;
  } const cases[] = {
      // p1 alone: q1 on p1–p2, q2 on p1–p3.
      {a, b, c, {1, 0, 0}, {0, 1, 0}},
      // p2 alone: q1 on p2–p1, q2 on p2–p3.
      {b, a, c, {1, 0, 0}, {0, 1, 0}},
      // p3 alone: q1 on p3–p2, q2 on p3–p1.
      {c, b, a, {1, 0, 0}, {0, 1, 0}},
  };
  for (Case const& t : cases) {
    ASSERT_EQ(plane.Intersect(t.p1, t.p2, t.p3, q1, q2), 1);
    ExpectNear(q1, t.q1);
    ExpectNear(q2, t.q2);
  }
}

TEST(KXPlaneTest, IntersectionLineOfTwoPlanes) {
  KXAxis axis;
  axis.Intersection(KXPlane(0, 0, 1, 0), KXPlane(1, 0, 0, -1));  // z = 0 and x = 1
  EXPECT_EQ(axis.direction, KXVector3(0, 1, 0));
  ExpectNear(axis.point, KXPoint3(1, 0, 0));

  // Parallel planes leave the point at the origin.
  axis.point = KXPoint3(5, 5, 5);
  axis.Intersection(KXPlane(0, 0, 1, -1), KXPlane(0, 0, 2, 3));
  EXPECT_EQ(axis.point, KXPoint3::Origin);
  EXPECT_EQ(axis.direction, KXVector3(0, 0, 0));

  // Random planes: the point lies on both, the direction is n1 × n2.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 500; ++i) {
    KXPlane p1(u(rng), u(rng), u(rng), 10 * u(rng)), p2(u(rng), u(rng), u(rng), 10 * u(rng));
    KXVector3 const n1 = p1.GetNormal(), n2 = p2.GetNormal();
    if (n1.Cross(n2).GetLength() < 0.2f * n1.GetLength() * n2.GetLength()) continue;  // badly conditioned
    axis.Intersection(p1, p2);
    EXPECT_EQ(axis.direction, n1.Cross(n2));
    EXPECT_NEAR(p1.GetValue(axis.point) / n1.GetLength(), 0, 1e-3f);
    EXPECT_NEAR(p2.GetValue(axis.point) / n2.GetLength(), 0, 1e-3f);
  }
}

}  // namespace
