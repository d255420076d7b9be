// 3D lines: projection of a point and its distance to the line.

#include <gtest/gtest.h>

#include "KXDLine3.h"

namespace {

TEST(KXDLine3Test, ProjectAndDistance) {
  KXDLine3 const line(KXDPoint3(1, 1, 1), KXDPoint3(1, 1, 5));
  EXPECT_EQ(line.length, 4);
  EXPECT_EQ(line.direction, KXDVector3(0, 0, 1));
  KXDPoint3 foot;
  double t, dist;
  line.Project(KXDPoint3(4, 5, -2), foot, t, dist);
  EXPECT_EQ(foot, KXDPoint3(1, 1, -2));
  EXPECT_EQ(t, -3);
  EXPECT_EQ(dist, 5);
  EXPECT_EQ(line.Distance(KXDPoint3(4, 5, 10)), 5);
  EXPECT_EQ(line.Distance(KXDPoint3(1, 1 + 1e-6, 10)), 0);  // below 1e−5 across the line
}

}  // namespace
