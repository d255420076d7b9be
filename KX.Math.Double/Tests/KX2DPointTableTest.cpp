// The tolerance-based point index: shared voxels merge points, the order of
// insertion is kept, and a cell of −0 is the same as a cell of +0.

#include <gtest/gtest.h>

#include <random>

#include "KX2DPointTable.h"

namespace {

TEST(KX2DPointTableTest, NearbyPointsShareAnIndex) {
  KXObjectDeleteHandler<KX2DPointTable> table(new KX2DPointTable(1));
  EXPECT_EQ(table->GetPoint(KXDPoint2(0.2, 0.2)), 0);
  EXPECT_EQ(table->GetPoint(KXDPoint2(0.9, 0.9)), 0);
  EXPECT_EQ(table->GetPoint(KXDPoint2(5, 5)), 1);
  EXPECT_EQ(table->GetPoint(KXDPoint2(1.5, 1.5)), 0);  // cell (1, 1) is a voxel of cell (0, 0)
  EXPECT_EQ(table->GetPoint(KXDPoint2(5.2, 4.9)), 1);
  KXTList<KXDPoint2> points = table->GetPoints();
  ASSERT_EQ(points.count, 2);
  EXPECT_EQ(points[0], KXDPoint2(0.2, 0.2));
  EXPECT_EQ(points[1], KXDPoint2(5, 5));
  EXPECT_EQ(KX2DPointTable::GetClassType().GetName(), u"KX2DPointTable");

  table->RemoveAll();
  EXPECT_EQ(table->GetPoints().count, 0);
  EXPECT_EQ(table->GetPoint(KXDPoint2(5, 5)), 0);
}

TEST(KX2DPointTableTest, NegativeZeroCellIsTheZeroCell) {
  KXObjectDeleteHandler<KX2DPointTable> table(new KX2DPointTable(0.1));
  EXPECT_EQ(table->GetPoint(KXDPoint2(-0.0, -0.0)), 0);
  EXPECT_EQ(table->GetPoint(KXDPoint2(0.0, 0.0)), 0);
  EXPECT_EQ(table->GetPoint(KXDPoint2(0.01, 0.01)), 0);
  EXPECT_EQ(table->GetPoints().count, 1);
}

TEST(KX2DPointTableTest, PointsOfOneCellMergeAndFarPointsDoNot) {
  KXObjectDeleteHandler<KX2DPointTable> table(new KX2DPointTable(0.5));
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(0, 0.49);
  // Grid points 10 apart, each probed by jittered copies inside its cell.
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) {
      KXInteger first = table->GetPoint(KXDPoint2(i * 10.0, j * 10.0 - 150));
      ASSERT_EQ(first, i * 30 + j);
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(table->GetPoint(KXDPoint2(i * 10.0 + u(rng), j * 10.0 - 150 + u(rng))), first);
    }
  EXPECT_EQ(table->GetPoints().count, 900);
}

}  // namespace
