// Extrusion of faces into solids: what a rectangle registers, the types of
// a footprint, holes, discs, shared curves, refused input and a failure
// that leaves the face as it was; wires and cylinders.

#include <gtest/gtest.h>

#include <set>

#include "KXCheckGMFactory.h"
#include "KXGMFactory.h"
#include "KXGMFactoryTestKit.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXTestErrors.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Solid.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"
#include "KXTypeNames.h"

namespace {

using KXTest::CountGeom;
using KXTest::CountsMatchLinks;
using KXTest::CountTop;

R<KXTop1Wire> Ring(KXGMFactory& f, std::initializer_list<KXDPoint2> points) {
  KXTList<KXDPoint2> list;
  for (KXDPoint2 const& p : points) list.Add(p);
  list.Add(list[0]);
  return f.CreateWire_From2DPoints(list, nullptr, 0);
}

R<KXTop1Face> Rectangle(KXGMFactory& f, double w, double h) {
  return f.CreateFace_FromWires(Ring(f, {{0, 0}, {w, 0}, {w, h}, {0, h}}), KXTList<R<KXTop1Wire>>());
}

/// Whether every item of the solid is valid for the checker.
void ExpectValid(KXGMFactory& f, R<KXTop1Solid> const& solid) {
  int const flag = f.GetCheckFacto();
  f.SetCheckFacto(1);
  KXCheckGMFactory check(&f);
  EXPECT_EQ(check.IsValidAll(R<KXTop1Item>(solid.Get()), 0), 0) << KXTest::ErrorKeys();
  f.SetCheckFacto(flag);
}

TEST(KXGMFactoryExtrudeTest, RectangleRegistersItsItemsInOrder) {
  KXGMFactory f;
  R<KXTop1Face> face = Rectangle(f, 4, 3);
  ASSERT_NE(face.Get(), nullptr);
  int const top0 = f.GetNewTopTag(), geom0 = f.GetNewGeomTag();
  R<KXTop1Solid> solid = f.CreateSolid_ExtrudeFace(face, 2.5);
  ASSERT_NE(solid.Get(), nullptr);
  // The copy of the face: face, wire, 4 edges, 4 vertices; its plane, 4
  // lines and 8 points. Then 52 geometry items and 14 topology items.
  EXPECT_EQ(f.GetNewTopTag() - top0, 10 + 14);
  EXPECT_EQ(f.GetNewGeomTag() - geom0, 13 + 52);
  KXTList<R<KXGeomItem>> made;
  for (int tag = geom0 + 13; tag < f.GetNewGeomTag(); ++tag) made.Add(f.GetGeomFromTag(tag));
  int planes = 0, lines = 0, points = 0;
  for (R<KXGeomItem> const& g : made) {
    planes += g->GetGeomType() == KXGeomItem::Plane;
    lines += g->GetGeomType() == KXGeomItem::Line2D;
    points += g->GetGeomType() == KXGeomItem::PointOnCrv;
  }
  EXPECT_EQ(planes, 4);
  EXPECT_EQ(lines, 16);
  EXPECT_EQ(points, 32);
  // The first edge's lateral plane, then its six lines and points.
  EXPECT_EQ(made[0]->GetGeomType(), KXGeomItem::Plane);
  EXPECT_EQ(made[1]->GetGeomType(), KXGeomItem::Line2D);
  EXPECT_EQ(made[4]->GetGeomType(), KXGeomItem::Line2D);

  KXTList<R<KXTop1Item>> faces = solid->GetFaces();
  ASSERT_EQ(faces.count, 6);
  EXPECT_EQ(faces[0].Get(), face.Get());
  EXPECT_EQ(faces[1]->GetTopTag(), top0 + 9);  // the copy, registered after its borders
  KXTList<R<KXTop1Item>> edges;
  solid->GetEdges(edges);
  EXPECT_EQ(edges.count, 12);
  int verticals = 0;
  for (R<KXTop1Item> const& e : edges) {
    if (e->GetTopTag() < top0 + 10) continue;
    ++verticals;
    // One vertical line on each neighbouring lateral plane.
    KXTop1Edge& edge = e->_As<KXTop1Edge>();
    ASSERT_EQ(edge.GetNbCurvesRep(), 2);
    short o = 0;
    R<KXGeomItem> a(edge.GetCurveRep(0, o).Get()), b(edge.GetCurveRep(1, o).Get());
    EXPECT_NE(a->GetSupportItem(), b->GetSupportItem());
  }
  EXPECT_EQ(verticals, 4);
  ExpectValid(f, solid);
  EXPECT_TRUE(CountsMatchLinks(f));
  KXDBox box;
  solid->Get3DBox(box);
  EXPECT_NEAR(box.max.z - box.min.z, 2.5, 1e-4);

  // Everything is contained: a second extrusion is refused.
  EXPECT_EQ(face->GetContainerItem(), solid.Get());
  KXError::GetLastError().Clear();
  EXPECT_EQ(f.CreateSolid_ExtrudeFace(face, 1).Get(), nullptr);
  EXPECT_TRUE(KXTest::HasErrorKey("CreateSolid_ExtrudeFace.FaceToExtrudeIsInSolid"));
  // Deleting the solid removes all of it but the default plane.
  ASSERT_EQ(f.DelTopology(R<KXTop1Item>(solid.Get())), 0);
  EXPECT_EQ(CountTop(f), 0);
  EXPECT_EQ(CountGeom(f), 1);
}

TEST(KXGMFactoryExtrudeTest, FootprintTypes) {
  KXGMFactory f;
  R<KXTop1Face> face = Rectangle(f, 4, 3);
  face->AddType(KXTypeBottom, 1);
  R<KXTop1Edge> wallEdge;
  short sense = 0;
  face->GetExternalLoop()->GetTopEdge(1, wallEdge, sense);
  wallEdge->AddType(KXTypeWall, 0);
  wallEdge->AddPolSide(u"side1", 1);
  R<KXTop1Solid> solid = f.CreateSolid_ExtrudeFace(face, 2);
  ASSERT_NE(solid.Get(), nullptr);
  KXTList<R<KXTop1Item>> faces = solid->GetFaces();
  KXTop1Item* top = faces[1].Get();
  KXTList<R<KXTop1Item>> topBelow;
  top->GetTopBordersLevel(3, topBelow, 0);
  topBelow.Add(faces[1]);
  for (R<KXTop1Item> const& t : topBelow) {
    EXPECT_TRUE(t->HasType(KXTypeTop)) << KXTest::Utf8(t->GetDescription2());
    EXPECT_FALSE(t->HasType(KXTypeBottom));
    EXPECT_TRUE(t->HasType(KXTypeHorizontal));
  }
  KXTList<R<KXTop1Item>> bottomBelow;
  face->GetTopBordersLevel(3, bottomBelow, 0);
  for (R<KXTop1Item> const& t : bottomBelow) {
    EXPECT_TRUE(t->HasType(KXTypeBottom));
    EXPECT_TRUE(t->HasType(KXTypeHorizontal));
  }
  int walls = 0;
  for (int i = 2; i < faces.count; ++i) {
    KXTop1Item* side = faces[i].Get();
    EXPECT_TRUE(side->HasType(KXTypeVertical));
    EXPECT_FALSE(side->HasType(KXTypeBottom));
    if (!side->HasType(KXTypeWall)) continue;
    ++walls;
    EXPECT_TRUE(side->HasPolSide(u"side1"));
    KXTList<R<KXTop1Item>> below;
    side->GetTopBordersLevel(3, below, 0);
    EXPECT_EQ(below.count, 1 + 4 + 4);
    for (R<KXTop1Item> const& t : below) EXPECT_TRUE(t->HasType(KXTypeWall));
  }
  EXPECT_EQ(walls, 1);
  KXTList<R<KXTop1Item>> edges;
  solid->GetEdges(edges);
  int vertical = 0;
  for (R<KXTop1Item> const& e : edges) vertical += e->HasType(KXTypeVertical);
  EXPECT_EQ(vertical, 4);
  ExpectValid(f, solid);
}

TEST(KXGMFactoryExtrudeTest, FaceWithAHoleAndDisc) {
  KXGMFactory f;
  KXTList<R<KXTop1Wire>> holes;
  holes.Add(Ring(f, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}));  // clockwise
  R<KXTop1Face> face = f.CreateFace_FromWires(Ring(f, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}), holes);
  ASSERT_NE(face.Get(), nullptr);
  EXPECT_EQ(face->IsValid(0), 0) << KXTest::ErrorKeys();
  R<KXTop1Solid> solid = f.CreateSolid_ExtrudeFace(face, 1);
  ASSERT_NE(solid.Get(), nullptr);
  KXTList<R<KXTop1Item>> faces = solid->GetFaces();
  ASSERT_EQ(faces.count, 10);
  // The hole's sides come last; their normals point into the hole.
  for (int i = 6; i < 10; ++i) {
    KXTop1Face& side = faces[i]->_As<KXTop1Face>();
    R<KXGeomSurf> s;
    short sense = 0;
    side.GetSurfRep(s, sense);
    KXDPoint3 centre, point;
    KXDVector3 normal, unused;
    side.Project(KXDPoint3(1.5, 1.5, 0.5), centre, unused);
    s->GetDerivative(0, 0, point, normal, nullptr);
    normal = normal * static_cast<double>(sense);
    EXPECT_GT(normal.Dot(KXDPoint3(1.5, 1.5, 0.5) - centre), 0) << i;
  }
  ExpectValid(f, solid);

  // A disc: two half circles, two lateral cylinders.
  R<KXTop1Wire> circle = f.CreateWire_FromCircle2D(KXDCircle(2, KXDPoint2(10, 0)), nullptr);
  R<KXTop1Face> disc = f.CreateFace_FromWires(circle, KXTList<R<KXTop1Wire>>());
  R<KXTop1Solid> cylinder = f.CreateSolid_ExtrudeFace(disc, 3);
  ASSERT_NE(cylinder.Get(), nullptr);
  faces = cylinder->GetFaces();
  ASSERT_EQ(faces.count, 4);
  std::set<KXGeomItem*> surfaces;
  for (int i = 2; i < 4; ++i) {
    R<KXGeomSurf> s;
    short sense = 0;
    faces[i]->_As<KXTop1Face>().GetSurfRep(s, sense);
    EXPECT_EQ(s->GetGeomType(), KXGeomItem::BSplineSurf_Cylinder);
    surfaces.insert(s.Get());
  }
  EXPECT_EQ(surfaces.size(), 2u);
  KXTList<R<KXTop1Item>> edges;
  cylinder->GetEdges(edges);
  int verticals = 0;
  for (R<KXTop1Item> const& e : edges) {
    KXTop1Edge& edge = e->_As<KXTop1Edge>();
    if (edge.GetNbCurvesRep() != 2) continue;
    short o = 0;
    R<KXGeomCurve> a = edge.GetCurveRep(0, o), b = edge.GetCurveRep(1, o);
    if (a->GetGeomType() != KXGeomItem::Line2D || a->GetSupportItem() == b->GetSupportItem()) continue;
    if (!surfaces.count(a->GetSupportItem()) || !surfaces.count(b->GetSupportItem())) continue;
    ++verticals;
  }
  EXPECT_EQ(verticals, 2);
  ExpectValid(f, cylinder);
  EXPECT_TRUE(CountsMatchLinks(f));

  // A round hole, walked clockwise: each half of its side covers its own
  // half turn of the cylinder's parameters, across the seam too.
  R<KXTop1Wire> round = f.CreateWire_FromCircle2D(KXDCircle(1, KXDPoint2(20, 2)), nullptr);
  round->InvertWire();
  KXTList<R<KXTop1Wire>> roundHoles;
  roundHoles.Add(round);
  R<KXTop1Face> plate = f.CreateFace_FromWires(Ring(f, {{17, -1}, {23, -1}, {23, 5}, {17, 5}}), roundHoles);
  EXPECT_EQ(plate->IsValid(0), 0) << KXTest::ErrorKeys();
  R<KXTop1Solid> pierced = f.CreateSolid_ExtrudeFace(plate, 1);
  ASSERT_NE(pierced.Get(), nullptr);
  faces = pierced->GetFaces();
  ASSERT_EQ(faces.count, 8);
  for (int i = 6; i < 8; ++i) {
    KXTop1Face& side = faces[i]->_As<KXTop1Face>();
    KXTList<KXDPoint2> corners;
    side.GetPoints2D(corners, 0, 0);
    ASSERT_EQ(corners.count, 4);
    double low = 1e9, high = -1e9;
    for (KXDPoint2 const& p : corners) {
      low = std::min(low, p.x);
      high = std::max(high, p.x);
    }
    EXPECT_NEAR(high - low, M_PI, 1e-5) << i;
  }
  ExpectValid(f, pierced);
}

