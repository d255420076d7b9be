// The plane and the surface dispatch: frame and evaluation, the 0.1 band of
// points and lines on the plane, the 1e-5 band of parallel lines, plane
// comparisons, the plane through three points, transforms with their scales,
// validity, rays, and the neutral answers of a surface without shape.

#include <gtest/gtest.h>

#include <cmath>

#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomXmlNumbers.h"
#include "KXTestErrors.h"
#include "KXTestGeometry.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

using KXTest::ExpectNear;

void ExpectFrame(KXGeomPlane const& plane, KXDVector3 const& n, KXDVector3 const& x, KXDVector3 const& y) {
  KXDPoint3 o;
  KXDVector3 pn, px, py;
  plane.GetInfo(o, pn, px, py);
  ExpectNear(pn, n);
  ExpectNear(px, x);
  ExpectNear(py, y);
}

TEST(KXGeomPlaneTest, FrameAndEvaluation) {
  KXGeomPlane plane;
  KXDPoint3 p;
  plane.Get3DPosition(3, 4, p);
  EXPECT_EQ(p, KXDPoint3(3, 4, 0));
  EXPECT_EQ(plane.ProjectOn(KXDPoint3(3, 4, 5)), KXDPoint2(3, 4));
  EXPECT_EQ(plane.Distance(KXDPoint3(3, 4, 5)), 5);
  EXPECT_EQ(plane.ProjectOn(KXDVector3(0, 0, 5)), KXDVector2(1, 0)) << "a normal direction has no 2D direction";
  EXPECT_EQ(plane.ProjectOn(KXDVector3(3, 4, 9)), KXDVector2(0.6, 0.8));

  plane.SetInfo(KXDPoint3(1, 2, 7), KXDVector3(0, 0, 2), KXDVector3(3, 0, 0));
  ExpectFrame(plane, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  double a, b, c, d;
  plane.GetInfo(a, b, c, d);
  EXPECT_EQ(KXDVector3(a, b, c), KXDVector3(0, 0, 1));
  EXPECT_EQ(d, 7);
  plane.Offset(-2);
  EXPECT_EQ(plane.Distance(KXDPoint3(0, 0, 5)), 0);

  // X along y and the normal along x make Y the z axis.
  KXGeomPlane wall(KXDPoint3(1, 2, 3), KXDVector3(1, 0, 0), KXDVector3(0, 1, 0));
  KXDVector3 v;
  wall.ConvertVector2D(KXDVector2(2, 3), v);
  EXPECT_EQ(v, KXDVector3(0, 2, 3));
  KXDBox box;
  wall.Get3DBox(KXDPoint2(1, 4), KXDPoint2(-1, 2), box);
  EXPECT_EQ(box.min, KXDPoint3(1, 1, 5));
  EXPECT_EQ(box.max, KXDPoint3(1, 3, 7));
  EXPECT_TRUE(wall.Intersect(box));
  EXPECT_FALSE(wall.Intersect(KXDBox(KXDPoint3(2, 0, 0), KXDPoint3(3, 1, 1))));
  KXDPoint3 point;
  KXDVector3 normal, extra(9, 9, 9);
  wall.GetDerivative(1, 1, point, normal, &extra);
  EXPECT_EQ(point, KXDPoint3(1, 3, 4));
  EXPECT_EQ(normal, KXDVector3(1, 0, 0));
  EXPECT_EQ(extra, KXDVector3(0, 0, 0));
}

TEST(KXGeomPlaneTest, PointsAndLinesWithinTheBandOfThePlane) {
  KXGeomPlane const plane;
  struct OnCase {
    double z;
    bool on;
  } const onCases[] = {{0.05, true}, {-0.0999, true}, {0.1, false}, {0.5, false}};
  for (OnCase const& c : onCases) {
    EXPECT_EQ(plane.IsOn(KXDPoint3(1, 1, c.z)), c.on) << c.z;
    EXPECT_EQ(plane.Distance(KXDPoint3(1, 1, c.z)), std::fabs(c.z));
  }

  struct LineCase {
    KXDPoint3 p;
    KXDVector3 w;
    int result;
    KXDPoint2 uv;
    double t;
  } const lineCases[] = {
      {{3, 4, 0.05}, {1, 0, 0}, 2, {3, 4}, 0},  // parallel, on the plane
      {{3, 4, 0.0999}, {1, 0, 0}, 2, {3, 4}, 0},
      {{3, 4, 0.1}, {1, 0, 0}, 0, {9, 9}, 9},  // parallel, apart: nothing written
      {{3, 4, 1.0}, {1, 0, 0}, 0, {9, 9}, 9},
      {{3, 4, 1.0}, {1, 0, 1e-5}, 1, {3 - 1e5, 4}, -1e5},  // |N·w| = 1e-5 crosses
      {{3, 4, 1.0}, {1, 0, 0.99e-5}, 0, {9, 9}, 9},        // just below: parallel
      {{3, 4, 5}, {0, 0, -2}, 1, {3, 4}, 2.5},
  };
  for (LineCase const& c : lineCases) {
    KXDPoint2 uv(9, 9);
    double t = 9;
    EXPECT_EQ(plane.IntersectLine(c.p, c.w, uv, t), c.result) << c.p.z << " " << c.w.z;
    EXPECT_NEAR(uv.x, c.uv.x, 1e-9);
    EXPECT_NEAR(uv.y, c.uv.y, 1e-9);
    EXPECT_NEAR(t, c.t, 1e-9);
  }

  KXGeomLine const down(KXDPoint3(3, 4, 5), KXDVector3(0, 0, -1));
  KXGeomLine const inside(KXDPoint3(3, 4, 0.05), KXDVector3(0, 1, 0));
  KXDPoint3 out(9, 9, 9);
  EXPECT_EQ(plane.IntersectLine(R<KXGeomLine>(&down), out), 1);
  EXPECT_EQ(out, KXDPoint3(3, 4, 0));
  out = KXDPoint3(9, 9, 9);
  EXPECT_EQ(plane.IntersectLine(R<KXGeomLine>(&inside), out), 2);
  EXPECT_EQ(out, KXDPoint3(9, 9, 9));
}

TEST(KXGeomPlaneTest, ComparingPlanes) {
  KXGeomPlane const base;
  double const s09 = std::sqrt(0.9e-5), s11 = std::sqrt(1.1e-5);
  struct Case {
    KXDPoint3 origin;
    KXDVector3 normal;
    int parallel, planeEqual, surfEqual;
  } const cases[] = {
      {{5, 5, 0}, {0, 0, -1}, -10, -1, -1},      // the same plane, turned over
      {{2e6, 0, 0}, {0, 0, 1}, 10, 1, 1},        // origins far apart in the plane
      {{0, 0, 0.0999}, {0, 0, 1}, 10, 1, 0},     // the surface test wants the origins in each other's plane
      {{1000, 0, 0.0999}, {0, 0, 1}, 10, 1, 1},  // ... or the other's far points on it
      {{1000, 0, 0.1}, {0, 0, 1}, 1, 0, 0},
      // 10 apart with origins so far apart that their direction is within
      // 1e-5 of the plane: not the same plane.
      {{2e6, 0, 10}, {0, 0, 1}, 1, 0, 0},
      {{0, 0, 0}, {s09, 0, 1}, 10, 1, 1},  // |N × N'|² just below 1e-5
      {{0, 0, 0}, {s11, 0, 1}, 0, 0, 0},   // just above
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.origin.x << " " << c.origin.z << " " << c.normal.x);
    KXGeomPlane const other(c.origin, c.normal, KXDVector3(1, 0, 0));
    R<KXGeomPlane> const ref(&other);
    EXPECT_EQ(base.IsParallel(ref), c.parallel);
    EXPECT_EQ(base.IsEqual(ref), c.planeEqual);
    EXPECT_EQ(base.KXGeomSurf::IsEqual(R<KXGeomSurf>(&other)), c.surfEqual);
  }
  KXGeomSurf const shapeless;
  EXPECT_EQ(base.KXGeomSurf::IsEqual(R<KXGeomSurf>(&shapeless)), 0);
  EXPECT_EQ(shapeless.IsEqual(R<KXGeomSurf>(&base)), 0);
}

