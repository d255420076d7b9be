// The face: loops and edges by global index, 2D curves and boxes, plane
// tests, centre, point classification (winding and ray parity), ray hits,
// checks and description.

#include <gtest/gtest.h>

#include <cmath>

#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXTestTopology.h"

namespace {

using KXTest::Utf8;

KXTestTopology::Loop Points(std::initializer_list<KXDPoint2> points) {
  KXTestTopology::Loop loop;
  for (KXDPoint2 const& p : points) loop.Add(p);
  return loop;
}

KXGeomPlane* XYPlane(KXTestTopology& b, double z = 0) {
  return b.Plane(KXDPoint3(0, 0, z), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
}

KXTList<KXTestTopology::Loop> Loops(std::initializer_list<KXTestTopology::Loop> loops) {
  KXTList<KXTestTopology::Loop> out;
  for (KXTestTopology::Loop const& l : loops) out.Add(l);
  return out;
}

// What a classification answered: the code and, on the boundary, the item.
struct Answer {
  int code;
  KXTop1Item* item;
};

Answer Classify(KXTop1Face const& face, KXDPoint2 const& p, double tol = 0.01, int useBox = 1) {
  R<KXTop1Item> item;
  int code = face.IsInOutFace(p, item, tol, useBox, 0);
  return {code, item.Get()};
}

TEST(KXTop1FaceTest, ClassificationOfASquare) {
  KXTestTopology b;
  KXTop1Face* f = b.PlanarFace(XYPlane(b), Loops({Points({{0, 0}, {4, 0}, {4, 4}, {0, 4}})}));
  R<KXTop1Edge> e2;
  f->GetEdge(2, e2);
  struct Case {
    KXDPoint2 p;
    int code;
    KXTop1Item* item;
  };
  Case const cases[] = {
      {{2, 2}, 1, nullptr},
      {{5, 2}, -1, nullptr},
      {{-0.05, 2}, -1, nullptr},
      {{4, 4}, 0, f->GetVertex(0, 2).Get()},
      {{0.005, 0.005}, 0, f->GetVertex(0, 0).Get()},
      {{2, 4.005}, 0, e2.Get()},
      {{2, 3.995}, 0, e2.Get()},
      {{2, 3.98}, 1, nullptr},
  };
  for (Case const& c : cases) {
    Answer a = Classify(*f, c.p);
    EXPECT_EQ(a.code, c.code) << c.p.x << "," << c.p.y;
    if (c.code == 0) {
      EXPECT_EQ(a.item, c.item) << c.p.x << "," << c.p.y;
    }
  }
  // Outside the caller's box: rejected before any curve is computed.
  KXTList<R<KXGeomItem>> curves;
  KXTList<double> params;
  KXTList<short> orients;
  R<KXTop1Item> item;
  KXDBox box(KXDPoint3(0, 0, -1), KXDPoint3(1, 1, 1));
  EXPECT_EQ(f->IsInOutFace(KXDPoint2(2, 2), item, curves, params, orients, box, 0.01, 0), -1);
  EXPECT_EQ(curves.count, 0);
  box = KXDBox(KXDPoint3(-9, -9, 0.5), KXDPoint3(9, 9, 1));
  EXPECT_EQ(f->IsInOutFace(KXDPoint2(2, 2), item, curves, params, orients, box, 0.01, 0), -1) << "z = 0 outside";
  // A null curve in the cache.
  box = KXDBox(KXDPoint3(-9, -9, -1), KXDPoint3(9, 9, 1));
  EXPECT_EQ(f->IsInOutFace(KXDPoint2(2, 2), item, curves, params, orients, box, 0.01, 0), 1);
  EXPECT_EQ(curves.count, 4) << "the cache is filled";
  curves[1] = nullptr;
  EXPECT_EQ(f->IsInOutFace(KXDPoint2(2, 2), item, curves, params, orients, box, 0.01, 0), -999);
}

TEST(KXTop1FaceTest, ClassificationWithHolesAndCurves) {
  KXTestTopology b;
  KXTop1Face* f = b.PlanarFace(XYPlane(b), Loops({Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                                                  Points({{2, 2}, {2, 4}, {4, 4}, {4, 2}}),
                                                  Points({{6, 6}, {6, 8}, {8, 8}, {8, 6}})}));
  EXPECT_EQ(f->IsValid(1), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(Classify(*f, {3, 3}).code, -1);
  EXPECT_EQ(Classify(*f, {7, 7.5}).code, -1);
  EXPECT_EQ(Classify(*f, {5, 5}).code, 1);
  EXPECT_EQ(Classify(*f, {3, 9}).code, 1);
  EXPECT_EQ(Classify(*f, {11, 5}).code, -1);
  // On the second hole's second edge: global index 4 + 4 + 1.
  R<KXTop1Edge> e10;
  f->GetEdge(9, e10);
  Answer a = Classify(*f, {7, 8.004});
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.item, e10.Get());
  // External loop only: the holes count as inside.
  R<KXTop1Item> item;
  EXPECT_EQ(f->IsInOutFace(KXDPoint2(3, 3), item, 0.01, 1, 1), 1);

  // A disc bounded by one circle goes through the ray-parity test.
  KXGeomPlane* plane = XYPlane(b);
  KXGeomBSpline2D* circle = b.Own(new KXGeomBSpline2D());
  ASSERT_EQ(circle->CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2, plane), 0);
  double c0, c1;
  circle->GetLimits(c0, c1);
  KXTop1Vertex* seam = b.Vertex();
  seam->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(circle), c0)), 0);
  seam->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(circle), c1)), 0);
  KXTop1Edge* round = b.Edge(seam, seam);
  round->AddCurve2DRep(circle, 1);
  KXTop1Wire* loop = b.Own(new KXTop1Wire());
  loop->SetGeomSupport(plane, 1);
  loop->AddTopBorder(round, 1, 0);
  KXTop1Face* disc = b.Own(new KXTop1Face());
  disc->SetSurfRep(plane, 1);
  disc->SetExternalLoop(loop);
  KXTList<R<KXGeomItem>> curves;
  KXTList<double> params;
  KXTList<short> orients;
  disc->GetGeomCurves2DInfo(curves, params, orients, 0);
  ASSERT_EQ(curves.count, 1);
  EXPECT_EQ(params[0], c0);
  EXPECT_EQ(params[1], c1);
  EXPECT_EQ(Classify(*disc, {0.5, 0.3}).code, 1);
  EXPECT_EQ(Classify(*disc, {1.9, 1.9}).code, -1);
  a = Classify(*disc, {1.999, 0});
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.item, round);
}

