// Double-precision 3D vectors: axis snapping, the angle about a reference
// normal, colinearity, the unnormalised frame and the description text.

#include <gtest/gtest.h>

#include <cmath>

#include "KXDPoint3.h"
#include "KXDVector3.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(KXDVector3Test, SnappingAndSafeNormalisation) {
  struct Case {
    KXDVector3 v, expected;
  } const cases[] = {
      {{-2, 1e-13, 0}, {-1, 0, 0}},
      {{1e-13, 5, -1e-13}, {0, 1, 0}},
      {{0, 1e-13, -0.5}, {0, 0, -1}},
      {{0, 3, 4}, {0, 0.6, 0.8}},
  };
  for (Case const& c : cases) {
    KXDVector3 v = c.v;
    v.NormalizeAndAjust();
    EXPECT_EQ(v, c.expected);
  }
  EXPECT_EQ(KXDVector3(0, 1e-6, 0).SafeNormalized(), KXDVector3(1, 0, 0));
  EXPECT_EQ(KXDVector3(0, 0, -7).SafeNormalized(), KXDVector3(0, 0, -1));
}

TEST(KXDVector3Test, AnglesAndColinearity) {
  KXDVector3 const x(1, 0, 0), y(0, 1, 0), up(0, 0, 1);
  EXPECT_NEAR(x.GetAngle_0_2PI(y, up), kPi / 2, 1e-15);
  EXPECT_NEAR(x.GetAngle_0_2PI(y, -up), 3 * kPi / 2, 1e-15);
  EXPECT_NEAR(x.GetAngle_0_2PI(-x, up), kPi, 1e-15);
  EXPECT_EQ(x.GetAngle_0_2PI(x, up), 0);
  EXPECT_NEAR(x.GetAbsoluteAngle(KXDVector3(0, -1, 0)), kPi / 2, 1e-15);

  EXPECT_EQ(KXDVector3(1, 2, 3).IsColinear(KXDVector3(-2, -4, -6)), 1);
  EXPECT_EQ(KXDVector3(1, 0, 0).IsColinear(KXDVector3(1, 0.001, 0)), 1);  // 1e−6 < 1e−5
  EXPECT_EQ(KXDVector3(1, 0, 0).IsColinear(KXDVector3(1, 0.01, 0)), 0);
}

TEST(KXDVector3Test, DirXAndDirYAreNotNormalised) {
  KXDVector3 dx, dy;
  KXDVector3::GetDirXAndDirY(KXDVector3(2, 0, 0), dx, dy);
  EXPECT_EQ(dx, KXDVector3(0, -2, 0));
  EXPECT_EQ(dy, KXDVector3(0, 0, -4));
  KXDVector3::GetDirXAndDirY(KXDVector3(0, 0.05, -3), dx, dy);
  EXPECT_EQ(dx, KXDVector3(-1, 0, 0));
  EXPECT_EQ(dy, KXDVector3(0, 1, 0));
}

TEST(KXDVector3Test, Description) {
  EXPECT_EQ(KXDVector3(1, 2.5, -3).GetDescription(), u"( 1 , 2.5 , -3 )");
  EXPECT_EQ(KXDPoint3(0.125, 1e7, 0).GetDescription(), u"( 0.125 , 1e+07 , 0 )");
  KXDPoint3 p(2, 4, 6);
  p /= 2;
  EXPECT_EQ(p, KXDPoint3(1, 2, 3));
}

}  // namespace
