// The kernel factory: its defaults and settings, registration and lists by
// tag, the deletion cascade along use counts, clearing, stored numbers.

#include <gtest/gtest.h>

#include "KXGMFactory.h"
#include "KXGMFactoryTestKit.h"
#include "KXGenericNaming1.h"
#include "KXGeomLine2D.h"
#include "KXTestErrors.h"
#include "KXTestFactory.h"

namespace {

using KXTest::CountGeom;
using KXTest::CountsMatchLinks;
using KXTest::CountTop;

TEST(KXGMFactoryTest, NewFactoryHoldsTheDefaultPlaneAndMaterials) {
  KXGMFactory f;
  EXPECT_EQ(f.GetNbGeomItem(), 1);
  EXPECT_EQ(f.GetNewGeomTag(), 1);
  EXPECT_EQ(f.GetNewTopTag(), 0);
  R<KXGeomPlane> plane = f.GetPlaneZ0();
  ASSERT_NE(plane.Get(), nullptr);
  EXPECT_EQ(plane->GetGeomTag(), 0);
  EXPECT_EQ(plane->GetUseCount(), 1);
  EXPECT_EQ(f.GetGeomFromTag(0).Get(), plane.Get());
  KXDPoint3 o;
  KXDVector3 n, x, y;
  plane->GetInfo(o, n, x, y);
  EXPECT_EQ(o, KXDPoint3(0, 0, 0));
  EXPECT_EQ(n, KXDVector3(0, 0, 1));
  EXPECT_EQ(x, KXDVector3(1, 0, 0));
  // One entry: no position, and the plane cannot be deleted.
  EXPECT_EQ(f.GetGeomIndiceFromTag(0), -1);
  EXPECT_EQ(f.DelGeometry(plane), 1);
  f.SetDisplayError(1);
  EXPECT_FAILS_WITH(f.DelGeometry(plane), "DelGeometry.GeomIndiceOutOfLimits");
  EXPECT_EQ(f.GetPlaneZ0().Get(), plane.Get());

  EXPECT_EQ(f.GetResolution(), 0.1);
  EXPECT_EQ(f.GetResolution2(), 0.1 * 0.1);
  EXPECT_EQ(f.GetAngularResolution(), 0.001);
  EXPECT_EQ(f.GetLinearSag(), 5.0);
  EXPECT_EQ(f.GetAngularSag(), 10.0);
  EXPECT_EQ(f.GetCheckFacto(), 0);
  EXPECT_EQ(f.GetVisuDebug(), 0);
  float const hues[3] = {210, 300, 90};
  for (int i = 0; i < 3; ++i) {
    R<KX3DMaterial> m = f.GetMaterial(i);
    ASSERT_NE(m.Get(), nullptr);
    EXPECT_EQ(m->hue, hues[i]);
    EXPECT_FLOAT_EQ(m->saturation, 0.7f);
    EXPECT_FLOAT_EQ(m->diffusion, 0.5f);
    EXPECT_FLOAT_EQ(m->reflection, 0.3f);
    EXPECT_FLOAT_EQ(m->opacity, 1);
    EXPECT_FLOAT_EQ(m->roughness, 0.2f);
  }
  // With a second geometry the plane has a position.
  KXGeomLine2D* line = new KXGeomLine2D(KXDPoint2(0, 0), KXDPoint2(1, 0), R<KXGeomSurf>(plane.Get()));
  f.AddGeomItem(line);
  EXPECT_EQ(f.GetGeomIndiceFromTag(0), 0);
  EXPECT_EQ(f.GetGeomIndiceFromTag(1), 1);
  EXPECT_EQ(f.GetGeomIndiceFromTag(-1), -1);
}

TEST(KXGMFactoryTest, ResolutionAndSagRanges) {
  struct Row {
    double linear, angular, expectLinear, expectAngular;
  };
  Row const rows[] = {
      {2.0, 0.05, 0.1, 0.001},        // both out of range
      {0.5, 0.01, 0.5, 0.01},         // both taken
      {0.5, 0.05, 0.5, 0.001},        // only the linear one
      {1e-5, 0.0314259, 0.1, 0.0314259},  // lower bound excluded, upper included
      {1.00001, 1e-5, 1.00001, 0.001},
  };
  for (Row const& r : rows) {
    KXGMFactory f;
    f.SetResolution(r.linear, r.angular);
    EXPECT_EQ(f.GetResolution(), r.expectLinear) << r.linear;
    EXPECT_EQ(f.GetResolution2(), r.expectLinear * r.expectLinear) << r.linear;
    EXPECT_EQ(f.GetAngularResolution(), r.expectAngular) << r.angular;
  }
  struct SagRow {
    double linear, angular, expectLinear, expectAngular;
  };
  SagRow const sags[] = {
      {100, 0.001, 50, 0.01},
      {1e9, 3, 1e9, 3},
      {-4, 2e9, 0.01, 2e9},
      {49.999, 0.02, 49.999, 0.02},
  };
  for (SagRow const& r : sags) {
    KXGMFactory f;
    f.SetSag(r.linear, r.angular);
    EXPECT_EQ(f.GetLinearSag(), r.expectLinear) << r.linear;
    EXPECT_EQ(f.GetAngularSag(), r.expectAngular) << r.angular;
  }
}

TEST(KXGMFactoryTest, SagEmptiesEveryCache) {
  KXGMFactory f;
  f.SetVisuDebug(1);
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  KXTList<R<KXTop1Item>> edges;
  f.GetTopItemListFromToType(-1, -1, edges, KXTop1Item::Edge);
  ASSERT_EQ(edges.count, 12);
  int const tag = edges[0]->GetTopTag();
  int found = 0;
  f.GetTopPolylines().Get(tag, found)->Add(KXDPoint3(1, 2, 3));
  f.GetEdgeParams().Get(tag, found)->Add(0.5);
  ASSERT_TRUE(found);
  ASSERT_EQ(f.GetCurvePolylines().GetCount(), f.GetNbGeomItem() - 1);  // the plane came before the flag
  f.GetCurvePolylines().ValueAt(0).Add(KXDPoint3(0, 0, 0));
  KX3DGeometryModel* mesh = nullptr;
  for (int i = 0; i < f.GetSurfaceMeshes().GetCount() && !mesh; ++i) mesh = f.GetSurfaceMeshes().ValueAt(i).Get();
  ASSERT_NE(mesh, nullptr);
  mesh->AddVertex(1, 1, 1);
  R<KX3DGeometryModel> model;
  box->GetTesselationModel(model);
  model->AddVertex(0, 0, 0);

  f.SetSag(1, 1);
  EXPECT_EQ(f.GetTopPolylines().Get(tag).count, 0);
  EXPECT_EQ(f.GetEdgeParams().Get(tag).count, 0);
  EXPECT_EQ(f.GetCurvePolylines().ValueAt(0).count, 0);
  EXPECT_EQ(mesh->vertices.count, 0);
  EXPECT_EQ(model->vertices.count, 0);
  EXPECT_TRUE(f.GetTopPolylines().Contains(tag));  // entries stay
}

TEST(KXGMFactoryTest, RegistrationWithTagsAndRanges) {
  KXGMFactory f;
  KXTList<KXTop1Vertex*> v;
  for (int i = 0; i < 5; ++i) {
    v.Add(new KXTop1Vertex());
    f.AddTopItem(v[i]);
    EXPECT_EQ(v[i]->GetTopTag(), i);
  }
  f.AddTopItem(nullptr);
  EXPECT_EQ(f.GetNewTopTag(), 5);
  EXPECT_EQ(f.GetTopPolylines().GetCount(), 5);

  KXTop1Vertex* high = new KXTop1Vertex();
  f.AddTopItemWithTag(high, 100);
  EXPECT_EQ(high->GetTopTag(), 100);
  EXPECT_EQ(f.GetNewTopTag(), 101);
  EXPECT_EQ(f.GetTopFromTag(100).Get(), high);
  // A used tag, -1 and the largest int register nothing.
  KXTop1Vertex* refused = new KXTop1Vertex();
  f.AddTopItemWithTag(refused, 3);
  f.AddTopItemWithTag(refused, -1);
  f.AddTopItemWithTag(refused, 2147483647);
  EXPECT_EQ(refused->GetTopTag(), -1);
  EXPECT_EQ(f.GetNbTopItem(), 6);
  delete refused;
  // A lower free tag leaves the counter alone.
  KXTop1Edge* low = new KXTop1Edge();
  f.AddTopItemWithTag(low, 50);
  EXPECT_EQ(f.GetNewTopTag(), 101);
  EXPECT_TRUE(f.GetEdgeParams().Contains(50));

  struct Row {
    int from, to, dim, count;
  };
  Row const rows[] = {
      {-1, -1, -1, 7}, {7, 3, -1, 0}, {1, 3, -1, 3}, {-5, 2, -1, 3},
      {4, 1000, -1, 3}, {-1, -1, 1, 1}, {-1, -1, 0, 6}, {50, 50, 4, 1},
  };
  for (Row const& r : rows) {
    KXTList<R<KXTop1Item>> list;
    list.Add(R<KXTop1Item>());  // appended to, never emptied
    f.GetTopItemListFromTo(r.from, r.to, list, r.dim);
    EXPECT_EQ(list.count, r.count + 1) << r.from << ".." << r.to << " dim " << r.dim;
  }
  KXTList<R<KXTop1Item>> edges;
  f.GetTopItemListFromToType(0, 60, edges, KXTop1Item::Edge);
  ASSERT_EQ(edges.count, 1);
  EXPECT_EQ(edges[0].Get(), low);
  EXPECT_EQ(f.GetTopIndiceFromTag(100), 5);
  EXPECT_EQ(f.GetTopIndiceFromTag(99), -1);

  // An item destroyed by other means reads null and is skipped.
  delete v[2];
  KXTList<R<KXTop1Item>> all;
  f.GetTop1ItemList(all, -1);
  EXPECT_EQ(all.count, 6);
  EXPECT_EQ(f.GetTopFromTag(2).Get(), nullptr);

  KXGeomPlane* plane = new KXGeomPlane();
  f.AddGeomItemWithTag(plane, 10);
  EXPECT_EQ(plane->GetGeomTag(), 10);
  EXPECT_EQ(f.GetNewGeomTag(), 11);
  KXGeomPlane* again = new KXGeomPlane();
  f.AddGeomItemWithTag(again, 0);
  EXPECT_EQ(again->GetGeomTag(), -1);
  delete again;
}

TEST(KXGMFactoryTest, DeletionCascadeOnABox) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 2, 3, 4);
  EXPECT_EQ(CountTop(f), 34);
  EXPECT_EQ(CountGeom(f), 79);  // 6 planes, 24 lines, 48 points and the default plane
  EXPECT_TRUE(CountsMatchLinks(f));

  // An edge in use is refused and nothing changes.
  KXTList<R<KXTop1Item>> edges;
  f.GetTopItemListFromToType(-1, -1, edges, KXTop1Item::Edge);
  R<KXTop1Item> edge = edges[0];
  int const refs = edge->GetNbRef();
  EXPECT_FAILS_WITH(f.DelTopology(edge), "DelTopology.CannotDeleteTopologyReferenced");
  EXPECT_EQ(edge->GetNbRef(), refs);
  EXPECT_EQ(CountTop(f), 34);
  EXPECT_EQ(CountGeom(f), 79);
  EXPECT_TRUE(CountsMatchLinks(f));

  // A wire outside the box keeps that edge.
  KXTop1Wire* outside = new KXTop1Wire();
  outside->AddTopBorder(edge, 1, 0);
  f.AddTopItem(outside);
  int const nextTop = f.GetNewTopTag();
  int const nextGeom = f.GetNewGeomTag();

  EXPECT_EQ(f.DelTopology(R<KXTop1Item>(box)), 0);
  EXPECT_TRUE(CountsMatchLinks(f));
  // What stays: the outside wire, its edge with both vertices, their points,
  // the lines those points lie on and the planes of those lines; and the
  // default plane.
  KXTList<R<KXTop1Item>> left;
  f.GetTop1ItemList(left, -1);
  ASSERT_EQ(left.count, 4);
  EXPECT_EQ(CountTop(f, 3) + CountTop(f, 2), 0);
  ASSERT_NE(edge.Get(), nullptr);
  EXPECT_EQ(edge->GetNbRef(), 1);
  KXTList<R<KXGeomItem>> lines, planes, points;
  f.GetGeomItemList(lines, 1);
  f.GetGeomItemList(planes, 2);
  f.GetGeomItemList(points, 0);
  // Each vertex lies on three edges of two lines each: six points; the
  // lines through either vertex are ten, on four planes.
  EXPECT_EQ(points.count, 12);
  EXPECT_EQ(lines.count, 10);
  EXPECT_EQ(planes.count, 5);
  for (R<KXGeomItem> const& p : points) EXPECT_GT(p->GetUseCount(), 0);
  for (R<KXGeomItem> const& l : lines) EXPECT_GT(l->GetUseCount(), 0);
  EXPECT_EQ(f.GetPlaneZ0()->GetGeomTag(), 0);

  // Deleting the rest: the wire, then its edge takes its vertices along.
  EXPECT_EQ(f.DelTopology(R<KXTop1Item>(outside)), 0);
  EXPECT_EQ(CountTop(f), 0);
  EXPECT_EQ(CountGeom(f), 1);
  EXPECT_TRUE(CountsMatchLinks(f));
  // Tags are never given twice.
  KXTop1Vertex* v = new KXTop1Vertex();
  f.AddTopItem(v);
  EXPECT_EQ(v->GetTopTag(), nextTop);
  KXGeomPlane* p = new KXGeomPlane();
  f.AddGeomItem(p);
  EXPECT_EQ(p->GetGeomTag(), nextGeom);
  // A deleted tag is refused.
  KXTop1Vertex stray;
  stray.SetTopTag(3);
  EXPECT_FAILS_WITH(f.DelTopology(&stray), "DelTopology.TopIndiceOutOfLimits");
  stray.SetTopTag(nextTop + 5);
  EXPECT_FAILS_WITH(f.DelTopology(&stray), "DelTopology.TopTagOutOfLimits");
  KXError::GetLastError().Clear();
  EXPECT_EQ(f.DelTopology(nullptr), 1);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
}

