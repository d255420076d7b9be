// Planes from a normal and a point, and through three points.

#include <gtest/gtest.h>

#include "KXDPlane3.h"

namespace {

TEST(KXDPlane3Test, FromNormalAndPoint) {
  KXDPlane3 const p(KXDVector3(0, 0, 3), KXDPoint3(5, 7, 2));
  EXPECT_EQ(p.GetNormal(), KXDVector3(0, 0, 1));
  EXPECT_EQ(p.d, -2);
  EXPECT_EQ(p.w, 1);
  EXPECT_EQ(p.GetValue(KXDPoint3(1, 1, 5)), 3);
  // A normal too short to make unit falls back to the X axis.
  KXDPlane3 const q(KXDVector3(0, 1e-6, 0), KXDPoint3(2, 0, 0));
  EXPECT_EQ(q.GetNormal(), KXDVector3(1, 0, 0));
  EXPECT_EQ(q.d, -2);
}

TEST(KXDPlane3Test, ThroughThreePoints) {
  struct Case {
    KXDPoint3 p1, p2, p3;
    KXDVector3 normal;
  } const cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}},      // counter-clockwise seen from +z
      {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, -1}},     // the other turn
      {{0, 0, 1}, {0, 2, 1}, {0, 2, 3}, {1, 0, 0}},      // in the plane x = 0
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1, 0, 0}},      // in a line
      {{3, 3, 3}, {3, 3, 3}, {4, 5, 6}, {1, 0, 0}},      // two points coincide
      {{0, 0, 0}, {1, 0, 0}, {2, 1e-4, 0}, {0, 0, 1}},   // nearly in a line, still a plane
      {{0, 0, 0}, {1, 0, 0}, {2, 1e-6, 0}, {1, 0, 0}},   // within the tolerance of a line
  };
  for (Case const& k : cases) {
    KXDPlane3 const p(k.p1, k.p2, k.p3);
    EXPECT_NEAR(p.a, k.normal.x, 1e-12);
    EXPECT_NEAR(p.b, k.normal.y, 1e-12);
    EXPECT_NEAR(p.c, k.normal.z, 1e-12);
    EXPECT_NEAR(p.GetValue(k.p1), 0, 1e-12);
    EXPECT_EQ(p.w, 1);
  }
}

}  // namespace
