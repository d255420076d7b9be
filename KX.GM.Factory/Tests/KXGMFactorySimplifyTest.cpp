// Geometry simplification (redundant curves of edges, faces on identical
// surfaces) and the projection of curves, wires and ellipses.

#include <gtest/gtest.h>

#include <cmath>

#include "KXGMFactory.h"
#include "KXGMFactoryTestKit.h"
#include "KXGeomBSpline.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPointOnCrv.h"
#include "KXTestErrors.h"
#include "KXTestFactory.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Solid.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {

using KXTest::CountGeom;
using KXTest::CountsMatchLinks;

R<KXTop1Face> Square(KXGMFactory& f, R<KXGeomSurf> const& surface, double x0, double size) {
  KXTList<KXDPoint2> points;
  for (KXDPoint2 p : {KXDPoint2(x0, 0), KXDPoint2(x0 + size, 0), KXDPoint2(x0 + size, size), KXDPoint2(x0, size)})
    points.Add(p);
  return f.CreateFace_FromSurfaceAndPolyline(surface, points);
}

TEST(KXGMFactorySimplifyTest, RedundantCurves) {
  KXGMFactory f;
  KXTList<R<KXTop1Item>> items;
  R<KXTop1Face> face = Square(f, nullptr, 0, 2);
  items.Add(R<KXTop1Item>(face.Get()));
  EXPECT_EQ(f.SimplifyGeometry(items, 0, 0), 0);
  // A second line of the first edge, registered later (a higher tag), with
  // points on it at both vertices.
  R<KXTop1Edge> edge;
  short sense = 0;
  face->GetExternalLoop()->GetTopEdge(0, edge, sense);
  short o = 0;
  R<KXGeomCurve> first = edge->GetCurveRep(0, o);
  R<KXGeomLine2D> twin = f.CreateLine2D(nullptr, KXDPoint2(0, 0), KXDPoint2(2, 0));
  edge->AddCurveRep(R<KXGeomCurve>(twin.Get()), 1);
  R<KXTop1Vertex> start, end;
  edge->GetVertices(start, end, 1);
  start->AddPointOnCrvRep(f.CreatePointOnCrv(R<KXGeomCurve>(twin.Get()), 0), 0);
  end->AddPointOnCrvRep(f.CreatePointOnCrv(R<KXGeomCurve>(twin.Get()), 2), 0);
  // Without a point of the end vertex on the curve that stays, nothing goes.
  R<KXGeomItem> onFirst;
  short po = 0;
  end->GetGeomRepOn(R<KXGeomItem>(first.Get()), onFirst, po);
  ASSERT_NE(onFirst.Get(), nullptr);
  end->RemoveGeomRep(onFirst);
  EXPECT_EQ(f.RemoveRedondantCurve(items), 0);
  EXPECT_EQ(edge->GetNbCurvesRep(), 2);
  end->AddPointOnCrvRep(R<KXGeomPointOnCrv>(&onFirst->_As<KXGeomPointOnCrv>()), 0);
  EXPECT_EQ(f.SimplifyGeometry(items, 1, 0), 1);
  ASSERT_EQ(edge->GetNbCurvesRep(), 1);
  EXPECT_EQ(edge->GetCurveRep(0, o).Get(), first.Get());
  EXPECT_EQ(start->GetNbGeomRep(), 2);
  EXPECT_EQ(end->GetNbGeomRep(), 2);
  EXPECT_NE(twin.Get(), nullptr);  // nothing deleted
  EXPECT_TRUE(CountsMatchLinks(f));
  // A vertex is ignored here, refused by the surface sharing.
  items.Add(R<KXTop1Item>(start.Get()));
  EXPECT_EQ(f.RemoveRedondantCurve(items), 0);
  EXPECT_FAILS_WITH(f.ReplaceIdenticalSurf(items) == 0 ? 1 : 0, "ReplaceIdenticalSurf.InputError");
  items.RemoveAll();
  items.Add(nullptr);
  EXPECT_FAILS_WITH(f.ReplaceIdenticalSurf(items) == 0 ? 1 : 0, "ReplaceIdenticalSurf.InputError");
}

