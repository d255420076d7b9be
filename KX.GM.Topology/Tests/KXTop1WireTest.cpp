// The wire: its vertices in order, 2D curves with entry and exit parameters
// (seams included), directions at a vertex, closure with its fixed tolerance,
// sense on the support, checks and description.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "KXGeomBSpline2D.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXTestTopology.h"

namespace {

using KXTest::Utf8;
constexpr double kPi = 3.14159265358979323846;

KXTestTopology::Loop Points(std::initializer_list<KXDPoint2> points) {
  KXTestTopology::Loop loop;
  for (KXDPoint2 const& p : points) loop.Add(p);
  return loop;
}

KXGeomPlane* XYPlane(KXTestTopology& b) {
  return b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
}

// An open chain through the points: a new vertex at each point, one edge per
// segment, orientation 1.
KXTop1Wire* Chain(KXTestTopology& b, KXGeomPlane* plane, KXTestTopology::Loop const& points) {
  KXTop1Wire* wire = b.Own(new KXTop1Wire());
  wire->SetGeomSupport(plane, 1);
  KXTop1Vertex* previous = b.Vertex();
  for (int i = 1; i < points.count; ++i) {
    KXTop1Vertex* next = b.Vertex();
    KXTop1Edge* e = b.Edge(previous, next);
    b.AddLine(e, plane, points[i - 1], points[i]);
    wire->AddTopBorder(e, 1, 0);
    previous = next;
  }
  return wire;
}

TEST(KXTop1WireTest, VerticesInOrderAndTheirPoints) {
  KXTestTopology b;
  KXGeomPlane* plane = XYPlane(b);
  KXTop1Wire* w = b.LoopWire(plane, Points({{0, 0}, {3, 0}, {3, 2}, {0, 2}}));
  KXTList<R<KXTop1Item>> vertices;
  w->GetTopVertices(vertices);
  ASSERT_EQ(vertices.count, 5);
  EXPECT_EQ(vertices[0].Get(), vertices[4].Get());
  KXTList<KXDPoint2> points;
  w->GetPoints2DInfo(points);
  ASSERT_EQ(points.count, 5);
  EXPECT_EQ(points[2], KXDPoint2(3, 2));
  EXPECT_EQ(points[4], KXDPoint2(0, 0));
  for (int i : {4, 9}) EXPECT_EQ(w->GetTopVertex(i).Get(), vertices[0].Get()) << i;
  EXPECT_EQ(w->GetTopVertex(-1).Get(), nullptr);
  EXPECT_EQ(static_cast<KXTop1Item*>(w->GetTopVertex(2).Get()), vertices[2].Get());
  KXDPoint2 start(9, 9);
  w->GetPositionStart(start);
  EXPECT_EQ(start, KXDPoint2(0, 0));

  // Reversed, the wire starts where it ended and its edges run backwards.
  w->InvertWire();
  w->GetTopVertices(vertices);
  w->GetPoints2DInfo(points);
  EXPECT_EQ(points[1], KXDPoint2(0, 2));
  EXPECT_EQ(w->GetTopBorderOrient(0), -1);
  w->GetPositionStart(start);
  EXPECT_EQ(start, KXDPoint2(0, 0));

  KXTop1Wire* single = Chain(b, plane, Points({{0, 0}, {1, 0}}));
  start = KXDPoint2(9, 9);
  KXError::GetLastError().Clear();
  single->GetPositionStart(start);
  EXPECT_EQ(start, KXDPoint2(9, 9));
  EXPECT_TRUE(KXTest::HasErrorKey("GetPositionStart.NoFirstVertex"));
}

TEST(KXTop1WireTest, InvertingTwiceRestoresTheWire) {
  KXTestTopology b;
  KXTop1Wire* w = b.LoopWire(XYPlane(b), Points({{0, 0}, {1, 0}, {0, 1}}));
  w->InvertGeomRep(0);
  KXTList<R<KXTop1Item>> edges, after;
  KXTList<short> orients, afterOrients;
  w->GetTopEdges(edges);
  w->GetTopEdgesOrient(orients);
  w->InvertWire();
  R<KXTop1Edge> e;
  short o;
  w->GetTopEdge(0, e, o);
  EXPECT_EQ(static_cast<KXTop1Item*>(e.Get()), edges[2].Get());
  EXPECT_EQ(o, -1);
  EXPECT_EQ(w->GetGeomSupportOrient(), -1);
  w->InvertWire();
  w->GetTopEdges(after);
  w->GetTopEdgesOrient(afterOrients);
  // Inverted twice: the edges and their senses as they were.
  ASSERT_EQ(after.count, edges.count);
  ASSERT_EQ(afterOrients.count, orients.count);
  for (KXInteger i = 0; i < edges.count; ++i) EXPECT_EQ(after[i].Get(), edges[i].Get()) << "edge " << i;
  for (KXInteger i = 0; i < orients.count; ++i) EXPECT_EQ(afterOrients[i], orients[i]) << "edge " << i;
  EXPECT_EQ(w->GetGeomSupportOrient(), 1);
}

TEST(KXTop1WireTest, ClosureHasAFixedToleranceOfPointOne) {
  struct Case {
    double gap;
    int closed;
  };
  for (Case c : {Case{0.005, 1}, Case{0.05, 0}, Case{0.0, 1}}) {
    KXTestTopology b;
    KXTop1Wire* w = Chain(b, XYPlane(b), Points({{0, 0}, {2, 0}, {2, 2}, {0, c.gap}}));
    EXPECT_EQ(w->IsClosed(), c.closed) << c.gap;
  }
  KXTestTopology b;
  EXPECT_EQ(b.LoopWire(XYPlane(b), Points({{0, 0}, {1, 0}, {0, 1}}))->IsClosed(), 1);
  KXTop1Wire empty;
  EXPECT_EQ(empty.IsClosed(), 0);
}

TEST(KXTop1WireTest, SenseOnTheSupport) {
  struct Case {
    bool clockwise;
    short support;
    int sense;
  };
  Case const cases[] = {{false, 1, 1}, {false, -1, -1}, {true, 1, -1}, {true, -1, 1}};
  for (Case const& c : cases) {
    KXTestTopology b;
    KXTestTopology::Loop square = Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    if (c.clockwise) square.ReverseOrder();
    KXTop1Wire* w = b.LoopWire(XYPlane(b), square);
    w->SetGeomSupport(w->GetGeomSupportItem(), c.support);
    EXPECT_EQ(w->ComputeSurfOrient(), c.sense) << c.clockwise << " " << c.support;
  }
  // Edges walked against their direction count in the wire's direction.
  KXTestTopology b;
  KXTop1Solid* prism = b.Prism(Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), 0, 1);
  KXTList<R<KXTop1Item>> wires;
  prism->GetTopBordersLevel(3, wires, 1);
  for (R<KXTop1Item> const& w : wires) EXPECT_EQ(w->_As<KXTop1Wire>().ComputeSurfOrient(), 1);

