// The building stage of the solid boolean on small fixtures: a point
// against a lone wire, the inner-wire query of the tracing, and the check
// every result solid must pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "KXError.h"
#include "KXGMBooleanOpe.h"
#include "KXGMFactory.h"
#include "KXGeomPlane.h"
#include "KXTestErrors.h"
#include "KXTop1Shell.h"
#include "KXTop1Wire.h"

namespace {
namespace bool3d_build {

R<KXTop1Wire> Square(KXGMFactory& f, double x0, double y0, double x1, double y1, bool counterClockwise,
                     R<KXGeomSurf> const& plane) {
  KXTList<KXDPoint2> points;
  for (KXDPoint2 p : {KXDPoint2(x0, y0), KXDPoint2(x1, y0), KXDPoint2(x1, y1), KXDPoint2(x0, y1), KXDPoint2(x0, y0)})
    points.Add(p);
  if (!counterClockwise) points.ReverseOrder();
  return f.CreateWire_From2DPoints(points, plane, 0);
}

// A prism over a square, with a square hole when hole is set.
R<KXTop1Solid> Slab(KXGMFactory& f, double x0, double y0, double x1, double y1, double z0, double z1,
                    double const* hole = nullptr) {
  R<KXGeomSurf> plane(f.CreatePlaneFloor(z0, 1).Get());
  KXTList<R<KXTop1Wire>> inners;
  if (hole) inners.Add(Square(f, hole[0], hole[1], hole[2], hole[3], false, plane));
  R<KXTop1Face> face = f.CreateFace_FromWires(Square(f, x0, y0, x1, y1, true, plane), inners);
  return f.CreateSolid_ExtrudeFace(face, z1 - z0);
}

TEST(KXGMBooleanOpeBuildTest, PointsAgainstALoneWire) {
  KXGMFactory f;
  R<KXTop1Solid> a = Slab(f, 0, 0, 10, 10, 0, 10), b = Slab(f, 5, 5, 15, 15, 0, 10);
  KXGMBooleanOpe ope(&f, a, b, KXGMBooleanOpe::BOOL_UNION, 0);
  R<KXGeomSurf> plane(f.CreatePlaneFloor(50, 1).Get());
  struct Case {
    KXDPoint2 point;
    int answer;
    int onDimension;  // of the item reported on the wire, -1 for none
  };
  Case const cases[] = {
      {KXDPoint2(5, 5), 1, -1},     {KXDPoint2(15, 5), -1, -1},  {KXDPoint2(-0.2, 5), -1, -1},
      {KXDPoint2(5, 0.05), 0, 1},   {KXDPoint2(10.05, 5), 0, 1}, {KXDPoint2(0.05, 0.05), 0, 0},
      {KXDPoint2(10, 10), 0, 0},
  };
  // Either way round, the wire encloses the same points.
  for (bool counterClockwise : {true, false}) {
    R<KXTop1Wire> wire = Square(f, 0, 0, 10, 10, counterClockwise, plane);
    ASSERT_NE(wire.Get(), nullptr);
    for (Case const& c : cases) {
      SCOPED_TRACE(testing::Message() << counterClockwise << " " << c.point.x << " " << c.point.y);
      R<KXTop1Item> on;
      EXPECT_EQ(ope.ClassifyInWire(c.point, wire, on, 0.1), c.answer);
      EXPECT_EQ(on.Get() ? on->GetTopDimension() : -1, c.onDimension);
    }
    // The wire is only lent: it keeps its use count.
    EXPECT_EQ(wire->GetNbRef(), 0);
  }
}

TEST(KXGMBooleanOpeBuildTest, PiecesOfAHoleLieOnAnInnerWire) {
  // A box across a corner of a slab's square hole: the pieces cut from the
  // hole's edges run along an inner wire of the slab's top and bottom faces,
  // and along the outer wire of the hole's side faces.
  KXGMFactory f;
  double const hole[4] = {40, 40, 60, 60};
  R<KXTop1Solid> slab = Slab(f, 0, 0, 100, 100, 0, 20, hole), box = Slab(f, 50, 50, 70, 70, -10, 30);
  KXGMBooleanOpe ope(&f, slab, box, KXGMBooleanOpe::BOOL_DIFF, 0);
  ope.SetRun2D(0);
  ASSERT_EQ(ope.Run(), 0) << KXTest::ErrorKeys();
  int checked = 0;
  for (KXGMBooleanOpe::KXGMTentativeEdge const& c : ope.GetTentativeEdges()) {
    if (!c.edge.Get() || c.info.firstType != KXGMBooleanOpe::ON_EDGE || !c.info.firstItem.Get()) continue;
    KXDPoint3 p, q;
    c.edge->Get3DPosition(0, p, 0);
    c.edge->Get3DPosition(1, q, 0);
    bool const alongHole = p.z == q.z && p.x >= 39.9 && p.x <= 60.1 && p.y >= 39.9 && p.y <= 60.1 &&
                           q.x >= 39.9 && q.x <= 60.1 && q.y >= 39.9 && q.y <= 60.1;
    if (!alongHole) continue;
    for (int k = 0; k < 2; ++k) {
      R<KXGeomSurf> surface;
      c.edge->GetSurfOn(k, surface);
      ASSERT_NE(surface.Get(), nullptr);
      ASSERT_EQ(surface->GetGeomType(), KXGeomItem::Plane);
      KXDPoint3 origin;
      KXDVector3 normal;
      surface->_As<KXGeomPlane>().GetInfo(origin, normal);
      bool const horizontal = std::fabs(normal.z) > 0.5;
      EXPECT_EQ(ope.IsOnInternalWire(c.edge, 1, surface), horizontal ? 1 : 0);
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
  ASSERT_EQ(ope.GetResults().count, 1);
  EXPECT_EQ(KXGMBooleanOpe::CheckSolidShells(ope.GetResult()->_As<KXTop1Solid>()), 0);
}

TEST(KXGMBooleanOpeBuildTest, ResultSolidsMustBeClosedAndConsistentlyOriented) {
  KXGMFactory f;
  EXPECT_EQ(KXGMBooleanOpe::CheckSolidShells(*Slab(f, 0, 0, 10, 10, 0, 10)), 0);
  // One face turned over: its edges are run twice the same way.
  R<KXTop1Solid> turned = Slab(f, 0, 0, 10, 10, 0, 10);
  turned->GetFaces()[0]->_As<KXTop1Face>().InvertFace();
  EXPECT_EQ(KXGMBooleanOpe::CheckSolidShells(*turned), 1);
  // A face missing: the shell is open.
  KXTList<R<KXTop1Item>> faces = Slab(f, 0, 0, 10, 10, 0, 10)->GetFaces();
  KXTList<R<KXTop1Face>> five;
  for (int i = 1; i < faces.count; ++i) five.Add(R<KXTop1Face>(&faces[i]->_As<KXTop1Face>()));
  R<KXTop1Solid> open = f.CreateSolid_FromFaces(five);
  ASSERT_NE(open.Get(), nullptr);
  EXPECT_EQ(KXGMBooleanOpe::CheckSolidShells(*open), 1);
  // No shell at all.
  KXTop1Solid empty;
  EXPECT_EQ(KXGMBooleanOpe::CheckSolidShells(empty), 1);
}

}  // namespace bool3d_build
}  // namespace

namespace {
namespace bool3d_build {

// The number of items the run made (tag at or above start) that no result
// holds.
int StrayItems(KXGMFactory& f, int start, KXTList<R<KXTop1Item>> const& results) {
  KXTList<R<KXTop1Item>> reachable;
  for (R<KXTop1Item> const& r : results) {
    KXTList<R<KXGeomItem>> geometry;
    r->GetAllGeomAndTop(geometry, reachable);
    reachable.Add(r);
  }
  KXTList<R<KXTop1Item>> made;
  f.GetTopItemListFromTo(start, -1, made, -1);
  int stray = 0;
  for (R<KXTop1Item> const& item : made) {
    bool found = false;
    for (R<KXTop1Item> const& r : reachable) found |= r.Get() == item.Get();
    stray += found ? 0 : 1;
  }
  return stray;
}

TEST(KXGMBooleanOpeBuildTest, WallsOfDifferentHeightsUnitedLeaveOnlyTheResult) {
  // The level's walls united with the remove-input option: the walls are
  // gone, and every item the run made and kept belongs to the result.
  KXGMFactory f;
  R<KXTop1Solid> w1 = Slab(f, 0, 0, 400, 20, 0, 250), w2 = Slab(f, 190, 0, 210, 300, 0, 300),
                 w3 = Slab(f, 0, 280, 400, 300, 0, 200);
  int const start = f.GetNewTopTag();
  KXTList<R<KXTop1Item>> tools;
  tools.Add(R<KXTop1Item>(w2.Get()));
  tools.Add(R<KXTop1Item>(w3.Get()));
  KXGMBooleanOpe ope(&f, w1, tools, KXGMBooleanOpe::BOOL_UNION, 1);
  ASSERT_EQ(ope.Run(), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(ope.GetResults().count, 1);
  for (R<KXTop1Solid> const& w : {w1, w2, w3}) EXPECT_EQ(w.Get(), nullptr);
  EXPECT_EQ(KXGMBooleanOpe::CheckSolidShells(ope.GetResult()->_As<KXTop1Solid>()), 0);
  EXPECT_EQ(StrayItems(f, start, ope.GetResults()), 0);
}

TEST(KXGMBooleanOpeBuildTest, BoxesTouchingAlongAnEdgeAreHandedOutUnchanged) {
  // The edges the intersection made along the common edge are dropped with
  // everything else the run made.
  struct Case {
    int type;
    int results;
  };
  Case const cases[] = {{KXGMBooleanOpe::BOOL_UNION, 2}, {KXGMBooleanOpe::BOOL_DIFF, 1}, {KXGMBooleanOpe::BOOL_INTER, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    KXGMFactory f;
    R<KXTop1Solid> a = Slab(f, 0, 0, 10, 10, 0, 10), b = Slab(f, 10, 0, 20, 10, 10, 20);
    int const start = f.GetNewTopTag();
    KXGMBooleanOpe ope(&f, a, b, c.type, 0);
    ope.SetRun2D(0);
    ASSERT_EQ(ope.Run(), 0) << KXTest::ErrorKeys();
    ASSERT_EQ(ope.GetResults().count, c.results);
    if (c.results) {
      EXPECT_EQ(ope.GetResults()[0].Get(), static_cast<KXTop1Item*>(a.Get()));
    }
    EXPECT_EQ(StrayItems(f, start, ope.GetResults()), 0);
  }
}

}  // namespace bool3d_build
}  // namespace

namespace {
namespace bool3d_build {

TEST(KXGMBooleanOpeBuildTest, ALoopInsideAHoleIsAFaceOfItsOwn) {
  // A ring cut out of a slab: on the slab's top, the ring's outer loop is a
  // hole of the slab's face, and the ring's inner loop, inside that hole,
  // bounds the island's own face.
  KXGMFactory f;
  double const inner[4] = {40, 40, 60, 60};
  R<KXTop1Solid> slab = Slab(f, 0, 0, 100, 100, 0, 20), ring = Slab(f, 20, 20, 80, 80, -10, 30, inner);
  KXGMBooleanOpe ope(&f, slab, ring, KXGMBooleanOpe::BOOL_DIFF, 0);
  ope.SetRun2D(0);
  ASSERT_EQ(ope.Run(), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(ope.GetResults().count, 2);
  std::vector<int> holesOnTop;
  for (R<KXTop1Face> const& face : ope.GetResultFaces()) {
    ASSERT_NE(face.Get(), nullptr);
    double height = 0;
    if (face->IsOnHorizontalPlane(height) && std::fabs(height - 20) < 1e-9)
      holesOnTop.push_back(face->GetNbTopBorder() - 1);
  }
  std::sort(holesOnTop.begin(), holesOnTop.end());
  EXPECT_EQ(holesOnTop, (std::vector<int>{0, 1}));
  // Every wire traced was used: two per surface loop, each in a face.
  for (KXGMBooleanOpe::KXGMResultWire const& w : ope.GetResultWires()) EXPECT_NE(w.wire.Get(), nullptr);
}

}  // namespace bool3d_build
}  // namespace
