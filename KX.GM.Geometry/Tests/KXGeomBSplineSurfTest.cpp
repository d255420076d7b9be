// The B-spline surface: its canonical nets and their rejections, evaluation
// with normals (exact and numerical), knot access, descriptions and XML, the
// recognition of the stored form, projection, line intersection, seams, and
// the kernel's dispatch on its codes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomLine2D.h"
#include "KXGeomXmlNumbers.h"
#include "KXTestErrors.h"
#include "KXTestGeometry.h"
#include "KXTestText.h"

using KXTest::Utf8;

namespace {

constexpr double kPi = 3.141592653589793;

KXDVector3 const X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// The unit cylinder about the z axis from 0 to 1.
void UnitCylinder(KXGeomBSplineSurf& s) { ASSERT_EQ(s.CreateCylinder(KXDPoint3(), X, Y, 1, 0, 1), 0); }

TEST(KXGeomBSplineSurfTest, CylinderNetAndLimits) {
  KXGeomBSplineSurf s;
  UnitCylinder(s);
  EXPECT_EQ(s.GetGeomType(), KXGeomItem::BSplineSurf_Cylinder);
  EXPECT_EQ(s.GetSurfaceType(), 231);
  ASSERT_EQ(s.controlNet.count, 17);
  EXPECT_EQ(s.controlNet[0][0], KXDPoint3(1, 0, 0));
  EXPECT_EQ(s.controlNet[0][1], KXDPoint3(1, 0, 1));
  EXPECT_EQ(s.controlNet[1][0], KXDPoint3(1, 0.41421356237309515, 0));
  EXPECT_EQ(s.controlNet[1][1], KXDPoint3(1, 0.41421356237309515, 1));
  EXPECT_EQ(s.IsValid(0), 0);
  double u0, u1, v0, v1;
  EXPECT_EQ(s.GetLimits(u0, u1, v0, v1), 0);
  EXPECT_EQ(u0, 0);
  EXPECT_EQ(u1, 2 * kPi);
  EXPECT_EQ(v0, 0);
  EXPECT_EQ(v1, 1);

  KXGeomBSplineSurf swapped;
  ASSERT_EQ(swapped.CreateCylinder(KXDPoint3(), X, Y, 1, 5, 2), 0);
  EXPECT_EQ(swapped.lowerLimit, 2);
  EXPECT_EQ(swapped.upperLimit, 5);
  KXDPoint3 p;
  swapped.Get3DPosition(0, 0, p);
  EXPECT_EQ(p, KXDPoint3(1, 0, 2));
}

TEST(KXGeomBSplineSurfTest, CreatorsRejectDegenerateInput) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    char const* what;
    int (*create)(KXGeomBSplineSurf&);
  } const cases[] = {
      {"cylinder span below 0.01", [](KXGeomBSplineSurf& s) { return s.CreateCylinder({}, X, Y, 1, 2, 2.005); }},
      {"cylinder radius", [](KXGeomBSplineSurf& s) { return s.CreateCylinder({}, X, Y, 0.005, 0, 1); }},
      {"cylinder opposite axes", [](KXGeomBSplineSurf& s) { return s.CreateCylinder({}, X, -X, 1, 0, 1); }},
      {"cylinder zero axis", [](KXGeomBSplineSurf& s) { return s.CreateCylinder({}, KXDVector3(), Y, 1, 0, 1); }},
      {"cone nearly equal axes",
       [](KXGeomBSplineSurf& s) { return s.CreateCone({}, Y, KXDVector3(0, 1, 0.000001), 1, 1, 1); }},
      {"cone height", [](KXGeomBSplineSurf& s) { return s.CreateCone({}, X, Y, 1, 1, 0.005); }},
      {"cone base radius", [](KXGeomBSplineSurf& s) { return s.CreateCone({}, X, Y, 0.005, 1, 1); }},
      {"cone zero axis", [](KXGeomBSplineSurf& s) { return s.CreateCone({}, X, KXDVector3(), 1, 1, 1); }},
      {"sphere radius", [](KXGeomBSplineSurf& s) { return s.CreateSphere({}, 0.005); }},
      {"torus tube too thick", [](KXGeomBSplineSurf& s) { return s.CreateTorus({}, X, Y, 1, 0.995); }},
      {"torus ring radius", [](KXGeomBSplineSurf& s) { return s.CreateTorus({}, X, Y, 0.005, 0.002); }},
      {"torus zero axis", [](KXGeomBSplineSurf& s) { return s.CreateTorus({}, KXDVector3(), Y, 2, 0.5); }},
  };
  for (Case const& c : cases) {
    KXGeomBSplineSurf s;
    EXPECT_EQ(c.create(s), 1) << c.what;
    EXPECT_EQ(s.GetGeomType(), KXGeomItem::BSplineSurf) << c.what;
    EXPECT_EQ(s.GetSurfaceType(), 0) << c.what;
    EXPECT_EQ(s.controlNet.count, 0) << c.what;
    // The rejected surface evaluates as an empty free surface, with no NaN.
    KXDPoint3 p;
    s.Get3DPosition(0.5, 0.5, p);
    EXPECT_EQ(p, KXDPoint3()) << c.what;
  }
  (void)nan;
  KXGeomBSplineSurf torus;
  EXPECT_EQ(torus.CreateTorus({}, X, Y, 1, 0.98), 0);
}

