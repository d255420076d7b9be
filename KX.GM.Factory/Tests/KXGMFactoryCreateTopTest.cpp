// Topology creators: vertices and edges, wires from edges, curves, circles
// and typed points, faces from wires and polylines, solid sets and the
// small creators.

#include <gtest/gtest.h>

#include <cmath>

#include "KXGMFactory.h"
#include "KXGMFactoryTestKit.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPointOnCrv.h"
#include "KXTestErrors.h"
#include "KXTestGeometry.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Solid.h"
#include "KXTop1SolidSet.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {

using KXTest::CountsMatchLinks;
using KXTest::CountTop;

KXTList<KXDPoint2> Points(std::initializer_list<KXDPoint2> list) {
  KXTList<KXDPoint2> out;
  for (KXDPoint2 const& p : list) out.Add(p);
  return out;
}
KXTList<short> Types(std::initializer_list<short> list) {
  KXTList<short> out;
  for (short t : list) out.Add(t);
  return out;
}
KXDPoint3 Position(KXTop1Item* vertex) {
  KXDPoint3 p;
  vertex->_As<KXTop1Vertex>().Get3DPosition(0, p);
  return p;
}

TEST(KXGMFactoryCreateTopTest, VerticesAndEdges) {
  KXGMFactory f;
  R<KXTop1Vertex> a = f.CreateVertex_FromPoint3D(KXDPoint3(0, 0, 0));
  R<KXTop1Vertex> near = f.CreateVertex_FromPoint3D(KXDPoint3(0.005, 0, 0));
  R<KXTop1Vertex> b = f.CreateVertex_FromPoint3D(KXDPoint3(0.05, 0, 0));
  EXPECT_FAILS_WITH(f.CreateVertex_FromPoint3D(KXDPoint3(0, 2e9, 0)).Get() ? 0 : 1,
                    "CreateVertex_FromPoint3D.InvalidPoint");
  EXPECT_FAILS_WITH(f.CreateEdge_FromVertices(a, near).Get() ? 0 : 1,
                    "CreateEdge_FromVertex.CannotCreateATooSmallEdge");
  EXPECT_FAILS_WITH(f.CreateEdge_FromVertices(a, nullptr).Get() ? 0 : 1, "CreateEdge_FromVertex.NullInput");
  // A vertex without a position gives no line.
  EXPECT_FAILS_WITH(f.CreateEdge_FromVertices(a, f.CreateVertex_Empty()).Get() ? 0 : 1,
                    "CreateEdge_FromVertex.CreateGeomError");
  R<KXTop1Edge> edge = f.CreateEdge_FromVertices(a, b);
  ASSERT_NE(edge.Get(), nullptr);
  short o = 0;
  R<KXGeomCurve> line = edge->GetCurveRep(0, o);
  EXPECT_EQ(o, 1);
  R<KXGeomPointOnCrv> p0, p1;
  b->GetPointRepOnCrv(line, p0, p1);
  ASSERT_NE(p0.Get(), nullptr);
  EXPECT_NEAR(p0->GetT(), 0.05, 1e-12);

  // Along a 2D curve, backwards.
  R<KXGeomLine2D> l2 = f.CreateLine2D(nullptr, KXDPoint2(0, 0), KXDPoint2(1, 0));
  R<KXGeomCurve2D> c2(l2.Get());
  R<KXTop1Edge> back = f.CreateEdge_FromCurve2DOrVx(c2, 1, a, 0, nullptr);  // a is not on the line
  ASSERT_NE(back.Get(), nullptr);
  back->GetCurveRep(0, o);
  EXPECT_EQ(o, -1);
  R<KXTop1Vertex> s, e;
  back->GetVertices(s, e, 1);
  EXPECT_NE(s.Get(), a.Get());
  EXPECT_NEAR(Position(s.Get()).x, 1, 1e-12);
  EXPECT_FAILS_WITH(f.CreateEdge_FromCurve2DOrVx(c2, 0, nullptr, 0.000005, nullptr).Get() ? 0 : 1,
                    "CreateEdge_FromCurve2DOrVx.EdgeTooSmall");
  R<KXGeomLine2D> fast = f.CreateLine2D(nullptr, KXDPoint2(0, 0), KXDVector2(1e5, 0));
  EXPECT_FAILS_WITH(f.CreateEdge_FromCurve2DOrVx(R<KXGeomCurve2D>(fast.Get()), 0, nullptr, 5e-6, nullptr).Get() ? 0 : 1,
                    "CreateEdge_FromCurve2DOrVx.EdgeTooSmall");
  // A given vertex on the curve is used.
  R<KXTop1Edge> again = f.CreateEdge_FromCurve2DOrVx(c2, 0, e, 1, s);
  R<KXTop1Vertex> s2, e2;
  again->GetVertices(s2, e2, 1);
  EXPECT_EQ(s2.Get(), e.Get());
  EXPECT_EQ(e2.Get(), s.Get());

  // Parts of an edge.
  R<KXTop1Edge> whole = f.CreateEdge_FromEdge(back, 0.000005, 0.999995);
  EXPECT_EQ(whole->GetNbGeomRep(), back->GetNbGeomRep());
  R<KXTop1Edge> half = f.CreateEdge_FromEdge(back, 0, 0.5);
  ASSERT_NE(half.Get(), nullptr);
  half->GetCurveRep(0, o);
  EXPECT_EQ(o, -1);  // the source's curve runs against it
  half->GetVertices(s2, e2, 1);
  EXPECT_NEAR(Position(s2.Get()).x, 1, 1e-12);
  EXPECT_NEAR(Position(e2.Get()).x, 0.5, 1e-12);
  R<KXTop1Edge> part = f.CreateEdge_FromEdgeAndVertices(back, 0.000005, 0.999995, nullptr, nullptr);
  part->GetVertices(s2, e2, 1);
  EXPECT_NEAR(Position(s2.Get()).x, 1 - 0.000005, 1e-9);
  for (auto [a0, b0] : {std::pair{0.5, 0.5}, {-0.1, 0.5}, {0.0, 1.1}, {0.6, 0.4}})
    EXPECT_FAILS_WITH(f.CreateEdge_FromEdge(back, a0, b0).Get() ? 0 : 1, "CreateEdge_FromEdge.Invalid_T_values");

  // Edges shared by two 2D curves on two planes.
  R<KXGeomPlane> wall = f.CreatePlane(KXDPoint3(0, 0, 0), KXDVector3(0, -1, 0), KXDVector3(1, 0, 0));
  R<KXGeomLine2D> onWall = f.CreateLine2D(R<KXGeomSurf>(wall.Get()), KXDPoint2(0, 0), KXDPoint2(1, 0));
  R<KXTop1Edge> shared = f.CreateEdge_FromCurves2D(c2, 0, 1, R<KXGeomCurve2D>(onWall.Get()), 0, 1);
  ASSERT_NE(shared.Get(), nullptr);
  EXPECT_EQ(shared->GetNbCurvesRep(), 2);
  EXPECT_FAILS_WITH(f.CreateEdge_FromCurves2D(c2, 0, 1, R<KXGeomCurve2D>(onWall.Get()), 0.5, 1).Get() ? 0 : 1,
                    "CreateEdge_FromCurves2D.PointOnCrvNotInSamePosition");
  EXPECT_FAILS_WITH(f.CreateEdge_FromCurves2D(c2, 0, 0, R<KXGeomCurve2D>(onWall.Get()), 0, 0).Get() ? 0 : 1,
                    "CreateEdge_FromCurves2D.LengthInvalid");
  EXPECT_FAILS_WITH(f.CreateEdge_FromCurves2D(c2, 0, 0.05, R<KXGeomCurve2D>(onWall.Get()), 0, 0.05).Get() ? 0 : 1,
                    "CreateEdge_FromCurves2D.EdgeTooSmall");
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactoryCreateTopTest, EdgesFromPoints) {
  KXGMFactory f;
  KXTList<KXDPoint2> pts = Points({{0, 0}, {1, 0}, {1, 1}});
  KXTList<KXInteger> starts, ends;
  starts.Add(0);
  starts.Add(1);
  ends.Add(1);
  ends.Add(2);
  KXTList<R<KXTop1Edge>> edges = f.CreateEdges_FromPoints2D(pts, starts, ends);
  ASSERT_EQ(edges.count, 2);
  R<KXTop1Vertex> s0, e0, s1, e1;
  edges[0]->GetVertices(s0, e0, 1);
  edges[1]->GetVertices(s1, e1, 1);
  EXPECT_EQ(e0.Get(), s1.Get());
  EXPECT_EQ(e0->GetNbGeomRep(), 2);
  // A pair on one point makes no edge; the others still join their own pair.
  starts[1] = 2;
  KXTList<R<KXTop1Edge>> partial = f.CreateEdges_FromPoints2D(pts, starts, ends);
  ASSERT_EQ(partial.count, 1);
  ends[1] = 3;
  EXPECT_EQ(f.CreateEdges_FromPoints2D(pts, starts, ends).count, 0);
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactoryCreateTopTest, WiresFromEdges) {
  KXGMFactory f;
  R<KXTop1Vertex> a = f.CreateVertex_FromPoint3D(KXDPoint3(0, 0, 0));
  R<KXTop1Vertex> b = f.CreateVertex_FromPoint3D(KXDPoint3(1, 0, 0));
  R<KXTop1Vertex> d = f.CreateVertex_FromPoint3D(KXDPoint3(0, 1, 0));
  R<KXTop1Vertex> c = f.CreateVertex_FromPoint3D(KXDPoint3(1, 1, 0));
  R<KXTop1Edge> e0 = f.CreateEdge_FromVertices(a, b), e1 = f.CreateEdge_FromVertices(d, a);
  KXTList<R<KXTop1Edge>> list;
  list.Add(e0);
  list.Add(e1);
  R<KXTop1Wire> wire = f.CreateWire_FromEdges(list, nullptr, 1);
  ASSERT_NE(wire.Get(), nullptr);
  KXTList<R<KXTop1Item>> vertices;
  wire->GetTopVertices(vertices);
  ASSERT_EQ(vertices.count, 3);
  EXPECT_EQ(vertices[0].Get(), b.Get());
  EXPECT_EQ(vertices[1].Get(), a.Get());
  EXPECT_EQ(vertices[2].Get(), d.Get());
  // A third edge touching only the first vertex.
  list.Add(f.CreateEdge_FromVertices(b, c));
  list[0] = e0;
  list[1] = e1;
  EXPECT_FAILS_WITH(f.CreateWire_FromEdges(list, nullptr, 1).Get() ? 0 : 1,
                    "CreateWire_FromEdges.NoConnectionBetweenEdges");
  // Touching at the same place through another vertex object.
  R<KXTop1Vertex> b2 = f.CreateVertex_FromPoint3D(KXDPoint3(1, 0, 0));
  KXTList<R<KXTop1Edge>> apart;
  apart.Add(e0);
  apart.Add(f.CreateEdge_FromVertices(b2, c));
  EXPECT_FAILS_WITH(f.CreateWire_FromEdges(apart, nullptr, 1).Get() ? 0 : 1,
                    "CreateWire_FromEdges.NoConnectionBetweenEdges");
  KXTList<R<KXTop1Edge>> one;
  one.Add(nullptr);
  one.Add(e0);
  one.Add(nullptr);
  EXPECT_FAILS_WITH(f.CreateWire_FromEdges(one, nullptr, 1).Get() ? 0 : 1, "CreateWire_FromEdges.NotEnoughtEdges");
  ASSERT_EQ(one.count, 1);
  EXPECT_EQ(one[0].Get(), e0.Get());
  // A copy of a wire chains the same edges.
  int const edgesBefore = CountTop(f, 1);
  R<KXTop1Wire> copy = f.CreateWire_FromWire(wire);
  ASSERT_NE(copy.Get(), nullptr);
  EXPECT_EQ(CountTop(f, 1), edgesBefore + 1);
  EXPECT_EQ(copy->GetTopBorderItem(0), wire->GetTopBorderItem(0));
  EXPECT_EQ(f.CreateWire_FromWire(f.CreateWire_Empty()).Get(), nullptr);
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactoryCreateTopTest, WiresFromPointsAndTypes) {
  KXGMFactory f;
  struct Row {
    char const* name;
    KXTList<KXDPoint2> points;
    KXTList<short> types;
    int count;
    int edges;     // -1: refused
    bool closed;
  };
  Row const rows[] = {
      {"closing", Points({{0, 0}, {1, 0}, {1, 1}, {0, 0}}), Types({0, 0, 0, 0}), 0, 3, true},
      {"open", Points({{0, 0}, {1, 0}, {1, 1}, {0.05, 0}}), Types({0, 0, 0, 0}), 0, 3, false},
      {"arc", Points({{0, 0}, {1, 0}, {2, 0}}), Types({0, 1, 0}), 0, 1, false},
      {"clockwise arc", Points({{0, 0}, {1, 0}, {2, 0}}), Types({0, -1, 0}), 0, 1, false},
      {"spline", Points({{0, 0}, {1, 1}, {2, 1}, {3, 0}}), Types({0, 2, 2, 0}), 0, 1, false},
      {"three of five", Points({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 6}}), Types({0, 0, 0, 1, 7}), 3, 2, false},
      {"first not a corner", Points({{0, 0}, {1, 0}, {2, 0}}), Types({1, 0, 0}), 0, -1, false},
      {"last not a corner", Points({{0, 0}, {1, 0}, {2, 0}}), Types({0, 0, 2}), 0, -1, false},
      {"centre beside a control point", Points({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), Types({0, 2, 1, 0}), 0, -1, false},
      {"points too close", Points({{0, 0}, {0.005, 0}, {1, 1}}), Types({0, 0, 0}), 0, -1, false},
      {"count above the list", Points({{0, 0}, {1, 0}}), Types({0, 0}), 3, -1, false},
      {"code -2", Points({{0, 0}, {1, 0}, {2, 0}}), Types({0, -2, 0}), 0, -1, false},
      {"lists of different lengths", Points({{0, 0}, {1, 0}}), Types({0}), 0, -1, false},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    KXTList<KXDPoint2> points = r.points;
    int const before = f.GetNewTopTag();
    R<KXTop1Wire> wire = f.CreateWire_From2DPointsAndTypes(points, r.types, nullptr, r.count);
    if (r.edges < 0) {
      EXPECT_EQ(wire.Get(), nullptr);
      EXPECT_EQ(f.GetNewTopTag(), before);  // nothing made
      // The points are left as they were.
      ASSERT_EQ(points.count, r.points.count);
      for (KXInteger i = 0; i < points.count; ++i) KXTest::ExpectNear(points[i], r.points[i], 0.0);
      continue;
    }
    ASSERT_NE(wire.Get(), nullptr);
    EXPECT_EQ(wire->GetNbTopEdges(), r.edges);
    KXTList<R<KXTop1Item>> vertices;
    wire->GetTopVertices(vertices);
    EXPECT_EQ(vertices[0].Get() == vertices[vertices.count - 1].Get(), r.closed);
    if (r.closed) {
      EXPECT_EQ(wire->ComputeSurfOrient(), 1);
    }
  }
  // The arcs: counter-clockwise along the curve, clockwise against it.
  for (short code : {1, -1}) {
    KXTList<KXDPoint2> points = Points({{0, 0}, {1, 0}, {2, 0}});
    R<KXTop1Wire> wire = f.CreateWire_From2DPointsAndTypes(points, Types({0, code, 0}), nullptr, 0);
    R<KXTop1Edge> edge;
    short sense = 0;
    wire->GetTopEdge(0, edge, sense);
    short o = 0;
    R<KXGeomCurve> arc = edge->GetCurveRep(0, o);
    EXPECT_EQ(o, code);
    KXDPoint3 mid;
    edge->Get3DPosition(0.5, mid, 0);
    EXPECT_NEAR(mid.y, code == 1 ? -1 : 1, 1e-6) << code;  // from (0, 0) to (2, 0) around (1, 0)
  }
  // A centre not equidistant from its corners is moved.
  KXTList<KXDPoint2> points = Points({{0, 0}, {0.2, 0}, {2, 0}});
  R<KXTop1Wire> moved = f.CreateWire_From2DPointsAndTypes(points, Types({0, 1, 0}), nullptr, 0);
  ASSERT_NE(moved.Get(), nullptr);
  EXPECT_NEAR(points[1].x, 1, 1e-12);
  EXPECT_NEAR(points[1].y, 1, 1e-12);
  // Not on a plane: refused.
  R<KXGeomSurf> cylinder(f.CreateCylinderSurf(KXDPoint3(), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0), 1, 0, 1).Get());
  points = Points({{0, 0}, {1, 0}});
  EXPECT_EQ(f.CreateWire_From2DPoints(points, cylinder, 0).Get(), nullptr);
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactoryCreateTopTest, CircleAndCurveWires) {
  KXGMFactory f;
  EXPECT_EQ(f.CreateWire_FromCircle2D(KXDCircle(0.05, KXDPoint2()), nullptr).Get(), nullptr);
  int const geom0 = f.GetNewGeomTag();
  R<KXTop1Wire> circle = f.CreateWire_FromCircle2D(KXDCircle(2, KXDPoint2(1, 1)), nullptr);
  ASSERT_NE(circle.Get(), nullptr);
  EXPECT_EQ(f.GetNewGeomTag() - geom0, 6);
  KXTList<R<KXTop1Item>> vertices;
  circle->GetTopVertices(vertices);
  ASSERT_EQ(vertices.count, 3);
  EXPECT_EQ(vertices[0].Get(), vertices[2].Get());
  EXPECT_EQ(vertices[0]->GetNbGeomRep(), 2);
  EXPECT_EQ(vertices[1]->GetNbGeomRep(), 2);
  EXPECT_NEAR(Position(vertices[1].Get()).x, -1, 1e-6);
  EXPECT_EQ(circle->ComputeSurfOrient(), 1);

  KXTList<R<KXGeomCurve2D>> curves;
  KXTList<double> starts, ends;
  EXPECT_FAILS_WITH(f.CreateWire_FromCurve2D(curves, starts, ends).Get() ? 0 : 1,
                    "CreateWire_FromCurve2D.WrongListLength");
  curves.Add(nullptr);
  curves.Add(nullptr);
  starts.Add(0);
  starts.Add(0);
  ends.Add(1);
  ends.Add(1);
  EXPECT_FAILS_WITH(f.CreateWire_FromCurve2D(curves, starts, ends).Get() ? 0 : 1, "CreateWire_FromCurve2D.InputError");
  // A face from curves on a wire of support sense -1 still faces up.
  R<KXGeomLine2D> l1 = f.CreateLine2D(nullptr, KXDPoint2(0, 0), KXDPoint2(2, 0));
  R<KXGeomLine2D> l2 = f.CreateLine2D(nullptr, KXDPoint2(2, 0), KXDPoint2(0, 2));
  R<KXGeomLine2D> l3 = f.CreateLine2D(nullptr, KXDPoint2(0, 2), KXDPoint2(0, 0));
  curves.RemoveAll();
  curves.Add(R<KXGeomCurve2D>(l1.Get()));
  curves.Add(R<KXGeomCurve2D>(l2.Get()));
  curves.Add(R<KXGeomCurve2D>(l3.Get()));
  starts.RemoveAll();
  ends.RemoveAll();
  double const lengths[3] = {2, std::sqrt(8.0), 2};
  for (double l : lengths) {
    starts.Add(0);
    ends.Add(l);
  }
  R<KXTop1Face> face = f.CreateFace_FromCurve2D(curves, starts, ends);
  ASSERT_NE(face.Get(), nullptr);
  EXPECT_EQ(face->IsValid(0), 0) << KXTest::ErrorKeys();
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactoryCreateTopTest, FacesFromPolylinesAndWires) {
  KXGMFactory f;
  R<KXTop1Face> face = f.CreateFace_FromSurfaceAndPolyline(nullptr, Points({{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
  ASSERT_NE(face.Get(), nullptr);
  R<KXGeomSurf> s;
  short sense = 0;
  face->GetSurfRep(s, sense);
  EXPECT_EQ(s.Get(), f.GetPlaneZ0().Get());
  EXPECT_EQ(sense, 1);
  KXTList<R<KXTop1Item>> edges;
  face->GetEdges(edges);
  EXPECT_EQ(edges.count, 4);
  for (R<KXTop1Item> const& e : edges) EXPECT_EQ(e->GetTopBorderItem(0)->GetNbGeomRep(), 2);
  EXPECT_EQ(face->IsValid(0), 0);
  EXPECT_FAILS_WITH(
      f.CreateFace_FromSurfaceAndPolyline(nullptr, Points({{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}})).Get() ? 0 : 1,
      "CreateLine2D.InputPointsSamePosition");
  EXPECT_FAILS_WITH(f.CreateFace_FromSurfaceAndPolyline(nullptr, Points({{0, 0}, {4, 0}})).Get() ? 0 : 1,
                    "CreateFace_FromSurfaceAndPolyline.NotEnoughtPoints2D");
  R<KXTop1Face> clockwise = f.CreateFace_FromSurfaceAndPolyline(nullptr, Points({{0, 0}, {0, 3}, {4, 3}, {4, 0}}));
  ASSERT_NE(clockwise.Get(), nullptr);
  EXPECT_FAILS_WITH(clockwise->IsValid(0), "IsValid.ExternalWireInverted");

  // 3D polylines: the retry turns a clockwise outline round.
  KXTList<KXDPoint3> outline;
  for (KXDPoint3 p : {KXDPoint3(0, 0, 0), KXDPoint3(0, 3, 0), KXDPoint3(4, 3, 0), KXDPoint3(4, 0, 0)}) outline.Add(p);
  int const faces = CountTop(f, 2);
  EXPECT_EQ(f.CreateFace_FromSurfaceAndPolyline(nullptr, outline, 0).Get(), nullptr);
  EXPECT_EQ(CountTop(f, 2), faces);
  R<KXTop1Face> retried = f.CreateFace_FromSurfaceAndPolyline(nullptr, outline, 1);
  ASSERT_NE(retried.Get(), nullptr);
  EXPECT_EQ(retried->IsValid(0), 0);
  EXPECT_EQ(CountTop(f, 2), faces + 1);
  KXTList<KXDPoint3> two;
  two.Add(KXDPoint3());
  two.Add(KXDPoint3(1, 0, 0));
  EXPECT_FAILS_WITH(f.CreateFace_FromSurfaceAndPolyline(nullptr, two, 1).Get() ? 0 : 1,
                    "CreateFace_FromSurfaceAndPolyline.iListPt3DEmpty");
  two.Add(KXDPoint3(2, 0, 0));
  EXPECT_FAILS_WITH(f.CreateFace_From3DPolyline(two).Get() ? 0 : 1, "CreatePlane.InvalidInput");
  KXTList<KXDPoint3> tilted;
  for (KXDPoint3 p : {KXDPoint3(0, 0, 0), KXDPoint3(1, 0, 1), KXDPoint3(1, 1, 1), KXDPoint3(0, 1, 0)}) tilted.Add(p);
  EXPECT_NE(f.CreateFace_From3DPolyline(tilted).Get(), nullptr);

  // Wires on two plane objects of one plane share one; on another plane not.
  R<KXGeomSurf> twin(f.CreatePlane(KXDPoint3(5, 5, 0), KXDVector3(0, 0, 1), KXDVector3(0, 1, 0)).Get());
  KXTList<KXDPoint2> outer = Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  KXTList<KXDPoint2> hole = Points({{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}});
  KXTList<KXDPoint2> holeOnTwin = Points({{-3, 3}, {-1, 3}, {-1, 1}, {-3, 1}, {-3, 3}});  // (2..4, 2..4) in its frame
  R<KXTop1Wire> outerWire = f.CreateWire_From2DPoints(outer, nullptr, 0);
  KXTList<R<KXTop1Wire>> inners;
  inners.Add(f.CreateWire_From2DPoints(holeOnTwin, twin, 0));
  inners[0]->InvertSurfSupport();
  R<KXTop1Face> holed = f.CreateFace_FromWires(outerWire, inners);
  ASSERT_NE(holed.Get(), nullptr) << KXTest::ErrorKeys();
  // The outer wire, met after the hole, moved onto the hole's plane.
  R<KXGeomSurf> innerSurface, outerSurface;
  short innerSense = 0, outerSense = 0;
  inners[0]->GetSurfSupport(innerSurface, innerSense);
  outerWire->GetSurfSupport(outerSurface, outerSense);
  EXPECT_EQ(innerSurface.Get(), twin.Get());
  EXPECT_EQ(outerSurface.Get(), twin.Get());
  EXPECT_EQ(innerSense, 1);
  EXPECT_EQ(holed->IsValid(0), 0) << KXTest::ErrorKeys();
  R<KXGeomSurf> other(f.CreatePlaneFloor(3, 1).Get());
  KXTList<R<KXTop1Wire>> elsewhere;
  elsewhere.Add(f.CreateWire_From2DPoints(hole, other, 0));
  EXPECT_FAILS_WITH(f.CreateFace_FromWires(f.CreateWire_From2DPoints(outer, nullptr, 0), elsewhere).Get() ? 0 : 1,
                    "CreateFace_FromWires.ReplaceIdenticalSurf_KO_SurfDifferent");
  EXPECT_EQ(f.CreateFace_FromWires(nullptr, elsewhere).Get(), nullptr);

  // A solid of one face; solid sets.
  KXTList<R<KXTop1Face>> list;
  EXPECT_FAILS_WITH(f.CreateSolid_FromFaces(list).Get() ? 0 : 1, "CreateSolid_FromFaces.NotEnoughtFaceInList");
  list.Add(face);
  R<KXTop1Solid> solid = f.CreateSolid_FromFaces(list);
  ASSERT_NE(solid.Get(), nullptr);
  EXPECT_EQ(face->GetContainerItem(), solid.Get());
  R<KXTop1SolidSet> empty = f.CreateSolidSet_FromSolids(KXTList<R<KXTop1Solid>>());
  ASSERT_NE(empty.Get(), nullptr);
  EXPECT_EQ(empty->GetNbTopBorder(), 0);
  EXPECT_GE(empty->GetTopTag(), 0);
  R<KXTop1SolidSet> set = f.CreateSolidSet_FromSolid(solid);
  EXPECT_EQ(set->GetTopBorderItem(0), solid.Get());
  EXPECT_EQ(solid->GetContainerItem(), solid.Get());
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactoryCreateTopTest, VertexRestrictedToASurface) {
  KXGMFactory f;
  R<KXGeomSurf> floor(f.GetPlaneZ0());
  R<KXGeomSurf> wall(f.CreatePlane(KXDPoint3(), KXDVector3(0, -1, 0), KXDVector3(1, 0, 0)).Get());
  R<KXGeomLine2D> a = f.CreateLine2D(floor, KXDPoint2(0, 0), KXDPoint2(1, 0));
  R<KXGeomLine2D> b = f.CreateLine2D(wall, KXDPoint2(0, 0), KXDPoint2(1, 0));
  R<KXTop1Edge> edge = f.CreateEdge_FromCurves2D(R<KXGeomCurve2D>(a.Get()), 0, 1, R<KXGeomCurve2D>(b.Get()), 0, 1);
  R<KXTop1Vertex> start;
  edge->GetStartVertex(start);
  start->SetContainer(R<KXTop1Item>(edge.Get()));
  // A duplicate has its own copies of the geometry: none lies on the wall
  // itself any more.
  R<KXTop1Vertex> copy = f.CreateVertex_FromVxOn(start, R<KXGeomItem>(wall.Get()), 1);
  ASSERT_NE(copy.Get(), nullptr);
  EXPECT_EQ(copy->GetNbGeomRep(), 0);
  EXPECT_EQ(copy->GetContainerItem(), nullptr);
  for (int duplicate : {0}) {
    R<KXTop1Vertex> v = f.CreateVertex_FromVxOn(start, R<KXGeomItem>(wall.Get()), duplicate);
    ASSERT_NE(v.Get(), nullptr) << duplicate;
    ASSERT_EQ(v->GetNbGeomRep(), 1);
    short o = 5;
    R<KXGeomItem> p = v->GetGeomRep(0, o);
    EXPECT_EQ(o, 0);
    R<KXGeomItem> curve;
    p->GetSupport(curve);
    EXPECT_EQ(curve->GetSupportItem(), wall.Get());
    EXPECT_EQ(v->GetContainerItem(), nullptr);
    EXPECT_EQ(duplicate ? curve.Get() != b.Get() : curve.Get() == b.Get(), true);
  }
  start->SetContainer(nullptr);
  EXPECT_TRUE(CountsMatchLinks(f));
}

}  // namespace
