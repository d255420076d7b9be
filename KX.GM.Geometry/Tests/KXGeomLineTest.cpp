// The 3D and 2D lines: their tolerance bands (parallel, coincident, the 0.01
// band of crossings, the 1e-5 band behind a ray), slope forms, limits on the
// support, sampling with its bounds, validity, XML data and descriptions.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPoint3D.h"
#include "KXGeomXmlNumbers.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

R<KXGeomLine> Ref(KXGeomLine const& l) { return R<KXGeomLine>(&l); }
R<KXGeomLine2D> Ref(KXGeomLine2D const& l) { return R<KXGeomLine2D>(&l); }

TEST(KXGeomLineTest, ParallelAndCoincidentBandsIn3D) {
  KXGeomLine const axis(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0));
  struct Case {
    KXDPoint3 origin;
    KXDVector3 direction;
    int expected;
  } const cases[] = {
      {{4, 0.9e-5, 0}, {1, 0, 0}, 10},                                  // squared distance below 1e-10
      {{4, 1.1e-5, 0}, {1, 0, 0}, 1},                                   // just above
      {{4, 0, 0}, {-3, 0, 0}, -10},                                     // the same line, opposite
      {{4, 0, 2}, {-1, 0, 0}, -1},     {{0, 0, 0}, {1, 0.003, 0}, 10},  // |D × D'|² just below 1e-5: colinear
      {{0, 0, 0}, {1, 0.0032, 0}, 0},                                   // just above
  };
  for (Case const& c : cases) {
    KXGeomLine const other(c.origin, c.direction);
    EXPECT_EQ(axis.IsParallel(Ref(other)), c.expected) << c.origin.y << " " << c.direction.y;
  }
  KXGeomLine const zero(KXDPoint3(1, 1, 1), KXDVector3(0, 0, 1e-6));
  KXDPoint3 origin;
  KXDVector3 direction;
  zero.GetInfo(origin, direction);
  EXPECT_EQ(direction, KXDVector3(1, 0, 0)) << "a direction shorter than 1e-5 becomes the x axis";
}

TEST(KXGeomLineTest, MovingValidatingAndWritingA3DLine) {
  KXGeomLine line(KXDPoint3(1, 2.5, -3), KXDVector3(0, 0, 4));
  line.SetGeomTag(4);
  KXString text;
  line.GetDescription(text);
  EXPECT_EQ(Utf8(text), " [ Line_4 :  start(1,2.5,-3) dir(0,0,1) ] ");
  EXPECT_EQ(Utf8(line.GetDescription2()), " [ Line_4 :  start(1,2.5,-3) dir(0,0,1) ] ");
  EXPECT_EQ(line.ProjectOn(KXDPoint3(7, 7, 2)), 5);
  KXDBox box;
  line.Get3DBox(1, -1, box);
  EXPECT_EQ(box.min, KXDPoint3(1, 2.5, -4));
  EXPECT_EQ(box.max, KXDPoint3(1, 2.5, -2));

  KXDTransform3 t;
  KXDTransform3::GetScaling(KXDVector3(2, 2, 2), t);
  t(3, 0) = 10;
  EXPECT_EQ(line.Transform3D(t), 0);
  KXDPoint3 origin;
  KXDVector3 direction;
  line.GetInfo(origin, direction);
  EXPECT_EQ(origin, KXDPoint3(12, 5, -6));
  EXPECT_EQ(direction, KXDVector3(0, 0, 2)) << "not made unit again";
  EXPECT_EQ(line.IsValid(0), 0) << "a longer direction passes";

  struct Case {
    KXDPoint3 origin;
    double scale;
    char const* key;
  } const cases[] = {
      {{0, 0, 1e9}, 1, nullptr},
      {{0, 0, 1.0000001e9}, 1, "IsValid.StartPt3DOutOfInfinite"},
      {{5e9, 0, 0}, 1, "IsValid.StartPt3DOutOfInfinite"},
      {{0, NAN, 0}, 1, "IsValid.StartPt3DOutOfInfinite"},
      {{0, 0, 0}, 0.99999, "IsValid.Dir3DNotNormalized"},
  };
  for (Case const& c : cases) {
    KXGeomLine probe(c.origin, KXDVector3(0, 1, 0));
    KXDTransform3 shrink;
    KXDTransform3::GetScaling(KXDVector3(1, c.scale, 1), shrink);
    ASSERT_EQ(probe.Transform3D(shrink), 0);
    if (!c.key) {
      EXPECT_EQ(probe.IsValid(0), 0) << c.origin.z;
      continue;
    }
    EXPECT_FAILS_WITH(probe.IsValid(0), c.key);
    EXPECT_EQ(KXError::GetLastError().GetCount(), 1);
  }

  KXGeomLine written(KXDPoint3(0.1, -2.5, 123.456), KXDVector3(0.6, 0.8, 0));
  KXXmlDom e;
  EXPECT_EQ(written.StreamGeomData(e), 0);
  // The format's text of the single-precision values: their digits are the
  // sum of the 17-digit powers of two of their bits.
  EXPECT_EQ(Utf8(e.GetAttribute(u"PtO")), "0.1000000014901161193847661,-2.5,123.45600128173828125");
  EXPECT_EQ(Utf8(e.GetAttribute(u"vDir")), "0.60000002384185791015625,0.800000011920928955078125,0");
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(e.GetAttribute(u"PtO"), {0.1, -2.5, 123.456}));
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(e.GetAttribute(u"vDir"), {0.6, 0.8, 0}));
}

