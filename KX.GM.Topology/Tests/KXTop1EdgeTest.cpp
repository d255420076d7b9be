// The edge: limits on its curves (seams of closed curves included), the
// mapping between edge and curve parameters, positions and derivatives in
// space and on surfaces, convexity, boxes, checks and description.

#include <gtest/gtest.h>

#include <cmath>

#include "KXGeomBSpline2D.h"
#include "KXGeomLine.h"
#include "KXGeomPoint3D.h"
#include "KXGeomPointOnSurf.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXTestTopology.h"

namespace {

using KXTest::Utf8;
constexpr double kPi = 3.14159265358979323846;

KXTestTopology::Loop Square(double side) {
  KXTestTopology::Loop loop;
  loop.Add(KXDPoint2(0, 0));
  loop.Add(KXDPoint2(side, 0));
  loop.Add(KXDPoint2(side, side));
  loop.Add(KXDPoint2(0, side));
  return loop;
}

// An edge along a circle of radius 2 on the plane z = 0, its vertices placed
// by the parameters listed for each (one or two points on the circle).
struct CircleEdge {
  KXTestTopology b;
  KXGeomPlane* plane = nullptr;
  KXGeomBSpline2D* circle = nullptr;
  KXTop1Edge* edge = nullptr;
  double c0 = 0, c1 = 0;

  CircleEdge(std::initializer_list<double> start, std::initializer_list<double> end, short orientation = 1) {
    plane = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
    circle = b.Own(new KXGeomBSpline2D());
    EXPECT_EQ(circle->CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2, plane), 0);
    EXPECT_EQ(circle->IsClosed(c0, c1), 1);
    KXTop1Vertex* s = b.Vertex();
    KXTop1Vertex* e = b.Vertex();
    for (double t : start) s->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(circle), t)), 0);
    for (double t : end) e->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(circle), t)), 0);
    edge = b.Edge(s, e);
    edge->AddCurve2DRep(circle, orientation);
  }
};

TEST(KXTop1EdgeTest, LimitsOnAClosedCurveAcrossItsSeam) {
  {
    // End vertex at the seam with a single point at c0.
    CircleEdge c({kPi / 2}, {0.0});
    double t0, t1;
    c.edge->GetEdgeLimitOnCrv(c.circle, 1, t0, t1);
    EXPECT_NEAR(t0, kPi / 2, 1e-12);
    EXPECT_NEAR(t1, c.c1, 1e-12);
  }
  {
    // The same vertex carrying both seam points: the last one is taken.
    CircleEdge c({kPi / 2}, {0.0, 2 * kPi});
    double t0, t1;
    c.edge->GetEdgeLimitOnCrv(c.circle, 1, t0, t1);
    EXPECT_NEAR(t0, kPi / 2, 1e-12);
    EXPECT_NEAR(t1, 2 * kPi, 1e-12);
  }
  {
    // Start vertex at the seam with a single point at c1.
    CircleEdge c({2 * kPi}, {kPi});
    double t0, t1;
    c.edge->GetEdgeLimitOnCrv(c.circle, 1, t0, t1);
    EXPECT_NEAR(t0, c.c0, 1e-12);
    EXPECT_NEAR(t1, kPi, 1e-12);
    // Reversed: the start vertex fills the upper limit.
    c.edge->GetEdgeLimitOnCrv(c.circle, -1, t0, t1);
    EXPECT_NEAR(t0, kPi, 1e-12);
    EXPECT_NEAR(t1, 2 * kPi, 1e-12);
  }
  {
    // A vertex without a point on the curve.
    CircleEdge c({kPi / 2}, {});
    double t0, t1;
    KXError::GetLastError().Clear();
    c.edge->GetEdgeLimitOnCrv(c.circle, 1, t0, t1);
    EXPECT_TRUE(KXTest::HasErrorKey("GetEdgeLimitOnCrv.EdgeCrvInvalid"));
    EXPECT_LT(t1, -1e9);
  }
  KXTop1Edge lone;
  double t0 = 0, t1 = 0;
  lone.GetEdgeLimitOnCrv(nullptr, 1, t0, t1);
  EXPECT_EQ(t0, -1e9);
  EXPECT_EQ(t1, 1e9);
}