TEST(KXTop1FaceTest, FacesWithoutLoops) {
  KXTestTopology b;
  KXTop1Face* f = b.Own(new KXTop1Face());
  f->SetSurfRep(XYPlane(b), 1);
  KXError::GetLastError().Clear();
  EXPECT_EQ(Classify(*f, {0, 0}, 0.01, 1).code, -1);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0) << "rejected by its empty box";
  EXPECT_EQ(Classify(*f, {0, 0}, 0.01, 0).code, -1);
  EXPECT_TRUE(KXTest::HasErrorKey("IsInOutFace.NoVertexPoint"));

  KXTop1Face empty;
  empty.SetTopTag(12);
  EXPECT_EQ(Utf8(empty.GetDescription2()), " [ Face_12 : Loop-> NULL  , #0 IntLoop ] ");
  KXTList<R<KXTop1Item>> wires;
  wires.Add(b.LoopWire(XYPlane(b), Points({{0, 0}, {1, 0}, {0, 1}})));
  empty.SetInternalLoops(wires);
  EXPECT_EQ(empty.GetNbTopBorder(), 0);
  KXDPoint3 centre;
  KXDVector3 normal;
  empty.SetSurfRep(XYPlane(b), 1);
  EXPECT_FAILS_WITH(empty.GetCenter(centre, normal), "GetCenter.NoTesselation");
  EXPECT_EQ(centre, KXDPoint3(-999, -999, -999));
}

