// The B-spline curves in space and in a parameter plane: their circle and
// ellipse forms, evaluation at the ends and across the knot range, sampling,
// validity, descriptions, XML attributes and the kernel's dispatch on their
// codes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "KXGeomBSpline.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

using KXTest::Utf8;

namespace {

constexpr double kPi = 3.141592653589793;

KXTList<double> List(std::initializer_list<double> values) {
  KXTList<double> out;
  for (double v : values) out.Add(v);
  return out;
}

void Circle3D(KXGeomBSpline& c, KXDPoint3 centre, double radius) {
  ASSERT_EQ(c.CreateFromCircle(centre, KXDVector3(1, 0, 0), KXDVector3(0, 1, 0), radius), 0);
}

// A 3D curve assembled knot by knot and point by point.
void Assemble(KXGeomBSpline& c, std::vector<KXDPoint3> const& points, std::initializer_list<double> knots) {
  for (KXDPoint3 const& p : points) ASSERT_EQ(c.AddControlPoint(p, c.controlPoints.count), 0);
  for (double k : knots) ASSERT_EQ(c.AddKnot(k, c.knots.count), 0);
}

void FreeForm2D(KXGeomBSpline2D& c, std::vector<KXDPoint2> const& points, std::initializer_list<double> knots) {
  KXTList<KXDPoint2> p;
  for (KXDPoint2 const& q : points) p.Add(q);
  c.SetInfo(p, List(knots), nullptr);
}

TEST(KXGeomBSplineTest, CircleFormHasTheQuadraticPolygonAndItsKnots) {
  KXGeomBSpline c;
  Circle3D(c, KXDPoint3(0, 0, 0), 1);
  EXPECT_EQ(c.GetGeomType(), KXGeomItem::BSpline_Circ);
  EXPECT_EQ(c.kind, KXGeomBSpline::KindCircle);
  ASSERT_EQ(c.controlPoints.count, 17);
  ASSERT_EQ(c.knots.count, 20);
  // Bit for bit: the tangent crossing and the 45-degree point.
  EXPECT_EQ(c.controlPoints[1].x, 1.0);
  EXPECT_EQ(c.controlPoints[1].y, 0.41421356237309515);
  EXPECT_EQ(c.controlPoints[2].x, 0.7071067811865476);
  EXPECT_EQ(c.controlPoints[2].y, 0.7071067811865476);
  EXPECT_EQ(c.controlPoints[16].x, c.controlPoints[0].x);
  EXPECT_EQ(c.knots[0], 0.0);
  EXPECT_EQ(c.knots[2], 0.0);
  EXPECT_EQ(c.knots[3], kPi / 4);
  EXPECT_EQ(c.knots[19], 2 * kPi);

  // An ellipse keeps its radii and axes as given; a radius below 1e-10
  // leaves empty lists and kind, type and circle data as they were.
  KXGeomBSpline e;
  ASSERT_EQ(e.CreateFromEllipse(KXDPoint3(1, 2, 3), KXDVector3(0, 2, 0), KXDVector3(0, 0, 1), 3, 1), 0);
  EXPECT_EQ(e.GetGeomType(), KXGeomItem::BSpline_Ellipse);
  EXPECT_EQ(e.kind, KXGeomBSpline::KindEllipse);
  EXPECT_EQ(e.controlPoints[4].z, 4.0);  // centre + b·V
  EXPECT_EQ(e.xAxis.y, 2.0);
  EXPECT_EQ(c.CreateFromCircle(KXDPoint3(5, 5, 5), KXDVector3(1, 0, 0), KXDVector3(0, 1, 0), 1e-11), 1);
  EXPECT_EQ(c.controlPoints.count, 0);
  EXPECT_EQ(c.knots.count, 0);
  EXPECT_EQ(c.GetGeomType(), KXGeomItem::BSpline_Circ);
  EXPECT_EQ(c.centre.x, 0.0);
}

TEST(KXGeomBSplineTest, GetPointTakesAFractionOfTheKnotRange) {
  KXGeomBSpline c;
  Circle3D(c, KXDPoint3(0, 0, 0), 2);
  KXDPoint3 p;
  struct Case {
    double x;
    int index;  // the control point expected exactly
  } const ends[] = {{0, 0}, {1e-10, 0}, {-3, 0}, {0.9999999999, 16}, {1, 16}, {7, 16}};
  for (Case const& e : ends) {
    ASSERT_EQ(c.GetPoint(e.x, p), 0);
    EXPECT_EQ(p.x, c.controlPoints[e.index].x) << e.x;
    EXPECT_EQ(p.y, c.controlPoints[e.index].y) << e.x;
  }
  // A quarter of the range is the knot π/2, where the curve passes through P4.
  ASSERT_EQ(c.Get3DPosition(0.25, p), 0);
  EXPECT_NEAR(p.x, 0, 1e-15);
  EXPECT_NEAR(p.y, 2, 1e-15);

  // Degree 1 through two points, and a range that does not start at 0.
  KXGeomBSpline line;
  Assemble(line, {KXDPoint3(0, 0, 0), KXDPoint3(2, 4, 6)}, {0, 0, 1, 1});
  ASSERT_EQ(line.GetPoint(0.5, p), 0);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(p.z, 3);
  KXGeomBSpline shifted;
  Assemble(shifted, {KXDPoint3(0, 0, 0), KXDPoint3(2, 4, 6)}, {10, 10, 14, 14});
  ASSERT_EQ(shifted.GetPoint(0.25, p), 0);
  EXPECT_DOUBLE_EQ(p.x, 0.5);

  // An invalid curve answers 1 with its error and leaves the point.
  KXGeomBSpline bad;
  Assemble(bad, {KXDPoint3(1, 1, 1)}, {0});
  p = KXDPoint3(7, 7, 7);
  EXPECT_FAILS_WITH(bad.GetPoint(0.5, p), "IsValid.InvalidKnotSize");
  EXPECT_EQ(p.x, 7);
}

TEST(KXGeomBSplineTest, TangentAndSamplingUseKnotValues) {
  // A circle's knots run to 2π: the tangent at π/2 points along -X, and a
  // sampling of its whole range goes round the circle instead of stopping at
  // its start point.
  KXGeomBSpline c;
  Circle3D(c, KXDPoint3(1, 1, 0), 3);
  KXDPoint3 p;
  KXDVector3 tangent, second(9, 9, 9);
  c.GetDerivative(kPi / 2, p, tangent, &second);
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 4, 1e-12);
  EXPECT_NEAR(tangent.x, -1, 1e-9);
  EXPECT_NEAR(tangent.GetLength(), 1, 1e-12);
  EXPECT_EQ(second.x, 9);  // never written
  // One-sided at both ends.
  c.GetDerivative(0, p, tangent, nullptr);
  EXPECT_NEAR(tangent.y, 1, 1e-9);
  c.GetDerivative(2 * kPi, p, tangent, nullptr);
  EXPECT_NEAR(tangent.y, 1, 1e-9);
  // A curve standing still has a zero tangent, not a division by zero.
  KXGeomBSpline still;
  Assemble(still, {KXDPoint3(1, 2, 3), KXDPoint3(1, 2, 3)}, {0, 0, 1, 1});
  still.GetDerivative(0.5, p, tangent, nullptr);
  EXPECT_EQ(tangent.GetSquareLength(), 0);