TEST(KXTop1EdgeTest, EdgeParameterOfACurveParameter) {
  CircleEdge c({kPi / 2}, {0.0});
  struct Case {
    double t;
    double u;
  };
  // Limits from pi/2 to 2 pi; a parameter at c0, below the lower limit,
  // reads as c1.
  Case const cases[] = {{kPi / 2, 0}, {2 * kPi, 1}, {5 * kPi / 4, 0.5}, {1e-6, 1}, {0, 1}, {kPi / 4, -1.0 / 6}};
  for (Case const& k : cases) EXPECT_NEAR(c.edge->GetTOnEdge(c.circle, k.t), k.u, 1e-9) << k.t;
  KXGeomBSpline2D other;
  EXPECT_EQ(c.edge->GetTOnEdge(&other, 1.0), -999);

  // Reversed representation: the edge parameter runs against the curve.
  CircleEdge r({kPi}, {kPi / 2}, -1);
  EXPECT_NEAR(r.edge->GetTOnEdge(r.circle, kPi), 0, 1e-12);
  EXPECT_NEAR(r.edge->GetTOnEdge(r.circle, 3 * kPi / 4), 0.5, 1e-12);

  // Both vertices at the same parameter: no division by zero.
  CircleEdge same({1.0}, {1.0});
  double u = same.edge->GetTOnEdge(same.circle, 1.0);
  EXPECT_EQ(u, 0);
  EXPECT_TRUE(std::isfinite(same.edge->GetTOnEdge(same.circle, 2.0)));
}

TEST(KXTop1EdgeTest, PositionsAlongTheEdgeOnEveryRepresentation) {
  KXTestTopology b;
  KXTop1Solid* prism = b.Prism(Square(2), 0, 3);
  KXTList<R<KXTop1Item>> edges;
  prism->GetTopBordersLevel(4, edges, 1);
  ASSERT_EQ(edges.count, 12);
  for (R<KXTop1Item> const& r : edges) {
    KXTop1Edge& e = r->_As<KXTop1Edge>();
    ASSERT_EQ(e.GetNbCurvesRep(), 2);
    R<KXTop1Vertex> start, end;
    e.GetVertices(start, end, 1);
    KXDPoint3 a, z;
    start->Get3DPosition(0, a);
    end->Get3DPosition(0, z);
    for (double u : {-1.0, 0.0, 0.25, 1.0, 2.0}) {
      double f = u < 0 ? 0 : (u > 1 ? 1 : u);
      KXDPoint3 want = a + (z - a) * f;
      for (int i = 0; i < 2; ++i) {
        KXDPoint3 p(9, 9, 9);
        e.Get3DPosition(u, p, i);
        EXPECT_NEAR((p - want).GetLength(), 0, 1e-9) << Utf8(e.GetDescription2()) << " u " << u << " rep " << i;
      }
    }
    KXDPoint3 p;
    KXDVector3 tangent;
    e.GetDerivative(0.5, p, tangent);
    EXPECT_NEAR(tangent.SafeNormalized().Dot((z - a).SafeNormalized()), 1, 1e-12);
    EXPECT_EQ(e.IsValid(1), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(e.IsValidVertices(0.1, 0), 0);
    EXPECT_EQ(e.IsValidGeometry(0.1, 0), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(e.IsLine3D(), 1);
    KXDBox box;
    e.Get3DBox(box);
    EXPECT_NEAR(box.min.x, std::min(a.x, z.x) - 1e-5, 1e-12);
    EXPECT_NEAR(box.max.z, std::max(a.z, z.z) + 1e-5, 1e-12);
  }
  KXTop1Edge bare;
  KXDPoint3 p(4, 4, 4);
  KXError::GetLastError().Clear();
  bare.Get3DPosition(0.5, p, 0);
  EXPECT_EQ(p, KXDPoint3(4, 4, 4));
  EXPECT_TRUE(KXTest::HasErrorKey("Get3DPosition.NoCurve"));
  KXDBox box;
  bare.Get3DBox(box);
  EXPECT_EQ(box.min, KXDPoint3(-1e9, -1e9, -1e9));
  EXPECT_EQ(box.max, KXDPoint3(1e9, 1e9, 1e9));
}

TEST(KXTop1EdgeTest, PositionsAndDerivativesOnASurface) {
  KXTestTopology b;
  KXGeomPlane* plane = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXGeomPlane* elsewhere = b.Plane(KXDPoint3(0, 0, 5), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTop1Vertex* s = b.Vertex();
  KXTop1Vertex* e = b.Vertex();
  KXTop1Edge* edge = b.Edge(s, e);
  // The line runs from the end vertex to the start vertex: orientation -1.
  KXGeomLine2D* line = b.Own(new KXGeomLine2D(KXDPoint2(4, 1), KXDPoint2(0, 1), R<KXGeomSurf>(plane)));
  edge->AddCurve2DRep(line, -1);
  e->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(line), 0)), 0);
  s->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(line), 4)), 0);
  KXDPoint2 p;
  KXDVector2 d;
  ASSERT_EQ(edge->GetDerivativeOn(0.25, plane, p, d), 1);
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(d.x, 1, 1e-12) << "from the start vertex towards the end vertex";
  ASSERT_EQ(edge->GetPositionOn(0.75, plane, p), 1);
  EXPECT_NEAR(p.x, 3, 1e-12);
  double u = 0;
  ASSERT_EQ(edge->ProjectOn(KXDPoint2(1, 7), plane, u), 1);
  EXPECT_NEAR(u, 0.25, 1e-12);

  // The ends come from the vertices, even on a surface without a curve.
  KXGeomPointOnSurf* onElsewhere = b.Own(new KXGeomPointOnSurf());
  onElsewhere->SetInfo(elsewhere, 7, 8);
  s->AddPointRep(onElsewhere, 0);
  for (double end : {0.0, -1.0}) {
    p = KXDPoint2(0, 0);
    EXPECT_EQ(edge->GetPositionOn(end, elsewhere, p), 1);
    EXPECT_EQ(p, KXDPoint2(7, 8));
  }
  for (double end : {1.0, 2.0}) {
    p = KXDPoint2(0, 0);
    EXPECT_EQ(edge->GetPositionOn(end, plane, p), 1);
    EXPECT_EQ(p, KXDPoint2(4, 1));
  }
  EXPECT_EQ(edge->GetPositionOn(0.5, elsewhere, p), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("GetPositionOn.NoCurveOn"));
  EXPECT_EQ(edge->GetDerivativeOn(0.5, elsewhere, p, d), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("GetPositionOn.NoCurveOn"));
  EXPECT_EQ(edge->ProjectOn(p, elsewhere, u), 0);
  EXPECT_EQ(u, -999);
  EXPECT_TRUE(KXTest::HasErrorKey("ProjectOn.NoCurveOn"));
  EXPECT_EQ(edge->GetCurveIndRepOn(plane), 0);
  EXPECT_EQ(edge->GetCurveIndRepOn(elsewhere), -1);
  EXPECT_EQ(edge->IsOn(plane), 1);
  R<KXGeomSurf> surf = elsewhere;
  edge->GetSurfOn(3, surf);
  EXPECT_EQ(surf.Get(), elsewhere);
  edge->GetSurfOn(0, surf);
  EXPECT_EQ(surf.Get(), plane);
}

