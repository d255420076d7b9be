// Projection of points on 2D B-splines and their intersections with 2D lines
// and with each other: the circle frames of either orientation, the filters
// on the parameter ranges and the line's cases for circles, segments and
// free forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "KXGeomBSpline2D.h"
#include "KXGeomLine2D.h"
#include "KXTestErrors.h"

namespace {

constexpr double kPi = 3.141592653589793;

void Circle(KXGeomBSpline2D& c, KXDPoint2 centre, double radius, bool clockwise = false) {
  ASSERT_EQ(c.CreateFromCircle(centre, KXDVector2(1, 0), KXDVector2(0, clockwise ? -1 : 1), radius, nullptr), 0);
}

void FreeForm(KXGeomBSpline2D& c, std::vector<KXDPoint2> const& points, std::vector<double> const& knots) {
  KXTList<KXDPoint2> p;
  KXTList<double> k;
  for (KXDPoint2 const& q : points) p.Add(q);
  for (double v : knots) k.Add(v);
  c.SetInfo(p, k, nullptr);
}

KXDPoint2 At(KXGeomBSpline2D const& c, double t) {
  KXDPoint2 p;
  c.FastGetPoint(t, p);
  return p;
}

struct Hits {
  KXTList<double> onThis, onOther;
  KXTList<short> codes;
};

TEST(KXGeomBSplineQueryTest, ProjectionOnCirclesOfEitherFrame) {
  KXGeomBSpline2D ccw, cw;
  Circle(ccw, KXDPoint2(0, 0), 1);
  Circle(cw, KXDPoint2(0, 0), 1, true);
  EXPECT_DOUBLE_EQ(cw.GetAngle(KXDVector2(0, 1)), 3 * kPi / 2);
  EXPECT_DOUBLE_EQ(ccw.GetAngle(KXDVector2(0, 1)), kPi / 2);

  struct Case {
    KXGeomBSpline2D const* curve;
    KXDPoint2 q;
    int result;
    double t;
  } const cases[] = {
      {&ccw, {0, 0}, 0, 0},     // the centre: no parameter, no error
      {&ccw, {3, 0}, 1, 0},     // on the X axis
      {&ccw, {0, 5}, 1, kPi / 2},
      {&ccw, {-2, -2}, 1, 5 * kPi / 4},
      {&cw, {0, 5}, 1, 3 * kPi / 2},
      {&cw, {1, -1}, 1, kPi / 4},
  };
  for (Case const& c : cases) {
    KXError::GetLastError().Clear();
    double t = -1;
    EXPECT_EQ(c.curve->ProjectOn(c.q, t), c.result) << c.q.x << "," << c.q.y;
    EXPECT_NEAR(t, c.t, 1e-5) << c.q.x << "," << c.q.y;
    EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
  }
  KXDPoint2 foot;
  EXPECT_EQ(ccw.Project(KXDPoint2(0, 5), foot), 1);
  EXPECT_NEAR(foot.y, 1, 1e-9);
  EXPECT_NEAR(ccw.Distance2D(KXDPoint2(0, 5)), 4, 1e-9);
  EXPECT_EQ(ccw.Distance2D(KXDPoint2(0, 0)), 1);  // at the centre: the radius

  KXGeomBSpline2D segment, ellipse;
  ASSERT_EQ(segment.CreateFromSegment(KXDPoint2(0, 0), KXDPoint2(1, 0), nullptr), 0);
  ASSERT_EQ(ellipse.CreateFromEllipse(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2, 1, nullptr), 0);
  double t = 7;
  EXPECT_FAILS_WITH(1 - segment.ProjectOn(KXDPoint2(0.5, 1), t), "ProjectOn.NotYetImplemented");
  EXPECT_EQ(t, 0);
  EXPECT_FAILS_WITH(1 - segment.Project(KXDPoint2(0.5, 1), foot), "Project.NotYetImplemented");
  KXError::GetLastError().Clear();
  EXPECT_EQ(ellipse.Distance2D(KXDPoint2(0, 5)), -999);
  EXPECT_TRUE(KXTest::HasErrorKey("Distance2D.NotYetImplemented"));
  EXPECT_EQ(ellipse.ProjectOn(KXDPoint2(0, 5), t), 1);
  EXPECT_NEAR(t, kPi / 2, 1e-5);
}

TEST(KXGeomBSplineQueryTest, ProjectionOnAFreeFormStartsFromItsNearestSample) {
  // A quarter-circle-like cubic whose knots run from 10 to 20: the search
  // starts from the nearest sample's own parameter, not its index × 0.01.
  KXGeomBSpline2D curve;
  FreeForm(curve, {{0, 0}, {1, 0}, {2, 1}, {2, 2}}, {10, 10, 10, 10, 20, 20, 20, 20});
  for (double u : {11.0, 14.5, 19.0}) {
    KXDPoint2 const on = At(curve, u);
    KXDVector2 tangent;
    KXDPoint2 p;
    curve.Get2DDerivative(u, p, tangent, nullptr);
    // A point off the curve along its normal projects back to u.
    KXDPoint2 const q = on + KXDVector2(-tangent.y, tangent.x) * 0.05;
    double t = 0;
    ASSERT_EQ(curve.ProjectOn(q, t), 1);
    EXPECT_NEAR(t, u, 2e-3) << u;
  }
  KXGeomBSpline2D empty;
  FreeForm(empty, {}, {});
  double t = 3;
  EXPECT_FAILS_WITH(1 - empty.ProjectOn(KXDPoint2(0, 0), t), "ProjectOn.NotYetImplemented");
}

TEST(KXGeomBSplineQueryTest, CircleCircleIntersections) {
  struct Case {
    char const* what;
    KXDPoint2 c1;
    double r1;
    bool cw1;
    KXDPoint2 c2;
    double r2;
    bool cw2;
    std::vector<short> codes;
  } const cases[] = {
      {"crossing, equal radii", {0, 0}, 1, false, {1, 0}, 1, false, {0, 0}},
      {"crossing, larger first", {0, 0}, 2, false, {2, 1}, 1, false, {0, 0}},
      {"crossing, clockwise second", {0, 0}, 1, false, {1, 0}, 1, true, {0, 0}},
      {"crossing, both clockwise", {0, 0}, 1.5, true, {1, 1}, 1, true, {0, 0}},
      {"external tangency", {0, 0}, 1, false, {3, 0}, 2, false, {0}},
      {"equal circles touching", {0, 0}, 1, false, {2, 0}, 1, false, {0}},
      {"internal tangency", {0, 0}, 2, false, {1, 0}, 1, false, {0}},
      {"coincident", {1, 1}, 1, false, {1, 1}, 1, false, {1, -1, 0}},
      {"apart", {0, 0}, 1, false, {3, 0}, 1, false, {}},
      {"one inside the other", {0, 0}, 3, false, {0.5, 0}, 1, false, {}},
  };
  for (Case const& c : cases) {
    KXGeomBSpline2D a, b;
    Circle(a, c.c1, c.r1, c.cw1);
    Circle(b, c.c2, c.r2, c.cw2);
    Hits raw;
    int const n = a.IntersectCircleXCircle(R<KXGeomBSpline2D>(&b), raw.onThis, raw.onOther, raw.codes);
    ASSERT_EQ(n, static_cast<int>(c.codes.size())) << c.what;
    for (int i = 0; i < n; ++i) EXPECT_EQ(raw.codes[i], c.codes[i]) << c.what << " " << i;
    // Filtered over the whole range and refined: the two curves meet at the
    // parameters returned, near the exact circles' common point.
    Hits kept;
    int const m = a.IntersectBSpline2D(0, 2 * kPi, R<KXGeomBSpline2D>(&b), kept.onThis, kept.onOther, kept.codes);
    ASSERT_EQ(m, n) << c.what;
    for (int i = 0; i < m; ++i) {
      if (kept.codes[i] != 0) continue;
      KXDPoint2 const p = At(a, kept.onThis[i]), q = At(b, kept.onOther[i]);
      EXPECT_LT((p - q).GetLength(), 1e-4 * std::min(c.r1, c.r2)) << c.what << " " << i;
      EXPECT_NEAR((p - c.c1).GetLength(), c.r1, 0.01 * c.r1) << c.what;
      EXPECT_NEAR((p - c.c2).GetLength(), c.r2, 0.01 * c.r2) << c.what;
    }
  }

  // Unit circles at (0, 0) and (1, 0): the other circle's parameters 4π/3 then
  // 2π/3, this circle's near 5π/3 and π/3.
  KXGeomBSpline2D a, b;
  Circle(a, KXDPoint2(0, 0), 1);
  Circle(b, KXDPoint2(1, 0), 1);
  Hits h;
  ASSERT_EQ(a.IntersectCircleXCircle(R<KXGeomBSpline2D>(&b), h.onThis, h.onOther, h.codes), 2);
  EXPECT_NEAR(h.onOther[0], 4 * kPi / 3, 1e-12);
  EXPECT_NEAR(h.onThis[0], 5 * kPi / 3, 0.02);
  EXPECT_NEAR(h.onOther[1], 2 * kPi / 3, 1e-12);
  EXPECT_NEAR(h.onThis[1], kPi / 3, 0.02);
  // Radii 1 and 2 at (0, 0) and (3, 0): this parameter 0, the other π.
  KXGeomBSpline2D big;
  Circle(big, KXDPoint2(3, 0), 2);
  Hits t;
  ASSERT_EQ(a.IntersectCircleXCircle(R<KXGeomBSpline2D>(&big), t.onThis, t.onOther, t.codes), 1);
  EXPECT_NEAR(t.onThis[0], 0, 1e-9);
  EXPECT_NEAR(t.onOther[0], kPi, 1e-5);

  // Within [0, π] only the upper crossing of this circle remains.
  Hits upper;
  ASSERT_EQ(a.IntersectBSpline2D(kPi, 0, R<KXGeomBSpline2D>(&b), upper.onThis, upper.onOther, upper.codes), 1);
  EXPECT_NEAR(upper.onThis[0], kPi / 3, 0.02);
}

TEST(KXGeomBSplineQueryTest, OtherPairsAndBadInput) {
  KXGeomBSpline2D circle, ellipse;
  Circle(circle, KXDPoint2(0, 0), 1);
  ASSERT_EQ(ellipse.CreateFromEllipse(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2, 0.5, nullptr), 0);
  Hits h;
  KXError::GetLastError().Clear();
  EXPECT_EQ(ellipse.IntersectBSpline2D(0, 7, R<KXGeomBSpline2D>(&circle), h.onThis, h.onOther, h.codes), 0);
  EXPECT_EQ(h.onThis.count, 0);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
  EXPECT_FAILS_WITH(1 - circle.IntersectBSpline2D(0, 7, nullptr, h.onThis, h.onOther, h.codes),
                    "IntersectBSpline2D.InvalidInput");
}

TEST(KXGeomBSplineQueryTest, LineAndCircle) {
  KXGeomBSpline2D circle;
  Circle(circle, KXDPoint2(0, 0), 5);
  struct Case {
    char const* what;
    KXDPoint2 o;
    KXDVector2 d;
    double lo, hi;
    std::vector<double> tLine;  // expected, in order
  } const cases[] = {
      {"through the centre", {-3, -4}, {0.6, 0.8}, -20, 20, {0, 10}},
      {"a chord", {-7, 0.5}, {1, 0}, -10, 20, {7 - std::sqrt(24.75), 7 + std::sqrt(24.75)}},
      {"tangent", {-3, 5}, {1, 0}, -10, 10, {3}},
      {"missing", {-3, 6}, {1, 0}, -10, 10, {}},
      {"range ends before the far crossing", {0, 3}, {1, 0}, -10, 2, {-4}},
      {"a range of zero length", {0, 3}, {1, 0}, 1, 1, {}},
  };
  for (Case const& c : cases) {
    KXGeomLine2D line(c.o, c.d, nullptr);
    Hits h;
    int const n = line.IntersectBSpline2D(c.lo, c.hi, R<KXGeomBSpline2D>(&circle), h.onThis, h.onOther, h.codes);
    ASSERT_EQ(n, static_cast<int>(c.tLine.size())) << c.what;
    std::vector<double> found(h.onThis.begin(), h.onThis.end());
    std::sort(found.begin(), found.end());
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(found[i], c.tLine[i], 0.05) << c.what;  // the quadratic form, not the exact circle
      EXPECT_LT((At(circle, h.onOther[i]) - (c.o + c.d * h.onThis[i])).GetLength(), 1e-4) << c.what;
      EXPECT_EQ(h.codes[i], 0);
    }
  }
  // A crossing at the seam is reported at 0 and at 2π.
  KXGeomLine2D vertical(KXDPoint2(5, -1), KXDVector2(0, 1), nullptr);
  Hits seam;
  ASSERT_EQ(vertical.IntersectBSpline2D(-10, 10, R<KXGeomBSpline2D>(&circle), seam.onThis, seam.onOther, seam.codes),
            2);
  EXPECT_NEAR(seam.onOther[0], 0, 1e-9);
  EXPECT_EQ(seam.onOther[1], 2 * kPi);