TEST(KXGMFactoryExtrudeTest, EdgesOnOneCurveShareTheirLateralSurface) {
  KXGMFactory f;
  R<KXGeomSurf> plane(f.GetPlaneZ0());
  R<KXGeomLine2D> bottom = f.CreateLine2D(plane, KXDPoint2(0, 0), KXDPoint2(4, 0));
  R<KXGeomLine2D> right = f.CreateLine2D(plane, KXDPoint2(4, 0), KXDPoint2(4, 3));
  R<KXGeomLine2D> back = f.CreateLine2D(plane, KXDPoint2(4, 3), KXDPoint2(0, 3));
  R<KXGeomLine2D> left = f.CreateLine2D(plane, KXDPoint2(0, 3), KXDPoint2(0, 0));
  KXTList<R<KXGeomCurve2D>> curves;
  KXTList<double> starts, ends;
  auto add = [&](R<KXGeomLine2D> const& l, double a, double b) {
    curves.Add(R<KXGeomCurve2D>(l.Get()));
    starts.Add(a);
    ends.Add(b);
  };
  add(bottom, 0, 2);
  add(bottom, 2, 4);
  add(right, 0, 3);
  add(back, 0, 4);
  add(left, 0, 3);
  R<KXTop1Face> face = f.CreateFace_FromCurve2D(curves, starts, ends);
  ASSERT_NE(face.Get(), nullptr);
  R<KXTop1Solid> solid = f.CreateSolid_ExtrudeFace(face, 2);
  ASSERT_NE(solid.Get(), nullptr);
  KXTList<R<KXTop1Item>> faces = solid->GetFaces();
  ASSERT_EQ(faces.count, 7);
  std::set<KXGeomSurf*> lateral;
  for (int i = 2; i < faces.count; ++i) {
    R<KXGeomSurf> s;
    short sense = 0;
    faces[i]->_As<KXTop1Face>().GetSurfRep(s, sense);
    lateral.insert(s.Get());
  }
  EXPECT_EQ(lateral.size(), 4u);  // five edges, four lateral planes
  // The vertical edge at (2, 0) carries one line; the other four two.
  KXTList<R<KXTop1Item>> edges;
  solid->GetEdges(edges);
  int single = 0, twice = 0;
  for (R<KXTop1Item> const& e : edges) {
    R<KXTop1Vertex> a, b;
    e->_As<KXTop1Edge>().GetVertices(a, b, 1);
    KXDPoint3 pa, pb;
    a->Get3DPosition(0, pa);
    b->Get3DPosition(0, pb);
    if (std::fabs(pb.z - pa.z) < 1) continue;
    int const n = e->_As<KXTop1Edge>().GetNbCurvesRep();
    if (n == 1) {
      ++single;
      EXPECT_NEAR(pa.x, 2, 1e-9);
    }
    twice += n == 2;
  }
  EXPECT_EQ(single, 1);
  EXPECT_EQ(twice, 4);
  ExpectValid(f, solid);
}