TEST(KXTop1EdgeTest, SameVerticesInEitherOrder) {
  KXTestTopology b;
  KXTop1Vertex* v1 = b.Vertex();
  KXTop1Vertex* v2 = b.Vertex();
  KXTop1Edge* e = b.Edge(v1, v2);
  KXTop1Edge* reversed = b.Edge(v2, v1);
  KXTop1Vertex twin1, twin2;
  twin1.SetTopTag(v1->GetTopTag());
  twin2.SetTopTag(v2->GetTopTag());
  KXTop1Edge lookalike;
  lookalike.AddTopBorder(&twin1, 0, 0);
  lookalike.AddTopBorder(&twin2, 0, 0);
  KXTop1Edge single;
  single.AddTopBorder(v1, 0, 0);
  struct Case {
    KXTop1Edge* other;
    int result;
  };
  for (Case c : {Case{e, 1}, Case{reversed, -1}, Case{&lookalike, 0}, Case{&single, 0}})
    EXPECT_EQ(e->IdemVx(c.other), c.result);
  EXPECT_TRUE(e->IsFirstVertex(v1));
  EXPECT_FALSE(e->IsFirstVertex(v2));

  // SetVertices swaps in place, counted.
  e->SetVertices(v2, v1);
  EXPECT_EQ(e->IdemVx(reversed), 1);
  EXPECT_EQ(v1->GetNbRef(), 3);
  EXPECT_EQ(v2->GetNbRef(), 2);
  single.SetVertices(v2, v1);
  EXPECT_EQ(single.GetNbTopBorder(), 2);
  EXPECT_EQ(single.IdemVx(e), 1);
  EXPECT_EQ(v1->GetNbRef(), 3);
  EXPECT_EQ(v2->GetNbRef(), 3);
  single.ClearTopBorder();
  lookalike.ClearTopBorder();
}