  KXTList<double> params;
  KXTList<KXDPoint3> points;
  c.GetPoints(0.01, 1, params, points, -1e9, 1e9);
  ASSERT_GT(points.count, 8);
  ASSERT_EQ(params.count, points.count);
  EXPECT_EQ(params[0], 0);
  EXPECT_EQ(params[params.count - 1], 2 * kPi);
  double minY = 1e9, maxY = -1e9;
  for (KXDPoint3 const& q : points) minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  EXPECT_NEAR(minY, -2, 1e-9);
  EXPECT_NEAR(maxY, 4, 1e-9);
}

TEST(KXGeomBSplineTest, SamplingEdges) {
  KXGeomBSpline straight;
  Assemble(straight, {KXDPoint3(0, 0, 0), KXDPoint3(1, 0, 0), KXDPoint3(2, 0, 0), KXDPoint3(3, 0, 0)},
           {0, 0, 0, 0.5, 1, 1, 1});
  KXTList<double> params;
  KXTList<KXDPoint3> points;
  // A straight polygon in mode 1: exactly the five uniform points.
  straight.GetPoints(0.001, 1, params, points, 0, 1);
  ASSERT_EQ(points.count, 5);
  EXPECT_EQ(params[1], 0.25);
  EXPECT_EQ(params[4], 1);
  // Mode 0 gives the points of step tol and no parameters; the range is
  // clamped to the knots and its last point added at the end.
  points.RemoveAll();
  straight.GetPoints(0.3, 0, params, points, 1, -5);
  EXPECT_EQ(params.count, 0);
  ASSERT_EQ(points.count, 5);  // 0, 0.3, 0.6, 0.9, then 1
  EXPECT_EQ(points[4].x, 3);

  struct Case {
    char const* what;
    double tol;
    int mode;
    double t0, t1;
  } const nothing[] = {
      {"a range below 1e-5", 0.1, 1, 0.5, 0.500009},
      {"a zero step", 0, 0, 0, 1},
      {"a negative step", -0.5, 2, 0, 1},
      {"a NaN step", NAN, 0, 0, 1},
  };
  for (Case const& c : nothing) {
    points.RemoveAll();
    straight.GetPoints(c.tol, c.mode, params, points, c.t0, c.t1);
    EXPECT_EQ(points.count, 0) << c.what;
  }

  // A huge range with a small step stops at the 100,000-point cap.
  KXGeomBSpline wide;
  Assemble(wide, {KXDPoint3(0, 0, 0), KXDPoint3(1, 0, 0)}, {0, 0, 1e12, 1e12});
  points.RemoveAll();
  wide.GetPoints(1, 0, params, points, 0, 1e12);
  EXPECT_LE(points.count, 100000);
  EXPECT_GT(points.count, 99000);
}