TEST(KXGMFactoryTest, DelGeometryReportsOnlyWithDisplayError) {
  KXGMFactory f;
  R<KXGeomPlane> plane = f.GetPlaneZ0();
  KXGeomLine2D* line = new KXGeomLine2D(KXDPoint2(0, 0), KXDPoint2(1, 0), R<KXGeomSurf>(plane.Get()));
  f.AddGeomItem(line);
  KXGeomPointOnCrv* point = new KXGeomPointOnCrv(R<KXGeomCurve>(line), 0.5);
  f.AddGeomItem(point);
  EXPECT_EQ(plane->GetUseCount(), 2);

  EXPECT_FAILS_WITH(f.DelGeometry(nullptr), "DelGeometry.GeomNULL");
  KXError::GetLastError().Clear();
  EXPECT_EQ(f.DelGeometry(R<KXGeomItem>(line)), 1);  // the point lies on it
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
  f.SetDisplayError(5);
  EXPECT_EQ(f.GetDisplayError(), 1);
  EXPECT_FAILS_WITH(f.DelGeometry(R<KXGeomItem>(line)), "DelGeometry.CannotDelReferencedGeometry");
  KXGeomPlane unregistered;
  EXPECT_FAILS_WITH(f.DelGeometry(&unregistered), "DelGeometry.GeomTagOutOfLimits");

  // The point takes its line along; the default plane stays.
  R<KXGeomItem> lineRef(line);
  EXPECT_EQ(f.DelGeometry(R<KXGeomItem>(point)), 0);
  EXPECT_EQ(lineRef.Get(), nullptr);
  EXPECT_EQ(f.GetNbGeomItem(), 1);
  EXPECT_EQ(plane->GetUseCount(), 1);
}