TEST(KXGeomLineTest, SlopeForms) {
  struct Case {
    KXDVector2 direction;
    double slope, intercept;
  } const cases[] = {
      {{0, 1}, 1e10, 1}, {{0.9e-5, 1}, 1e10, 1},  // vertical
      {{1, 0}, 0, 3},    {{1, -0.9e-5}, 0, 3},    // horizontal
      {{1, 1}, 1, 2},    {{-1, 2}, -2, 5},       {{1.1e-5, 1}, 1 / 1.1e-5, 3 - 1 / 1.1e-5},
  };
  for (Case const& c : cases) {
    KXGeomLine2D const line(KXDPoint2(1, 3), c.direction, R<KXGeomSurf>());
    double slope, intercept;
    line.GetInfo(slope, intercept);
    EXPECT_NEAR(slope, c.slope, 1e-9 * std::fabs(c.slope)) << c.direction.x << " " << c.direction.y;
    EXPECT_NEAR(intercept, c.intercept, 1e-9 * (1 + std::fabs(c.intercept))) << c.direction.x;
  }
  KXGeomLine2D const vertical(KXDPoint2(0, 0), KXDVector2(0, -2), R<KXGeomSurf>());
  EXPECT_EQ(vertical.GetAngleToX(), std::numbers::pi / 2);
  EXPECT_EQ(KXGeomLine2D(KXDPoint2(0, 0), KXDVector2(-1, 0), R<KXGeomSurf>()).GetAngleToX(), 0);
  EXPECT_NEAR(KXGeomLine2D(KXDPoint2(0, 0), KXDVector2(-1, 1), R<KXGeomSurf>()).GetAngleToX(), std::numbers::pi / 4,
              1e-12);
}

TEST(KXGeomLineTest, ParallelAndEqualBandsIn2D) {
  KXGeomLine2D const base(KXDPoint2(0, 0), KXDVector2(1, 0), R<KXGeomSurf>());
  struct Case {
    KXDPoint2 origin;
    KXDVector2 direction;
    int parallel, equal;
  } const cases[] = {
      {{5, 0.1}, {1, 0}, 10, 1},     // within 0.1 + 1e-5: one line
      {{5, 0.10002}, {1, 0}, 1, 0},  // just beyond
      {{3, 0.05}, {-1, 0}, -10, -1}, {{3, 7}, {-1, 0}, -1, 0}, {{0, 0}, {1, 0.9e-5}, 10, 1},  // directions within 1e-5
      {{0, 0}, {1, 1.1e-5}, 0, 0},
  };
  for (Case const& c : cases) {
    KXGeomLine2D const other(c.origin, c.direction, R<KXGeomSurf>());
    EXPECT_EQ(base.IsParallel(Ref(other)), c.parallel) << c.origin.y << " " << c.direction.y;
    EXPECT_EQ(base.IsEqual(Ref(other)), c.equal) << c.origin.y << " " << c.direction.y;
    EXPECT_EQ(base.KXGeomCurve2D::IsEqual(R<KXGeomCurve2D>(&other)), c.equal);
  }
}

