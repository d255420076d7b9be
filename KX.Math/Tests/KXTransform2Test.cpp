// The single-precision 2D transform: factories, the partial inverse with its
// singular cases, bounding rectangles and composition order.

#include <gtest/gtest.h>

#include "KXError.h"
#include "KXTransform2.h"

namespace {

TEST(KXTransform2Test, FactoriesAndCompositionOrder) {
  KXTransform2 t;
  KXTransform2::GetXSymmetry(t);
  EXPECT_EQ(t * KXPoint2(2, 3), KXPoint2(2, -3));
  KXTransform2::GetYSymmetry(t);
  EXPECT_EQ(t * KXPoint2(2, 3), KXPoint2(-2, 3));
  KXTransform2::GetRotation(KXVector2(0, 1), t);  // a quarter turn counter-clockwise
  EXPECT_EQ(t * KXPoint2(1, 0), KXPoint2(0, 1));
  EXPECT_EQ(t * KXPoint2(0, 1), KXPoint2(-1, 0));

  KXTransform2 move, scale;
  KXTransform2::GetTranslation(KXVector2(1, 2), move);
  KXTransform2::GetScaling(KXVector2(10, 100), scale);
  EXPECT_EQ((move * scale) * KXPoint2(0, 0), KXPoint2(10, 200));  // move first
  EXPECT_EQ((scale * move) * KXPoint2(0, 0), KXPoint2(1, 2));
  EXPECT_EQ((move * scale) * KXVector2(1, 1), KXVector2(10, 100));
  EXPECT_EQ(move(2, 0), 1);
  EXPECT_EQ(move.m[7], 2);
}

TEST(KXTransform2Test, InverseWritesSixElements) {
  KXTransform2 s, inverse;
  KXTransform2::GetScaling(KXVector2(2, 4), s);
  KXTransform2 expected;
  KXTransform2::GetScaling(KXVector2(0.5f, 0.25f), expected);
  ASSERT_EQ(s.GetInverse(inverse), 0);
  EXPECT_EQ(inverse, expected);

  // The translation is only negated; column 2 stays as the caller set it.
  KXTransform2 t;
  KXTransform2::GetTranslation(KXVector2(3, -4), t);
  t.m[0] = 2;
  KXTransform2 out;
  out.m[2] = 7;
  out.m[5] = 8;
  out.m[8] = 9;
  ASSERT_EQ(t.GetInverse(out), 0);
  EXPECT_EQ(out.m[0], 0.5f);
  EXPECT_EQ(out.m[6], -3);
  EXPECT_EQ(out.m[7], 4);
  EXPECT_EQ(out.m[2], 7);
  EXPECT_EQ(out.m[5], 8);
  EXPECT_EQ(out.m[8], 9);
}

TEST(KXTransform2Test, SingularInverseFailsAndLeavesTheOutput) {
  struct Case {
    char const* what;
    float m00, m01, m10, m11;
  } const cases[] = {
      {"proportional rows", 1, 2, 2, 4},
      {"zero matrix", 0, 0, 0, 0},
      {"inverse overflows", 1, 0, 0, 1e-39f},  // D = 1e-39 is not 0, 1/D is inf
  };
  for (Case const& c : cases) {
    KXTransform2 t;
    t.m[0] = c.m00;
    t.m[1] = c.m01;
    t.m[3] = c.m10;
    t.m[4] = c.m11;
    KXTransform2 out;
    out.m[6] = 42;
    EXPECT_EQ(t.GetInverse(out), 1) << c.what;
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "GetInverse.Null") << c.what;
    EXPECT_EQ(out.m[0], 1) << c.what;
    EXPECT_EQ(out.m[6], 42) << c.what;
  }
}

TEST(KXTransform2Test, BoundingRectangle) {
  KXTransform2 t;
  KXTransform2::GetRotation(KXVector2(0, 1), t);
  EXPECT_EQ(t.GetBounding(KXRect(0, 0, 2, 1)), KXRect(-1, 0, 0, 2));
  KXTransform2::GetTranslation(KXVector2(5, 5), t);
  EXPECT_EQ(t.GetBounding(KXRect(0, 0, 2, 1)), KXRect(5, 5, 7, 6));
  KXTransform2::GetXSymmetry(t);
  EXPECT_EQ(t.GetBounding(KXRect(0, 1, 2, 3)), KXRect(0, -3, 2, -1));
}

}  // namespace
