// Viewpoint animation and key-frame curves: the ramp, the ends of the time
// range, eye paths and sight blends by mode, the azimuth the shorter way
// round, up and field of view, a turn on the spot; curve points, tangents and
// lengths.

#include <gtest/gtest.h>

#include <cmath>

#include "KX3DCurve.h"
#include "KX3DViewpointAnimator.h"
#include "KXTestGeometry.h"
#include "KXTestPrinters.h"

namespace {

constexpr float kPi = 3.14159265f;

using KXTest::ExpectNear;

KX3DViewpoint At(KXPoint3 const& eye, KXVector3 const& sight) {
  KX3DViewpoint v;
  v.eye = eye;
  v.SetSight(sight);
  return v;
}

KXVector3 Horizontal(float degrees) { return {std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180), 0}; }

TEST(KX3DViewpointAnimatorTest, RampCreepsThenTurnsOverTheLastTenThousandUnits) {
  struct Case {
    float t, distance, weight;
  } const cases[] = {
      {0.5f, 10, 0.25f},          // short travel: t²
      {0.5f, 12499, 0.25f},       // r just under 0.2
      {0.5f, 100000, 0.111111f},  // the creep: 0.2 × 0.5 / 0.9
      {0.95f, 100000, 0.4f},      // half of the final turn: 0.2 + 0.8 × 0.25
      {0.9f, 100000, 0.2f},       // where the creep ends
      {1, 100000, 1},
      {1, 10, 1},
      {0, 100000, 0},
  };
  for (auto const& c : cases) EXPECT_NEAR(Ramp(c.t, c.distance), c.weight, 1e-6) << c.t << " " << c.distance;
}

TEST(KX3DViewpointAnimatorTest, EndsOfTheTimeRange) {
  KX3DViewpointAnimator empty;
  empty.start = At(KXPoint3(1, 2, 3), KXVector3(0, 1, 0));
  empty.start.refDistance = 5;
  KX3DViewpoint out;
  out.eye = KXPoint3(9, 9, 9);
  EXPECT_EQ(empty.GetViewpoint(-0.0001f, out), 0);
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, out, empty.start) << "the whole start, reference distance included";
  out.eye = KXPoint3(9, 9, 9);
  EXPECT_EQ(empty.GetViewpoint(-0.01f, out), 0);
  EXPECT_EQ(out.eye, KXPoint3(9, 9, 9)) << "nothing written before the start";

  KX3DViewpointAnimator one;
  one.start = At(KXPoint3(0, 0, 0), KXVector3(1, 0, 0));
  KX3DViewpoint key = At(KXPoint3(0, 10, 0), KXVector3(0, 1, 0));
  key.fov = 1;
  key.refDistance = 44;
  one.AddKey(1, key);
  EXPECT_EQ(one.GetTotalTime(), 1);
  ASSERT_EQ(one.GetViewpoint(0.99995f, out), 0);
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, out, key) << "within 0.0001 of the end the key is taken whole";
  out.refDistance = 3;
  ASSERT_EQ(one.GetViewpoint(0, out), 0);
  EXPECT_EQ(out.eye, one.start.eye);
  EXPECT_EQ(out.refDistance, 3) << "inside a segment the reference distance is left alone";
  EXPECT_EQ(one.Reset(), 0);
  EXPECT_EQ(one.GetTotalTime(), 0);
  EXPECT_EQ(one.keys.count, 0);
}