TEST(KXGeomLineTest, CrossingsOfTwo2DLinesWithinTheirBand) {
  KXGeomLine2D const base(KXDPoint2(0, 0), KXDVector2(1, 0), R<KXGeomSurf>());
  struct Case {
    double at;
    int kept;
    double t;
  } const cases[] = {{5, 1, 5}, {10.005, 1, 10}, {10.02, 0, 0}, {-0.005, 1, 0}, {-0.02, 0, 0}};
  for (Case const& c : cases) {
    KXGeomLine2D const cutter(KXDPoint2(c.at, -1), KXDVector2(0, 1), R<KXGeomSurf>());
    KXTList<double> tThis, tOther;
    KXTList<short> kinds;
    EXPECT_EQ(base.IntersectLine2D(10, 0, Ref(cutter), tThis, tOther, kinds), c.kept) << c.at;
    if (!c.kept) continue;
    EXPECT_EQ(tThis[0], c.t);
    EXPECT_EQ(tOther[0], 1);
    EXPECT_EQ(kinds[0], 0);
  }

  KXGeomLine2D const reversed(KXDPoint2(0, 0), KXDVector2(-1, 0), R<KXGeomSurf>());
  KXTList<double> tThis, tOther;
  KXTList<short> kinds;
  ASSERT_EQ(base.KXGeomCurve2D::Intersect(0, 10, R<KXGeomCurve2D>(&reversed), tThis, tOther, kinds), 2);
  EXPECT_EQ(tThis[0], 0);
  EXPECT_EQ(tThis[1], 10);
  EXPECT_EQ(tOther[0], 0);
  EXPECT_EQ(tOther[1], -10);
  EXPECT_EQ(kinds[0], 1);
  EXPECT_EQ(kinds[1], -1);
  KXGeomLine2D const apart(KXDPoint2(0, 5), KXDVector2(1, 0), R<KXGeomSurf>());
  EXPECT_EQ(base.IntersectLine2D(0, 10, Ref(apart), tThis, tOther, kinds), 0);
}

TEST(KXGeomLineTest, RaysAgainstA2DLine) {
  KXGeomLine2D const base(KXDPoint2(0, 0), KXDVector2(1, 0), R<KXGeomSurf>());
  struct Case {
    KXDPoint2 p;
    KXDVector2 w;
    int result;
    double tLine, tRay;
  } const cases[] = {
      {{3, 4}, {0, -1}, 1, 3, 4},           {{3, 4}, {0, 1}, 0, 0, 0},  // behind
      {{3, 0.5e-5}, {0, 1}, 1, 3, -0.5e-5}, {{3, 2e-5}, {0, 1}, 0, 0, 0},
      {{-1, 0}, {1, 0}, -1, 0, 0},          {{-1, 0.5e-5}, {1, 0.9e-5}, -1, 0, 0},
      {{-1, 2e-5}, {1, 0}, 0, 0, 0},        {{1, 1}, {1, -1}, 1, 2, 2},  // s is not divided by |w|
  };
  for (Case const& c : cases) {
    KXTList<double> tLine, tRay;
    EXPECT_EQ(base.IntersectRay(c.p, c.w, tLine, tRay), c.result) << c.p.x << " " << c.p.y;
    ASSERT_EQ(tLine.count, c.result == 1 ? 1 : 0);
    if (c.result != 1) continue;
    EXPECT_NEAR(tLine[0], c.tLine, 1e-12);
    EXPECT_NEAR(tRay[0], c.tRay, 1e-12);
  }
}