TEST(KXGeomBSplineTest, ValidityKeysInOrder) {
  struct Case {
    std::initializer_list<double> knots;
    int points;
    char const* key;  // null: valid
  } const cases[] = {
      {{0}, 1, "IsValid.InvalidKnotSize"},
      {{0, 1}, 3, "IsValid.InvalidControlPointSize"},
      {{0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, 3, "IsValid.InvalidDegree"},
      {{0, 0.1, 0.5, 1, 1}, 2, "IsValid.StartExtremityNotOnControlPoint"},
      {{0, 0, 0.5, 0.8, 1}, 2, "IsValid.EndExtremityNotOnControlPoint"},
      {{0, 0, 0.5, 1, 1}, 2, nullptr},
      {{0, 0, 0.7, 0.5, 1, 1}, 3, "IsValid.InvalidKnotSequence"},
      {{0, 0, NAN, 1, 1}, 2, "IsValid.InvalidKnotSequence"},
      {{0, 0, 1, 1}, -2, "IsValid.InvalidControlPoint"},  // -2: two points, one of them infinite
  };
  for (Case const& c : cases) {
    KXGeomBSpline curve;
    int const count = c.points < 0 ? -c.points : c.points;
    std::vector<KXDPoint3> points;
    for (int i = 0; i < count; ++i) points.push_back(KXDPoint3(i, i, 0));
    if (c.points < 0) points[1].y = INFINITY;
    Assemble(curve, points, c.knots);
    KXGeomBSpline2D flat;
    for (KXDPoint3 const& p : points) ASSERT_EQ(flat.AddControlPoint(KXDPoint2(p.x, p.y), flat.controlPoints.count), 0);
    for (double k : c.knots) ASSERT_EQ(flat.AddKnot(k, flat.knots.count), 0);
    if (!c.key) {
      EXPECT_EQ(curve.IsValid(0), 0);
      EXPECT_EQ(flat.IsValid(0), 0);
      continue;
    }
    EXPECT_FAILS_WITH(curve.IsValid(0), c.key);
    EXPECT_EQ(std::string(KXError::GetLastError().GetFirstKey()), c.key);
    EXPECT_FAILS_WITH(flat.IsValid(0), c.key);
  }
  // Appending goes on after the first failure: each knot off an extremity,
  // then the point that is not finite.
  KXGeomBSpline curve;
  Assemble(curve, {KXDPoint3(0, 0, 0), KXDPoint3(NAN, 0, 0)}, {0, 0.1, 0.5, 0.8, 0.9, 1});
  KXError::GetLastError().Clear();
  EXPECT_EQ(curve.IsValid(1), 1);
  EXPECT_EQ(KXTest::ErrorKeys(),
            "IsValid.StartExtremityNotOnControlPoint, IsValid.EndExtremityNotOnControlPoint, "
            "IsValid.StartExtremityNotOnControlPoint, IsValid.EndExtremityNotOnControlPoint, "
            "IsValid.InvalidControlPoint");
}

TEST(KXGeomBSplineTest, Descriptions) {
  KXGeomBSpline circle;
  Circle3D(circle, KXDPoint3(0, 0, 0), 1);
  circle.SetGeomTag(12);
  KXGeomBSpline free;
  Assemble(free, {KXDPoint3(0, 0, 0), KXDPoint3(2, 1, 0.5)}, {0, 0, 1, 1});
  KXGeomBSpline bad;
  Assemble(bad, {KXDPoint3(0, 0, 0)}, {0});
  KXGeomBSpline2D circle2;
  ASSERT_EQ(circle2.CreateFromCircle(KXDPoint2(1, 1), KXDVector2(1, 0), KXDVector2(0, 1), 2, nullptr), 0);
  circle2.SetGeomTag(4);
  KXGeomPlane plane;
  plane.SetGeomTag(1);
  KXGeomBSpline2D segment;
  ASSERT_EQ(segment.CreateFromSegment(KXDPoint2(0, 0), KXDPoint2(1, 0), R<KXGeomSurf>(&plane)), 0);
  KXGeomBSpline2D free2;
  FreeForm2D(free2, {KXDPoint2(0, 0), KXDPoint2(2, 1)}, {0, 0, 1, 1});
  KXGeomBSpline2D bad2;
  FreeForm2D(bad2, {}, {0});

  struct Case {
    KXGeomItem const* item;
    char const* text;
  } const cases[] = {
      {&circle, " [ BS_12 :  Deg=2 ,NbPts=17 ,NbK=20 ,center(0,0,0) ,X(1,0,0) ,Y(0,1,0) => circ ] "},
      {&free, " [ BS_-1 :  Deg=1 ,NbPts=2 ,NbK=4 ,start(0,0,0) ,end(2,1,0.5) ] "},
      {&bad, " [ BS_-1 :  undifined ] "},
      {&circle2, " [ BS_C2D_4 : NULL ,center(1,1) ,X(2,0) ,Y(0,2) => circ ] "},
      {&segment, " [ BS_L2D_-1 : Plane_1 Deg=1 ,NbPts=2 ,NbK=4 ,start(0,0) ,end(1,0) => Line ] "},
      {&free2, " [ BS_2D_-1 : NULL Deg=1 ,NbPts=2 ,NbK=4 ,start(0,0) ,end(2,1) ] "},
      {&bad2, " [ BS_2D_-1 : NULL undifined ] "},
  };
  for (Case const& c : cases) EXPECT_EQ(Utf8(c.item->GetDescription2()), c.text);
  segment.ClearBSpline2D(0);  // gives the plane its use back
  EXPECT_EQ(plane.GetUseCount(), 0);
}

TEST(KXGeomBSplineTest, TransformCarriesRadiiAndLeavesUnitAxes) {
  KXGeomBSpline c;
  Circle3D(c, KXDPoint3(1, 0, 0), 1);
  KXDTransform3 scale;
  KXDTransform3::GetScaling(KXDVector3(2, 2, 2), scale);
  ASSERT_EQ(c.Transform3D(scale), 0);
  EXPECT_EQ(c.radX, 2);
  EXPECT_EQ(c.radY, 2);
  EXPECT_EQ(c.xAxis.GetLength(), 1);
  EXPECT_EQ(c.centre.x, 2);
  EXPECT_EQ(c.controlPoints[0].x, 4);
  KXDBox box(KXDPoint3(0, 0, 0), KXDPoint3(5, 5, 5));
  c.Get3DBox(0, 1, box);
  EXPECT_GT(box.min.x, box.max.x);  // always the empty box
  KXGeomBSpline copy{R<KXGeomBSpline>(&c)};
  EXPECT_EQ(copy.GetGeomType(), KXGeomItem::BSpline_Circ);
  EXPECT_EQ(copy.radX, 2);
  EXPECT_EQ(copy.GetGeomTag(), -1);
  KXXmlDom element;
  EXPECT_EQ(c.StreamGeomData(element), 1);  // a 3D curve has no XML form
}

TEST(KXGeomBSpline2DTest, SegmentsCirclesAndTheirPoints) {
  struct Segment {
    KXDPoint2 a, b;
    int result;
  } const segments[] = {
      {{0, 0}, {0.05, 0.09}, 1},
      {{0, 0}, {0.1, 0}, 0},
      {{3, 3}, {3, 2.95}, 1},
      {{3, 3}, {3, 2.9}, 0},
  };
  for (Segment const& s : segments) {
    KXGeomBSpline2D c;
    EXPECT_EQ(c.CreateFromSegment(s.a, s.b, nullptr), s.result);
    EXPECT_EQ(c.controlPoints.count, s.result ? 0 : 2);
    EXPECT_EQ(c.GetGeomType(), s.result ? KXGeomItem::BSpline2D : KXGeomItem::BSpline2D_Line);
  }

  KXGeomBSpline2D c;
  ASSERT_EQ(c.CreateFromCircle(KXDPoint2(1, 1), KXDVector2(1, 0), KXDVector2(0, 1), 2, nullptr), 0);
  KXDPoint2 p;
  EXPECT_EQ(c.FastGetPoint(kPi / 2, p), 0);
  EXPECT_NEAR(p.x, 1, 1e-15);
  EXPECT_NEAR(p.y, 3, 1e-15);
  c.FastGetPoint(0, p);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 1);
  p = KXDPoint2();
  c.FastGetPoint(2 * kPi, p);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 1);
  KXDVector2 tangent, normal;
  EXPECT_EQ(c.Get2DDerivative(kPi, p, tangent, &normal), 1);
  EXPECT_NEAR(tangent.y, -1, 1e-9);
  EXPECT_NEAR(normal.x, -1, 1e-9);  // the tangent turned clockwise

  // A failed circle keeps kind 3 and type 13 with empty lists; evaluating
  // it leaves the point as it was.
  EXPECT_EQ(c.CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 0, nullptr), 1);
  EXPECT_EQ(c.GetGeomType(), KXGeomItem::BSpline2D_Circ);
  EXPECT_EQ(c.kind, KXGeomBSpline2D::KindCircle);
  p = KXDPoint2(5, 6);
  c.FastGetPoint(1, p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
}