TEST(KXGMFactoryTest, SolidSetDeletionTakesSolidsHeldElsewhere) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* a = b.Box(0, 0, 0, 1, 1, 1);
  KXTop1Solid* c = b.Box(5, 0, 0, 6, 1, 1);
  KXTop1SolidSet* first = new KXTop1SolidSet();
  KXTop1SolidSet* second = new KXTop1SolidSet();
  first->AddTopBorder(a, 0, 0);
  first->AddTopBorder(c, 0, 0);
  second->AddTopBorder(a, 0, 0);
  f.AddTopItem(first);
  f.AddTopItem(second);
  // A solid set is refused while... nothing uses it: it goes, and both of
  // its solids with it, even the one the second set holds.
  EXPECT_EQ(f.DelTopology(R<KXTop1Item>(first)), 0);
  EXPECT_EQ(CountTop(f), 1);
  EXPECT_EQ(second->GetTopBorderItem(0), nullptr);
  EXPECT_EQ(CountGeom(f), 1);
  EXPECT_TRUE(CountsMatchLinks(f));
  // Its walks skip the null border.
  KXTList<R<KXTop1Item>> faces;
  second->GetFaces(faces);
  EXPECT_EQ(faces.count, 0);
  EXPECT_EQ(f.DelTopology(R<KXTop1Item>(second)), 0);
}