TEST(KXGeomLineTest, LimitsOnTheSupport) {
  KXGeomPlane plane;
  KXGeomSurf shapeless;  // no rectangle of its own: ±1e9
  double tmin, tmax;
  KXGeomLine2D line(KXDPoint2(1, 100), KXDVector2(1, 0), R<KXGeomSurf>(&plane));
  line.GetLimitsOnSupport(tmin, tmax);
  EXPECT_EQ(tmin, -1e9);
  EXPECT_EQ(tmax, 1e9);

  line.SetInfo(KXDPoint2(1, 100), KXDVector2(1, 0), R<KXGeomSurf>(&shapeless));
  line.GetLimitsOnSupport(tmin, tmax);
  EXPECT_EQ(tmin, -1e9 - 1);
  EXPECT_EQ(tmax, 1e9 - 1);
  line.SetStart(KXDPoint2(0, 2e9));  // misses the rectangle
  line.GetLimitsOnSupport(tmin, tmax);
  EXPECT_GT(tmin, tmax);

  line.SetStart(KXDPoint2(5, 5));
  KXDTransform2 shift;
  KXDTransform2::GetTranslation(KXDVector2(3, 0), shift);
  EXPECT_EQ(line.Transform2D(shift), 0);
  EXPECT_EQ(line.GetOrigin(), KXDPoint2(8, 5));
  line.GetLimitsOnSupport(tmin, tmax);
  EXPECT_EQ(tmin, -1e9 - 5) << "a transform keeps the limits";
  EXPECT_EQ(line.IsClosed3D(tmin, tmax), 0);
}

TEST(KXGeomLineTest, SamplingWithinItsBounds) {
  KXGeomPlane plane;
  KXGeomLine2D const line(KXDPoint2(0, 0), KXDVector2(1, 0), R<KXGeomSurf>(&plane));
  KXTList<double> params;
  KXTList<KXDPoint2> points;
  points.Add(KXDPoint2(9, 9));
  line.GetPoints(0.1, 1, params, points, 0, 0.5);
  ASSERT_EQ(params.count, 11);
  ASSERT_EQ(points.count, 12);
  for (int i = 0; i < 11; ++i) {
    EXPECT_NEAR(params[i], 0.05 * i, 1e-15);
    EXPECT_EQ(points[i], KXDPoint2(params[i], 0));
  }
  EXPECT_EQ(points[11], KXDPoint2(9, 9)) << "the samples go before what the list held";

  line.GetPoints(0.1, 0, params, points, 0, 0.25);
  ASSERT_EQ(params.count, 4);
  EXPECT_EQ(params[3], 0.25) << "the end is added after the last step";

  struct Case {
    double sag;
    int refine;
    double from, to;
    KXInteger count;
  } const cases[] = {
      {0.1, 1, 0, 0.5e-5, 0},                                           // a range shorter than 1e-5
      {0.1, 1, 2, 1, 0},                                                // an empty range
      {0, 0, 0, 1, 0},                                                  // a step of 0 would never end
      {-1, 0, 0, 1, 0},         {NAN, 0, 0, 1, 0}, {1e-5, 0, 0, 2, 0},  // 200,001 samples are too many
      {1e-5, 0, 0, 0.9, 90001},
  };
  for (Case const& c : cases) {
    params.Add(7);
    KXTList<KXDPoint2> out;
    line.GetPoints(c.sag, c.refine, params, out, c.from, c.to);
    EXPECT_EQ(params.count, c.count) << c.sag << " " << c.to;
    EXPECT_EQ(out.count, c.count);
  }

  // A sag that every sample exceeds refines until the list is long enough,
  // then stops, keeping the parameters in order.
  KXTList<KXDPoint2> out;
  line.GetPoints(-1, 1, params, out, 0, 1);
  EXPECT_GT(params.count, 99999);
  EXPECT_LT(params.count, 3 * 99999);
  for (KXInteger i = 1; i < params.count; ++i) ASSERT_LT(params[i - 1], params[i]);

  KXGeomLine2D const loose(KXDPoint2(0, 1), KXDVector2(1, 0), R<KXGeomSurf>());
  KXTList<KXDPoint3> space;
  loose.GetPoints3D(0.1, 1, params, space, 0, 1);
  ASSERT_EQ(params.count, 2);
  EXPECT_EQ(params[0], -10000);
  EXPECT_EQ(space[1], KXDPoint3(10000, 1, 0));
  KXTList<KXDPoint3> onPlane;
  line.GetPoints3D(0.1, 1, params, onPlane, 0, 0.5);
  ASSERT_EQ(onPlane.count, 11);
  EXPECT_EQ(onPlane[10].x, params[10]);
}