TEST(KXGeomBSpline2DTest, LongPolygonsAndConcurrentEvaluation) {
  // 1,500 control points of a degree-3 curve along y = x²: past the old
  // 999-point limit, and two threads evaluating at once agree with one.
  KXTList<KXDPoint2> points;
  KXTList<double> knots;
  int const m = 1500;
  for (int i = 0; i < m; ++i) points.Add(KXDPoint2(i, 0));
  for (int i = 0; i < 4; ++i) knots.Add(0);
  for (int i = 1; i <= m - 4; ++i) knots.Add(i);
  for (int i = 0; i < 4; ++i) knots.Add(m - 3);
  KXGeomBSpline2D curve(points, knots, nullptr);
  ASSERT_EQ(curve.IsValid(0), 0);
  KXDPoint2 p;
  curve.FastGetPoint(1200.5, p);
  // Uniform cubic on equally spaced abscissas reproduces them: x = t + 1.
  EXPECT_NEAR(p.x, 1201.5, 1e-9);
  EXPECT_EQ(p.y, 0);

  KXGeomBSpline2D circle;
  ASSERT_EQ(circle.CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 1, nullptr), 0);
  auto run = [](KXGeomBSpline2D const* c, double lo, double hi, std::vector<KXDPoint2>* out) {
    for (int i = 0; i < 20000; ++i) {
      KXDPoint2 q;
      c->FastGetPoint(lo + (hi - lo) * i / 20000, q);
      out->push_back(q);
    }
  };
  std::vector<KXDPoint2> alone, a, b;
  run(&circle, 0.1, 6.2, &alone);
  std::thread first(run, &circle, 0.1, 6.2, &a), second(run, &curve, 1, 1400, &b);
  first.join();
  second.join();
  ASSERT_EQ(a.size(), alone.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].x, alone[i].x) << i;
}