TEST(KXTop1FaceTest, LoopsEdgesAndNeighbours) {
  KXTestTopology b;
  KXGeomPlane* plane = XYPlane(b);
  KXTop1Face* f = b.PlanarFace(plane, Loops({Points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}),
                                             Points({{1, 1}, {1, 2}, {2, 2}})}));
  EXPECT_EQ(Utf8(f->GetDescription2()),
            " [ Face_" + std::to_string(f->GetTopTag()) + " : +Plane_" + std::to_string(plane->GetGeomTag()) +
                " : Loop->Wire_" + std::to_string(f->GetTopBorderItem(0)->GetTopTag()) + " , #1 IntLoop ] ");
  KXTList<R<KXTop1Item>> edges;
  f->GetEdges(edges);
  EXPECT_EQ(edges.count, 7);
  f->GetExternalEdges(edges);
  EXPECT_EQ(edges.count, 4);
  KXTList<short> orients;
  edges.RemoveAll();
  f->GetEdgesWithOrient(edges, orients);
  EXPECT_EQ(orients.count, 7);
  short o = 0;
  R<KXTop1Edge> hole0 = f->GetEdge(1, 0, o);
  EXPECT_EQ(o, -1) << "loop orientation times edge orientation";
  EXPECT_EQ(f->GetEdgeOrient(hole0), 1);
  R<KXTop1Edge> e;
  f->GetEdge(4, e);
  EXPECT_EQ(e.Get(), hole0.Get());
  f->GetEdge(7, e);
  EXPECT_EQ(e.Get(), nullptr);
  R<KXTop1Edge> previous, next;
  f->GetNextPrevEdge(hole0, previous, next);
  EXPECT_EQ(static_cast<KXTop1Item*>(previous.Get()), f->GetTopBorderItem(1)->GetTopBorderItem(2));
  EXPECT_EQ(static_cast<KXTop1Item*>(next.Get()), f->GetTopBorderItem(1)->GetTopBorderItem(1));
  KXTop1Edge stray;
  f->GetNextPrevEdge(&stray, previous, next);
  EXPECT_EQ(previous.Get(), nullptr);
  EXPECT_EQ(next.Get(), nullptr);
  EXPECT_EQ(f->GetEdgeOrient(&stray), 0);
  EXPECT_EQ(f->GetVertex(0, 4).Get(), f->GetVertex(0, 0).Get());
  EXPECT_EQ(f->GetVertex(5, 0).Get(), nullptr);
  KXDVector2 in, out;
  EXPECT_EQ(f->GetVertexDirection(f->GetVertex(1, 1), in, out), 0);
  EXPECT_NEAR(in.y, 1, 1e-12);
  EXPECT_NEAR(out.x, 1, 1e-12);

  // A one-edge loop is its own neighbour.
  KXTop1Wire* one = b.Own(new KXTop1Wire());
  KXTop1Edge* only = b.Edge(b.Vertex(), b.Vertex());
  one->AddTopBorder(only, 1, 0);
  KXTop1Face* g = b.Own(new KXTop1Face());
  g->SetExternalLoop(one);
  g->GetNextPrevEdge(only, previous, next);
  EXPECT_EQ(previous.Get(), only);
  EXPECT_EQ(next.Get(), only);

  // The external loop keeps its orientation when replaced.
  g->InvertBorders();
  g->SetExternalLoop(b.Own(new KXTop1Wire()));
  EXPECT_EQ(g->GetTopBorderOrient(0), -1);
  EXPECT_EQ(one->GetNbRef(), 0);
  KXTList<R<KXTop1Item>> holes;
  holes.Add(one);
  g->SetInternalLoops(holes);
  EXPECT_EQ(g->GetNbTopBorder(), 2);
  EXPECT_EQ(g->GetTopBorderOrient(1), -1);
  EXPECT_EQ(g->GetInternalLoop(0).Get(), one);
  EXPECT_EQ(g->GetInternalLoop(1).Get(), nullptr);

  // Points of the external loop, and of a loop whose first curve is no line.
  KXTList<KXDPoint2> points;
  f->GetPoints2D(points, 0, 0);
  ASSERT_EQ(points.count, 4);
  EXPECT_EQ(points[2], KXDPoint2(4, 4));
  f->GetPoints2D(points, 0, 1);
  EXPECT_EQ(points.count, 0) << "lines only asks for a face without holes";
}

// A face whose parallel lists were damaged.
class KXDamagedFace : public KXTop1Face {
 public:
  void DropBorderOrient() { _borderOrients.Remove(_borderOrients.count - 1); }
};