TEST(KXGeomPlaneTest, PlaneThroughThreePoints) {
  KXGeomPlane plane;
  EXPECT_EQ(plane.CreateForm3Points(KXDPoint3(0, 0, 0), KXDPoint3(1, 0, 0), KXDPoint3(1, 1, 0)), 0);
  ExpectFrame(plane, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(plane.CreateForm3Points(KXDPoint3(1, 1, 1), KXDPoint3(1, 1, 3), KXDPoint3(1, 0, 1)), 0);
  ExpectFrame(plane, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});

  // Collinear points: the default axes at p1, a non-zero result, and the
  // check's error naming a zero normal, never a frame of NaN.
  KXError::GetLastError().Clear();
  KXGeomPlane const collinear(KXDPoint3(1, 2, 3), KXDPoint3(3, 2, 3), KXDPoint3(7, 2, 3));
  ExpectFrame(collinear, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  KXDPoint3 o;
  KXDVector3 n;
  collinear.GetInfo(o, n);
  EXPECT_EQ(o, KXDPoint3(1, 2, 3));
  ASSERT_TRUE(KXTest::HasErrorKey("IsValid.InvalidData"));
  std::string const argument = Utf8(KXError::GetLastError()[0].arguments[0]);
  EXPECT_NE(argument.find("Norm( 0 , 0 , 0 )"), std::string::npos) << argument;
  EXPECT_EQ(argument.find("nan"), std::string::npos) << argument;
  EXPECT_NE(plane.CreateForm3Points(KXDPoint3(0, 0, 0), KXDPoint3(1, 1, 1), KXDPoint3(2, 2, 2)), 0);
  EXPECT_NE(plane.CreateForm3Points(KXDPoint3(0, 0, 0), KXDPoint3(NAN, 1, 1), KXDPoint3(2, 0, 2)), 0);
  ExpectFrame(plane, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
}

TEST(KXGeomPlaneTest, TransformsKeepTheFrameUnitAndTheLastScales) {
  KXGeomPlane plane;
  KXDTransform3 twice, thrice, stretch;
  KXDTransform3::GetScaling(KXDVector3(2, 2, 2), twice);
  KXDTransform3::GetScaling(KXDVector3(3, 3, 3), thrice);
  KXDTransform3::GetScaling(KXDVector3(2, 3, 1), stretch);
  double su, sv;
  EXPECT_EQ(plane.Transform3D(twice), 0);
  plane.GetScales(su, sv);
  EXPECT_EQ(su, 2);
  EXPECT_EQ(sv, 2);
  ExpectFrame(plane, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(plane.Transform3D(thrice), 0);
  plane.GetScales(su, sv);
  EXPECT_EQ(su, 3) << "replaced, not multiplied";
  KXGeomPlane const copy{R<KXGeomPlane>(&plane)};
  copy.GetScales(su, sv);
  EXPECT_EQ(sv, 3) << "a copy keeps the scales";

  EXPECT_EQ(plane.Transform3D(stretch), 0);
  KXDTransform2 const flat = plane.Transfo3DTo2D(KXDTransform3());
  EXPECT_EQ(flat * KXDPoint2(1, 1), KXDPoint2(2, 3));

  KXDTransform3 turn;
  KXDTransform3::GetRotation(KXDVector3(0, 0, 1), std::acos(-1.0) / 2, turn);
  turn(3, 2) = 5;
  EXPECT_EQ(plane.Transform3D(turn), 0);
  ExpectFrame(plane, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
  plane.GetScales(su, sv);
  EXPECT_NEAR(su, 1, 1e-15);
  EXPECT_EQ(plane.Distance(KXDPoint3(0, 0, 5)), 0);
  EXPECT_EQ(plane.IsValid(0), 0);
}

TEST(KXGeomPlaneTest, Validity) {
  KXDTransform3 shear;
  shear(1, 0) = 0.5;  // the image of Y leans towards X: X × Y is no longer unit
  struct Case {
    KXDPoint3 origin;
    KXDVector3 xAxis;
    bool sheared;
    char const* key;
  } const cases[] = {
      {{0, 0, 1e9}, {1, 0, 0}, false, nullptr},
      {{0, 0, 1.0000001e9}, {1, 0, 0}, false, "IsValid.InvalidData"},
      {{NAN, 0, 0}, {1, 0, 0}, false, "IsValid.InvalidData"},
      {{0, 0, 0}, {1, 0, 0}, true, "IsValid.InvalidData"},
      {{0, 0, 0}, {1, 0, 0.9e-5}, false, nullptr},  // within 1e-5 of a right angle
      {{0, 0, 0}, {1, 0, 1.1e-5}, false, "IsValid.InvalidAngleBetweenAngle"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "valid");
    KXGeomPlane plane(c.origin, KXDVector3(0, 0, 1), c.xAxis);
    if (c.sheared) {
      ASSERT_EQ(plane.Transform3D(shear), 0);
    }
    if (!c.key) {
      EXPECT_EQ(plane.IsValid(0), 0);
      continue;
    }
    EXPECT_FAILS_WITH(plane.IsValid(0), c.key);
    EXPECT_EQ(plane.IsValid(1), 1);
    EXPECT_EQ(KXError::GetLastError().GetCount(), 2) << "appended in the full-report mode";
  }
}

TEST(KXGeomPlaneTest, RaysFromOnAndOffThePlane) {
  KXGeomPlane const plane;
  struct Case {
    KXDPoint3 p;
    KXDVector3 w;
    KXInteger count;
    double t;
  } const cases[] = {
      {{1, 2, 0.05}, {0, 0, 1}, 1, 0.05},  // starts on the plane: its projection and its distance
      {{1, 2, 0.2}, {0, 0, 1}, 0, 0},      // the crossing at -0.2 is behind
      {{1, 2, 0.2}, {0, 0, 4}, 1, -0.05},  // the crossing at -0.05 is kept
      {{1, 2, 5}, {0, 0, -1}, 1, 5},
  };
  for (Case const& c : cases) {
    KXTList<KXDPoint2> uvs;
    KXTList<double> ts;
    uvs.Add(KXDPoint2(7, 7));
    ts.Add(-3);  // what the lists held before stays
    EXPECT_EQ(plane.IntersectRay(c.p, c.w, uvs, ts), 1) << c.p.z << " " << c.w.z;
    ASSERT_EQ(ts.count, 1 + c.count);
    EXPECT_EQ(ts[0], -3);
    if (!c.count) continue;
    EXPECT_NEAR(ts[1], c.t, 1e-12);
    EXPECT_EQ(uvs[1], KXDPoint2(1, 2));
  }
  KXTList<KXDPoint2> uvs;
  KXTList<double> ts;
  EXPECT_EQ(plane.KXGeomSurf::IntersectLine(KXDPoint3(1, 2, 0.05), KXDVector3(1, 0, 0), uvs, ts, 0), 2);
  EXPECT_EQ(ts[0], 0);
  EXPECT_EQ(plane.KXGeomSurf::IntersectLine(KXDPoint3(1, 2, 1), KXDVector3(1, 0, 0), uvs, ts, 0), 0);
  EXPECT_EQ(ts.count, 1);
}

TEST(KXGeomPlaneTest, SurfaceDispatchAndTheSurfaceWithoutShape) {
  KXGeomPlane plane;
  KXGeomSurf shapeless;
  KXGeomLine2D const line(KXDPoint2(0, 0), KXDVector2(1, 0), R<KXGeomSurf>());
  double u0 = 5, u1 = 6, v0 = 7, v1 = 8;
  plane.GetLimits(u0, u1, v0, v1);
  EXPECT_EQ(u0, -1e9);
  EXPECT_EQ(v1, 1e9);
  int cu = 9, cv = 9;
  EXPECT_EQ(plane.IsClosed(cu, cv), 0);
  EXPECT_EQ(cu + cv, 0);
  EXPECT_TRUE(plane.IsPlane());
  EXPECT_EQ(plane.IsLine3D(R<KXGeomLine2D>(&line)), 1);
  EXPECT_EQ(plane.IsLine3D(R<KXGeomLine2D>()), 0);

  u0 = 5;
  shapeless.GetLimits(u0, u1, v0, v1);
  EXPECT_EQ(u0, 5);
  EXPECT_FALSE(shapeless.IsPlane());
  EXPECT_EQ(shapeless.IsLine3D(R<KXGeomLine2D>(&line)), 0);
  EXPECT_FALSE(shapeless.IsOn(KXDPoint3(0, 0, 0)));
  KXDPoint3 p(9, 9, 9);
  shapeless.Get3DPosition(1, 2, p);
  EXPECT_EQ(p, KXDPoint3(0, 0, 0));
  EXPECT_EQ(shapeless.ProjectOn(KXDPoint3(1, 2, 3), 1), KXDPoint2(-999, -999));
  KXDPoint2 uv(4, 4);
  KXDVector2 w2(4, 4);
  shapeless.ProjectOn(KXDPoint3(1, 2, 3), KXDVector3(1, 0, 0), uv, w2, 0);
  EXPECT_EQ(uv, KXDPoint2(4, 4));
  KXDVector3 v;
  shapeless.ConvertVector2D(KXDPoint2(0, 0), KXDVector2(2, 3), v);
  EXPECT_EQ(v, KXDVector3(2, 3, 0));
  KXDBox box(KXDPoint3(0, 0, 0), KXDPoint3(1, 1, 1));
  shapeless.Get3DBox(KXDPoint2(0, 0), KXDPoint2(1, 1), box);
  EXPECT_TRUE(box.IsEmpty());
  KXTList<KXDPoint2> uvs;
  KXTList<double> ts;
  EXPECT_EQ(shapeless.IntersectLine(KXDPoint3(0, 0, 1), KXDVector3(0, 0, 1), uvs, ts, 0), 0);
  EXPECT_EQ(uvs.count, 0);

  plane.KXGeomSurf::ProjectOn(KXDPoint3(1, 2, 3), KXDVector3(0, 3, 4), uv, w2, 0);
  EXPECT_EQ(uv, KXDPoint2(1, 2));
  EXPECT_EQ(w2, KXDVector2(0, 1));
  shapeless.ClearSurf(1);
  EXPECT_EQ(shapeless.GetGeomTag(), -999);
}

TEST(KXGeomPlaneTest, DescriptionAndData) {
  KXGeomPlane plane;
  plane.SetGeomTag(1);
  EXPECT_EQ(Utf8(plane.GetDescription2()),
            " [ Plane_1 :  Origin( 0 , 0 , 0 ) ,Norm( 0 , 0 , 1 ) ,X( 1 , 0 , 0 ) ,Y( 0 , 1 , 0 ) ] ");
  KXGeomPlane const written(KXDPoint3(0.1, -2.5, 123.456), KXDVector3(0, 0, 3), KXDVector3(0.6, 0.8, 0));
  KXXmlDom e;
  EXPECT_EQ(written.StreamGeomData(e), 0);
  EXPECT_EQ(Utf8(e.GetAttribute(u"PtO")), "0.1000000014901161193847661,-2.5,123.45600128173828125");
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(e.GetAttribute(u"PtO"), {0.1, -2.5, 123.456}));
  EXPECT_EQ(Utf8(e.GetAttribute(u"vNorm")), "0,0,1");
  EXPECT_EQ(Utf8(e.GetAttribute(u"vX")), "0.60000002384185791015625,0.800000011920928955078125,0");
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(e.GetAttribute(u"vX"), {0.6, 0.8, 0}));
  EXPECT_FALSE(e.attributes.Contains(u"vY"));
}

}  // namespace