TEST(KXGeomBSpline2DTest, PointsAndDirectionsAndUniformKnots) {
  KXTList<KXDPoint2> points;
  KXTList<KXDVector2> dirs;
  for (KXDPoint2 p : {KXDPoint2(0, 0), KXDPoint2(10, 0), KXDPoint2(10, 10)}) points.Add(p);
  for (KXDVector2 d : {KXDVector2(1, 0), KXDVector2(0, 1), KXDVector2(0, 1)}) dirs.Add(d);
  struct Case {
    double factor;
    double handle;  // length of the first handle: f·(10 + 0.01·10)
  } const cases[] = {{0.9, 0.5 * 10.1}, {0.001, 0.01 * 10.1}, {0.2, 0.2 * 10.1}};
  for (Case const& c : cases) {
    KXGeomBSpline2D curve;
    ASSERT_EQ(curve.CreateFromPointsAndDirs2D(points, dirs, c.factor), 0);
    ASSERT_EQ(curve.controlPoints.count, 7);
    EXPECT_DOUBLE_EQ(curve.controlPoints[1].x, c.handle) << c.factor;
    EXPECT_EQ(curve.controlPoints[3].x, 10);
    std::vector<double> knots(curve.knots.begin(), curve.knots.end());
    EXPECT_EQ(knots, (std::vector<double>{0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}));
    EXPECT_EQ(curve.IsValid(0), 0);
  }
  KXGeomBSpline2D curve;
  dirs.Remove(2);
  EXPECT_FAILS_WITH(curve.CreateFromPointsAndDirs2D(points, dirs, 0.3), "CreateFromPointsAndDirs2D.BadInputs");
  points.RemoveAll();
  dirs.RemoveAll();
  points.Add(KXDPoint2());
  dirs.Add(KXDVector2(1, 0));
  EXPECT_FAILS_WITH(curve.CreateFromPointsAndDirs2D(points, dirs, 0.3), "CreateFromPointsAndDirs2D.BadInputs");

  KXGeomBSpline2D four;
  FreeForm2D(four, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {0, 0, 1, 1});
  four.ModifyDegree(2);
  std::vector<double> knots(four.knots.begin(), four.knots.end());
  EXPECT_EQ(knots, (std::vector<double>{0, 0, 0.25, 0.5, 0.75, 1, 1}));
  four.ModifyDegree(2);
  EXPECT_EQ(four.knots.count, 7);
  four.ModifyDegree(0);
  EXPECT_EQ(four.knots.count, 7);
}

