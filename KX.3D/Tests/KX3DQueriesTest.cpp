// Scene queries: the view-volume planes, the ray against one triangle.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KX3DQueries.h"
#include "KXTestErrors.h"

namespace {

TEST(KX3DQueriesTest, ViewportPlanesKeepTheViewVolumeOnTheirPositiveSide) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int round = 0; round < 20; ++round) {
    KX3DViewpoint v;
    v.eye = KXPoint3(100 * u(random), 100 * u(random), 100 * u(random));
    v.SetSight(KXVector3(u(random), u(random), 0.5f * u(random)));
    v.up = KXVector3(0.2f * u(random), 0.2f * u(random), 1);
    v.fov = 0.5f + std::fabs(u(random));
    // The rectangle's place in the view plays no part; its aspect does.
    KX3DViewport const vp(1000, 800, 300 + 100 * u(random), 50, 700, 350 + 100 * u(random));
    KXPlane planes[4];
    ASSERT_EQ(GetViewportPlanes(v, vp, planes[0], planes[1], planes[2], planes[3]), 0);
    float const t = std::tan(v.fov / 2);
    float const tx = t * (vp.right - vp.left) / (vp.bottom - vp.top);
    KXVector3 right = v.sight.Cross(v.up);
    right.Normalize();
    KXVector3 const up = right.Cross(v.sight);
    for (int i = 0; i < 50; ++i) {
      // A point at a depth and at fractions of the half-extents: inside when
      // both fractions are within 1.
      float const depth = 1 + 50 * std::fabs(u(random));
      float const fx = 1.3f * u(random), fy = 1.3f * u(random);
      KXPoint3 const p = v.eye + (v.sight + right * (fx * tx) + up * (fy * t)) * depth;
      float lowest = 1e30f;
      for (KXPlane const& plane : planes) lowest = std::min(lowest, plane.GetValue(p));
      if (std::fabs(fx) <= 0.999f && std::fabs(fy) <= 0.999f) {
        EXPECT_GE(lowest, 0) << round << " " << fx << " " << fy;
      } else if (std::fabs(fx) >= 1.001f || std::fabs(fy) >= 1.001f) {
        EXPECT_LT(lowest, 0) << round << " " << fx << " " << fy;
      }
    }
    // Just inside and just outside the top edge, at the middle.
    KXPoint3 const inside = v.eye + (v.sight + up * (t * 0.9999f)) * 10;
    KXPoint3 const outside = v.eye + (v.sight + up * (t * 1.0001f)) * 10;
    EXPECT_GE(planes[0].GetValue(inside), 0);
    EXPECT_LT(planes[0].GetValue(outside), 0);
  }
  // A bad up: the error is recorded and the frame is the world's.
  KX3DViewpoint bad;
  bad.SetSight(KXVector3(0, 0, -1));
  KXPlane planes[4];
  KXError::GetLastError().Clear();
  EXPECT_EQ(GetViewportPlanes(bad, KX3DViewport::Whole(100, 100), planes[0], planes[1], planes[2], planes[3]), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("GetTransfo.BadUp"));
  EXPECT_GE(planes[0].GetValue(KXPoint3(0, 0, -1)), 0);
}

TEST(KX3DQueriesTest, RayAgainstOneTriangle) {
  KXPoint3 const a(-1, -1, 0), b(1, -1, 0), c(0, 1, 0);
  struct Case {
    KXPoint3 origin;
    KXVector3 direction;
    float incoming;
    int result;
    float distance;
  } const cases[] = {
      {{0, 0, 5}, {0, 0, -1}, -1, 0, 5},        // straight down onto the face
      {{0, 0, 5}, {0, 0, -1}, 3, 1, 0},         // beyond the best distance so far
      {{0, 0, 5}, {0, 0, -1}, 0, 0, 5},         // 0 means unbounded
      {{0, 0, 5}, {0, 0, -1}, 5, 0, 5},         // exactly at the limit still counts
      {{0, 0, -5}, {0, 0, 2}, -1, 0, 2.5f},     // from behind, in units of the direction
      {{0, 0, 5}, {0, 0, 1}, -1, 1, 0},         // pointing away
      {{0, -1, 5}, {0, 0, -1}, -1, 0, 5},       // grazing an edge
      {{1, -1, 5}, {0, 0, -1}, -1, 0, 5},       // through a corner
      {{0.6f, 0.3f, 5}, {0, 0, -1}, -1, 1, 0},  // beside the triangle
      {{0, 0, 1}, {1, 0, 0}, -1, 1, 0},         // parallel to the plane
  };
  for (Case const& k : cases) {
    float distance = k.incoming;
    KXVector3 normal(9, 9, 9);
    EXPECT_EQ(KX3DQueries::Intersect(k.origin, k.direction, distance, normal, a, b, c), k.result)
        << k.origin.x << " " << k.origin.y << " " << k.origin.z;
    if (k.result == 0) {
      EXPECT_FLOAT_EQ(distance, k.distance);
      EXPECT_EQ(normal, KXVector3(0, 0, 4));
    } else {
      EXPECT_EQ(distance, k.incoming) << "untouched";
      EXPECT_EQ(normal, KXVector3(9, 9, 9));
    }
  }
}

}  // namespace
