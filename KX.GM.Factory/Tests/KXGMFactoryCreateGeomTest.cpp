// Geometry creators: lines, planes, points, circles, B-spline curves and
// surfaces, each table row one creator and tolerance band.

#include <gtest/gtest.h>

#include <cmath>

#include "KXGMFactory.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPointOnCrv.h"
#include "KXTestErrors.h"

namespace {

/// Within 1e-9 of each other, both shown when not.
::testing::AssertionResult Near(KXDVector3 const& a, KXDVector3 const& b) {
  if ((a - b).GetLength() < 1e-9) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

TEST(KXGMFactoryCreateGeomTest, PlaneFromNormal) {
  struct Row {
    KXDVector3 normal;
    KXDVector3 xAxis;  // expected; zero: only checked perpendicular
  };
  Row const rows[] = {
      {{0, 0, 1}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, 1}}, {{0, 0, -3}, {-1, 0, 0}},
      {{1, 1, 1}, {0, 0, 0}},  {{-2, -2, -2}, {0, 0, 0}}, {{1, 2, 3}, {0, 0, 0}}, {{0, 1, 1}, {0, 0, 0}},
  };
  for (Row const& r : rows) {
    KXGMFactory f;
    KXError::GetLastError().Clear();
    R<KXGeomPlane> plane = f.CreatePlane(KXDPoint3(1, 2, 3), r.normal);
    ASSERT_NE(plane.Get(), nullptr) << r.normal.x << r.normal.y << r.normal.z << " " << KXTest::ErrorKeys();
    KXDPoint3 o;
    KXDVector3 n, x, y;
    plane->GetInfo(o, n, x, y);
    KXDVector3 unit = r.normal;
    unit.Normalize();
    EXPECT_TRUE(Near(n, unit));
    EXPECT_NEAR(n.Dot(x), 0, 1e-12);
    if (r.xAxis.GetSquareLength() > 0) {
      EXPECT_TRUE(Near(x, r.xAxis));
    }
    EXPECT_EQ(plane->IsValid(0), 0);
  }
  KXGMFactory f;
  EXPECT_FAILS_WITH(f.CreatePlane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 0)).Get() ? 0 : 1, "CreatePlane.InvalidInput");
}

TEST(KXGMFactoryCreateGeomTest, PlaneChecks) {
  KXGMFactory f;
  struct Row {
    KXDPoint3 origin;
    KXDVector3 normal, xAxis;
    char const* key;
  };
  Row const rows[] = {
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, nullptr},
      {{0, 0, 0}, {0, 0, 1e-2}, {5, 0, 0}, nullptr},
      {{3e9, 0, 0}, {0, 0, 1}, {1, 0, 0}, "CreatePlane.InvalidInput"},
      {{0, 0, 0}, {0, 0, 1e-6}, {1, 0, 0}, "CreatePlane.InvalidInput"},
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0.001}, "CreatePlane.InvalidAngleBetweenVectors"},
      // Short vectors 45 degrees apart: their raw dot product is tiny.
      {{0, 0, 0}, {0.003, 0, 0}, {0.003, 0.003, 0}, "CreatePlane.InvalidAngleBetweenVectors"},
  };
  for (Row const& r : rows) {
    KXError::GetLastError().Clear();
    R<KXGeomPlane> plane = f.CreatePlane(r.origin, r.normal, r.xAxis);
    if (r.key) {
      EXPECT_EQ(plane.Get(), nullptr) << r.key;
      EXPECT_TRUE(KXTest::HasErrorKey(r.key));
    } else {
      ASSERT_NE(plane.Get(), nullptr) << KXTest::ErrorKeys();
      EXPECT_EQ(plane->IsValid(0), 0);
    }
  }
  // Three points: two 0.05 apart, colinear ones.
  EXPECT_FAILS_WITH(f.CreatePlane(KXDPoint3(0, 0, 0), KXDPoint3(0.05, 0, 0), KXDPoint3(0, 1, 0)).Get() ? 0 : 1,
                    "CreatePlane.InvalidInput");
  EXPECT_FAILS_WITH(f.CreatePlane(KXDPoint3(0, 0, 0), KXDPoint3(1, 0, 0), KXDPoint3(2, 0, 0)).Get() ? 0 : 1,
                    "CreatePlane.InvalidInput");
  EXPECT_NE(f.CreatePlane(KXDPoint3(0, 0, 0), KXDPoint3(1, 0, 0), KXDPoint3(0, 1, 0)).Get(), nullptr);
  R<KXGeomPlane> floor = f.CreatePlaneFloor(2.5, -1);
  KXDPoint3 o;
  KXDVector3 n, x, y;
  floor->GetInfo(o, n, x, y);
  EXPECT_EQ(o, KXDPoint3(0, 0, 2.5));
  EXPECT_EQ(n, KXDVector3(0, 0, -1));
  EXPECT_EQ(x, KXDVector3(1, 0, 0));
  f.CreatePlaneFloor(1, 7)->GetInfo(o, n, x, y);
  EXPECT_EQ(n, KXDVector3(0, 0, 1));
}

