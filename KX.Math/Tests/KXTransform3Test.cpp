// The single-precision 4×4 transform: the row-vector convention, the fixed
// senses of the rotations, inverses (with singular input), mirror symmetry,
// and the products with points, planes and spheres.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KXError.h"
#include "KXTestGeometry.h"
#include "KXTransform3.h"

namespace {

constexpr float kPi = 3.14159265f;

using KXTest::ExpectNear;

KXTransform3 RandomAffine(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-2, 2);
  KXTransform3 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) t(r, c) = u(rng);
  return t;
}

TEST(KXTransform3Test, RotationSensesAreFixed) {
  KXTransform3 t;
  struct Case {
    char const* what;
    int (*make)(float, KXTransform3&);
    KXPoint3 from, to;
  } const cases[] = {
      {"X", &KXTransform3::GetRotationX, {0, 1, 0}, {0, 0, -1}},
      {"Y", &KXTransform3::GetRotationY, {1, 0, 0}, {0, 0, -1}},
      {"Z", &KXTransform3::GetRotationZ, {1, 0, 0}, {0, -1, 0}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.make(kPi / 2, t), 0);
    ExpectNear(t * c.from, c.to);
  }
  // The general rotation is right-handed: about +Z, (1, 0, 0) turns to (0, 1, 0).
  EXPECT_EQ(KXTransform3::GetRotation(KXVector3(0, 0, 5), kPi / 2, t), 0);
  ExpectNear(t * KXPoint3(1, 0, 0), KXPoint3(0, 1, 0));
  KXTransform3::GetRotation(KXVector3(0, 0, 1), 0.3f, t);
  ExpectNear(t * KXPoint3(1, 0, 0), KXPoint3(std::cos(0.3f), std::sin(0.3f), 0));

  // GetRotationY agrees with GetRotation about +Y; X and Z with the opposite angle.
  KXTransform3 fixed, general;
  for (float a : {0.4f, -1.3f, 2.9f}) {
    KXTransform3::GetRotationY(a, fixed);
    KXTransform3::GetRotation(KXVector3(0, 1, 0), a, general);
    ExpectNear(fixed, general);
    KXTransform3::GetRotationX(a, fixed);
    KXTransform3::GetRotation(KXVector3(1, 0, 0), -a, general);
    ExpectNear(fixed, general);
    KXTransform3::GetRotationZ(a, fixed);
    KXTransform3::GetRotation(KXVector3(0, 0, 1), -a, general);
    ExpectNear(fixed, general);
  }
}

TEST(KXTransform3Test, RotationAboutAPointAndCompositionOrder) {
  KXTransform3 t;
  // The offset is the negated centre: this rotates about (1, 0, 0).
  KXTransform3::GetRotation(KXVector3(-1, 0, 0), KXVector3(0, 0, 1), kPi, t);
  ExpectNear(t * KXPoint3(0, 0, 0), KXPoint3(2, 0, 0));
  ExpectNear(t * KXPoint3(1, 0, 0), KXPoint3(1, 0, 0));
  KXTransform3::GetRotation(KXVector3(-1, 0, 0), KXVector3(0, 0, 1), kPi, KXVector3(0, 0, 7), t);
  ExpectNear(t * KXPoint3(0, 0, 0), KXPoint3(2, 0, 7));

  // A·B applies A first: translate, then turn about Z.
  KXTransform3 move, turn;
  KXTransform3::GetTranslation(KXVector3(1, 0, 0), move);
  KXTransform3::GetRotationZ(kPi / 2, turn);
  ExpectNear((move * turn) * KXPoint3(0, 0, 0), KXPoint3(0, -1, 0));
  ExpectNear((turn * move) * KXPoint3(0, 0, 0), KXPoint3(1, 0, 0));
  // The layout: row 3 holds the translation, element (r, c) at 4r + c.
  EXPECT_EQ(move.m[12], 1);
  EXPECT_EQ(move(3, 0), 1);

  KXTransform3 s;
  KXTransform3::GetScaling(KXVector3(2, 3, 4), s);
  EXPECT_EQ(s * KXPoint3(1, 1, 1), KXPoint3(2, 3, 4));
  EXPECT_EQ(s * KXVector3(1, 1, 1), KXVector3(2, 3, 4));
  EXPECT_EQ((move * s) * KXVector3(1, 0, 0), KXVector3(2, 0, 0));  // vectors ignore the translation
}

TEST(KXTransform3Test, InverseOfAffineTransforms) {
  KXTransform3 t, inverse;
  KXTransform3::GetTranslation(KXVector3(1, 2, 3), t);
  ASSERT_EQ(t.GetInverse3(inverse), 0);
  ExpectNear(inverse * KXPoint3(0, 0, 0), KXPoint3(-1, -2, -3));

  std::mt19937 rng(17);
  for (int i = 0; i < 1000; ++i) {
    t = RandomAffine(rng);
    if (std::fabs(t.GetDet3()) < 0.1f) continue;
    ASSERT_EQ(t.GetInverse3(inverse), 0);
    ExpectNear(t * inverse, KXTransform3(), 2e-3f);
    ExpectNear(inverse * t, KXTransform3(), 2e-3f);
  }
}