TEST(KXGeomBSpline2DTest, BoxesListsAndClosure) {
  KXGeomBSpline2D e;
  ASSERT_EQ(e.CreateFromEllipse(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 3, 1, nullptr), 0);
  KXDBox box;
  e.Get2DBox(0, 1, box);
  EXPECT_EQ(box.min, KXDPoint3(-3, -3, 0));
  EXPECT_EQ(box.max, KXDPoint3(3, 3, 0));
  KXGeomBSpline2D s;
  ASSERT_EQ(s.CreateFromSegment(KXDPoint2(4, 1), KXDPoint2(0, 3), nullptr), 0);
  s.Get2DBox(0.25, 1, box);
  EXPECT_EQ(box.min, KXDPoint3(0, 1.5, 0));
  EXPECT_EQ(box.max, KXDPoint3(3, 3, 0));
  KXGeomBSpline2D f;
  FreeForm2D(f, {{0, 0}, {2, -1}, {1, 5}}, {0, 0, 0, 1, 1, 1});
  f.Get2DBox(0.4, 0.6, box);
  EXPECT_EQ(box.min, KXDPoint3(0, -1, 0));
  EXPECT_EQ(box.max, KXDPoint3(2, 5, 0));

  KXTList<KXDPoint2> points;
  f.GetControlPoints(points);
  f.GetControlPoints(points);
  EXPECT_EQ(points.count, 6);  // appends
  double lo = -1, hi = -1;
  EXPECT_EQ(f.IsClosed3D(lo, hi), 0);
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(e.IsClosed3D(lo, hi), 1);
  EXPECT_EQ(hi, 2 * kPi);
  KXError::GetLastError().Clear();
  EXPECT_EQ(e.IsEqual(R<KXGeomBSpline2D>(&f)), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("IsEqual.NotYetImplemented"));
}