TEST(KXGeomBSplineSurfTest, ConeOfNegativeHeightBuildsDownwardsWithOutwardNormals) {
  KXGeomBSplineSurf s;
  KXDPoint3 const o(1, 2, 3);
  ASSERT_EQ(s.CreateCone(o, X, Y, 2, 1, -3), 0);
  EXPECT_EQ(s.upperLimit, 3);
  EXPECT_EQ(s.yAxis, KXDVector3(0, -1, 0));
  EXPECT_EQ(s.zAxis, Z);
  // The top circle is centred 3 below the base.
  KXDPoint3 top;
  s.Get3DPosition(0, 1, top);
  KXTest::ExpectNear(top, KXDPoint3(2, 2, 0));
  for (double u : {0.3, 1.7, 4.0})
    for (double v : {0.0, 0.4, 1.0}) {
      KXDPoint3 p;
      KXDVector3 n;
      s.GetDerivative(u, v, p, n, nullptr);
      KXDVector3 const radial(p.x - o.x, p.y - o.y, 0);
      EXPECT_GT(n.Dot(radial), 0) << u << " " << v;
      // The cone narrows downwards: its outward normal leans down.
      EXPECT_LT(n.z, 0) << u << " " << v;
      EXPECT_NEAR(n.GetLength(), 1, 1e-12);
    }
  // A cone to an apex: every row ends at the apex, the form is recognised
  // and the normal at the apex turns with u.
  KXGeomBSplineSurf apex;
  ASSERT_EQ(apex.CreateCone(KXDPoint3(), X, Y, 1, 0, 2), 0);
  for (KXInteger i = 0; i < 17; ++i) EXPECT_EQ(apex.controlNet[i][1], KXDPoint3(0, 0, 2));
  EXPECT_EQ(apex.IsCone(0), 0);
  KXDPoint3 p;
  KXDVector3 n1, n2;
  apex.GetPoint(0, 1, p, n1);
  apex.GetPoint(kPi / 2, 1, p, n2);
  KXTest::ExpectNear(n1, KXDVector3(std::cos(std::atan(0.5)), 0, std::sin(std::atan(0.5))), 1e-12);
  KXTest::ExpectNear(n2, KXDVector3(0, std::cos(std::atan(0.5)), std::sin(std::atan(0.5))), 1e-12);
}

TEST(KXGeomBSplineSurfTest, SphereAndTorusNets) {
  KXGeomBSplineSurf s;
  ASSERT_EQ(s.CreateSphere(KXDPoint3(1, 1, 1), 2), 0);
  ASSERT_EQ(s.controlNet.count, 9);
  for (KXInteger j = 0; j < 17; ++j) {
    EXPECT_EQ(s.controlNet[0][j], KXDPoint3(1, 1, 3));
    EXPECT_EQ(s.controlNet[8][j], KXDPoint3(1, 1, -1));
  }
  // At the poles the exact normal is the axis.
  KXDPoint3 p;
  KXDVector3 n;
  s.GetPoint(0, 1.3, p, n);
  KXTest::ExpectNear(p, KXDPoint3(1, 1, 3), 1e-12);
  KXTest::ExpectNear(n, Z, 1e-12);
  s.GetPoint(kPi, 4.0, p, n);
  KXTest::ExpectNear(n, -Z, 1e-12);
  int degU, degV, nU, nV, kU, kV;
  EXPECT_EQ(s.GetSizes(degU, degV, nU, nV, kU, kV), 2);
  EXPECT_EQ(std::vector<int>({degU, degV, nU, nV, kU, kV}), std::vector<int>({2, 2, 9, 17, 12, 20}));

  KXGeomBSplineSurf t;
  ASSERT_EQ(t.CreateTorus(KXDPoint3(), X, Y, 2, 0.5), 0);
  // u = 0 on the inner equator, π/2 on top.
  t.GetPoint(0, 0, p, n);
  KXTest::ExpectNear(p, KXDPoint3(1.5, 0, 0), 1e-12);
  KXTest::ExpectNear(n, -X, 1e-12);
  t.GetPoint(kPi / 2, 0, p, n);
  KXTest::ExpectNear(p, KXDPoint3(2, 0, 0.5), 1e-12);
  KXTest::ExpectNear(n, Z, 1e-12);
}

