// The curve bases: limits, closure and parameters between two others, the
// evaluation of 2D curves through their surface, the ray and curve
// intersections of the 2D base, the refinement of a crossing and the kinds of
// curve that have no geometry of their own.

#include <gtest/gtest.h>

#include <cmath>

#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXTestErrors.h"
#include "KXTestGeometry.h"

namespace {

R<KXGeomSurf> Surf(KXGeomSurf& s) { return R<KXGeomSurf>(&s); }

using KXTest::ExpectNear;

TEST(KXGeomCurveTest, LimitsAndClosureOfLines) {
  KXGeomPlane plane;
  KXGeomSurf shapeless;
  KXGeomLine2D const onPlane(KXDPoint2(0, 0), KXDVector2(1, 0), Surf(plane));
  KXGeomLine2D const onShapeless(KXDPoint2(0, 0), KXDVector2(1, 0), Surf(shapeless));
  KXGeomLine const line(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1));
  KXGeomCurve2D const bare;
  for (KXGeomCurve const* c : std::initializer_list<KXGeomCurve const*>{&onPlane, &onShapeless, &line}) {
    double tmin = 5, tmax = 6;
    c->GetLimits(tmin, tmax);
    EXPECT_EQ(tmin, -1e9);
    EXPECT_EQ(tmax, 1e9);
    EXPECT_EQ(c->IsClosed(tmin, tmax), 0);
  }
  double tmin = 5, tmax = 6;
  bare.GetLimits(tmin, tmax);
  EXPECT_EQ(tmin, 5) << "a curve without geometry leaves the caller's values";
  EXPECT_EQ(tmax, 6);
  EXPECT_EQ(bare.IsClosed(tmin, tmax), 0);
}

TEST(KXGeomCurveTest, ParameterBetweenTwoOnOpenCurves) {
  KXGeomLine const line(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0));
  struct Case {
    double t1, t2;
    int dir;
    double f, expected;
  } const cases[] = {
      {0, 10, 1, 0.5, 5}, {0, 10, -1, 0.5, 5}, {10, 0, 1, 0.25, 7.5}, {10, 0, -1, 0.25, 7.5},
      {2, 4, 1, -3, 2},   {2, 4, 1, 7, 4},     {-1, 1, 0, 0.75, 0.5},
  };
  for (Case const& c : cases)
    EXPECT_EQ(line.GetTBetween(c.t1, c.t2, c.dir, c.f), c.expected) << c.t1 << " " << c.t2 << " " << c.f;
}

TEST(KXGeomCurveTest, TwoDimensionalCurvesLiftThroughTheirSurface) {
  // A plane through (1, 2, 3) whose X axis is y and whose normal is x, so Y = z.
  KXGeomPlane plane(KXDPoint3(1, 2, 3), KXDVector3(1, 0, 0), KXDVector3(0, 1, 0));
  KXGeomLine2D const line(KXDPoint2(1, 1), KXDVector2(0, 1), Surf(plane));
  KXDPoint3 p;
  KXDVector3 d1, d2(9, 9, 9);
  line.KXGeomCurve::GetDerivative(2, p, d1, &d2);
  EXPECT_EQ(p, KXDPoint3(1, 3, 6));
  EXPECT_EQ(d1, KXDVector3(0, 0, 1));
  EXPECT_EQ(d2, KXDVector3(0, 0, 0));
  KXDBox box;
  line.KXGeomCurve::Get3DBox(0, 2, box);
  ExpectNear(box.min, KXDPoint3(1, 2.9, 3.9));
  ExpectNear(box.max, KXDPoint3(1, 3.1, 6.1));

  // Without a surface a 2D curve lies in z = 0 and leaves the caller's box.
  KXGeomLine2D const loose(KXDPoint2(1, 2), KXDVector2(1, 0), R<KXGeomSurf>());
  loose.KXGeomCurve2D::Get3DPosition(3, p);
  EXPECT_EQ(p, KXDPoint3(4, 2, 0));
  KXDBox given(KXDPoint3(7, 7, 7), KXDPoint3(8, 8, 8));
  loose.KXGeomCurve2D::Get3DBox(0, 1, given);
  EXPECT_EQ(given.min, KXDPoint3(7, 7, 7));

  // A plain 2D curve has no geometry: (t, 0) with unit derivatives.
  KXGeomCurve2D const bare;
  KXDPoint2 q;
  KXDVector2 e1, e2;
  bare.Get2DDerivative(3, q, e1, &e2);
  EXPECT_EQ(q, KXDPoint2(3, 0));
  EXPECT_EQ(e1, KXDVector2(1, 0));
  EXPECT_EQ(e2, KXDVector2(0, 1));
  bare.Get2DBox(0, 1, box);
  EXPECT_EQ(box.min, KXDPoint3(-1e9, -1e9, 0));
  bare.KXGeomCurve::Get3DPosition(3, p);
  EXPECT_EQ(p, KXDPoint3(0, 0, 0)) << "code 10 is not a 2D curve for the curve base";
}