  // A figure of eight turns zero times.
  KXTop1Wire* eight = b.LoopWire(XYPlane(b), Points({{0, 0}, {2, 2}, {2, 0}, {0, 2}}));
  EXPECT_EQ(eight->ComputeSurfOrient(), -1);

  KXTop1Wire* single = Chain(b, XYPlane(b), Points({{0, 0}, {1, 0}}));
  KXError::GetLastError().Clear();
  EXPECT_EQ(single->ComputeSurfOrient(), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("ComputeSurfOrient.InvalidWire"));
  single->SetGeomSupport(XYPlane(b), 1);
  EXPECT_EQ(single->ComputeSurfOrient(), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("ComputeSurfOrient.InvalidWire_NoCurveOnSupport"));
}

TEST(KXTop1WireTest, CurvesWithEntryAndExitParameters) {
  KXTestTopology b;
  KXGeomPlane* plane = XYPlane(b);
  KXTop1Wire* w = b.LoopWire(plane, Points({{0, 0}, {3, 0}, {3, 4}}));
  KXTList<R<KXGeomItem>> curves;
  KXTList<double> params;
  KXTList<short> orients;
  w->GetGeomCurves2DInfo(curves, params, orients);
  ASSERT_EQ(curves.count, 3);
  ASSERT_EQ(params.count, 6);
  double const lengths[] = {3, 4, 5};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(curves[j]->GetGeomType(), KXGeomItem::Line2D);
    EXPECT_EQ(params[2 * j], 0);
    EXPECT_NEAR(params[2 * j + 1], lengths[j], 1e-12);
    EXPECT_EQ(orients[j], 1);
  }
  // A border that is not an edge stops the filling.
  KXTop1Wire* mixed = b.Own(new KXTop1Wire());
  mixed->SetGeomSupport(plane, 1);
  mixed->AddTopBorder(w->GetTopBorderItem(0), -1, 0);
  mixed->AddTopBorder(b.Vertex(), 1, 0);
  mixed->AddTopBorder(w->GetTopBorderItem(1), 1, 0);
  mixed->GetGeomCurves2DInfo(curves, params, orients);
  EXPECT_NE(curves[0].Get(), nullptr);
  EXPECT_NEAR(params[0], 3, 1e-12) << "entered at the end vertex";
  EXPECT_EQ(params[1], 0);
  EXPECT_EQ(orients[0], -1);
  EXPECT_EQ(curves[2].Get(), nullptr);
  EXPECT_EQ(orients[2], 0);

  // At the seam of a closed curve the entry takes the parameter that is not
  // the curve's end in the walking direction.
  KXGeomBSpline2D* circle = b.Own(new KXGeomBSpline2D());
  ASSERT_EQ(circle->CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2, plane), 0);
  double c0, c1;
  circle->GetLimits(c0, c1);
  KXTop1Vertex* seam = b.Vertex();
  seam->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(circle), c1)), 0);
  seam->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(circle), c0)), 0);
  KXTop1Vertex* half = b.Vertex();
  half->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(circle), kPi)), 0);
  KXTop1Edge* arc = b.Edge(seam, half);
  arc->AddCurve2DRep(circle, 1);
  KXTop1Wire* round = b.Own(new KXTop1Wire());
  round->SetGeomSupport(plane, 1);
  round->AddTopBorder(arc, 1, 0);
  R<KXGeomCurve2D> curve;
  double tIn = 0, tOut = 0;
  short o = 0;
  round->GetGeomCurve(0, curve, tIn, tOut, o);
  ASSERT_EQ(curve.Get(), circle);
  EXPECT_EQ(tIn, c0);
  EXPECT_EQ(tOut, kPi);
  // Walked downwards from the half-way vertex the curve begins at c1, so the
  // exit at the seam is c0.
  round->InvertBorders();
  round->GetGeomCurve(0, curve, tIn, tOut, o);
  EXPECT_EQ(tIn, kPi);
  EXPECT_EQ(tOut, c0);
  EXPECT_EQ(o, -1);
  // An end without a point on the curve gives no curve.
  KXTop1Edge* loose = b.Edge(b.Vertex(), half);
  loose->AddCurve2DRep(circle, 1);
  round->AddTopBorder(loose, 1, 0);
  round->GetGeomCurve(1, curve, tIn, tOut, o);
  EXPECT_EQ(curve.Get(), nullptr);
  round->GetGeomCurve(5, curve, tIn, tOut, o);
  EXPECT_EQ(curve.Get(), nullptr);
}