TEST(KXGeomBSplineSurfTest, EvaluationOfFreeSurfaces) {
  // A bilinear patch: GetPoint gives no normal, GetDerivative the plane's.
  KXGeomBSplineSurf s;
  for (int i = 0; i < 2; ++i) {
    KXTList<KXDPoint3>& row = *s.controlNet.AddSet(1);
    row.Add(KXDPoint3(i, 0, 0));
    row.Add(KXDPoint3(i, 1, 0));
  }
  for (double k : {0.0, 0.0, 1.0, 1.0}) {
    s.uKnots.Add(k);
    s.vKnots.Add(k);
  }
  KXDPoint3 p;
  KXDVector3 n, second(5, 5, 5);
  s.GetPoint(0.25, 0.5, p, n);
  EXPECT_EQ(p, KXDPoint3(0.25, 0.5, 0));
  EXPECT_EQ(n, KXDVector3(-999, -999, -999));
  s.GetDerivative(0.25, 0.5, p, n, &second);
  KXTest::ExpectNear(n, Z, 1e-9);
  EXPECT_EQ(second, KXDVector3());
  // Outside an open range the point clamps to the boundary row.
  s.Get3DPosition(-3, 0.5, p);
  EXPECT_EQ(p, KXDPoint3(0, 0.5, 0));
  s.Get3DPosition(7, 0.5, p);
  EXPECT_EQ(p, KXDPoint3(1, 0.5, 0));

  // A patch collapsed to one point has no direction: zero, not NaN.
  KXGeomBSplineSurf collapsed;
  for (int i = 0; i < 2; ++i) {
    KXTList<KXDPoint3>& row = *collapsed.controlNet.AddSet(1);
    row.Add(KXDPoint3(4, 4, 4));
    row.Add(KXDPoint3(4, 4, 4));
  }
  collapsed.uKnots = s.uKnots;
  collapsed.vKnots = s.vKnots;
  KXDVector3 direction(7, 7, 7);
  collapsed.ConvertVector2D(KXDPoint2(0.5, 0.5), KXDVector2(1, 1), direction);
  EXPECT_EQ(direction, KXDVector3());

  // A non-finite exact normal also takes the numerical one.
  KXGeomBSplineSurf sphere;
  ASSERT_EQ(sphere.CreateSphere(KXDPoint3(), 1), 0);
  sphere.origin.x = std::numeric_limits<double>::quiet_NaN();
  sphere.GetDerivative(kPi / 2, 0, p, n, nullptr);
  KXTest::ExpectNear(p, KXDPoint3(1, 0, 0), 1e-9);
  EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
  EXPECT_NEAR(std::fabs(n.x), 1, 1e-6);
}

