// Plane index and point table: the line through a plane, the trace of
// triangles on the grid, the move test, the safe disc, graphs that block or
// not, and welding (the two zeros included).

#include <gtest/gtest.h>

#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPlaneIndex.h"
#include "KX3DPointTable.h"
#include "KX3DSceneTestKit.h"

namespace {

TEST(KX3DPlaneIndexTest, LineThroughAPlane) {
  KXPlane const z0(0, 0, 1, 0);
  EXPECT_EQ(z0.Intersect(KXPoint3(1, 2, 0), KXPoint3(5, 5, 5)), KXPoint3(1, 2, 0));
  EXPECT_EQ(z0.Intersect(KXPoint3(1, 2, 3), KXPoint3(5, 5, 0)), KXPoint3(5, 5, 0));
  EXPECT_EQ(z0.Intersect(KXPoint3(1, 2, 3), KXPoint3(5, 5, 3)), KXPoint3(0, 0, 0));
  EXPECT_EQ(z0.Intersect(KXPoint3(0, 0, 2), KXPoint3(4, 8, -2)), KXPoint3(2, 4, 0));
  // Not limited to the segment.
  EXPECT_EQ(z0.Intersect(KXPoint3(0, 0, 2), KXPoint3(1, 0, 1)), KXPoint3(2, 0, 0));
}

// A 10 x 10 grid over [0, 10]^2 of the plane z = 0.
struct Index {
  KX3DPlaneIndex index;
  Index() { EXPECT_EQ(index.Create(10, 10, KXPoint3(0, 0, 0), KXVector3(10, 0, 0), KXVector3(0, 10, 0)), 0); }
  std::vector<std::pair<int, int>> Cells() const {
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        if (index.IsSet(x, y)) cells.emplace_back(x, y);
    return cells;
  }
};

TEST(KX3DPlaneIndexTest, TrianglesMarkTheCellsOfTheirTrace) {
  using Cells = std::vector<std::pair<int, int>>;
  struct Case {
    KXPoint3 a, b, c;
    Cells cells;
  } const cases[] = {
      // A wall in the plane y = 2.5, cut at mid-height from x = 4.5 to 2.5:
      // the trace steps from cell 4 toward cell 2, which is never visited.
      {{1.5f, 2.5f, -1}, {5.5f, 2.5f, -1}, {3.5f, 2.5f, 1}, {{3, 2}, {4, 2}}},
      // Wholly above, wholly below: nothing.
      {{1, 1, 1}, {5, 1, 2}, {3, 4, 1}, {}},
      {{1, 1, -1}, {5, 1, -2}, {3, 4, -1}, {}},
      // Touching at one corner only, the others on one side: nothing.
      {{1, 1, 0}, {5, 1, 2}, {3, 4, 1}, {}},
      // An edge lying in the plane: the cells along it.
      {{1.5f, 6.5f, 0}, {4.5f, 6.5f, 0}, {3, 6.5f, 2}, {{2, 6}, {3, 6}, {4, 6}}},
      // A diagonal trace, and one leaving the grid (outside cells are dropped).
      // (the stepping moves across only once the error passes the step)
      {{0.3f, 0.3f, -1}, {6.3f, 6.3f, -1}, {3.3f, 3.3f, 1}, {{3, 2}, {4, 3}, {4, 4}}},
      {{6.5f, 0.5f, -1}, {13.5f, 0.5f, -1}, {10, 0.5f, 1}, {{9, 0}}},
      // Both ends beyond one side: nothing.
      {{11, 1, -1}, {12, 5, -1}, {11.5f, 3, 1}, {}},
  };
  for (Case const& c : cases) {
    Index grid;
    EXPECT_EQ(grid.index.Add(c.a, c.b, c.c), 0);
    EXPECT_EQ(grid.Cells(), c.cells) << c.a.x << " " << c.a.y << " " << c.a.z;
  }
}

TEST(KX3DPlaneIndexTest, MovesStopAtTheFirstSetCell) {
  Index grid;
  (void)grid.index.Add(KXPoint3(5.5f, -5, -1), KXPoint3(5.5f, 15, -1), KXPoint3(5.5f, 5, 1));  // wall x = 5.5
  for (int y = 1; y < 10; ++y) ASSERT_TRUE(grid.index.IsSet(5, y)) << y;

  // From x = 1.5 toward +x by 8: stops where cell 5 begins, (0.5 - 0.15) / 0.8.
  KXFloat distance = 8;
  EXPECT_EQ(grid.index.Intersect(KXPoint3(1.5f, 3.5f, 0), KXVector3(1, 0, 0), distance), 0);
  EXPECT_NEAR(distance, (0.5f - 0.15f) / 0.8f, 1e-5f);
  // Short of the wall: free, distance untouched; within one cell: free.
  distance = 2;
  EXPECT_EQ(grid.index.Intersect(KXPoint3(1.5f, 3.5f, 0), KXVector3(1, 0, 0), distance), 1);
  EXPECT_EQ(distance, 2);
  distance = 0.3f;
  EXPECT_EQ(grid.index.Intersect(KXPoint3(7.2f, 3.5f, 0), KXVector3(1, 0, 0), distance), 1);
  // Starting in a set cell: blocked at 0.
  distance = 3;
  EXPECT_EQ(grid.index.Intersect(KXPoint3(5.2f, 3.5f, 0), KXVector3(-1, 0, 0), distance), 0);
  EXPECT_EQ(distance, 0);
  // From outside the grid into it: only the cells inside count.
  distance = 10;
  EXPECT_EQ(grid.index.Intersect(KXPoint3(-3.5f, 3.5f, 0), KXVector3(1, 0, 0), distance), 0);
  EXPECT_NEAR(distance, 0.5f + 0.35f, 1e-5f);

  EXPECT_EQ(grid.index.IsValid(KXPoint3(5, 5, 0), 0), 1);
  EXPECT_EQ(grid.index.IsValid(KXPoint3(5, 5, 0), 4.9f), 1);
  EXPECT_EQ(grid.index.IsValid(KXPoint3(5, 5, 0), 5.1f), 0);
  EXPECT_EQ(grid.index.IsValid(KXPoint3(0, 5, 0), 0.001f), 0);
  EXPECT_EQ(grid.index.IsValid(KXPoint3(10, 5, 0), 0.001f), 0);
}

R<KX3DGeometry> Wall(KXFloat x) { return NewTriangle({x, 0.5f, -1}, {x, 9.5f, -1}, {x, 5, 1}); }

TEST(KX3DPlaneIndexTest, GraphsBlockUnlessHiddenTranslucentOrWithoutSphere) {
  KX3DMaterial glass, solid;
  glass.opacity = 0.5f;
  solid.opacity = 0.7f;
  struct Case {
    int flags;
    KX3DMaterial* material;
    bool computeSphere;
    bool blocks;
  } const cases[] = {
      {KX3DObject::Visible, nullptr, true, true},  {0, nullptr, true, false},
      {KX3DObject::Visible, &glass, true, false},  {KX3DObject::Visible, &solid, true, true},
      {KX3DObject::Visible, nullptr, false, false},
  };
  for (Case const& c : cases) {
    R<KX3DGeometry> wall = Wall(1);
    KX3DGroup group;
    group.children.Add(KX3DReference(R<KX3DObject>(wall), [] {
      KXTransform3 t;
      KXTransform3::GetTranslation(KXVector3(4.5f, 0, 0), t);  // placed at x = 5.5
      return t;
    }()));
    wall->flags = static_cast<KXUInteger>(c.flags);
    wall->material = c.material;
    if (c.computeSphere) group.ComputeBS();
    Index grid;
    EXPECT_EQ(grid.index.Add(R<KX3DObject>(&group), KXTransform3()), 0);
    EXPECT_EQ(grid.index.IsSet(5, 4) == 1, c.blocks) << c.flags << " " << c.computeSphere;
    delete wall.Get();
  }
  // A graph whose sphere stays off the plane adds nothing.
  R<KX3DGeometry> wall = Wall(5.5f);
  KX3DGroup group;
  KXTransform3 up;
  KXTransform3::GetTranslation(KXVector3(0, 0, 50), up);
  group.children.Add(KX3DReference(R<KX3DObject>(wall), up));
  group.ComputeBS();
  Index grid;
  (void)grid.index.Add(R<KX3DObject>(&group), KXTransform3());
  EXPECT_TRUE(grid.Cells().empty());
  delete wall.Get();
}

TEST(KX3DPointTableTest, PointsWeldWithinOneVoxel) {
  KX3DPointTable table(1);
  EXPECT_EQ(table.GetPoint(KXDPoint3(0.2, 0.2, 0.2)), 0);
  EXPECT_EQ(table.GetPoint(KXDPoint3(1.9, 0.4, 0.1)), 0);
  EXPECT_EQ(table.GetPoint(KXDPoint3(3.5, 0, 0)), 1);
  EXPECT_EQ(table.GetPoint(KXDPoint3(3.5, 0, 0)), 1);
  EXPECT_EQ(table.points.GetCount(), 2);
  EXPECT_EQ(table.GetPoint(0).x, 0.2);
  EXPECT_EQ(table.GetPoint(1).x, 3.5);
  // Later points extend the welding area: (2.9, 0, 0) joins 0 through the
  // block claimed by (1.9, 0.4, 0.1).
  EXPECT_EQ(table.GetPoint(KXDPoint3(2.9, 0, 0)), 0);

  // A point at z = -0.0 has the voxel -0.0; the one below it claimed that
  // voxel as +0.0 (-1 + 1). Equal by value, they must meet in the table.
  KX3DPointTable zeros(1);
  EXPECT_EQ(zeros.GetPoint(KXDPoint3(0.5, 0.5, -0.5)), 0);
  EXPECT_EQ(zeros.GetPoint(KXDPoint3(0.5, 0.5, -0.0)), 0);
  EXPECT_EQ(zeros.points.GetCount(), 1);
  KX3DPointTable::Voxel const plus{0.0, -1.0, 0.0}, minus{-0.0, -1.0, -0.0};
  EXPECT_EQ(plus.GetHash(), minus.GetHash());
  EXPECT_EQ(plus, minus);
}

}  // namespace