TEST(KXGeomLineTest, ValidityOf2DLines) {
  KXGeomPlane plane;
  KXGeomSurf shapeless;
  KXGeomPoint3D point(KXDPoint3(0, 0, 0));
  struct Case {
    KXDPoint2 origin;
    KXGeomItem* support;
    double scale;
    char const* key;
  } const cases[] = {
      {{1e9, 0}, nullptr, 1, nullptr},
      {{1.0000001e9, 0}, nullptr, 1, "IsValid.StartPt2DOutOfInfinite"},
      {{0, NAN}, nullptr, 1, "IsValid.StartPt2DOutOfInfinite"},
      {{2e9, 0}, &plane, 1, "IsValid.StartPt2DOutOfInfinite"},
      {{1e9 + 0.5e-5, 0}, &shapeless, 1, nullptr},
      {{1e9 + 2e-5, 0}, &shapeless, 1, "IsValid.StartPt2DOutOfBSplineSurf"},
      {{0, 0}, &point, 1, "IsValid.WrongSupportDimension"},
      {{0, 0}, nullptr, 0.99999, "IsValid.Dir2DNotNormalized"},
      {{0, 0}, &plane, 2, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "valid");
    KXGeomLine2D line(c.origin, KXDVector2(1, 0), R<KXGeomSurf>());
    line.SetSupport(R<KXGeomItem>(c.support));
    KXDTransform2 scale;
    KXDTransform2::GetScaling(KXDVector2(c.scale, 1), scale);
    ASSERT_EQ(line.Transform2D(scale), 0);
    if (!c.key) {
      EXPECT_EQ(line.IsValid(0), 0);
      continue;
    }
    EXPECT_FAILS_WITH(line.IsValid(0), c.key);
    // In the full-report mode the failure is appended to the list.
    EXPECT_EQ(line.IsValid(1), 1);
    ASSERT_EQ(KXError::GetLastError().GetCount(), 2);
    EXPECT_STREQ(KXError::GetLastError()[1].key, c.key);
  }
}

TEST(KXGeomLineTest, DescriptionAndDataOf2DLines) {
  KXGeomPlane plane;
  plane.SetGeomTag(1);
  KXGeomLine2D line(KXDPoint2(1, 2), KXDVector2(0, 3), R<KXGeomSurf>(&plane));
  line.SetGeomTag(5);
  EXPECT_EQ(Utf8(line.GetDescription2()), " [ Line2D_5 : Plane_1 start(1,2) ,dir(0,1) ] ");
  line.SetSurface(R<KXGeomSurf>());
  EXPECT_EQ(Utf8(line.GetDescription2()), " [ Line2D_5 : NULL start(1,2) ,dir(0,1) ] ");

  KXGeomLine2D const written(KXDPoint2(-0.3, 7.7), KXDVector2(1, 1), R<KXGeomSurf>());
  KXXmlDom e;
  EXPECT_EQ(written.StreamGeomData(e), 0);
  EXPECT_EQ(Utf8(e.GetAttribute(u"PtO")), "-0.300000011920928955078125,7.69999980926513671875");
  EXPECT_EQ(Utf8(e.GetAttribute(u"vDir")), "0.707106769084930419921875,0.707106769084930419921875");
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(e.GetAttribute(u"PtO"), {-0.3, 7.7}));
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(e.GetAttribute(u"vDir"), {std::sqrt(0.5), std::sqrt(0.5)}));
}

}  // namespace