TEST(KXGeomBSplineSurfTest, LongKnotVectorsEvaluateAndEvaluationIsReentrant) {
  // 1,500 control points of degree 1 along u: the point at u lies between
  // the control points around it, far past a thousand knots.
  KXGeomBSplineSurf s;
  int const n = 1500;
  for (int i = 0; i < n; ++i) {
    KXTList<KXDPoint3>& row = *s.controlNet.AddSet(1);
    row.Add(KXDPoint3(i, 0, i % 7));
    row.Add(KXDPoint3(i, 1, i % 7));
  }
  s.uKnots.Add(0);
  for (int i = 0; i <= n - 1; ++i) s.uKnots.Add(i);
  s.uKnots.Add(n - 1);
  for (double k : {0.0, 0.0, 1.0, 1.0}) s.vKnots.Add(k);
  KXDPoint3 p;
  s.Get3DPosition(1300.25, 0.5, p);
  KXTest::ExpectNear(p, KXDPoint3(1300.25, 0.5, 5 + 0.25 * (6 - 5)), 1e-9);

  // Evaluations on several threads give what one thread gives.
  KXGeomBSplineSurf torus;
  ASSERT_EQ(torus.CreateTorus(KXDPoint3(), X, Y, 2, 0.5), 0);
  std::vector<KXDPoint3> expected(400);
  for (int k = 0; k < 400; ++k) torus.Get3DPosition(k * 0.0157, k * 0.0131, expected[k]);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (int k = 0; k < 400; ++k) {
          KXDPoint3 q;
          (t % 2 ? s : torus).Get3DPosition(k * 0.0157, k * 0.0131, q);
          if (t % 2 == 0 && !(q == expected[k])) ++mismatches[t];
        }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(KXGeomBSplineSurfTest, KnotAccessSizesAndDescriptions) {
  KXGeomBSplineSurf empty;
  int degU, degV, nU, nV, kU, kV;
  empty.GetSizes(degU, degV, nU, nV, kU, kV);
  EXPECT_EQ(std::vector<int>({degU, degV, nU, nV, kU, kV}), std::vector<int>({-1, 0, 0, -1, 0, 0}));
  KXDPoint3 p;
  empty.GetControlPointsUV(0, 0, p);
  EXPECT_EQ(p, KXDPoint3(-999, -999, -999));

  struct Case {
    std::vector<double> knots;
    int index;
    double expected;
  } const cases[] = {
      {{2}, 0, 2},                            // one knot: the knot itself
      {{3, 3, 3}, 1, 3},                      // no range: the knot itself
      {{0, 0, 1, 4}, 2, 0.25},
      {{1, 3}, 5, (-999.0 - 1) / 2},          // outside the list
      {{}, 0, -999},
  };
  for (Case const& c : cases) {
    KXGeomBSplineSurf s;
    for (double k : c.knots) {
      s.uKnots.Add(k);
      s.vKnots.Add(k);
    }
    EXPECT_EQ(s.GetKnotU_0_1(c.index), c.expected);
    EXPECT_EQ(s.GetKnotV_0_1(c.index), c.expected);
  }

  KXGeomBSplineSurf cyl;
  UnitCylinder(cyl);
  cyl.SetGeomTag(7);
  KXString text(u"kept?");
  cyl.GetDescription(text);
  EXPECT_EQ(Utf8(text), " [ BS_Cyl_7 :  ,Deg=2X1 ,NbContPts=17X2 ,NbKnots=20X4 ] ");
  EXPECT_EQ(Utf8(cyl.GetDescription2()), Utf8(text));
  KXTList<KXDPoint3> column;
  cyl.GetControlPoints(1, 1, column);
  EXPECT_EQ(column.count, 17);
  EXPECT_EQ(column[0], KXDPoint3(1, 0, 1));
  cyl.GetControlPoints(1, 2, column);
  EXPECT_EQ(column.count, 0);
  cyl.GetControlPoints(0, 16, column);
  EXPECT_EQ(column.count, 2);
}

TEST(KXGeomBSplineSurfTest, XmlAttributes) {
  KXGeomBSplineSurf s;
  ASSERT_EQ(s.CreateSphere(KXDPoint3(1, 0.1, -2), 0.3), 0);
  s.SetGeomTag(4);
  KXXmlDom parent;
  EXPECT_EQ(s.Stream(parent), 0);
  ASSERT_EQ(parent.children.count, 1);
  KXXmlDom const& e = parent.children[0];
  EXPECT_EQ(Utf8(e.name), "BS_Sph");
  std::vector<std::string> names;
  for (KXInteger i = 0; i < e.attributes.GetCount(); ++i) names.push_back(Utf8(e.attributes.KeyAt(i)));
  EXPECT_EQ(names, std::vector<std::string>({"ID", "TypeBS", "PtO", "RadX", "RadY", "LD", "LU", "vX", "vY"}));
  int found = 0;
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(*e.attributes.Get(u"PtO", found), {1, 0.1, -2}));
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(*e.attributes.Get(u"RadX", found), {0.3}));

  // A rectangle's corners, rows first, under one attribute.
  KXGeomBSplineSurf r;
  KXDPoint3 const corners[2][2] = {{{0, 0, 0}, {0, 1, 0}}, {{2, 0, 0}, {2, 1, 0.5}}};
  for (auto const& rowCorners : corners) {
    KXTList<KXDPoint3>& row = *r.controlNet.AddSet(1);
    row.Add(rowCorners[0]);
    row.Add(rowCorners[1]);
  }
  r.surfaceType = 220;
  ASSERT_EQ(r.SetGeomType(220), 0);
  KXXmlDom rect;
  EXPECT_EQ(r.StreamGeomData(rect), 0);
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(*rect.attributes.Get(u"ContPt", found), {0, 0, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0.5}));

  KXGeomBSplineSurf free;
  KXXmlDom data;
  EXPECT_EQ(free.StreamGeomData(data), 1);
  EXPECT_EQ(data.attributes.GetCount(), 1);
}