TEST(KXGMFactoryCreateGeomTest, LinesAndPoints) {
  KXGMFactory f;
  R<KXGeomLine2D> line = f.CreateLine2D(nullptr, KXDPoint2(0, 0), KXDPoint2(1e-4, 0));
  ASSERT_NE(line.Get(), nullptr);
  EXPECT_EQ(line->GetSurface().Get(), f.GetPlaneZ0().Get());
  KXDPoint2 p;
  line->Get2DPosition(1e-4, p);
  EXPECT_NEAR(p.x, 1e-4, 1e-15);
  EXPECT_FAILS_WITH(f.CreateLine2D(nullptr, KXDPoint2(0, 0), KXDPoint2(1e-6, 0)).Get() ? 0 : 1,
                    "CreateLine2D.InputPointsSamePosition");
  EXPECT_FAILS_WITH(f.CreateLine2D(nullptr, KXDPoint2(3e9, 0), KXDVector2(1, 0)).Get() ? 0 : 1,
                    "CreateLine2D.InvalidInputPoint");
  EXPECT_FAILS_WITH(f.CreateLine2D(R<KXGeomLine2D>()).Get() ? 0 : 1, "CreateLine2D.NullPointer");
  EXPECT_NE(f.CreateLine2D(line).Get(), line.Get());
  EXPECT_FAILS_WITH(f.CreateLine(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 0)).Get() ? 0 : 1,
                    "CreateLine.InputVectorNullSamePosition");
  EXPECT_FAILS_WITH(f.CreateLine(KXDPoint3(0, 0, 3e9), KXDVector3(1, 0, 0)).Get() ? 0 : 1,
                    "CreateLine.InvalidInputPoint");

  R<KXGeomCurve> curve(line.Get());
  EXPECT_NE(f.CreatePointOnCrv(curve, 5).Get(), nullptr);  // beyond the curve's own range
  EXPECT_FAILS_WITH(f.CreatePointOnCrv(curve, 2e9).Get() ? 0 : 1, "CreatePointOnCrv.InputT_OutOfRange");
  EXPECT_FAILS_WITH(f.CreatePointOnCrv(nullptr, 0).Get() ? 0 : 1, "CreatePointOnCrv.InputCrvNULL");

  // Without a default plane the line is made without a surface.
  KXGMFactory bare;
  bare.ClearFactory(1);
  KXError::GetLastError().Clear();
  R<KXGeomLine2D> loose = bare.CreateLine2D(nullptr, KXDPoint2(0, 0), KXDVector2(1, 0));
  ASSERT_NE(loose.Get(), nullptr);
  EXPECT_EQ(loose->GetSurface().Get(), nullptr);
  EXPECT_TRUE(KXTest::HasErrorKey("GetPlaneZ0.NoZ0Plane"));
}