TEST(KXGMFactoryTest, ClearFactoryRestartsTheTags) {
  KXGMFactory f;
  f.SetResolution(0.5, 0.01);
  KXTestFactory b(&f);
  R<KXTop1Item> box(b.Box(0, 0, 0, 1, 1, 1));
  R<KXGeomPlane> oldPlane = f.GetPlaneZ0();
  f.ClearFactory(0);
  EXPECT_EQ(box.Get(), nullptr);
  EXPECT_EQ(oldPlane.Get(), nullptr);
  EXPECT_EQ(f.GetNewTopTag(), 0);
  EXPECT_EQ(f.GetNewGeomTag(), 1);
  R<KXGeomPlane> plane = f.GetPlaneZ0();
  ASSERT_NE(plane.Get(), nullptr);
  EXPECT_EQ(plane->GetGeomTag(), 0);
  EXPECT_EQ(plane->GetUseCount(), 1);
  EXPECT_EQ(f.GetResolution(), 0.5);
  EXPECT_NE(f.GetMaterial(0).Get(), nullptr);
  EXPECT_EQ(f.GetTopPolylines().GetCount(), 0);

  f.ClearFactory(1);
  EXPECT_EQ(f.GetNbGeomItem(), 0);
  EXPECT_EQ(f.GetMaterial(0).Get(), nullptr);
  KXError::GetLastError().Clear();
  EXPECT_EQ(f.GetPlaneZ0().Get(), nullptr);
  EXPECT_TRUE(KXTest::HasErrorKey("GetPlaneZ0.NoZ0Plane"));
}