TEST(KXTop1EdgeTest, ConvexityOfTheFoldsOfAPrism) {
  KXTestTopology b;
  KXTop1Solid* prism = b.Prism(Square(2), 0, 3);
  KXTList<R<KXTop1Item>> faces;
  prism->GetFaces(faces);
  // Bottom face, top face, then the sides; edges through the wires.
  KXTop1Edge& bottom0 = faces[0]->GetTopBorderItem(0)->GetTopBorderItem(3)->_As<KXTop1Edge>();
  KXTop1Edge& top0 = faces[1]->GetTopBorderItem(0)->GetTopBorderItem(0)->_As<KXTop1Edge>();
  KXTop1Edge& vertical1 = faces[2]->GetTopBorderItem(0)->GetTopBorderItem(1)->_As<KXTop1Edge>();
  struct Case {
    KXTop1Edge* edge;
    short side;
    int result;
  };
  // The angle from the first face's normal to the second's about the edge's
  // tangent: 3 pi / 2 along the bottom, pi / 2 along the top and the side.
  Case const cases[] = {{&bottom0, 0, -1}, {&bottom0, 1, 1}, {&top0, 0, 1},
                        {&top0, 1, -1},    {&vertical1, 0, 1}, {&vertical1, 1, -1}};
  for (Case const& c : cases)
    EXPECT_EQ(c.edge->GetConvexity(0.5, 1, 1, c.side), c.result) << Utf8(c.edge->GetDescription2()) << c.side;
  // One face reversed folds the other way.
  EXPECT_EQ(top0.GetConvexity(0.5, 1, -1, 0), -1);

  // Two faces on one plane: flat. Opposite normals: within 1e-5 of pi.
  KXGeomPlane* p1 = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXGeomPlane* p2 = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTop1Edge* flat = b.Edge(b.Vertex(), b.Vertex());
  b.AddLine(flat, p1, KXDPoint2(0, 0), KXDPoint2(1, 0));
  b.AddLine(flat, p2, KXDPoint2(0, 0), KXDPoint2(1, 0));
  EXPECT_EQ(flat->GetConvexity(0.5, 1, 1, 0), 0);
  EXPECT_EQ(flat->GetConvexity(0.5, 1, -1, 0), 1);
  EXPECT_EQ(flat->GetConvexity(0.5, 1, -1, 1), 1);

  KXTop1Edge* lone = b.Edge(b.Vertex(), b.Vertex());
  b.AddLine(lone, p1, KXDPoint2(0, 0), KXDPoint2(1, 0));
  KXError::GetLastError().Clear();
  EXPECT_EQ(lone->GetConvexity(0.5, 1, 1, 0), 999);
  EXPECT_TRUE(KXTest::HasErrorKey("GetConvexity.NotEnoughtCurve2D"));
}

TEST(KXTop1EdgeTest, StructuralChecks) {
  KXTestTopology b;
  KXTop1Edge* e = b.Own(new KXTop1Edge());
  e->AddTopBorder(b.Vertex(), 0, 0);
  EXPECT_FAILS_WITH(e->IsValid(0), "IsValid.NoGeomRep");
  EXPECT_EQ(KXTest::ErrorKeys(), "IsValid.NoGeomRep");
  EXPECT_FAILS_WITH(e->IsValid(1), "IsValid.NoGeomRep");
  EXPECT_EQ(KXTest::ErrorKeys(), "IsValid.NoGeomRep, IsValid.NoTwoVertices, IsValid.EdgeCurveRepNot2DOr3D");

  // A 3D curve beside a 2D curve.
  KXGeomPlane* plane = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTop1Edge* both = b.Edge(b.Vertex(), b.Vertex());
  b.AddLine(both, plane, KXDPoint2(0, 0), KXDPoint2(1, 0));
  KXGeomLine* line3D = b.Own(new KXGeomLine(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0)));
  both->AddCurveRep(line3D, 1);
  for (int i = 0; i < 2; ++i)
    both->GetTopBorderItem(i)->_As<KXTop1Vertex>().AddPointOnCrvRep(
        b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(line3D), i)), 0);
  EXPECT_FAILS_WITH(both->IsValid(0), "IsValid.EdgeCurveRepBoth2DAnd3D");

  // A border that is no vertex, a surface among the curves, a vertex off a curve.
  KXTop1Edge* wrong = b.Edge(b.Vertex(), b.Vertex());
  b.AddLine(wrong, plane, KXDPoint2(0, 0), KXDPoint2(1, 0));
  wrong->AddGeomRep(plane, 1, 0);
  KXTop1Wire* wire = b.Own(new KXTop1Wire());
  wrong->AddTopBorder(wire, 0, 0);
  EXPECT_FAILS_WITH(wrong->IsValid(1), "IsValid.NoTwoVertices");
  EXPECT_TRUE(KXTest::HasErrorKey("IsValid.BorderWrongType"));
  EXPECT_TRUE(KXTest::HasErrorKey("IsValid.GeomRepWrongDim"));
  EXPECT_TRUE(KXTest::HasErrorKey("IsValid.VertexBorderNotOnOneCurveRep"));
}