TEST(KXGeomBSplineSurfTest, CanonicCreationMapsTheXmlValues) {
  KXGeomBSplineSurf s;
  ASSERT_EQ(s.CreateCanonic(231, KXDPoint3(), X, Y, 1, 7, 0, 2), 0);
  EXPECT_EQ(s.radiusX, 1);
  EXPECT_EQ(s.lowerLimit, 0);
  EXPECT_EQ(s.upperLimit, 2);
  ASSERT_EQ(s.CreateCanonic(232, KXDPoint3(), X, Y, 2, 1, 9, 3), 0);
  EXPECT_EQ(s.radiusX, 2);
  EXPECT_EQ(s.radiusY, 1);
  EXPECT_EQ(s.upperLimit, 3);
  ASSERT_EQ(s.CreateCanonic(331, KXDPoint3(1, 1, 1), X, Y, 4, 0, 0, 0), 0);
  EXPECT_EQ(s.radiusX, 4);
  ASSERT_EQ(s.CreateCanonic(332, KXDPoint3(), X, Y, 3, 1, 0, 0), 0);
  EXPECT_EQ(s.radiusX, 3);
  EXPECT_EQ(s.radiusY, 1);
  EXPECT_EQ(s.CreateCanonic(290, KXDPoint3(), X, Y, 3, 1, 0, 0), 1);
  EXPECT_EQ(s.GetSurfaceType(), 332);  // unchanged
}

TEST(KXGeomBSplineSurfTest, TransformKeepsOrChangesTheRecognisedForm) {
  KXGeomBSplineSurf axial;
  UnitCylinder(axial);
  KXDTransform3 stretchZ;
  stretchZ(2, 2) = 2;
  ASSERT_EQ(axial.Transform3D(stretchZ), 0);
  EXPECT_EQ(axial.GetGeomType(), 231);
  EXPECT_EQ(axial.upperLimit, 2);
  EXPECT_EQ(axial.IsValid(0), 0);

  KXGeomBSplineSurf flat;
  UnitCylinder(flat);
  KXDTransform3 stretchX;
  stretchX(0, 0) = 2;
  KXError::GetLastError().Clear();
  ASSERT_EQ(flat.Transform3D(stretchX), 0);
  EXPECT_EQ(flat.GetGeomType(), 290);
  EXPECT_EQ(flat.GetSurfaceType(), 290);
  EXPECT_TRUE(KXTest::HasErrorKey("CheckType.WrongType"));
  EXPECT_EQ(flat.IsValid(0), 0);  // now a valid elevation

  KXGeomBSplineSurf sphere;
  ASSERT_EQ(sphere.CreateSphere(KXDPoint3(), 1), 0);
  ASSERT_EQ(sphere.Transform3D(stretchX), 0);
  EXPECT_EQ(sphere.GetGeomType(), 331);

  // A cylinder whose net was edited no longer passes as one.
  KXGeomBSplineSurf edited;
  UnitCylinder(edited);
  edited.controlNet[3][0].x += 0.1;
  int type = 0;
  KXError::GetLastError().Clear();
  EXPECT_EQ(edited.CheckType(type, 1), 1);
  EXPECT_EQ(type, 290);
  EXPECT_TRUE(KXTest::HasErrorKey("IsCylinder.WrongControlPointData"));
  EXPECT_TRUE(KXTest::HasErrorKey("CheckType.WrongType"));

  // A free surface has no form to check.
  KXGeomBSplineSurf free;
  EXPECT_EQ(free.IsValid(0), 0);
  EXPECT_EQ(free.IsValid(1), 0);
  double u0, u1, v0, v1;
  free.GetLimits(u0, u1, v0, v1);
  EXPECT_EQ(u0, -1e9);
  EXPECT_EQ(v1, 1e9);
}