TEST(KXTop1WireTest, DirectionsOfTravelAtAVertex) {
  KXTestTopology b;
  KXTop1Solid* prism = b.Prism(Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), 0, 1);
  KXTList<R<KXTop1Item>> faces;
  prism->GetFaces(faces);
  // The bottom wire runs its edges backwards; in the bottom plane's (x, -y)
  // coordinates it goes (0,0) -> (0,-2) -> (2,-2) -> (2,0).
  KXTop1Wire& bottom = faces[0]->GetTopBorderItem(0)->_As<KXTop1Wire>();
  KXTList<KXDPoint2> points;
  bottom.GetPoints2DInfo(points);
  EXPECT_EQ(points[1], KXDPoint2(0, -2));
  R<KXTop1Vertex> corner = bottom.GetTopVertex(1);
  KXDVector2 in, out;
  ASSERT_EQ(bottom.GetVertexDirection(corner, in, out), 0);
  EXPECT_NEAR(in.x, 0, 1e-12);
  EXPECT_NEAR(in.y, -1, 1e-12);
  EXPECT_NEAR(out.x, 1, 1e-12);
  EXPECT_NEAR(out.y, 0, 1e-12);
  // At the first vertex the previous edge is the last one.
  ASSERT_EQ(bottom.GetVertexDirection(bottom.GetTopVertex(0), in, out), 0);
  EXPECT_NEAR(in.x, -1, 1e-12);
  EXPECT_NEAR(out.y, -1, 1e-12);
  in = KXDVector2(5, 5);
  EXPECT_EQ(bottom.GetVertexDirection(b.Vertex(), in, out), 1);
  EXPECT_EQ(in, KXDVector2(5, 5));
  KXTop1Wire bare;
  EXPECT_EQ(bare.GetVertexDirection(corner, in, out), 1);
}