TEST(KXGMFactoryCreateGeomTest, CirclesAndSurfaces) {
  KXGMFactory f;
  struct Row {
    KXDPoint2 centre;
    KXDVector2 a, b;
    double radius;
    char const* key;
  };
  Row const rows[] = {
      {{0, 0}, {2, 0}, {0, 3}, 1, nullptr},
      {{0, 0}, {1, 0}, {1, 1}, 1, "CreateCircle2D.InvalidInputVectorsNotPerpendicular"},
      {{0, 0}, {1, 0}, {0, 1}, 1e-6, "CreateCircle2D.InputRadiusVectorNull"},
      {{0, 0}, {1, 0}, {0, 1}, 2e9, "CreateCircle2D.InputRadiusVectorNull"},
      {{0, 0}, {0, 0}, {0, 1}, 1, "CreateCircle2D.InputVectorNull"},
      {{3e9, 0}, {1, 0}, {0, 1}, 1, "CreateCircle2D.InvalidInputPoint"},
  };
  for (Row const& r : rows) {
    KXError::GetLastError().Clear();
    R<KXGeomBSpline2D> c = f.CreateCircle2D(nullptr, r.centre, r.a, r.b, r.radius);
    if (r.key) {
      EXPECT_EQ(c.Get(), nullptr);
      EXPECT_TRUE(KXTest::HasErrorKey(r.key));
    } else {
      ASSERT_NE(c.Get(), nullptr);
      EXPECT_EQ(c->GetGeomType(), KXGeomItem::BSpline2D_Circ);
      EXPECT_EQ(c->GetSurface().Get(), f.GetPlaneZ0().Get());
    }
  }
  KXDVector3 const z(0, 0, 1), x(1, 0, 0);
  EXPECT_EQ(f.CreateTorusSurf(KXDPoint3(), z, x, 1, 0.95).Get(), nullptr);
  EXPECT_NE(f.CreateTorusSurf(KXDPoint3(), z, x, 3, 1).Get(), nullptr);
  EXPECT_EQ(f.CreateSphereSurf(KXDPoint3(), 0.05).Get(), nullptr);
  EXPECT_EQ(f.CreateSphereSurf(KXDPoint3(), 2)->GetGeomType(), KXGeomItem::BSplineSurf_Sphere);
  EXPECT_EQ(f.CreateCylinderSurf(KXDPoint3(), z, KXDVector3(1, 0, 0.001), 1, 0, 1).Get(), nullptr);
  EXPECT_EQ(f.CreateCylinderSurf(KXDPoint3(), z, x, 1, 0, 1)->GetGeomType(), KXGeomItem::BSplineSurf_Cylinder);
  EXPECT_EQ(f.CreateCylinderSurf(KXDPoint3(), z, x, 0.1, 0, 1).Get(), nullptr);
  // A span the surface class refuses: nothing registered.
  int const count = f.GetNbGeomItem();
  EXPECT_EQ(f.CreateCylinderSurf(KXDPoint3(), z, x, 1, 2, 2).Get(), nullptr);
  EXPECT_EQ(f.GetNbGeomItem(), count);

  // A vertical profile at x = -3 with offset 1: a cylinder of radius 2.
  R<KXGeomLine2D> profile = f.CreateLine2D(nullptr, KXDPoint2(-3, 0), KXDPoint2(-3, 4));
  R<KXGeomSurf> revol =
      f.CreateSurf_RevolCurve2D(R<KXGeomCurve2D>(profile.Get()), 0, 4, KXDPoint3(), z, x, 1, 0, 0, nullptr);
  ASSERT_NE(revol.Get(), nullptr);
  ASSERT_EQ(revol->GetGeomType(), KXGeomItem::BSplineSurf_Cylinder);
  KXDPoint3 c;
  KXDVector3 a, b;
  double radius = 0, lower = 0, upper = 0;
  revol->_As<KXGeomBSplineSurf>().GetCylinder(c, a, b, radius, lower, upper);
  EXPECT_NEAR(radius, 2, 1e-9);
  // A horizontal profile: the plane at its height; an oblique one: nothing.
  R<KXGeomLine2D> flat = f.CreateLine2D(nullptr, KXDPoint2(1, 2), KXDPoint2(3, 2));
  R<KXGeomSurf> disc = f.CreateSurf_RevolCurve2D(R<KXGeomCurve2D>(flat.Get()), 0, 2, KXDPoint3(), z, x, 0, 0, 0, nullptr);
  ASSERT_NE(disc.Get(), nullptr);
  EXPECT_EQ(disc->GetGeomType(), KXGeomItem::Plane);
  R<KXGeomLine2D> oblique = f.CreateLine2D(nullptr, KXDPoint2(1, 0), KXDPoint2(2, 1));
  EXPECT_EQ(f.CreateSurf_RevolCurve2D(R<KXGeomCurve2D>(oblique.Get()), 0, 1, KXDPoint3(), z, x, 0, 0, 0, nullptr).Get(),
            nullptr);
  // Extruded: a line gives the plane through it and the normal, a circle a cylinder.
  R<KXGeomSurf> wallPlane = f.CreateBSplineSurf_ExtrudeCurve2D(R<KXGeomCurve2D>(flat.Get()), 0, 0, 3, nullptr);
  ASSERT_NE(wallPlane.Get(), nullptr);
  EXPECT_TRUE(wallPlane->IsOn(KXDPoint3(7, 2, 5)));
  R<KXGeomBSpline2D> circle = f.CreateCircle2D(nullptr, KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2);
  EXPECT_EQ(f.CreateBSplineSurf_ExtrudeCurve2D(R<KXGeomCurve2D>(circle.Get()), 0, 0, 3, nullptr)->GetGeomType(),
            KXGeomItem::BSplineSurf_Cylinder);
}