TEST(KXGeomBSplineSurfTest, ProjectionAndLineIntersection) {
  KXGeomBSplineSurf s;
  UnitCylinder(s);
  KXDPoint2 uv(-5, -5);
  EXPECT_EQ(s.ProjectOn(KXDPoint3(2, 0, 0.5), uv, 0), 1);
  KXTest::ExpectNear(uv, KXDPoint2(0, 0.5), 1e-12);
  EXPECT_EQ(s.ProjectOn(KXDPoint3(0, 2, 3), uv, 1), 1);
  KXTest::ExpectNear(uv, KXDPoint2(kPi / 2, 1), 1e-12);
  uv = KXDPoint2(-5, -5);
  EXPECT_EQ(s.ProjectOn(KXDPoint3(0, 0, 0.3), uv, 0), 0);
  EXPECT_EQ(uv, KXDPoint2(-5, -5));
  // Through the dispatcher: the sentinel where nothing projects.
  EXPECT_EQ(static_cast<KXGeomSurf&>(s).ProjectOn(KXDPoint3(0, 0, 0.3), 0), KXDPoint2(-999, -999));
  KXDVector2 d2;
  EXPECT_EQ(s.ProjectOn(KXDPoint3(0, 3, 0.2), KXDVector3(-1, 0, 2), uv, d2, 0), 1);
  KXTest::ExpectNear(d2, KXDVector2(1, 2), 1e-12);

  // A torus: points of the surface project back to their parameters.
  KXGeomBSplineSurf t;
  ASSERT_EQ(t.CreateTorus(KXDPoint3(1, 2, 3), X, Y, 2, 0.5), 0);
  for (KXDPoint2 const q : {KXDPoint2(0.4, 1.1), KXDPoint2(3.5, 5.9), KXDPoint2(5.0, 0.2)}) {
    KXDPoint3 p;
    KXDVector3 n;
    t.GetPoint(q.x, q.y, p, n);
    ASSERT_EQ(t.ProjectOn(p + n * 0.2, uv, 0), 1);
    KXTest::ExpectNear(uv, q, 0.01);  // the net lies within 0.6 % of the exact torus
  }

  // A line through the axis at height 0.5 crosses twice; at height 2 the
  // crossings lie outside the range and the lists stay as they were.
  KXTList<KXDPoint2> uvs;
  KXTList<double> params;
  EXPECT_EQ(s.IntersectLine(KXDPoint3(0, -3, 0.5), KXDVector3(0, 2, 0), uvs, params, 0), 1);
  ASSERT_EQ(uvs.count, 2);
  ASSERT_EQ(params.count, 2);
  for (KXInteger i = 0; i < 2; ++i) {
    EXPECT_NEAR(uvs[i].y, 0.5, 1e-9);
    KXDPoint3 p;
    s.Get3DPosition(uvs[i].x, uvs[i].y, p);
    KXDPoint3 const onLine(0, -3 + 2 * params[i], 0.5);
    EXPECT_NEAR((p - onLine).GetLength(), 0, 0.01);  // within the net's approximation
  }
  EXPECT_NEAR(std::min(params[0], params[1]), 1, 1e-6);
  EXPECT_NEAR(std::max(params[0], params[1]), 2, 1e-6);
  uvs.RemoveAll();
  params.RemoveAll();
  params.Add(42);
  EXPECT_EQ(s.IntersectLine(KXDPoint3(-3, 0, 2), KXDVector3(1, 0, 0), uvs, params, 0), 0);
  EXPECT_EQ(uvs.count, 0);
  ASSERT_EQ(params.count, 1);
  EXPECT_EQ(params[0], 42);
  // Along the axis there is no crossing to find.
  EXPECT_EQ(s.IntersectLine(KXDPoint3(0.5, 0, 0), Z, uvs, params, 0), 0);
  EXPECT_EQ(uvs.count, 0);
}