TEST(KX3DViewpointAnimatorTest, AutomaticForwardTravelCurvesTheEyeAndRampsTheSight) {
  // Both sights along the travel: the cubic eye path; the start sight along
  // the travel (K > 0.9): the key's sight weighs Ramp(s, 10) = s².
  KX3DViewpointAnimator a;
  a.start = At(KXPoint3(0, 0, 0), KXVector3(1, 0, 0));
  a.AddKey(1, At(KXPoint3(10, 0, 0), KXVector3(1, 0, 0)));
  KX3DViewpoint out;
  ASSERT_EQ(a.GetViewpoint(0.5f, out), 0);
  ExpectNear(out.eye, KXPoint3(5, 0, 0));
  ExpectNear(out.sight, KXVector3(1, 0, 0));

  KX3DViewpointAnimator b;
  b.start = At(KXPoint3(0, 0, 0), KXVector3(1, 0, 0));
  b.AddKey(1, At(KXPoint3(10, 0, 0), Horizontal(30)));
  ASSERT_EQ(b.GetViewpoint(0.5f, out), 0);
  // Bézier with C0 = (2.5, 0, 0) and C1 = (10, 0, 0) − 2.5 × (cos 30°, sin 30°, 0).
  KXPoint3 const c1(10 - 2.5f * std::cos(kPi / 6), -2.5f * std::sin(kPi / 6), 0);
  ExpectNear(out.eye, KXPoint3((0 + 3 * 2.5f + 3 * c1.x + 10) / 8, 3 * c1.y / 8, 0));
  ExpectNear(out.sight, Horizontal(30 * 0.25f));  // a quarter of the turn at half the time

  // The same in Panorama mode: a straight eye path and a linear sight.
  b.SetMode(KX3DViewpointAnimator::Panorama);
  ASSERT_EQ(b.GetViewpoint(0.5f, out), 0);
  ExpectNear(out.eye, KXPoint3(5, 0, 0));
  ExpectNear(out.sight, Horizontal(15));
  // Traveling: curved, linear sight.
  b.SetMode(KX3DViewpointAnimator::Traveling);
  ASSERT_EQ(b.GetViewpoint(0.5f, out), 0);
  EXPECT_LT(out.eye.y, -0.1f);
  ExpectNear(out.sight, Horizontal(15));
}

TEST(KX3DViewpointAnimatorTest, AutomaticArrivingBackwardsTurnsEarlyAndGoesStraight) {
  // Travel along +x, arriving with the sight along −x (H < −0.9): the start
  // sight weighs Ramp(1 − s, D), so the turn is mostly done early.
  KX3DViewpointAnimator a;
  a.start = At(KXPoint3(0, 0, 0), KXVector3(0, 1, 0));
  a.AddKey(2, At(KXPoint3(10, 0, 0), KXVector3(-1, 0, 0)));
  KX3DViewpoint out;
  ASSERT_EQ(a.GetViewpoint(0.5f, out), 0);    // s = 0.25
  ExpectNear(out.eye, KXPoint3(2.5f, 0, 0));  // straight: the start does not look along the travel
  float const wStart = Ramp(0.75f, 10);
  ExpectNear(out.sight, Horizontal(90 * wStart + 180 * (1 - wStart)));
}

TEST(KX3DViewpointAnimatorTest, PanoramaTurnsAcrossTheBackTheShorterWay) {
  KX3DViewpointAnimator a;
  a.SetMode(KX3DViewpointAnimator::Panorama);
  a.start = At(KXPoint3(0, 0, 0), Horizontal(170));
  a.AddKey(1, At(KXPoint3(0, 1, 0), Horizontal(-170)));
  KX3DViewpoint out;
  ASSERT_EQ(a.GetViewpoint(0.5f, out), 0);
  ExpectNear(out.sight, KXVector3(-1, 0, 0));
  ASSERT_EQ(a.GetViewpoint(0.25f, out), 0);
  ExpectNear(out.sight, Horizontal(175));
  // The other way round, and with elevation kept apart from the azimuth.
  KX3DViewpointAnimator b;
  b.SetMode(KX3DViewpointAnimator::Panorama);
  b.start = At(KXPoint3(0, 0, 0), Horizontal(-170));
  KXVector3 up = Horizontal(170);
  up.z = 1;  // 45 degrees up
  b.AddKey(1, At(KXPoint3(0, 1, 0), up));
  ASSERT_EQ(b.GetViewpoint(0.5f, out), 0);
  float const z = 0.5f * std::sqrt(0.5f);
  KXVector3 expected(-1, 0, z / std::sqrt(1 - z * z));
  expected.Normalize();
  ExpectNear(out.sight, expected);
  // A vertical sight blends the vectors.
  KX3DViewpointAnimator c;
  c.SetMode(KX3DViewpointAnimator::Panorama);
  c.start = At(KXPoint3(0, 0, 0), KXVector3(0, 0, -1));
  c.AddKey(1, At(KXPoint3(0, 1, 0), KXVector3(1, 0, 0)));
  ASSERT_EQ(c.GetViewpoint(0.5f, out), 0);
  ExpectNear(out.sight, KXVector3(std::sqrt(0.5f), 0, -std::sqrt(0.5f)));
}

