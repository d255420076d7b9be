// The double-precision 2D transform: factories, composition order and the
// conversion to single precision.

#include <gtest/gtest.h>

#include "KXDTransform2.h"

namespace {

TEST(KXDTransform2Test, FactoriesAndOrder) {
  KXDTransform2 t;
  KXDTransform2::GetXSymmetry(t);
  EXPECT_EQ(t * KXDPoint2(2, 3), KXDPoint2(2, -3));
  KXDTransform2::GetYSymmetry(t);
  EXPECT_EQ(t * KXDPoint2(2, 3), KXDPoint2(-2, 3));
  EXPECT_EQ(t.GetDet2(), -1);
  KXDTransform2::GetRotation(KXDVector2(0.6, 0.8), t);
  EXPECT_EQ(t * KXDPoint2(1, 0), KXDPoint2(0.6, 0.8));
  EXPECT_EQ(t.GetDet2(), 1);

  KXDTransform2 move, scale;
  KXDTransform2::GetTranslation(KXDVector2(1, 2), move);
  KXDTransform2::GetScaling(KXDVector2(10, 100), scale);
  EXPECT_EQ((move * scale) * KXDPoint2(0, 0), KXDPoint2(10, 200));
  EXPECT_EQ((scale * move) * KXDPoint2(0, 0), KXDPoint2(1, 2));
  EXPECT_EQ((move * scale) * KXDVector2(1, 1), KXDVector2(10, 100));
  EXPECT_EQ(scale.GetDet2(), 1000);
}

TEST(KXDTransform2Test, SinglePrecisionCopy) {
  KXDTransform2 t;
  KXDTransform2::GetTranslation(KXDVector2(0.1, 0), t);
  KXTransform2 f;
  f.m[2] = 5;
  t.GetTransform(f);
  EXPECT_EQ(f.m[6], 0.1f);
  EXPECT_EQ(f.m[2], 0);  // all nine elements are copied
  EXPECT_EQ(f.m[8], 1);
}

}  // namespace
