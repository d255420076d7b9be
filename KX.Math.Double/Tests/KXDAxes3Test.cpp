// Frames: their transform, the identity test and the transform that carries
// a point attached to one frame to the same place relative to another.

#include <gtest/gtest.h>

#include "KXDAxes3.h"
#include "KXDTransform3.h"
#include "KXError.h"
#include "KXTestErrors.h"

namespace {

TEST(KXDAxes3Test, TransformAndIdentity) {
  KXDAxes3 const frame(KXDPoint3(1, 2, 3), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXDTransform3 const t = frame.GetTransform();
  EXPECT_EQ(t * KXDPoint3(0, 0, 0), KXDPoint3(1, 2, 3));
  EXPECT_EQ(t * KXDVector3(1, 0, 0), frame.GetX());  // (0, 1, 0)
  EXPECT_EQ(t * KXDVector3(0, 1, 0), frame.y);
  EXPECT_EQ(t * KXDVector3(0, 0, 1), frame.z);
  EXPECT_EQ(t.m[3], 0);
  EXPECT_EQ(t.m[15], 1);

  EXPECT_EQ(KXDAxes3().IsIdentity(), 1);
  EXPECT_EQ(KXDAxes3(KXDPoint3(1e-7, 0, 0), KXDVector3(0, 1, 5e-7), KXDVector3(0, 0, 1)).IsIdentity(), 1);
  EXPECT_EQ(KXDAxes3(KXDPoint3(2e-6, 0, 0), KXDVector3(0, 1, 0), KXDVector3(0, 0, 1)).IsIdentity(), 0);
  EXPECT_EQ(frame.IsIdentity(), 0);
}

TEST(KXDAxes3Test, TransformBetweenFrames) {
  KXDAxes3 const from(KXDPoint3(10, 0, 0), KXDVector3(0, 1, 0), KXDVector3(0, 0, 1));
  KXDAxes3 const to(KXDPoint3(0, 5, 0), KXDVector3(-1, 0, 0), KXDVector3(0, 0, 1));
  KXDTransform3 t;
  ASSERT_EQ(KXDAxes3::GetTransform(from, to, t), 0);
  // A point one unit along from's X lands one unit along to's X.
  KXDPoint3 const p = t * KXDPoint3(11, 0, 0);
  KXDVector3 const toX = to.GetX();
  EXPECT_NEAR(p.x, 0 + toX.x, 1e-12);
  EXPECT_NEAR(p.y, 5 + toX.y, 1e-12);
  EXPECT_NEAR(p.z, 0 + toX.z, 1e-12);

  KXDAxes3 const flat(KXDPoint3(), KXDVector3(0, 1, 0), KXDVector3(0, 1, 0));  // X = Y × Z = 0
  EXPECT_FAILS_WITH(KXDAxes3::GetTransform(flat, to, t), "GetInverse3.Null");
  EXPECT_EQ(t, to.GetTransform());
}

}  // namespace