TEST(KX3DViewpointAnimatorTest, UpAndFieldOfViewBlend) {
  KX3DViewpointAnimator a;
  a.SetMode(KX3DViewpointAnimator::Panorama);
  a.start = At(KXPoint3(0, 0, 0), KXVector3(1, 0, 0));
  a.start.up = KXVector3(0, 0, 3);
  a.start.fov = 1;
  KX3DViewpoint key = At(KXPoint3(1, 0, 0), KXVector3(1, 0, 0));
  key.up = KXVector3(0, 0, 3);
  key.fov = 2;
  a.AddKey(1, key);
  KX3DViewpoint out;
  ASSERT_EQ(a.GetViewpoint(0.25f, out), 0);
  EXPECT_EQ(out.up, KXVector3(0, 0, 3)) << "equal ups are copied, not normalised";
  EXPECT_NEAR(out.fov, 1.25f, 1e-6);
  // Ups that differ: the true ups (perpendicular to the sights) blend.
  a.keys[0].viewpoint.up = KXVector3(0, 1, 1);
  ASSERT_EQ(a.GetViewpoint(0.5f, out), 0);
  KXVector3 expected(0, 0.5f * std::sqrt(0.5f), 0.5f + 0.5f * std::sqrt(0.5f));
  expected.Normalize();
  ExpectNear(out.up, expected);
}

TEST(KX3DViewpointAnimatorTest, TurnOnTheSpotIsPassedOverAndLandsAtTheEnd) {
  KX3DViewpointAnimator a;
  a.start = At(KXPoint3(0, 0, 0), KXVector3(1, 0, 0));
  a.AddKey(1, At(KXPoint3(0, 0, 0), KXVector3(0, 1, 0)));
  KX3DViewpoint out = At(KXPoint3(5, 5, 5), KXVector3(0, 0, -1));
  ASSERT_EQ(a.GetViewpoint(0.5f, out), 0);
  EXPECT_EQ(out.eye, KXPoint3(5, 5, 5)) << "no travel direction: nothing written";
  EXPECT_EQ(out.sight, KXVector3(0, 0, -1));
  ASSERT_EQ(a.GetViewpoint(1, out), 0);
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, out, a.keys[0].viewpoint) << "the last step lands at the key";
  // A later key with another eye takes the time, from before its own start.
  a.AddKey(1, At(KXPoint3(10, 0, 0), KXVector3(0, 1, 0)));
  ASSERT_EQ(a.GetViewpoint(0.5f, out), 0);
  EXPECT_LT(out.eye.x, 0) << "evaluated at s = −0.5 on the next segment";
  for (float f : {out.eye.x, out.eye.y, out.eye.z, out.sight.x, out.sight.y, out.sight.z})
    EXPECT_TRUE(std::isfinite(f));
}