TEST(KXTop1WireTest, StructuralChecks) {
  KXTestTopology b;
  KXGeomPlane* plane = XYPlane(b);
  KXTop1Wire* one = Chain(b, plane, Points({{0, 0}, {1, 0}}));
  one->AddGeomRep(plane, 1, 0);
  EXPECT_FAILS_WITH(one->IsValid(0), "IsValid.WireHaveLessThanTwoEdges");
  EXPECT_EQ(KXTest::ErrorKeys(), "IsValid.WireHaveLessThanTwoEdges");
  EXPECT_FAILS_WITH(one->IsValid(1), "IsValid.WireHaveLessThanTwoEdges");
  EXPECT_EQ(KXTest::ErrorKeys(), "IsValid.WireHaveLessThanTwoEdges, IsValid.WireHaveGeomRep");

  EXPECT_EQ(Chain(b, plane, Points({{0, 0}, {1, 0}, {1, 1}}))->IsValid(0), 0) << "open wires are valid";
  EXPECT_EQ(b.LoopWire(plane, Points({{0, 0}, {1, 0}, {1, 1}}))->IsValid(0), 0);

  // A figure of eight through one vertex: four edge ends meet there.
  KXTop1Vertex* centre = b.Vertex();
  KXTop1Vertex* v[4];
  for (KXTop1Vertex*& x : v) x = b.Vertex();
  KXTop1Item* ends[][2] = {{centre, v[0]}, {v[0], v[1]}, {v[1], centre}, {centre, v[2]}, {v[2], v[3]}, {v[3], centre}};
  KXDPoint2 const at[] = {{0, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  auto pos = [&](KXTop1Item* x) { return x == centre ? at[0] : at[1 + (std::find(v, v + 4, x) - v)]; };
  KXTop1Wire* eight = b.Own(new KXTop1Wire());
  eight->SetGeomSupport(plane, 1);
  for (auto& pair : ends) {
    KXTop1Edge* e = b.Edge(&pair[0]->_As<KXTop1Vertex>(), &pair[1]->_As<KXTop1Vertex>());
    b.AddLine(e, plane, pos(pair[0]), pos(pair[1]));
    eight->AddTopBorder(e, 1, 0);
  }
  EXPECT_FAILS_WITH(eight->IsValid(1), "IsValid.WireVertexUseMoreThan2Times");
  EXPECT_EQ(KXTest::ErrorKeys(), "IsValid.WireVertexUseMoreThan2Times");

  // Disconnected edges, an edge off the support, a support that is no surface.
  KXTop1Wire* broken = Chain(b, plane, Points({{0, 0}, {1, 0}}));
  KXTop1Wire* other = Chain(b, XYPlane(b), Points({{5, 5}, {6, 5}}));
  broken->AddTopBorder(other->GetTopBorderItem(0), 1, 0);
  EXPECT_FAILS_WITH(broken->IsValid(1), "IsValid.WireTwoFollowingEdgesNotConnected");
  EXPECT_TRUE(KXTest::HasErrorKey("IsValid.WireNoCurveOnSupportForOneEdge"));
  broken->SetGeomSupport(b.Own(new KXGeomLine2D()), 1);
  EXPECT_FAILS_WITH(broken->IsValid(1), "IsValid.WireSupportIsNotASurface");
  // Border faults stop the check at once in both modes.
  KXTop1Wire* doubled = Chain(b, plane, Points({{0, 0}, {1, 0}, {1, 1}}));
  doubled->AddTopBorder(doubled->GetTopBorderItem(0), 1, 0);
  EXPECT_FAILS_WITH(doubled->IsValid(1), "IsValidBorders.OneRedondantBorder");
  EXPECT_EQ(KXError::GetLastError().GetCount(), 1);
  EXPECT_EQ(doubled->IsValid2D(1), 1);
}

TEST(KXTop1WireTest, DescriptionAndBox) {
  KXTestTopology b;
  KXGeomPlane* plane = XYPlane(b);
  KXTop1Wire* w = b.LoopWire(plane, Points({{0, 0}, {1, 0}, {0, 2}}));
  auto tag = [](KXTop1Item* i) { return std::to_string(i->GetTopTag()); };
  EXPECT_EQ(Utf8(w->GetDescription2()), " [ Wire_" + tag(w) + " : On +Plane_" + std::to_string(plane->GetGeomTag()) +
                                            " : #3 Edges, +Edge_" + tag(w->GetTopBorderItem(0)) + " -...-> +Edge_" +
                                            tag(w->GetTopBorderItem(2)) + " CLOSED ] ");
  KXTop1Wire* single = Chain(b, plane, Points({{0, 0}, {1, 0}}));
  single->InvertGeomSupport();
  EXPECT_EQ(Utf8(single->GetDescription2()),
            " [ Wire_" + tag(single) + " : On -Plane_" + std::to_string(plane->GetGeomTag()) + " : #1 Edges ] ");
  KXDBox box;
  w->Get3DBox(box);
  EXPECT_NEAR(box.max.y, 2 + 1e-5, 1e-12);
  EXPECT_NEAR(box.min.x, -1e-5, 1e-12);
}

}  // namespace