TEST(KXGeomCurveTest, StraightInSpace) {
  KXGeomPlane plane;
  KXGeomSurf shapeless;
  KXGeomLine2D const onPlane(KXDPoint2(0, 0), KXDVector2(1, 0), Surf(plane));
  KXGeomLine2D const onShapeless(KXDPoint2(0, 0), KXDVector2(1, 0), Surf(shapeless));
  KXGeomLine2D const loose;
  KXGeomLine const line(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1));
  KXGeomCurve2D const bare;
  EXPECT_EQ(onPlane.KXGeomCurve::IsLine3D(), 1);
  EXPECT_EQ(onShapeless.KXGeomCurve::IsLine3D(), 0);
  EXPECT_EQ(loose.KXGeomCurve::IsLine3D(), 0);
  EXPECT_EQ(line.KXGeomCurve::IsLine3D(), 1);
  EXPECT_EQ(bare.KXGeomCurve::IsLine3D(), 0);
  double speed = 0;
  EXPECT_EQ(onPlane.GetSpeed2D(speed), 1);
  EXPECT_EQ(bare.GetSpeed2D(speed), 0);
  EXPECT_EQ(speed, 1.0);
}

TEST(KXGeomCurveTest, CurvesWithoutGeometryReportTheirType) {
  KXGeomCurve2D const bare;
  double t = 7;
  KXDPoint2 q;
  EXPECT_EQ(bare.ProjectOn(KXDPoint2(1, 1), t), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("ProjectOn.Curve2DTypeError"));
  EXPECT_EQ(t, 7);
  EXPECT_EQ(bare.Project(KXDPoint2(1, 1), q), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("Project.Curve2DTypeError"));
  EXPECT_EQ(bare.Distance2D(KXDPoint2(1, 1)), -999);
  EXPECT_TRUE(KXTest::HasErrorKey("Distance2D.Curve2DTypeError"));
  double t1, t2;
  EXPECT_EQ(bare.IsClosed3D(t1, t2), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("IsClosed3D.Curve2DTypeError"));

  KXGeomLine2D const line(KXDPoint2(0, 0), KXDVector2(1, 0), R<KXGeomSurf>());
  KXTList<double> ta, tb;
  KXTList<short> kinds;
  EXPECT_EQ(bare.Intersect(-10, 10, R<KXGeomCurve2D>(&line), ta, tb, kinds), 0);
  EXPECT_EQ(line.KXGeomCurve2D::Intersect(-10, 10, R<KXGeomCurve2D>(&bare), ta, tb, kinds), 0);
  EXPECT_EQ(bare.IntersectRay(KXDPoint2(0, 1), KXDVector2(0, -1), ta, tb), 0);
  EXPECT_EQ(bare.IsEqual(R<KXGeomCurve2D>(&line)), 0);
  EXPECT_EQ(line.KXGeomCurve2D::IsEqual(R<KXGeomCurve2D>(&bare)), 0);
  EXPECT_EQ(ta.count, 0);
}

TEST(KXGeomCurveTest, RayAgainstATwoDimensionalLine) {
  // The vertical line u = 0, parameter v.
  KXGeomLine2D const line(KXDPoint2(0, -3), KXDVector2(0, 1), R<KXGeomSurf>());
  struct Case {
    KXDPoint2 origin;
    KXDVector2 dir;
    int result;
    double tCurve, tRay;
  } const cases[] = {
      {{5, 2}, {-1, 0}, 1, 5, 5},              // crossing at (0, 2)
      {{5, 2}, {-2, 0}, 1, 5, 10},             // the ray's parameter is not divided by |dir|
      {{-0.5e-5, 1}, {-1, 0}, 1, 4, -0.5e-5},  // just behind the start: kept
      {{-2e-5, 1}, {-1, 0}, 0, 0, 0},          // further behind: missed
      {{0, 7}, {0, -1}, -1, 0, 0},             // along the line
      {{0.5e-5, 7}, {2e-10, 1}, -1, 0, 0},     // a slope beyond 1e9 is vertical, within 1e-5 of the line
      {{1, 7}, {1e-11, 1}, 0, 0, 0},           // |dir.u| below 1e-10 is vertical: parallel, apart
      {{4, 0}, {-1, -1}, 1, -1, 8},            // a slanted ray, crossing at (0, -4)
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.origin.x);
    KXTList<double> tCurve, tRay;
    EXPECT_EQ(line.KXGeomCurve2D::IntersectRay(c.origin, c.dir, tCurve, tRay), c.result);
    ASSERT_EQ(tCurve.count, c.result == 1 ? 1 : 0);
    if (c.result != 1) continue;
    EXPECT_NEAR(tCurve[0], c.tCurve, 1e-12);
    EXPECT_NEAR(tRay[0], c.tRay, 1e-12);
  }

  // A horizontal line: v = 2.
  KXGeomLine2D const flat(KXDPoint2(0, 2), KXDVector2(1, 0), R<KXGeomSurf>());
  KXTList<double> tCurve, tRay;
  EXPECT_EQ(flat.KXGeomCurve2D::IntersectRay(KXDPoint2(3, 0), KXDVector2(0, 1), tCurve, tRay), 1);
  EXPECT_EQ(tCurve[0], 3);
  EXPECT_EQ(tRay[0], 2);
  EXPECT_EQ(flat.KXGeomCurve2D::IntersectRay(KXDPoint2(3, 2.000001), KXDVector2(-1, 0), tCurve, tRay), -1);
}