  // From the curve's side: a line crossing twice, the curve range [0, π].
  KXGeomLine2D across(KXDPoint2(0, -10), KXDVector2(0, 1), nullptr);
  Hits h;
  ASSERT_EQ(circle.IntersectLine2D(0, kPi, R<KXGeomLine2D>(&across), h.onThis, h.onOther, h.codes), 1);
  ASSERT_EQ(h.onOther.count, 1);
  ASSERT_EQ(h.codes.count, 1);
  EXPECT_NEAR(h.onThis[0], kPi / 2, 1e-4);
  EXPECT_NEAR(h.onOther[0], 15, 1e-4);
}

TEST(KXGeomBSplineQueryTest, LineAndSampledCurves) {
  KXGeomLine2D axis(KXDPoint2(0, 0), KXDVector2(1, 0), nullptr);
  struct Case {
    char const* what;
    std::vector<KXDPoint2> points;
    std::vector<double> knots;
    double lo, hi;
    std::vector<double> tLine;
    std::vector<short> kinds;
  } const cases[] = {
      {"segment along the line", {{1, 0}, {3, 0}}, {0, 0, 1, 1}, -10, 10, {1, 3}, {1, 1}},
      {"its far end out of range", {{1, 0}, {3, 0}}, {0, 0, 1, 1}, 0, 2, {1}, {1}},
      {"a vertex touch", {{0, 1}, {1, 0}, {2, 1}}, {0, 0, 0.5, 1, 1}, -10, 10, {1}, {0}},
      {"a crossing", {{2, -1}, {2, 3}}, {0, 0, 1, 1}, -10, 10, {2}, {0}},
      {"1e-11 beyond the range: kept", {{2 + 1e-11, -1}, {2 + 1e-11, 1}}, {0, 0, 1, 1}, 0, 2, {2}, {0}},
      {"1e-9 beyond the range: dropped", {{2 + 1e-9, -1}, {2 + 1e-9, 1}}, {0, 0, 1, 1}, 0, 2, {}, {}},
      {"a free form crossing twice", {{-1, 1}, {0, -2}, {1, -2}, {2, 1}}, {0, 0, 0, 0, 1, 1, 1, 1}, -10, 10,
       {-0.618, 1.618}, {0, 0}},
  };
  for (Case const& c : cases) {
    KXGeomBSpline2D curve;
    FreeForm(curve, c.points, c.knots);
    Hits h;
    int const n = axis.IntersectBSpline2D(c.lo, c.hi, R<KXGeomBSpline2D>(&curve), h.onThis, h.onOther, h.codes);
    ASSERT_EQ(n, static_cast<int>(c.tLine.size())) << c.what;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(h.onThis[i], c.tLine[i], 0.01) << c.what;
      EXPECT_EQ(h.codes[i], c.kinds[i]) << c.what;
      EXPECT_LE(h.onThis[i], c.hi) << c.what;
      if (i) {
        EXPECT_GT(h.onOther[i], h.onOther[i - 1]) << c.what;
      }
    }
  }
}

}  // namespace