TEST(KXGMFactoryExtrudeTest, RefusedInputsAndFailures) {
  KXGMFactory f;
  R<KXTop1Face> face = Rectangle(f, 4, 3);
  for (double h : {0.0, -1.0, 0.99e-5}) EXPECT_FAILS_WITH(f.CreateSolid_ExtrudeFace(face, h).Get() ? 0 : 1,
                                                        "CreateSolid_ExtrudeFace.InvalidInput");
  EXPECT_FAILS_WITH(f.CreateSolid_ExtrudeFace(nullptr, 1).Get() ? 0 : 1, "CreateSolid_ExtrudeFace.InvalidInput");
  KXTop1Face empty;
  EXPECT_FAILS_WITH(f.CreateSolid_ExtrudeFace(&empty, 1).Get() ? 0 : 1, "CreateSolid_ExtrudeFace.InvalidInput");

  // The third edge loses its 2D line for a 3D one: the extrusion fails in
  // its passes and leaves the face and the factory as they were.
  R<KXTop1Wire> wire = face->GetExternalLoop();
  R<KXTop1Edge> edge;
  short sense = 0;
  wire->GetTopEdge(2, edge, sense);
  short o = 0;
  R<KXGeomCurve> line2 = edge->GetCurveRep(0, o);
  edge->RemoveGeomRep(R<KXGeomItem>(line2.Get()));
  edge->AddCurveRep(R<KXGeomCurve>(f.CreateLine(KXDPoint3(4, 3, 0), KXDVector3(-1, 0, 0)).Get()), 1);
  auto snapshot = [&]() {
    std::vector<int> s;
    R<KXGeomSurf> surf;
    short fs = 0, ws = 0;
    face->GetSurfRep(surf, fs);
    wire->GetSurfSupport(surf, ws);
    s.push_back(fs);
    s.push_back(ws);
    KXTList<R<KXTop1Item>> below;
    face->GetTopBordersLevel(3, below, 0);
    for (R<KXTop1Item> const& t : below) {
      s.push_back(t->GetNbGeomRep());
      s.push_back(t->GetNbRef());
      s.push_back(t->GetContainerItem() != nullptr);
    }
    KXTList<short> senses;
    wire->GetTopEdgesOrient(senses);
    for (short x : senses) s.push_back(x);
    s.push_back(CountTop(f));
    s.push_back(CountGeom(f));
    return s;
  };
  std::vector<int> const before = snapshot();
  EXPECT_EQ(f.CreateSolid_ExtrudeFace(face, 2).Get(), nullptr);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(CountsMatchLinks(f));
  // Mended, it extrudes.
  edge->ClearGeomRep();
  edge->AddCurveRep(line2, o);
  EXPECT_NE(f.CreateSolid_ExtrudeFace(face, 2).Get(), nullptr);
  // The smallest height.
  EXPECT_NE(f.CreateSolid_ExtrudeFace(Rectangle(f, 1, 1), 1e-5).Get(), nullptr);
}