TEST(KXGMFactorySimplifyTest, IdenticalPlanes) {
  struct Row {
    char const* name;
    KXDPoint3 origin;
    KXDVector3 normal;
    bool merged;
  };
  Row const rows[] = {
      {"the same plane elsewhere", {7, -3, 0}, {0, 0, 1}, true},
      {"opposite normal", {1, 1, 0}, {0, 0, -1}, true},
      {"0.01 above, origins 1 apart", {1, 0, 0.01}, {0, 0, 1}, false},
      {"0.002 above, origins as close", {0, 0, 0.002}, {0, 0, 1}, true},
      {"far apart in the plane, 5 above it", {1e6, 0, 5}, {0, 0, 1}, false},
      {"tilted", {0, 0, 0}, {0, 0.1, 1}, false},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    KXGMFactory f;
    R<KXGeomSurf> plane(f.GetPlaneZ0());
    R<KXGeomSurf> other(f.CreatePlane(r.origin, r.normal).Get());
    ASSERT_NE(other.Get(), nullptr);
    R<KXTop1Face> a = Square(f, plane, 0, 1);
    R<KXTop1Face> b = Square(f, other, 3, 1);
    KXTList<R<KXTop1Face>> faces;
    faces.Add(a);
    faces.Add(b);
    R<KXTop1Solid> solid = f.CreateSolid_FromFaces(faces);
    KXTList<R<KXTop1Item>> items;
    items.Add(R<KXTop1Item>(solid.Get()));
    int const geometry = CountGeom(f);
    KXDPoint3 corner;
    b->GetVertex(0, 1)->Get3DPosition(0, corner);
    EXPECT_EQ(f.SimplifyGeometry(items, 0, 1), r.merged ? 1 : 0);
    R<KXGeomSurf> s;
    short sense = 0;
    b->GetSurfRep(s, sense);
    EXPECT_EQ(s.Get() == plane.Get(), r.merged);
    if (!r.merged) continue;
    bool const opposite = r.normal.z < 0;
    EXPECT_EQ(sense, opposite ? -1 : 1);
    R<KXGeomSurf> ws;
    short wsense = 0;
    b->GetExternalLoop()->GetSurfSupport(ws, wsense);
    EXPECT_EQ(ws.Get(), plane.Get());
    EXPECT_EQ(wsense, opposite ? -1 : 1);
    // The edges' curves now lie on the first plane, the vertices where they were.
    KXTList<R<KXTop1Item>> edges;
    b->GetEdges(edges);
    for (R<KXTop1Item> const& e : edges) {
      R<KXGeomCurve2D> c;
      short co = 0;
      e->_As<KXTop1Edge>().GetCurveRepOn(plane, c, co);
      EXPECT_NE(c.Get(), nullptr);
      EXPECT_EQ(e->_As<KXTop1Edge>().IsOn(other), 0);
    }
    KXDPoint3 after;
    b->GetVertex(0, 1)->Get3DPosition(0, after);
    EXPECT_LT((after - corner).GetLength(), 0.01);
    EXPECT_EQ(b->IsValid(0), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(other->GetGeomTag() >= 0 && f.GetGeomFromTag(other->GetGeomTag()).Get() == other.Get(), true);
    EXPECT_GT(CountGeom(f), geometry);  // projections added, nothing deleted
    EXPECT_TRUE(CountsMatchLinks(f));
  }
}

TEST(KXGMFactorySimplifyTest, SharedCurveIsProjectedOnce) {
  KXGMFactory f;
  R<KXGeomSurf> plane(f.GetPlaneZ0());
  R<KXGeomSurf> twin(f.CreatePlane(KXDPoint3(2, 2, 0), KXDVector3(0, 0, 1)).Get());
  R<KXTop1Face> a = Square(f, twin, 0, 1);
  // A second face over the same edges: a wire of the same edge items.
  R<KXTop1Wire> again = f.CreateWire_FromWire(a->GetExternalLoop());
  R<KXTop1Face> b = f.CreateFace_FromWires(again, KXTList<R<KXTop1Wire>>());
  R<KXTop1Face> first = Square(f, plane, 5, 1);
  KXTList<R<KXTop1Item>> items;
  items.Add(R<KXTop1Item>(first.Get()));
  items.Add(R<KXTop1Item>(a.Get()));
  items.Add(R<KXTop1Item>(b.Get()));
  int const geometry = f.GetNewGeomTag();
  EXPECT_EQ(f.ReplaceIdenticalSurf(items), 2);
  // Four lines projected once, eight points rebuilt on them per face's
  // vertices (each vertex visited twice, the second time already moved).
  int lines = 0;
  for (int tag = geometry; tag < f.GetNewGeomTag(); ++tag)
    lines += f.GetGeomFromTag(tag).Get() && f.GetGeomFromTag(tag)->GetGeomType() == KXGeomItem::Line2D;
  EXPECT_EQ(lines, 4);
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactorySimplifyTest, ProjectCurves) {
  KXGMFactory f;
  R<KXGeomSurf> plane(f.GetPlaneZ0());
  EXPECT_FAILS_WITH(f.ProjectCurve(plane, nullptr).Get() ? 0 : 1, "ProjectCurve.InputNULL");
  // A 3D line in the default plane.
  R<KXGeomLine> line = f.CreateLine(KXDPoint3(1, 2, 0), KXDVector3(3, 4, 0));
  R<KXGeomCurve2D> image = f.ProjectCurve(plane, R<KXGeomCurve>(line.Get()));
  ASSERT_NE(image.Get(), nullptr);
  ASSERT_EQ(image->GetGeomType(), KXGeomItem::Line2D);
  EXPECT_NEAR(image->_As<KXGeomLine2D>().GetOrigin().x, 1, 1e-12);
  EXPECT_NEAR(image->_As<KXGeomLine2D>().GetDirection().y, 0.8, 1e-12);

  // A segment on a tilted plane: the segment through the projected control
  // points, with the same knots, so that parameters match.
  R<KXGeomSurf> tilted(f.CreatePlane(KXDPoint3(0, 0, 1), KXDVector3(0, -1, 1)).Get());
  KXGeomBSpline2D* segment = new KXGeomBSpline2D();
  ASSERT_EQ(segment->CreateFromSegment(KXDPoint2(0, 0), KXDPoint2(2, 1), tilted), 0);
  f.AddGeomItem(R<KXGeomItem>(segment));
  R<KXGeomCurve2D> flat = f.ProjectCurve(plane, R<KXGeomCurve>(segment));
  ASSERT_NE(flat.Get(), nullptr);
  EXPECT_EQ(flat->GetGeomType(), KXGeomItem::BSpline2D_Line);
  for (double t : {0.0, 0.3, 1.0}) {
    KXDPoint3 p, q;
    segment->Get3DPosition(t, p);
    flat->Get3DPosition(t, q);
    EXPECT_NEAR(q.x, p.x, 1e-9);
    EXPECT_NEAR(q.y, p.y, 1e-9);
    EXPECT_NEAR(q.z, 0, 1e-12);
  }
  // A circle on a tilted plane keeps its radius; onto a cylinder nothing.
  R<KXGeomBSpline2D> circle = f.CreateCircle2D(tilted, KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2);
  R<KXGeomCurve2D> round = f.ProjectCurve(plane, R<KXGeomCurve>(circle.Get()));
  ASSERT_NE(round.Get(), nullptr);
  double radius = 0;
  KXDPoint2 centre;
  KXDVector2 a, b;
  round->_As<KXGeomBSpline2D>().GetCircle2D(radius, centre, a, b);
  EXPECT_NEAR(radius, 2, 1e-12);
  R<KXGeomSurf> cylinder(f.CreateCylinderSurf(KXDPoint3(), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0), 1, 0, 1).Get());
  KXError::GetLastError().Clear();
  EXPECT_EQ(f.ProjectCurve(cylinder, R<KXGeomCurve>(circle.Get())).Get(), nullptr);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);

  // Wires: without edges only the support is set.
  R<KXTop1Wire> empty = f.CreateWire_Empty();
  EXPECT_EQ(f.ProjectWire_OnSurf(tilted, empty), 0);
  R<KXGeomSurf> s;
  short sense = 0;
  empty->GetSurfSupport(s, sense);
  EXPECT_EQ(s.Get(), tilted.Get());
  // A wire of a square projected onto a parallel plane.
  R<KXTop1Face> square = Square(f, plane, 0, 2);
  R<KXTop1Wire> wire = square->GetExternalLoop();
  R<KXGeomSurf> up(f.CreatePlaneFloor(3, 1).Get());
  EXPECT_EQ(f.ProjectWire_OnSurf(up, wire), 0);
  wire->GetSurfSupport(s, sense);
  EXPECT_EQ(s.Get(), up.Get());
  EXPECT_EQ(wire->ComputeSurfOrient(), 1);
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactorySimplifyTest, EllipseOnCylinder) {
  KXGMFactory f;
  R<KXGeomBSplineSurf> cylinder = f.CreateCylinderSurf(KXDPoint3(), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0), 1, -5, 5);
  R<KXGeomSurf> plane(f.GetPlaneZ0());
  R<KXGeomBSpline2D> onFloor = f.CreateCircle2D(plane, KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 1);
  EXPECT_FAILS_WITH(f.CreateEllipseOnCylinder(nullptr, onFloor).Get() ? 0 : 1, "CreateEllipseOnCylinder.InputNull");
  R<KXGeomBSplineSurf> sphere = f.CreateSphereSurf(KXDPoint3(), 1);
  EXPECT_FAILS_WITH(f.CreateEllipseOnCylinder(sphere, onFloor).Get() ? 0 : 1,
                    "CreateEllipseOnCylinder.InputNotCylinder");
  EXPECT_FAILS_WITH(f.CreateEllipseOnCylinder(cylinder, onFloor).Get() ? 0 : 1,
                    "CreateEllipseOnCylinder.CreateALine2D");
  R<KXGeomBSpline2D> onCylinder =
      f.CreateCircle2D(R<KXGeomSurf>(cylinder.Get()), KXDPoint2(1, 0), KXDVector2(1, 0), KXDVector2(0, 1), 0.5);
  EXPECT_FAILS_WITH(f.CreateEllipseOnCylinder(cylinder, onCylinder).Get() ? 0 : 1,
                    "CreateEllipseOnCylinder.InputEllipse2DNotOnPlane");
}

}  // namespace