TEST(KXGeomBSplineSurfTest, SeamsAreMadeContinuous) {
  struct Case {
    char const* what;
    std::vector<double> in, out;
  } const cases[] = {
      {"first point across the seam", {0.05, 6.25, 6.2}, {0.05 + 2 * kPi, 6.25, 6.2}},
      {"no jump", {1, 2, 3}, {1, 2, 3}},
      {"last point across the seam", {6.2, 6.25, 0.05}, {6.2, 6.25, 0.05 + 2 * kPi}},
      // The second point moves up, then the mean past 2π brings both down.
      {"two points: the second moves", {6.2, 0.1}, {6.2 - 2 * kPi, 0.1}},
      {"high point before low ones", {6.25, 0.05, 0.1}, {6.25 - 2 * kPi, 0.05, 0.1}},
      {"two seams", {0.05, 6.25, 6.2, 0.1}, {0.05, 6.25 - 2 * kPi, 6.2 - 2 * kPi, 0.1}},
      {"one point", {-1}, {-1}},
      {"mean below the range", {-1, -0.5, -0.2}, {-1 + 2 * kPi, -0.5 + 2 * kPi, -0.2 + 2 * kPi}},
  };
  KXGeomBSplineSurf s;
  UnitCylinder(s);
  for (Case const& c : cases) {
    KXTList<KXDPoint2> points;
    for (double u : c.in) points.Add(KXDPoint2(u, 0.5));
    s.ReorganizePtCont2D(points);
    ASSERT_EQ(points.count, static_cast<KXInteger>(c.out.size())) << c.what;
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_NEAR(points[i].x, c.out[i], 1e-12) << c.what << " " << i;
      EXPECT_EQ(points[i].y, 0.5) << c.what;
    }
  }
}

TEST(KXGeomBSplineSurfTest, StraightLinesOnTheSurfaces) {
  KXGeomBSplineSurf cyl, sphere;
  UnitCylinder(cyl);
  ASSERT_EQ(sphere.CreateSphere(KXDPoint3(), 1), 0);
  KXGeomLine2D lineV(KXDPoint2(1, 0), KXDVector2(0, 1), nullptr), lineU(KXDPoint2(0, 0.5), KXDVector2(1, 0), nullptr);
  R<KXGeomLine2D> const alongV(&lineV), alongU(&lineU);
  EXPECT_EQ(cyl.IsLine3D(alongV), 1);
  EXPECT_EQ(cyl.IsLine3D(alongU), 0);
  EXPECT_EQ(sphere.IsLine3D(alongV), 0);
  EXPECT_EQ(static_cast<KXGeomSurf&>(cyl).IsLine3D(alongV), 1);
}

TEST(KXGeomBSplineSurfTest, WrappingDirectionsBoxesAndBasisTables) {
  KXGeomBSplineSurf s;
  UnitCylinder(s);
  // A closed direction wraps by the period.
  KXDPoint3 a, b;
  s.Get3DPosition(-0.1, 0.3, a);
  s.Get3DPosition(2 * kPi - 0.1, 0.3, b);
  KXTest::ExpectNear(a, b, 1e-12);
  s.Get3DPosition(2 * kPi + 0.2, 0.3, a);
  s.Get3DPosition(0.2, 0.3, b);
  KXTest::ExpectNear(a, b, 1e-12);

  // Directions of the parameter plane: along the circle and along the axis.
  KXDVector3 d;
  s.ConvertVector2D(KXDPoint2(kPi / 2, 0.5), KXDVector2(1, 0), d);
  KXTest::ExpectNear(d, KXDVector3(-1, 0, 0), 1e-6);
  s.ConvertVector2D(KXDPoint2(kPi / 2, 0.5), KXDVector2(0, 2), d);
  KXTest::ExpectNear(d, KXDVector3(0, 0, 2), 1e-9);

  // The box of a quarter holds the arc between its corners, widened by 10.
  KXDBox box;
  s.Get3DBox(KXDPoint2(0, 0), KXDPoint2(kPi / 2, 1), box);
  KXTest::ExpectNear(box.min, KXDPoint3(-10, -10, -10), 1e-12);
  EXPECT_GE(box.max.x, 11);
  EXPECT_GE(box.max.y, 11);
  EXPECT_NEAR(box.max.z, 11, 1e-12);
  KXDPoint3 mid;
  s.Get3DPosition(kPi / 4, 0.5, mid);
  EXPECT_LE(mid.x + mid.y, box.max.x + box.max.y - 20);
  s.Get3DBox_ControlPolygon(box);
  KXTest::ExpectNear(box.min, KXDPoint3(-1, -1, 0), 1e-12);
  KXTest::ExpectNear(box.max, KXDPoint3(1, 1, 1), 1e-12);

  // The list form of the basis gives the values of the array form, and the
  // plotting table holds them at its samples.
  std::vector<double> basis;
  for (double t : {0.0, 0.3, kPi / 4, 2.0, 5.5, 2 * kPi}) {
    int out = 9;
    KXTList<double> const listed = KXGeomBSplineSurf::OldComputeBoxFonctions(t, s.uKnots, 2, &out);
    EXPECT_EQ(out, 0);
    KXGeomBSplineSurf::ComputeBoxFonctions(t, s.uKnots, 2, 16, basis);
    ASSERT_EQ(listed.count, 17) << t;
    double sum = 0;
    for (KXInteger i = 0; i < 17; ++i) {
      EXPECT_NEAR(listed[i], basis[i], 1e-15) << t << " " << i;
      sum += basis[i];
    }
    EXPECT_NEAR(sum, 1, 1e-12) << t;
  }
  int count = 0, samples = 0;
  KXTList<double> const table = s.DebugBoxFonctions(1, 2, count, samples);
  EXPECT_EQ(count, 17);
  EXPECT_EQ(samples, 101);
  ASSERT_EQ(table.count, 17 * 101);
  EXPECT_EQ(table[0], 1);          // the first function at the first knot
  EXPECT_EQ(table[16 * 101 + 100], 1);  // the last at the last
}