TEST(KXGMFactoryExtrudeTest, WiresAndCylinders) {
  KXGMFactory f;
  R<KXTop1Wire> wire = Ring(f, {{0, 0}, {0, 2}, {2, 2}, {2, 0}});  // clockwise: turned round
  EXPECT_EQ(f.CreateSolid_ExtrudeWire(wire, 0.09, nullptr).Get(), nullptr);
  R<KXTop1Solid> solid = f.CreateSolid_ExtrudeWire(wire, 1, nullptr);
  ASSERT_NE(solid.Get(), nullptr);
  EXPECT_EQ(solid->GetFaces().count, 6);
  ExpectValid(f, solid);

  KXDVector3 const z(0, 0, 1), x(1, 0, 0);
  double const a = 89.999 * M_PI / 180;
  KXDVector3 const skew(std::sin(a), 0, std::cos(a));
  struct Row {
    KXDPoint3 centre;
    KXDVector3 axis, reference;
    double from, to, radius;
    char const* key;
  };
  Row const rows[] = {
      {{0, 0, 0}, z, skew, 0, 1, 1, "CreateCylinder.InputVectorInvalid"},
      {{0, 0, 0}, z * 2.0, x, 0, 1, 1, "CreateCylinder.InputVectorInvalid"},
      {{0, 0, 0}, z, x, 0, 1, 0.05, "CreateCylinder.InputRadiusInvalid"},
      {{1.0000001e9, 0, 0}, z, x, 0, 1, 1, "CreateCylinder.InputCenterOutOfRange"},
      {{0, 0, 0}, z, x, 0, 0.09, 1, "CreateCylinder.InputLengthInvalid"},
      {{1e9, 0, 0}, z, x, 0, 1, 1, nullptr},
      {{0, 0, 0}, z, x, -1, 2, 0.5, nullptr},
  };
  for (Row const& r : rows) {
    KXError::GetLastError().Clear();
    R<KXTop1Solid> c = f.CreateCylinder(r.centre, r.axis, r.reference, r.from, r.to, r.radius);
    if (r.key) {
      EXPECT_EQ(c.Get(), nullptr) << r.key;
      EXPECT_TRUE(KXTest::HasErrorKey(r.key));
    } else {
      ASSERT_NE(c.Get(), nullptr) << KXTest::ErrorKeys();
      EXPECT_EQ(c->GetFaces().count, 4);
      KXTList<R<KXTop1Item>> vertices;
      c->GetVertices(vertices);
      ASSERT_EQ(vertices.count, 4);
      double low = 1e9, high = -1e9;
      for (R<KXTop1Item> const& v : vertices) {
        KXDPoint3 p;
        v->_As<KXTop1Vertex>().Get3DPosition(0, p);
        low = std::min(low, p.z);
        high = std::max(high, p.z);
      }
      EXPECT_NEAR(low, r.from, 1e-6);
      EXPECT_NEAR(high, r.to, 1e-6);
      ExpectValid(f, c);
    }
  }
}

}  // namespace