TEST(KXGeomCurveTest, RefinementMeetsTheCrossingOfTwoLines) {
  KXGeomLine2D const a(KXDPoint2(0, 0), KXDVector2(1, 1), R<KXGeomSurf>());
  KXGeomLine2D const b(KXDPoint2(4, 0), KXDVector2(-1, 2), R<KXGeomSurf>());
  // The crossing (8/3, 8/3): on a at 8/3·√2, on b at 8/3·√5/2.
  double t1 = 0.5, t2 = -2;
  double const d =
      KXGeomCurve2D::RefineIntersectPointOn(R<KXGeomCurve2D>(&a), t1, R<KXGeomCurve2D>(&b), t2, 1e-5, 1e-5);
  EXPECT_LT(d, 1e-10);
  EXPECT_NEAR(t1, 8.0 / 3 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(t2, 8.0 / 3 * std::sqrt(5.0) / 2, 1e-9);

  // Parallel lines never meet: the search gives up with the distance reached.
  KXGeomLine2D const c(KXDPoint2(0, 1), KXDVector2(1, 1), R<KXGeomSurf>());
  t1 = 0;
  t2 = 0;
  double const apart =
      KXGeomCurve2D::RefineIntersectPointOn(R<KXGeomCurve2D>(&a), t1, R<KXGeomCurve2D>(&c), t2, 1e-5, 1e-5);
  EXPECT_GT(apart, 0.5);
  EXPECT_LT(apart, 1.0) << "probing on both sides brought them closer";
  EXPECT_TRUE(std::isfinite(t1) && std::isfinite(t2));
}

TEST(KXGeomCurveTest, NextIntersectionOfTwoTangents) {
  struct Case {
    KXDPoint2 p1;
    KXDVector2 d1;
    KXDPoint2 p2;
    KXDVector2 d2;
    double s1, s2;
  } const cases[] = {
      {{0, 0}, {1, 0}, {3, -2}, {0, 1}, 3, 2},  // d2.u = 0
      {{0, 0}, {1, 1}, {4, 0}, {-1, 2}, 8.0 / 3, 4.0 / 3},
      {{0, 0}, {1, 0}, {0, 1}, {1, 0.5e-5}, 0, 0},    // parallel within 1e-5
      {{0, 0}, {1, 1}, {2, 5}, {1e-13, 2}, 2, -1.5},  // d2 along v
  };
  for (Case const& c : cases) {
    double s1 = 9, s2 = 9;
    KXGeomCurve2D::FindNextIntersectVal(c.p1, c.d1, c.p2, c.d2, s1, s2);
    EXPECT_NEAR(s1, c.s1, 1e-12) << c.p2.x;
    EXPECT_NEAR(s2, c.s2, 1e-12) << c.p2.x;
  }
}

TEST(KXGeomCurveTest, IntersectionPointsWithinTheirBand) {
  KXTList<double> lt, lu;
  KXTList<short> lk;
  EXPECT_EQ(KXGeomCurve2D::AddIntersectPoint(0, 10, 10.005, 1, lt, lu, lk), 1);
  EXPECT_EQ(KXGeomCurve2D::AddIntersectPoint(0, 10, -0.009, 2, lt, lu, lk), 1);
  EXPECT_EQ(KXGeomCurve2D::AddIntersectPoint(0, 10, 10.011, 3, lt, lu, lk), 0);
  EXPECT_EQ(KXGeomCurve2D::AddIntersectPoint(0, 10, -0.011, 4, lt, lu, lk), 0);
  ASSERT_EQ(lt.count, 2);
  EXPECT_EQ(lt[0], 10);
  EXPECT_EQ(lt[1], 0);
  EXPECT_EQ(lu[1], 2);
  EXPECT_EQ(lk[0], 0);
}

}  // namespace