TEST(KXGeomBSplineSurfTest, KernelDispatchReachesTheSurface) {
  KXGeomBSplineSurf s;
  ASSERT_EQ(s.CreateTorus(KXDPoint3(0, 0, 1), X, Y, 2, 0.5), 0);
  s.SetGeomTag(3);
  KXGeomSurf& surf = s;
  KXGeomItem& item = s;
  KXDPoint3 p, q;
  KXDVector3 n, m;
  surf.Get3DPosition(1, 2, p);
  s.Get3DPosition(1, 2, q);
  EXPECT_EQ(p, q);
  surf.GetDerivative(1, 2, p, n, nullptr);
  s.GetDerivative(1, 2, q, m, nullptr);
  EXPECT_EQ(n, m);
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  surf.GetLimits(u0, u1, v0, v1);
  EXPECT_EQ(u1, 2 * kPi);
  EXPECT_EQ(v1, 2 * kPi);
  KXDBox box;
  surf.Get3DBox(KXDPoint2(0, 0), KXDPoint2(1, 1), box);
  EXPECT_FALSE(box.IsEmpty());
  int cu, cv;
  EXPECT_EQ(surf.IsClosed(cu, cv), 1);
  EXPECT_EQ(cu + cv, 2);
  EXPECT_EQ(item.IsValid(0), 0);
  KXXmlDom element;
  EXPECT_EQ(item.StreamGeomData(element), 0);
  EXPECT_EQ(Utf8(item.GetDescription2()), " [ BS_Tor_3 :  ,Deg=2X2 ,NbContPts=17X17 ,NbKnots=20X20 ] ");
  KXDTransform3 move;
  move(3, 2) = 5;  // translation along z
  EXPECT_EQ(item.Transform3D(move), 0);
  EXPECT_EQ(s.origin, KXDPoint3(0, 0, 6));
  EXPECT_EQ(s.GetGeomType(), 332);

  // A copy shares nothing but the values; clearing empties the net.
  KXGeomBSplineSurf copy{R<KXGeomBSplineSurf>(&s)};
  EXPECT_EQ(copy.GetGeomType(), 332);
  EXPECT_EQ(copy.GetGeomTag(), -1);
  EXPECT_EQ(copy.controlNet.count, 17);
  EXPECT_EQ(copy.radiusY, 0.5);
  item.ClearItem(0);
  EXPECT_EQ(s.controlNet.count, 0);
  EXPECT_EQ(s.GetSurfaceType(), 0);
  EXPECT_EQ(s.GetGeomType(), 332);  // the code stays on a partial clear
  EXPECT_EQ(copy.controlNet.count, 17);
  item.ClearItem(1);
  EXPECT_EQ(s.GetGeomType(), KXGeomItem::Undefined);
  EXPECT_EQ(s.GetGeomTag(), -999);
}

}  // namespace