TEST(KXGeomBSpline2DTest, ThroughItsSurface) {
  // On the plane z = 5 whose X axis is the world's Y axis.
  KXGeomPlane plane(KXDPoint3(0, 0, 5), KXDVector3(0, 0, 1), KXDVector3(0, 1, 0));
  KXGeomBSpline2D circle;
  ASSERT_EQ(circle.CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 10, R<KXGeomSurf>(&plane)), 0);
  EXPECT_EQ(plane.GetUseCount(), 1);
  KXTList<KXDPoint3> points;
  circle.GetControlPoints3D(points);
  ASSERT_EQ(points.count, 17);
  EXPECT_EQ(points[0], KXDPoint3(0, 10, 5));
  KXTList<double> params;
  points.RemoveAll();
  circle.GetPoints3D(0.1, 1, params, points, -1e9, 1e9);
  ASSERT_GT(points.count, 20);
  EXPECT_EQ(params.count, points.count);
  for (KXDPoint3 const& q : points) EXPECT_EQ(q.z, 5);
  double lo = 0, hi = 0;
  EXPECT_EQ(circle.IsClosed3D(lo, hi), 1);
  EXPECT_NEAR(circle.GetSag3D(KXDPoint2(0, 0), KXDPoint2(1, 1), KXDPoint2(2, 0)), 1, 1e-12);
  circle.ClearBSpline2D(0);
  EXPECT_EQ(plane.GetUseCount(), 0);
}

TEST(KXGeomBSpline2DTest, XmlAttributes) {
  struct Case {
    char const* what;
    KXGeomBSpline2D const* curve;
    std::vector<std::pair<char16_t const*, char const*>> attributes;
  };
  KXGeomBSpline2D free;
  FreeForm2D(free, {{0, 0}, {2, 1}}, {0, 0, 1, 1});
  // Knots and points that six digits would change read back exactly.
  KXGeomBSpline2D fine;
  FreeForm2D(fine, {{0.1, 1.0 / 3}, {-2.5e-7, 123456.789}}, {0, 0, 0.7071067811865476, 0.7071067811865476});
  KXGeomBSpline2D segment;
  ASSERT_EQ(segment.CreateFromSegment(KXDPoint2(0.5, -2), KXDPoint2(3, 4.25), nullptr), 0);
  KXGeomBSpline2D ellipse;
  ASSERT_EQ(ellipse.CreateFromEllipse(KXDPoint2(1, 2), KXDVector2(0, 1), KXDVector2(-1, 0), 3, 0.5, nullptr), 0);
  Case const cases[] = {
      {"free form", &free, {{u"TypeBS", "1"}, {u"Knots", "0,0,1,1,"}, {u"ContPts", "0,0,2,1,"}}},
      {"fine free form",
       &fine,
       {{u"Knots", "0,0,0.7071067811865476,0.7071067811865476,"},
        {u"ContPts", "0.1,0.3333333333333333,-2.5e-07,123456.789,"}}},
      {"segment", &segment, {{u"TypeBS", "2"}, {u"Pt_0", "0.5,-2"}, {u"Pt_1", "3,4.25"}, {u"Knots", ""}}},
      {"ellipse",
       &ellipse,
       {{u"TypeBS", "4"}, {u"PtO", "1,2"}, {u"RadX", "3"}, {u"RadY", "0.5"}, {u"vX", "0,1"}, {u"vY", "-1,0"}}},
  };
  for (Case const& c : cases) {
    KXXmlDom element;
    EXPECT_EQ(c.curve->StreamGeomData(element), 0);
    for (auto const& [name, value] : c.attributes)
      EXPECT_EQ(Utf8(element.GetAttribute(name)), value) << c.what << " " << Utf8(KXString(name));
  }
  // Through the item's streaming: the element is named after the code.
  KXXmlDom parent;
  free.SetGeomTag(3);
  EXPECT_EQ(free.Stream(parent), 0);
  ASSERT_EQ(parent.children.count, 1);
  EXPECT_EQ(Utf8(parent.children[0].name), "BS_2D");
  EXPECT_EQ(Utf8(parent.children[0].GetAttribute(u"ID")), "3");
}