TEST(KXTop1FaceTest, CurvesAndBoxes) {
  KXTestTopology b;
  KXGeomPlane* plane = b.Plane(KXDPoint3(0, 0, 2), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTop1Face* f = b.PlanarFace(plane, Loops({Points({{0, 0}, {4, 0}, {4, 3}}), Points({{1, 0.5}, {3, 1}, {3, 0.5}})}));
  KXTList<R<KXGeomItem>> curves;
  KXTList<double> params;
  KXTList<short> orients;
  f->GetGeomCurves2DInfo(curves, params, orients, 0);
  EXPECT_EQ(curves.count, 6);
  EXPECT_EQ(orients[0], 1);
  EXPECT_EQ(orients[3], -1);
  f->GetGeomCurves2DInfo(curves, params, orients, 1);
  EXPECT_EQ(curves.count, 3);
  KXDBox box2D;
  f->ComputeBox2D(box2D);
  EXPECT_NEAR(box2D.min.x, -0.1, 1e-7);
  EXPECT_NEAR(box2D.max.y, 3.1, 1e-7);
  KXDBox box;
  f->Get3DBox(box);
  EXPECT_NEAR(box.max.x, 4.1, 1e-7);
  EXPECT_NEAR(box.min.z, 2, 1e-12);
  f->Get3DVerticesBox(box);
  EXPECT_EQ(box.min, KXDPoint3(0, 0, 2));
  EXPECT_EQ(box.max, KXDPoint3(4, 3, 2));
  KXTop1Item& item = *f;
  item.Get3DBox(box);
  EXPECT_NEAR(box.max.x, 4.1, 1e-7);

  KXDamagedFace damaged;
  damaged.SetSurfRep(plane, 1);
  damaged.SetExternalLoop(&f->GetTopBorderItem(0)->_As<KXTop1Wire>());
  damaged.AddInternalLoop(&f->GetTopBorderItem(1)->_As<KXTop1Wire>());
  damaged.DropBorderOrient();
  damaged.GetGeomCurves2DInfo(curves, params, orients, 0);
  EXPECT_EQ(curves.count, 0);
  EXPECT_EQ(params.count, 0);
  damaged.ClearTopBorder();
}

TEST(KXTop1FaceTest, PlaneTests) {
  struct Case {
    double height;
    KXDVector3 normal;
    short orientation;
    int z0;
    int horizontal;
  };
  Case const cases[] = {
      {0.05, {0, 0, 1}, 1, 1, 1},    {0.1, {0, 0, 1}, 1, 0, 1},   {0.0, {0, 0, -1}, 1, 1, -1},
      {0.0, {0, 0, -1}, -1, -1, 1},  {0.0, {0, 1, 0}, 1, 0, 0},   {-0.05, {0, 0, 1}, -1, -1, -1},
  };
  for (Case const& c : cases) {
    KXTestTopology b;
    KXTop1Face* f = b.Own(new KXTop1Face());
    f->SetSurfRep(b.Plane(KXDPoint3(0, 0, c.height), c.normal, KXDVector3(1, 0, 0)), c.orientation);
    EXPECT_EQ(f->IsOnPlaneZ0(), c.z0) << c.height;
    double h = 0;
    EXPECT_EQ(f->IsOnHorizontalPlane(h), c.horizontal) << c.height;
    EXPECT_EQ(h, c.height);
    KXDPoint3 origin;
    KXDVector3 normal;
    EXPECT_TRUE(f->IsOnPlaneInfo(origin, normal));
    EXPECT_EQ(normal, c.normal * c.orientation);
  }
  KXTop1Face bare;
  double h = 0;
  EXPECT_EQ(bare.IsOnHorizontalPlane(h), 0);
  EXPECT_EQ(h, -999);
  KXDPoint3 origin(5, 5, 5);
  KXDVector3 normal;
  EXPECT_FALSE(bare.IsOnPlaneInfo(origin, normal));
  EXPECT_EQ(origin, KXDPoint3(5, 5, 5));
}

TEST(KXTop1FaceTest, CentreOfTheTessellationAndProjection) {
  KXTestTopology b;
  KXGeomPlane* plane = XYPlane(b, 1);
  KXTop1Face* f = b.PlanarFace(plane, Loops({Points({{0, 0}, {4, 0}, {4, 2}, {0, 2}})}));
  f->SetSurfRep(plane, -1);
  R<KX3DGeometryModel> model;
  f->GetTesselationModel(model);
  for (KXDPoint3 p : {KXDPoint3(0, 0, 1), KXDPoint3(4, 0, 1), KXDPoint3(4, 2, 1), KXDPoint3(0, 2, 1)})
    model->AddVertex(p.x, p.y, p.z);
  for (int i : {0, 1, 2, 0, 2, 3}) model->indices.Add(i);
  model->triangleCount = 2;
  KXDPoint3 centre;
  KXDVector3 normal;
  ASSERT_EQ(f->GetCenter(centre, normal), 0);
  EXPECT_NEAR(centre.x, 2, 1e-12);
  EXPECT_NEAR(centre.y, 1, 1e-12);
  EXPECT_EQ(normal, KXDVector3(0, 0, 1)) << "the surface's own normal";
  KXDPoint3 projected;
  f->Project(KXDPoint3(3, 1, 7), projected, normal);
  EXPECT_EQ(projected, KXDPoint3(3, 1, 1));
  EXPECT_EQ(normal, KXDVector3(0, 0, -1));

  // Triangles without area: no centre.
  model->Reset();
  model->AddVertex(0, 0, 1);
  for (int i : {0, 0, 0}) model->indices.Add(i);
  model->triangleCount = 1;
  EXPECT_FAILS_WITH(f->GetCenter(centre, normal), "GetCenter.NoTesselation");
  EXPECT_EQ(centre, KXDPoint3(-999, -999, -999));
  KXTop1Face bare;
  bare.GetTesselationModel(model);
  EXPECT_FAILS_WITH(bare.GetCenter(centre, normal), "GetCenter.NoSurface");
}

TEST(KXTop1FaceTest, NearestRayHitWhateverTheOrderOfTheFaces) {
  KXTestTopology b;
  KXTop1Solid* prism = b.Prism(Points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), 0, 3);
  KXTList<R<KXTop1Item>> faces;
  prism->GetFaces(faces);
  for (int order : {1, -1}) {
    for (int frontOnly : {0, 1}) {
      double distance = 1e9;
      KXDPoint3 hit;
      KXDVector3 normal;
      int hits = 0;
      for (int k = 0; k < faces.count; ++k) {
        KXTop1Face& f = faces[order == 1 ? k : faces.count - 1 - k]->_As<KXTop1Face>();
        hits += f.IntersectRay(KXDPoint3(1, 1, -5), KXDVector3(0, 0, 1), hit, distance, normal, frontOnly);
      }
      EXPECT_GE(hits, 1);
      EXPECT_NEAR(distance, 5, 1e-9);
      EXPECT_NEAR(hit.z, 0, 1e-9);
      EXPECT_EQ(normal, KXDVector3(0, 0, -1));
    }
  }
  // From inside, the top is hit from behind: ignored with frontOnly.
  KXTop1Face& top = faces[1]->_As<KXTop1Face>();
  double distance = 1e9;
  KXDPoint3 hit;
  KXDVector3 normal;
  EXPECT_FALSE(top.IntersectRay(KXDPoint3(1, 1, 1), KXDVector3(0, 0, 1), hit, distance, normal, 1));
  EXPECT_EQ(distance, 1e9);
  EXPECT_TRUE(top.IntersectRay(KXDPoint3(1, 1, 1), KXDVector3(0, 0, 1), hit, distance, normal, 0));
  EXPECT_NEAR(distance, 2, 1e-9);
  // Outside the face: no hit.
  distance = 1e9;
  EXPECT_FALSE(top.IntersectRay(KXDPoint3(5, 1, 1), KXDVector3(0, 0, 1), hit, distance, normal, 0));
}

