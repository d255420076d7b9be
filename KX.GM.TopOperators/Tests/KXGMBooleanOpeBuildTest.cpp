// The building stage of the solid boolean on small fixtures: a point
// against a lone wire, the inner-wire query of the tracing, and the check
// every result solid must pass.

#include <gtest/gtest.h>

#include <cmath>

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
      EXPECT_EQ(ope.IsNotOnWire(c.point, wire, on, 0.1), c.answer);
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
