// Terrains: the grid over the control points' span, heights and normals, the
// skirt, the size cap, and the XML and undo forms.

#include <gtest/gtest.h>

#include <cmath>

#include "KX3DMeshElevation.h"
#include "KX3Format.h"
#include "KXFactories.h"
#include "KXTestErrors.h"
#include "KXXmlDom.h"

namespace {

KX3DGeometryVisu Mesh(R<KX3DGeometry> const& geometry) {
  KX3DGeometryVisu mesh;
  EXPECT_EQ(geometry->Get(mesh, KX3DGeometry::All), 0);
  return mesh;
}

void Square(KX3DMeshElevation& terrain, KXFloat side, KXFloat h0, KXFloat h1) {
  terrain.controlPoints.RemoveAll();
  terrain.controlPoints.Add(KXPoint3(0, 0, h0));
  terrain.controlPoints.Add(KXPoint3(side, 0, h1));
  terrain.controlPoints.Add(KXPoint3(0, side, h0));
  terrain.controlPoints.Add(KXPoint3(side, side, h1));
  terrain.Invalidate();
}

TEST(KX3DMeshElevationTest, GridSamplesFollowTheSpan) {
  struct Case {
    KXFloat side;
    int perSide;
  } const cases[] = {{1000, 3}, {1200, 4}, {500, 2}, {499, 2}, {1500, 4}};
  for (Case const& c : cases) {
    KX3DMeshElevation terrain;
    Square(terrain, c.side, 0, 0);
    ASSERT_EQ(terrain.Fill(), 0);
    EXPECT_EQ(terrain.needsBuild, 0);
    ASSERT_EQ(terrain.children.count, 2);
    EXPECT_EQ(terrain.children[0].object.Get(), terrain.surface.Get());
    KX3DGeometryVisu const top = Mesh(terrain.surface);
    ASSERT_EQ(top.vertices.count, c.perSide * c.perSide) << c.side;
    ASSERT_EQ(top.stripLengths.count, c.perSide - 1);
    EXPECT_EQ(top.stripLengths[0], 2 * c.perSide);
    ASSERT_EQ(top.uv1.count, top.vertices.count);
    for (auto const& v : top.vertices) {
      EXPECT_NEAR(v.position.z, 0, 1e-3);
      EXPECT_NEAR(v.normal.z, 1, 0.02);
    }
    // The last sample lies at 0.999 of the span.
    KXFloat largest = 0;
    for (auto const& v : top.vertices) largest = std::max(largest, v.position.y);
    EXPECT_NEAR(largest, 0.999f * c.side, c.side * 1e-4);
    KX3DGeometryVisu const sides = Mesh(terrain.skirt);
    ASSERT_EQ(sides.stripLengths.count, 4);
    EXPECT_EQ(sides.stripLengths[0], 2 * c.perSide);
    for (auto const& v : sides.vertices) EXPECT_NEAR(v.position.z, 0, 1e-3);  // a skirt of no height
  }
}

TEST(KX3DMeshElevationTest, HeightsStayWithinTheControlPointsAndTheSkirtReachesTheLowest) {
  KX3DMeshElevation terrain;
  Square(terrain, 2000, 0, 100);
  terrain.controlPoints.Add(KXPoint3(700, 900, 60));
  ASSERT_EQ(terrain.Build(), 0);
  KX3DGeometryVisu const top = Mesh(terrain.surface);
  KXFloat low = 1e9f, high = -1e9f;
  for (auto const& v : top.vertices) {
    low = std::min(low, v.position.z);
    high = std::max(high, v.position.z);
    EXPECT_GT(v.normal.z, 0);
  }
  EXPECT_GE(low, -0.01f);
  EXPECT_LE(high, 100.01f);
  EXPECT_GT(high - low, 50);
  KX3DGeometryVisu const sides = Mesh(terrain.skirt);
  KXFloat bottom = 1e9f, sideTop = -1e9f;
  for (auto const& v : sides.vertices) {
    bottom = std::min(bottom, v.position.z);
    sideTop = std::max(sideTop, v.position.z);
    EXPECT_NEAR(v.normal.z, 0, 0.02);  // horizontal, facing out
  }
  EXPECT_NEAR(bottom, 0, 0.05);  // the record's quantisation
  EXPECT_GT(sideTop, 90);  // the border at x = 2000 lies high
  KXBox box;
  for (KXPoint3 const& p : terrain.controlPoints) box.Extend(p);
  EXPECT_EQ(terrain.sphere.radius, box.GetBS().radius);  // the control points' box

  // At a control point: close to its height, not equal (0.1 on every distance).
  KXTList<KXPoint3> points;
  points.Add(KXPoint3(0, 0, 100));
  points.Add(KXPoint3(10, 0, 0));
  KXFloat const h = KX3DMeshElevation::Interpolate(0, 0, points);
  EXPECT_NEAR(h, 100, 0.02);
  EXPECT_NE(h, 100);
}

TEST(KX3DMeshElevationTest, DegenerateAndOversizedSpans) {
  KX3DMeshElevation terrain;
  for (int n : {0, 1, 3}) {
    terrain.controlPoints.RemoveAll();
    for (int i = 0; i < n; ++i) terrain.controlPoints.Add(KXPoint3(100.0f * i, 0, 5));  // on a line
    terrain.Invalidate();
    EXPECT_EQ(terrain.Fill(), 0);
    EXPECT_EQ(terrain.surface->IsEmpty(), 1);
    EXPECT_EQ(terrain.skirt->IsEmpty(), 1);
  }
  // One far point would mean 1201 x 1201 samples: refused, left empty.
  terrain.controlPoints.RemoveAll();
  terrain.controlPoints.Add(KXPoint3(0, 0, 0));
  terrain.controlPoints.Add(KXPoint3(600000, 600000, 0));
  terrain.Invalidate();
  EXPECT_FAILS_WITH(terrain.Fill(), "Build.TooLarge");
  EXPECT_EQ(terrain.surface->IsEmpty(), 1);
  terrain.controlPoints[1] = KXPoint3(1e30f, 1e30f, 0);
  terrain.Invalidate();
  EXPECT_FAILS_WITH(terrain.Fill(), "Build.TooLarge");
  // So far from the origin that a grid step does not move a float: no grid
  // (instead of a loop that never ends).
  terrain.controlPoints[0] = KXPoint3(0, 1e10f, 0);
  terrain.controlPoints[1] = KXPoint3(1000, 1e10f + 2048, 0);
  terrain.Invalidate();
  EXPECT_EQ(terrain.Fill(), 0);
  EXPECT_EQ(terrain.surface->IsEmpty(), 1);
  // An infinite coordinate: no usable span, an empty terrain.
  terrain.controlPoints[1] = KXPoint3(INFINITY, 5, 0);
  terrain.Invalidate();
  (void)terrain.Fill();
  EXPECT_EQ(terrain.surface->IsEmpty(), 1);
  KXError::GetLastError().Clear();
}

TEST(KX3DMeshElevationTest, XmlAndUndoRoundTrips) {
  KX3DMeshElevation terrain;
  terrain.controlPoints.Add(KXPoint3(1234567, -0.1f, 3.3333333f));
  terrain.controlPoints.Add(KXPoint3(1e-7f, 2, 98765.4321f));
  KXXmlDom element;
  ASSERT_EQ(terrain.Stream(element), 0);
  EXPECT_EQ(element.name, KXString(u"Mesh"));
  ASSERT_EQ(element.children.count, 2);
  EXPECT_EQ(element.children[0].GetAttribute(KXString(u"x")), KXString(u"1234567"));
  KX3Format format;
  KX3DMeshElevation back;
  element.children.Add()->name = u"Other";  // ignored
  ASSERT_EQ(back.Unstream(format, element), 0);
  ASSERT_EQ(back.controlPoints.count, 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(back.controlPoints[i], terrain.controlPoints[i]);
  EXPECT_EQ(back.needsBuild, 1);

  KXXmlDom empty;
  empty.name = u"Mesh";
  ASSERT_EQ(back.Unstream(format, empty), 0);
  EXPECT_EQ(back.controlPoints.count, 0);
  back.controlPoints.Add(KXPoint3());
  KXXmlDom wrong;
  wrong.name = u"Tree";
  EXPECT_FAILS_WITH(back.Unstream(format, wrong), "Unstream.BadFormat");
  EXPECT_EQ(back.controlPoints.count, 0);

  KXChangeLogItem* item = KXChangeLogItemFactory(KXString(u"KX3DMeshElevation_CL"), KXString(u"KX3DMeshElevation"));
  ASSERT_NE(item, nullptr);
  KXXmlDom record;
  ASSERT_EQ(item->SaveXML(R<KXObject>(&terrain), record), 0);
  EXPECT_EQ(record.name, KXString(u"Mesh"));
  ASSERT_EQ(record.children.count, 2);
  EXPECT_EQ(record.children[0].name, KXString(u"Control"));
  (void)terrain.Build();
  ASSERT_EQ(item->RollbackXML(record, R<KXObject>(&back)), 0);
  ASSERT_EQ(back.controlPoints.count, 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(back.controlPoints[i], terrain.controlPoints[i]);
  EXPECT_EQ(back.needsBuild, 1);
  KXObject* made = nullptr;
  ASSERT_EQ(item->Instanciate(made), 0);
  EXPECT_TRUE(made->GetType().Is(KX3DMeshElevation::GetClassType()));
  delete made;
  delete item;

  // Deleting the graph takes the geometries first; the terrain still frees
  // their materials (the sanitizer build's leak checker watches this).
  auto* owned = new KX3DMeshElevation;
  owned->controlPoints = terrain.controlPoints;
  (void)owned->Fill();
  KX3DGroup::DeleteAll(R<KX3DObject>(owned), 1);

  KX3DGroup* group = KX3DGroupFactory(KXString(u"KX3DMeshElevation"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->XMLStreaming(), 1);
  delete group;
}

}  // namespace