TEST(KXTop1FaceTest, Checks) {
  KXTestTopology b;
  KXGeomPlane* plane = XYPlane(b);
  KXTop1Face* open = b.Own(new KXTop1Face());
  open->SetSurfRep(plane, 1);
  KXTop1Wire* chain = b.LoopWire(plane, Points({{0, 0}, {1, 0}, {1, 1}}));
  KXTList<R<KXTop1Item>> edges;
  KXTList<short> orients;
  chain->GetTopEdges(edges);
  chain->GetTopEdgesOrient(orients);
  edges.Remove(2);
  orients.Remove(2);
  chain->SetTopBorder(edges, orients);
  open->SetExternalLoop(chain);
  EXPECT_FAILS_WITH(open->IsValid(0), "IsValid.FaceHaveOpenedWires");
  EXPECT_EQ(Utf8(KXError::GetLastError()[0].arguments[0]), Utf8(open->GetDescription2()));

  // Two holes turning the wrong way.
  KXTop1Face* f = b.PlanarFace(plane, Loops({Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                                             Points({{1, 1}, {2, 1}, {2, 2}}), Points({{5, 5}, {6, 5}, {6, 6}})}));
  EXPECT_FAILS_WITH(f->IsValid(1), "IsValid.InternalWireInverted");
  EXPECT_EQ(KXTest::ErrorKeys(), "IsValid.InternalWireInverted, IsValid.InternalWireInverted");
  // Inverting the whole face keeps its loops consistent with its sense.
  f->InvertFace();
  EXPECT_FAILS_WITH(f->IsValid(1), "IsValid.InternalWireInverted");
  EXPECT_EQ(KXTest::ErrorKeys(), "IsValid.InternalWireInverted, IsValid.InternalWireInverted");
  KXTop1Face* clockwise = b.PlanarFace(plane, Loops({Points({{0, 0}, {0, 1}, {1, 1}, {1, 0}})}));
  EXPECT_FAILS_WITH(clockwise->IsValid(0), "IsValid.ExternalWireInverted");

  KXTop1Face* noSurface = b.Own(new KXTop1Face());
  noSurface->SetExternalLoop(chain);
  EXPECT_FAILS_WITH(noSurface->IsValid(1), "IsValid.NoSurfaceRep");
  KXTop1Face* noLoop = b.Own(new KXTop1Face());
  noLoop->SetSurfRep(plane, 1);
  EXPECT_FAILS_WITH(noLoop->IsValid(1), "IsValidBorders.NoBorder");
  KXTop1Face* other = b.PlanarFace(XYPlane(b), Loops({Points({{0, 0}, {1, 0}, {1, 1}})}));
  other->SetSurfRep(plane, 1);
  EXPECT_FAILS_WITH(other->IsValid(0), "IsValid.FaceAndWiresHaveDifferentsSurfaces");
  EXPECT_EQ(b.PlanarFace(plane, Loops({Points({{0, 0}, {1, 0}, {1, 1}})}))->IsValid(0), 0);
}

}  // namespace