TEST(KXTop1EdgeTest, VertexAndGeometryChecks) {
  KXTestTopology b;
  KXGeomPlane* plane = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  struct Case {
    double length;
    char const* vertices;  // key of IsValidVertices(0.1), or ""
    char const* geometry;  // key of IsValidGeometry(0.1), or ""
  };
  Case const cases[] = {
      {1.0, "", ""},
      {0.05, "", "IsValid.EdgeTooSmall"},
      {0.005, "IsValid.VertexConfused", "IsValid.EdgeTooSmall"},
  };
  for (Case const& c : cases) {
    KXTop1Edge* e = b.Edge(b.Vertex(), b.Vertex());
    b.AddLine(e, plane, KXDPoint2(0, 0), KXDPoint2(c.length, 0));
    KXError::GetLastError().Clear();
    EXPECT_EQ(e->IsValidVertices(0.1, 0), *c.vertices ? 1 : 0) << c.length;
    if (*c.vertices) {
      EXPECT_TRUE(KXTest::HasErrorKey(c.vertices));
    }
    KXError::GetLastError().Clear();
    EXPECT_EQ(e->IsValidGeometry(0.1, 1), *c.geometry ? 1 : 0) << c.length;
    if (*c.geometry) {
      EXPECT_EQ(KXTest::ErrorKeys(), c.geometry);
    }
  }
  // A 2D line whose limits come out reversed is inconsistent.
  KXTop1Edge* e = b.Edge(b.Vertex(), b.Vertex());
  b.AddLine(e, plane, KXDPoint2(0, 0), KXDPoint2(2, 0));
  e->InvertGeomRep(0);
  EXPECT_FAILS_WITH(e->IsValidGeometry(0.1, 0), "IsValid.EdgeGeometryRepNotConsistent");
  // A second curve away from the first is inconsistent too.
  KXTop1Edge* apart = b.Edge(b.Vertex(), b.Vertex());
  b.AddLine(apart, plane, KXDPoint2(0, 0), KXDPoint2(2, 0));
  KXGeomPlane* lifted = b.Plane(KXDPoint3(0, 0, 1), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  b.AddLine(apart, lifted, KXDPoint2(0, 0), KXDPoint2(2, 0));
  EXPECT_FAILS_WITH(apart->IsValidGeometry(0.1, 0), "IsValid.EdgeGeometryRepNotConsistent");
}

TEST(KXTop1EdgeTest, Description) {
  KXTestTopology b;
  KXGeomPlane* plane = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTop1Vertex* s = b.Vertex();
  KXTop1Vertex* e = b.Vertex();
  KXTop1Edge* edge = b.Edge(s, e);
  KXGeomLine2D* l1 = b.AddLine(edge, plane, KXDPoint2(0, 0), KXDPoint2(1, 0));
  KXGeomLine2D* l2 = b.AddLine(edge, plane, KXDPoint2(0, 1), KXDPoint2(1, 1));
  edge->InvertGeomRep(1);
  KXString d1, d2;
  static_cast<KXGeomItem*>(l1)->GetDescription(d1);
  static_cast<KXGeomItem*>(l2)->GetDescription(d2);
  auto tag = [](KXTop1Item* i) { return std::to_string(i->GetTopTag()); };
  EXPECT_EQ(Utf8(edge->GetDescription2()), " [ Edge_" + tag(edge) + " : #2 GeomRep :{ +" + Utf8(d1) + " , -" +
                                               Utf8(d2) + " } , Vx_" + tag(s) + " --> Vx_" + tag(e) + " ] ");
  KXTop1Edge bare;
  EXPECT_EQ(Utf8(bare.GetDescription2()), " [ Edge_-1 : #0 GeomRep ] ");
}

}  // namespace