TEST(KXGMFactoryTest, TessellationGeometryFindsItsItem) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  R<KX3DGeometry> tess;
  box->GetTesselation(tess);
  ASSERT_NE(tess.Get(), nullptr);
  EXPECT_EQ(f.GetTopFromTess3D(R<KX3DObject>(tess.Get())).Get(), box);
  KX3DGeometry other;
  EXPECT_EQ(f.GetTopFromTess3D(R<KX3DObject>(&other)).Get(), nullptr);
  EXPECT_EQ(f.GetTopFromTess3D(R<KX3DObject>(&f.GetRep())).Get(), nullptr);
  EXPECT_EQ(f.DelTopology(R<KXTop1Item>(box)), 0);
  EXPECT_EQ(f.GetTessToItem().GetCount(), 0);  // the faces' geometries went with them
}

TEST(KXGMFactoryTest, StoredNumbers) {
  KXGMFactory f;
  KXTop1Vertex* v = new KXTop1Vertex();
  f.AddTopItem(v);
  KXTList<double> list;
  list.Add(9);
  f.GetParams(v, list);
  EXPECT_EQ(list.count, 0);
  f.AddParam(v, 1.5);
  f.AddParam(v, 2.5);
  f.GetParams(v, list);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list[1], 2.5);
  KXTList<double> other;
  other.Add(7);
  f.SetParams(v, other);
  f.GetParams(v, list);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list[0], 7);
}

TEST(KXGMFactoryTest, GlobalFactoryIsOneObject) {
  R<KXGMFactory> g = KXGMFactory::GetGlobalFactory();
  ASSERT_NE(g.Get(), nullptr);
  EXPECT_EQ(KXGMFactory::GetGlobalFactory().Get(), g.Get());
  EXPECT_EQ(g->GetType().GetName(), KXString(u"KXGMFactory"));
  EXPECT_NE(g->GetPlaneZ0().Get(), nullptr);
  // The triangulation buffers live on the heap: a factory fits on a
  // worker thread's stack.
  EXPECT_LT(sizeof(KXGMFactory), 16384u);
  EXPECT_EQ(sizeof(KXGMFactory::TriangulationBuffers) > 700000u, true);
}

}  // namespace