namespace {

// A face on a cylinder of radius 1 about z from height 0 to 2: the angles
// 0.5 to 2.5 and the heights 0.5 to 1.5 (v from 0.25 to 0.75).
TEST(KXTop1FaceTest, FacesOnACylinder) {
  KXTestTopology b;
  KXGeomBSplineSurf* cylinder = b.Own(new KXGeomBSplineSurf());
  ASSERT_EQ(cylinder->CreateCylinder(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0), KXDVector3(0, 1, 0), 1, 0, 2), 0);
  KXTop1Face* f = b.PlanarFace(cylinder, Loops({Points({{0.5, 0.25}, {2.5, 0.25}, {2.5, 0.75}, {0.5, 0.75}})}));
  EXPECT_EQ(f->IsValid(1), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(Classify(*f, {1.5, 0.5}).code, 1);
  EXPECT_EQ(Classify(*f, {3, 0.5}).code, -1);
  EXPECT_EQ(f->IsOnPlaneZ0(), 0);

  struct Case {
    KXDPoint3 origin;
    KXDVector3 direction;
    int frontOnly;
    bool hit;
    double distance;
    double normalY;
  };
  // Towards -y from y = 5 the ray meets the face at angle pi/2 from outside;
  // from y = -5 it first meets the cylinder where the face is not, then the
  // face from inside.
  Case const cases[] = {
      {{0, 5, 1}, {0, -1, 0}, 1, true, 4, 1},
      {{0, -5, 1}, {0, 1, 0}, 1, false, 0, 0},
      {{0, -5, 1}, {0, 1, 0}, 0, true, 6, 1},
      {{0, 5, 1.8}, {0, -1, 0}, 0, false, 0, 0},
  };
  for (Case const& c : cases) {
    double distance = 1e9;
    KXDPoint3 hit;
    KXDVector3 normal;
    EXPECT_EQ(f->IntersectRay(c.origin, c.direction, hit, distance, normal, c.frontOnly), c.hit) << c.origin.y;
    if (!c.hit) continue;
    EXPECT_NEAR(distance, c.distance, 0.01);
    EXPECT_NEAR(normal.y, c.normalY, 0.01);
    EXPECT_NEAR(hit.z, 1, 1e-9);
  }
}

}  // namespace