TEST(KX3DViewpointAnimatorTest, KeysWalkInTimeOrderAndAZeroDurationIsSkipped) {
  KX3DViewpointAnimator a;
  a.SetMode(KX3DViewpointAnimator::Panorama);
  a.start = At(KXPoint3(0, 0, 0), KXVector3(1, 0, 0));
  a.AddKey(2, At(KXPoint3(10, 0, 0), KXVector3(1, 0, 0)));
  a.AddKey(0, At(KXPoint3(99, 99, 99), KXVector3(1, 0, 0)));
  a.AddKey(1, At(KXPoint3(10, 10, 0), KXVector3(1, 0, 0)));
  EXPECT_EQ(a.GetTotalTime(), 3);
  KX3DViewpoint out;
  ASSERT_EQ(a.GetViewpoint(1, out), 0);
  ExpectNear(out.eye, KXPoint3(5, 0, 0));
  ASSERT_EQ(a.GetViewpoint(2.5f, out), 0);
  ExpectNear(out.eye, KXPoint3(54.5f, 54.5f, 49.5f));  // the zero-length key still starts the last segment
}

TEST(KX3DCurveTest, PointsTangentsAndLength) {
  KX3DCurve curve;
  EXPECT_EQ(curve.GetLength(), 0);
  EXPECT_EQ(curve.GetTotalTime(), 0);
  curve.startTangent = KXDVector3(1, 0, 0);
  curve.AddKey(1, KXDPoint3(10, 0, 0), KXDVector3(1, 0, 0));
  KXDPoint3 p;
  KXDVector3 t;
  ASSERT_EQ(curve.GetPoint(0.5, p, t), 0);
  EXPECT_NEAR(p.x, 5, 1e-12);
  EXPECT_EQ(t, KXDVector3(1, 0, 0));
  ASSERT_EQ(curve.GetPoint(2, p, t), 0);
  EXPECT_EQ(p, KXDPoint3(10, 0, 0));
  EXPECT_NEAR(curve.GetLength(), 10, 1e-12);

  // A bend: the tangent blends the key tangents.
  KX3DCurve bend;
  bend.startTangent = KXDVector3(1, 0, 0);
  bend.AddKey(1, KXDPoint3(10, 10, 0), KXDVector3(0, 1, 0));
  ASSERT_EQ(bend.GetPoint(0.5, p, t), 0);
  double const half = std::sqrt(200.0) / 2;  // C0 = (half, 0, 0), C1 = (10, 10 − half, 0)
  EXPECT_NEAR(p.x, (3 * half + 3 * 10 + 10) / 8, 1e-12);
  EXPECT_NEAR(p.y, (3 * (10 - half) + 10) / 8, 1e-12);
  EXPECT_NEAR(t.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(t.y, std::sqrt(0.5), 1e-12);
  // Six chords between the ends: longer than the chord, shorter than the two legs.
  EXPECT_GT(bend.GetLength(), std::sqrt(200.0));
  EXPECT_LT(bend.GetLength(), 20);

  // A single key of duration 2: the length covers times 0 to 1 only.
  KX3DCurve slow;
  slow.startTangent = KXDVector3(1, 0, 0);
  slow.AddKey(2, KXDPoint3(10, 0, 0), KXDVector3(1, 0, 0));
  ASSERT_EQ(slow.GetPoint(1, p, t), 0);
  EXPECT_NEAR(slow.GetLength(), p.x, 1e-12);
  EXPECT_NEAR(p.x, 5, 1e-12);

  // Copies keep their keys; Reset empties.
  KX3DCurve copy = slow;
  EXPECT_EQ(slow.Reset(), 0);
  EXPECT_EQ(slow.keys.count, 0);
  EXPECT_EQ(slow.GetTotalTime(), 0);
  EXPECT_EQ(copy.keys.count, 1);
  EXPECT_EQ(copy.GetTotalTime(), 2);
  // Before the start of a curve without keys nothing is written.
  p = KXDPoint3(7, 7, 7);
  ASSERT_EQ(slow.GetPoint(-1, p, t), 0);
  EXPECT_EQ(p, KXDPoint3(7, 7, 7));
}

}  // namespace