TEST(KXTransform3Test, SingularInverseIsTheIdentityAndReported) {
  struct Case {
    char const* what;
    KXVector3 scale;
  } const cases[] = {
      {"zero scale", {1, 0, 1}},
      {"determinant underflows to 0", {1e-20f, 1e-20f, 1e-10f}},
      {"inverse overflows", {1e-13f, 1e-13f, 1e-13f}},  // det 1e-39: 1/det is inf
  };
  for (Case const& c : cases) {
    KXTransform3 t, inverse;
    KXTransform3::GetScaling(c.scale, t);
    t(3, 0) = 5;
    for (float& v : inverse.m) v = 42;
    EXPECT_EQ(t.GetInverse3(inverse), 1) << c.what;
    EXPECT_EQ(inverse, KXTransform3()) << c.what;
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "GetInverse3.Null") << c.what;
  }
}

TEST(KXTransform3Test, IsoInverseOfRigidTransforms) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> u(-3, 3);
  for (int i = 0; i < 200; ++i) {
    KXTransform3 r, t, inverse;
    KXTransform3::GetRotation(KXVector3(u(rng), u(rng), u(rng) + 0.5f), u(rng), r);
    KXTransform3::GetTranslation(KXVector3(u(rng), u(rng), u(rng)), t);
    KXTransform3 const rigid = r * t;
    rigid.GetIsoInverse(inverse);
    ExpectNear(rigid * inverse, KXTransform3(), 1e-5f);
    KXTransform3 general;
    ASSERT_EQ(rigid.GetInverse3(general), 0);
    ExpectNear(general, inverse, 1e-5f);
  }
}

TEST(KXTransform3Test, MirrorSymmetryAcrossAPlane) {
  KXTransform3 t;
  // Unit normal: the plane x = 2.
  EXPECT_EQ(KXTransform3::GetSymetry(KXPlane(1, 0, 0, -2), t), 0);
  ExpectNear(t * KXPoint3(0, 5, 6), KXPoint3(4, 5, 6));
  ExpectNear(t * KXPoint3(2, 1, 1), KXPoint3(2, 1, 1));
  // A normal of length 2 (the plane z = 1) is still a mirror.
  KXTransform3::GetSymetry(KXPlane(0, 0, 2, -2), t);
  ExpectNear(t * KXPoint3(3, 4, 0), KXPoint3(3, 4, 2));
  ExpectNear(t * KXPoint3(3, 4, 1), KXPoint3(3, 4, 1));
  // Mirroring twice gives the identity.
  KXPlane const slanted = KXPlane::Create(KXPoint3(1, 2, 3), KXVector3(1, -2, 0.5f));
  KXTransform3::GetSymetry(slanted, t);
  ExpectNear(t * t, KXTransform3(), 1e-5f);
  EXPECT_NEAR(t.GetDet3(), -1, 1e-5f);
}

TEST(KXTransform3Test, ProjectionPlanesAndSpheres) {
  KXTransform3 p;
  p(0, 3) = 1;  // w = x + 1
  ExpectNear(p.Projection(KXPoint3(1, 4, 6)), KXPoint3(0.5f, 2, 3));

  KXTransform3 r, t;
  KXTransform3::GetRotationX(0.7f, r);
  KXTransform3::GetTranslation(KXVector3(1, -2, 3), t);
  KXTransform3 const rigid = r * t;
  KXPlane const plane = KXPlane::Create(KXPoint3(1, 1, 1), KXVector3(0, 0.6f, 0.8f));
  KXPlane const moved = rigid * plane;
  for (KXPoint3 q : {KXPoint3(1, 1, 1), KXPoint3(5, 1 + 0.8f * 3, 1 - 0.6f * 3)}) {
    ASSERT_NEAR(plane.GetValue(q), 0, 1e-5f);
    EXPECT_NEAR(moved.GetValue(rigid * q), 0, 1e-5f);
  }

  KXTransform3 s;
  KXTransform3::GetScaling(KXVector3(1, 3, 2), s);
  KXSphere const sphere = s * KXSphere(1, KXPoint3(1, 1, 1));
  EXPECT_FLOAT_EQ(sphere.radius, 3);
  EXPECT_EQ(sphere.centre, KXPoint3(1, 3, 2));
  EXPECT_EQ((s * KXSphere()).radius, -3);  // empty stays empty
}

TEST(KXTransform3Test, EqualityIsExact) {
  KXTransform3 a, b;
  EXPECT_EQ(a, b);
  b.m[7] = 1e-30f;
  EXPECT_NE(a, b);
  EXPECT_NE(a, b);
}

}  // namespace