TEST(KXGeomBSplineTest, KernelDispatchReachesTheCurves) {
  KXGeomBSpline circle;
  Circle3D(circle, KXDPoint3(0, 0, 0), 1);
  KXGeomCurve& curve = circle;
  double lo = -1, hi = -1;
  curve.GetLimits(lo, hi);
  EXPECT_EQ(hi, 2 * kPi);
  EXPECT_EQ(curve.IsClosed(lo, hi), 1);
  KXDPoint3 p;
  KXDVector3 d;
  curve.Get3DPosition(0.5, p);  // a fraction: the far side
  EXPECT_NEAR(p.x, -1, 1e-15);
  curve.GetDerivative(kPi, p, d, nullptr);  // a knot value
  EXPECT_NEAR(d.y, -1, 1e-9);
  KXGeomBSpline open;
  Assemble(open, {KXDPoint3(0, 0, 0), KXDPoint3(1, 0, 0)}, {0, 0, 1, 1});
  EXPECT_EQ(static_cast<KXGeomCurve&>(open).IsClosed(lo, hi), 0);
  EXPECT_EQ(circle.KXGeomItem::IsValid(0), 0);
  KXDTransform3 move;
  KXDTransform3::GetTranslation(KXDVector3(0, 0, 5), move);
  EXPECT_EQ(circle.KXGeomItem::Transform3D(move), 0);
  EXPECT_EQ(circle.centre.z, 5);
  circle.ClearItem(1);
  EXPECT_EQ(circle.GetGeomType(), KXGeomItem::Undefined);
  EXPECT_EQ(circle.controlPoints.count, 0);

  KXGeomBSpline2D c2;
  ASSERT_EQ(c2.CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2, nullptr), 0);
  KXGeomCurve2D& curve2 = c2;
  KXDPoint2 q;
  curve2.Get2DPosition(kPi, q);
  EXPECT_NEAR(q.x, -2, 1e-15);
  double speed = 0;
  EXPECT_EQ(curve2.GetSpeed2D(speed), 1);
  EXPECT_EQ(speed, 2);
  double t = -1;
  EXPECT_EQ(curve2.ProjectOn(KXDPoint2(0, 5), t), 1);
  EXPECT_NEAR(t, kPi / 2, 1e-5);
  EXPECT_NEAR(curve2.Distance2D(KXDPoint2(0, 5)), 3, 1e-5);
  KXDTransform2 shift;
  KXDTransform2::GetTranslation(KXDVector2(1, 0), shift);
  EXPECT_EQ(c2.KXGeomItem::Transform2D(shift), 0);
  EXPECT_EQ(c2.centre.x, 1);
  // Both orders of a line and a curve meet through the base.
  KXGeomLine2D line(KXDPoint2(-10, 1), KXDVector2(1, 0), nullptr);
  KXTList<double> a, b;
  KXTList<short> k;
  EXPECT_EQ(curve2.Intersect(0, 2 * kPi, R<KXGeomCurve2D>(&line), a, b, k), 2);
  EXPECT_EQ(static_cast<KXGeomCurve2D&>(line).Intersect(-1e9, 1e9, R<KXGeomCurve2D>(&c2), a, b, k), 2);
  KXTList<double> tc, tr;
  EXPECT_EQ(curve2.IntersectRay(KXDPoint2(1, 1), KXDVector2(1, 0), tc, tr), 1);
  EXPECT_NEAR(tr[0], std::sqrt(3.0), 1e-2);  // the quadratic form lies within 1% of the circle

  // A ray against a curve lying on a surface gives the surface its use back.
  KXGeomPlane plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXGeomBSpline2D onPlane;
  ASSERT_EQ(onPlane.CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2, R<KXGeomSurf>(&plane)),
            0);
  int const uses = plane.GetUseCount();
  tc.RemoveAll();
  tr.RemoveAll();
  EXPECT_EQ(static_cast<KXGeomCurve2D&>(onPlane).IntersectRay(KXDPoint2(1, 1), KXDVector2(1, 0), tc, tr), 1);
  EXPECT_EQ(plane.GetUseCount(), uses);
}

}  // namespace
