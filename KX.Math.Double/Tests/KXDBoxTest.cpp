// Double-precision boxes: growth, overlap with the 0.1 proximity, bounding
// spheres, the 2D ray and line tests and the plane test.

#include <gtest/gtest.h>

#include "KXDBox.h"

namespace {

KXDBox const kBox(KXDPoint3(0, 0, 0), KXDPoint3(10, 10, 10));

TEST(KXDBoxTest, GrowthAndBoundingSphere) {
  KXDBox b;
  EXPECT_TRUE(b.IsEmpty());
  b += KXDPoint3(1, 2, 3);
  EXPECT_EQ(b.min, KXDPoint3(1, 2, 3));
  EXPECT_EQ(b.max, KXDPoint3(1, 2, 3));
  b += KXDPoint3(-1, 5, 3);
  EXPECT_EQ(b.min, KXDPoint3(-1, 2, 3));
  EXPECT_EQ(b.max, KXDPoint3(1, 5, 3));
  b += KXDBox();  // empty: no change
  EXPECT_EQ(b.min, KXDPoint3(-1, 2, 3));
  b += KXDBox(KXDPoint3(0, 0, 0), KXDPoint3(2, 2, 2));
  EXPECT_EQ(b.min, KXDPoint3(-1, 0, 0));
  EXPECT_EQ(b.max, KXDPoint3(2, 5, 3));

  KXSphere s = KXDBox(KXDPoint3(-1, -2, -2), KXDPoint3(1, 2, 2)).GetBS();
  EXPECT_FLOAT_EQ(s.radius, 3);
  EXPECT_EQ(s.centre, KXPoint3(0, 0, 0));
  EXPECT_EQ(KXDBox().GetBS().radius, -1);
}

TEST(KXDBoxTest, OverlapWithProximity) {
  KXDBox const unit(KXDPoint3(0, 0, 0), KXDPoint3(1, 1, 1));
  EXPECT_EQ(unit.Intersect(KXDBox(KXDPoint3(1.05, 0, 0), KXDPoint3(2, 1, 1))), 1);
  EXPECT_EQ(unit.Intersect(KXDBox(KXDPoint3(1.2, 0, 0), KXDPoint3(2, 1, 1))), 0);
  EXPECT_EQ(unit.Intersect(KXDBox(KXDPoint3(0, 0, -2), KXDPoint3(1, 1, -0.2))), 0);
  EXPECT_EQ(unit.Intersect2D(KXDBox(KXDPoint3(0, 0, -2), KXDPoint3(1, 1, -0.2))), 1);
  EXPECT_EQ(unit.Intersect2D(KXDBox(KXDPoint3(0, -3, 0), KXDPoint3(1, -0.11, 1))), 0);
}

TEST(KXDBoxTest, RayInTheXYPlane) {
  struct Case {
    char const* what;
    KXDPoint2 origin;
    KXDVector2 direction;
    int hit;
  } const cases[] = {
      {"ahead", {-5, 5}, {1, 0}, 1},
      {"behind", {15, 5}, {1, 0}, 0},
      {"from inside", {5, 5}, {1, 1}, 1},
      {"beside, parallel to X", {-5, 11}, {1, 0}, 0},
      {"on the border within 1e-5", {-5, 10.000001}, {1, 0}, 1},
      {"parallel to Y, ahead", {5, -5}, {0, 1}, 1},
      {"parallel to Y, beside", {11, -5}, {0, 1}, 0},
      {"diagonal miss", {-5, 20}, {1, 1}, 0},
      {"diagonal hit", {-5, -3}, {1, 1}, 1},
      {"diagonal moving away", {20, 20}, {1, 1}, 0},
  };
  for (Case const& c : cases)
    EXPECT_EQ(kBox.Intersect2DRay(c.origin, c.direction, 1 / c.direction.x, 1 / c.direction.y), c.hit) << c.what;
}

TEST(KXDBoxTest, LineParametersAgainstAnInterval) {
  // The line x = t − 5 at y = 5 is inside for t in [5, 15].
  KXDPoint2 const o(-5, 5);
  KXDVector2 const d(1, 0);
  EXPECT_EQ(kBox.Intersect2DLine(o, d, 0, 6), 1);
  EXPECT_EQ(kBox.Intersect2DLine(o, d, 0, 5), 0);  // open interval: touching at 5 is not enough
  EXPECT_EQ(kBox.Intersect2DLine(o, d, 14, 20), 1);
  EXPECT_EQ(kBox.Intersect2DLine(o, d, 15, 20), 0);
  EXPECT_EQ(kBox.Intersect2DLine(KXDPoint2(-5, 11), d, -100, 100), 0);  // parallel, beside
  EXPECT_EQ(kBox.Intersect2DLine(KXDPoint2(5, 5), KXDVector2(0, 0), -1, 1), 1);  // a point inside
}

TEST(KXDBoxTest, PlaneAgainstBox) {
  EXPECT_EQ(kBox.Intersect(KXDPoint3(5, 5, 5), KXDVector3(0, 0, 1)), 1);      // point inside
  EXPECT_EQ(kBox.Intersect(KXDPoint3(5, 5, 20), KXDVector3(1, 0, 0)), 1);     // x = 5 cuts it
  EXPECT_EQ(kBox.Intersect(KXDPoint3(5, 5, 20), KXDVector3(0, 0, 1)), 0);     // z = 20 above it
  EXPECT_EQ(kBox.Intersect(KXDPoint3(20, 20, 10), KXDVector3(0, 0, 1)), 1);   // z = 10: within the growth
  EXPECT_EQ(kBox.Intersect(KXDPoint3(20, 20, 10.001), KXDVector3(0, 0, 1)), 0);
  EXPECT_EQ(kBox.Intersect(KXDPoint3(31, 0, 0), KXDVector3(1, 1, 1)), 0);     // x + y + z = 31 beyond the corner
}

}  // namespace