TEST(KXGMFactoryCreateGeomTest, BSplinesFromLists) {
  KXGMFactory f;
  R<KXGeomSurf> plane(f.GetPlaneZ0());
  KXTList<KXDPoint2> points;
  for (KXDPoint2 p : {KXDPoint2(0, 0), KXDPoint2(1, 1), KXDPoint2(2, 0)}) points.Add(p);
  auto knots = [](std::initializer_list<double> values) {
    KXTList<double> k;
    for (double v : values) k.Add(v);
    return k;
  };
  struct Row {
    KXTList<KXDPoint2> points;
    KXTList<double> knots;
    bool ok;
  };
  KXTList<KXDPoint2> far = points;
  far[1] = KXDPoint2(2e9, 0);
  Row const rows[] = {
      {points, knots({0, 0, 0, 1, 1, 1}), true},
      {points, knots({0, 0, 1, 1}), false},            // degree 0
      {points, knots({0, 0, 0, 1, 1, 1, 1, 1}), false},  // degree 4 above the points
      {far, knots({0, 0, 0, 1, 1, 1}), false},
      {points, knots({0, 0, 0, 1, 1, 1e12}), false},
      {points, knots({1, 1, 1, 0, 0, 0}), false},       // decreasing knots
      {KXTList<KXDPoint2>(), knots({0, 1}), false},
  };
  int const uses = plane->GetUseCount();
  for (Row const& r : rows) {
    KXError::GetLastError().Clear();
    int const count = f.GetNbGeomItem();
    R<KXGeomBSpline2D> c = f.CreateBS2D_FromPtsCont2DAndKnots(r.points, r.knots, plane);
    if (r.ok) {
      ASSERT_NE(c.Get(), nullptr) << KXTest::ErrorKeys();
      EXPECT_EQ(c->GetGeomType(), KXGeomItem::BSpline2D);
      EXPECT_EQ(plane->GetUseCount(), uses + 1);
      ASSERT_EQ(f.DelGeometry(R<KXGeomItem>(c.Get())), 0);
    } else {
      EXPECT_EQ(c.Get(), nullptr) << r.knots.count;
      EXPECT_TRUE(KXTest::HasErrorKey("CreateBS2D_FromPtsCont2DAndKnots.InvalidInput"));
      EXPECT_EQ(f.GetNbGeomItem(), count);
    }
    EXPECT_EQ(plane->GetUseCount(), uses);
  }
  KXTList<KXDVector2> dirs;
  dirs.Add(KXDVector2(1, 0));
  EXPECT_FAILS_WITH(f.CreateBS2D_FromPointsAndDirs2D(points, dirs, 0.3, plane).Get() ? 0 : 1,
                    "CreateFromPointsAndDirs2D.BadInputs");
  EXPECT_EQ(plane->GetUseCount(), uses);
  dirs.Add(KXDVector2(0, 1));
  dirs.Add(KXDVector2(1, 0));
  EXPECT_NE(f.CreateBS2D_FromPointsAndDirs2D(points, dirs, 0.3, plane).Get(), nullptr);
  // Copies.
  R<KXGeomCurve2D> copy = f.CreateCurve2D(R<KXGeomCurve2D>(f.CreateCircle2D(plane, KXDPoint2(), KXDVector2(1, 0),
                                                                             KXDVector2(0, 1), 1).Get()));
  EXPECT_EQ(copy->GetGeomType(), KXGeomItem::BSpline2D_Circ);
  EXPECT_FAILS_WITH(f.CreateCurve2D(nullptr).Get() ? 0 : 1, "CreateCurve2D.NullPointer");
  EXPECT_NE(f.CreateGeom_FromGeom(R<KXGeomItem>(copy.Get())).Get(), nullptr);
  EXPECT_EQ(f.CreateGeom_FromGeom(nullptr).Get(), nullptr);
}

}  // namespace
