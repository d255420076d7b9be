// The three kinds of point: positions by kind and their -999 sentinels,
// equality within a tolerance that is never below 1e-5, the 1e9 validity
// limit, copies, descriptions and XML data.

#include <gtest/gtest.h>

#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPoint3D.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomPointOnSurf.h"
#include "KXGeomXmlNumbers.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

KXDPoint3 Position(KXGeomPoint const& p) {
  KXDPoint3 out;
  p.Get3DPosition(out);
  return out;
}

TEST(KXGeomPointTest, PositionsByKind) {
  KXGeomPlane plane(KXDPoint3(0, 0, 10), KXDVector3(0, 0, 1), KXDVector3(0, 1, 0));  // Y = -x
  KXGeomLine2D line2D(KXDPoint2(1, 1), KXDVector2(1, 0), R<KXGeomSurf>(&plane));
  KXGeomLine line(KXDPoint3(1, 2, 3), KXDVector3(0, 0, 1));
  KXGeomSurf shapeless;
  KXGeomLine2D onShapeless(KXDPoint2(1, 1), KXDVector2(1, 0), R<KXGeomSurf>(&shapeless));

  KXGeomPointOnCrv const onLine2D(R<KXGeomCurve>(&line2D), 2);
  KXGeomPointOnCrv const onLine(R<KXGeomCurve>(&line), 2);
  KXGeomPointOnCrv const onShapelessLine(R<KXGeomCurve>(&onShapeless), 2);
  KXGeomPointOnCrv const loose(R<KXGeomCurve>(), 2);
  EXPECT_EQ(Position(onLine2D), KXDPoint3(-1, 3, 10));
  EXPECT_EQ(Position(onLine), KXDPoint3(1, 2, 5));
  EXPECT_EQ(Position(onShapelessLine), KXDPoint3(0, 0, 0));
  EXPECT_EQ(Position(loose), KXDPoint3(2, -999, -999));
  KXDPoint2 uv(5, 5);
  onLine2D.Get2DPosition(uv);
  EXPECT_EQ(uv, KXDPoint2(3, 1));
  loose.Get2DPosition(uv);
  EXPECT_EQ(uv, KXDPoint2(-999, -999));
  uv = KXDPoint2(5, 5);
  onLine.Get2DPosition(uv);
  EXPECT_EQ(uv, KXDPoint2(5, 5)) << "a 3D curve has no surface parameters";
  EXPECT_EQ(onLine2D.GetCurve().Get(), &line2D);
  EXPECT_EQ(loose.GetCurve().Get(), nullptr);

  KXGeomPointOnSurf onPlane, alone;
  onPlane.SetInfo(R<KXGeomSurf>(&plane), 3, 4);
  alone.SetInfo(R<KXGeomSurf>(), 3, 4);
  EXPECT_EQ(Position(onPlane), KXDPoint3(-4, 3, 10));
  EXPECT_EQ(Position(alone), KXDPoint3(3, 4, -999));
  EXPECT_EQ(onPlane.GetSurface().Get(), &plane);

  KXGeomPoint const bare;
  EXPECT_EQ(Position(bare), KXDPoint3(-999, -999, -999));
  KXGeomPoint3D free(KXDPoint3(1, 2, 3));
  EXPECT_TRUE(free.IsPoint3D() && onPlane.IsPointOnSurf() && onLine.IsPointOnCrv());
  free.InitItem(-1, KXGeomItem::Undefined, 0);
  EXPECT_EQ(Position(free), KXDPoint3(-999, -999, -999)) << "a code outside 1 to 3";
}

TEST(KXGeomPointTest, EqualityNeverBelow1e5) {
  KXGeomPoint3D const origin(KXDPoint3(0, 0, 0));
  struct Case {
    double apart, tolerance;
    bool equal;
  } const cases[] = {
      {0.9e-5, 0, true},     {1.1e-5, 0, false},  {0.9e-5, 1e-6, true},
      {1.1e-5, 1e-6, false}, {0.0999, 0.1, true}, {0.1, 0.1, false},  // strict
      {0.09, 0.1, true},     {2.0, 3.0, true},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(origin.IsEqual(KXDPoint3(0, c.apart, 0), c.tolerance), c.equal) << c.apart << " " << c.tolerance;
    KXGeomPoint3D const other(KXDPoint3(0, 0, c.apart));
    EXPECT_EQ(origin.IsEqual(R<KXGeomPoint>(&other), c.tolerance), c.equal);
  }
  KXGeomPoint3D const other(KXDPoint3(3, 4, 0));
  EXPECT_EQ(origin.Distance2(R<KXGeomPoint>(&other)), 25);
  EXPECT_EQ(origin.Distance2(KXDPoint3(0, 0, 2)), 4);
}

TEST(KXGeomPointTest, ValidityOfFreePoints) {
  struct Case {
    KXDPoint3 p;
    bool valid;
  } const cases[] = {
      {{0, 0, 1e9}, true},  {{-1e9, 1e9, 0}, true}, {{0, 0, 1.0000001e9}, false},
      {{5e9, 0, 0}, false}, {{0, NAN, 0}, false},
  };
  for (Case const& c : cases) {
    KXGeomPoint3D const point(c.p);
    if (c.valid) {
      EXPECT_EQ(point.IsValid(0), 0) << c.p.x << " " << c.p.z;
      continue;
    }
    EXPECT_FAILS_WITH(point.KXGeomItem::IsValid(0), "IsValid.Point3DOutOfInfinite");
  }
  KXGeomPointOnCrv const far(R<KXGeomCurve>(), 1e12);
  EXPECT_EQ(far.IsValid(0), 0);
}

TEST(KXGeomPointTest, CopiesClearsAndTransforms) {
  KXGeomPlane plane;
  KXGeomPoint3D free(KXDPoint3(1, 2, 3));
  free.SetGeomTag(6);
  KXGeomPoint3D const copy{R<KXGeomPoint3D>(&free)};
  EXPECT_EQ(Position(copy), KXDPoint3(1, 2, 3));
  EXPECT_EQ(copy.GetGeomTag(), -1);

  KXGeomPointOnSurf onPlane;
  onPlane.SetInfo(R<KXGeomSurf>(&plane), 3, 4);
  KXGeomPointOnSurf const surfCopy{R<KXGeomPointOnSurf>(&onPlane)};
  EXPECT_EQ(Position(surfCopy), KXDPoint3(3, 4, 0));
  EXPECT_EQ(plane.GetUseCount(), 2);

  KXGeomLine2D line(KXDPoint2(0, 0), KXDVector2(1, 0), R<KXGeomSurf>(&plane));
  KXGeomPointOnCrv onLine(R<KXGeomCurve>(&line), 7);
  KXGeomPointOnCrv const crvCopy{R<KXGeomPointOnCrv>(&onLine)};
  EXPECT_EQ(crvCopy.GetT(), 7);
  EXPECT_EQ(line.GetUseCount(), 2);
  onLine.ClearItem(0);
  EXPECT_EQ(line.GetUseCount(), 1) << "a partial clear drops the curve";
  EXPECT_EQ(onLine.GetGeomType(), KXGeomItem::PointOnCrv);
  onPlane.ClearPoint(0);
  EXPECT_EQ(plane.GetUseCount(), 2) << "the plane carries the line and the copied point";
  EXPECT_EQ(onPlane.GetSurface().Get(), nullptr);

  KXDTransform2 shift;
  KXDTransform2::GetTranslation(KXDVector2(1, -1), shift);
  EXPECT_EQ(onPlane.KXGeomItem::Transform2D(shift), 0);
  KXDPoint2 uv;
  onPlane.Get2DPosition(uv);
  EXPECT_EQ(uv, KXDPoint2(4, 3));
}

TEST(KXGeomPointTest, DescriptionsAndData) {
  KXGeomPlane plane;
  plane.SetGeomTag(1);
  KXGeomLine line(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0));
  line.SetGeomTag(2);
  KXGeomPoint3D free(KXDPoint3(1, 2.5, -3));
  free.SetGeomTag(3);
  KXGeomPointOnCrv onLine(R<KXGeomCurve>(&line), 1.5);
  onLine.SetGeomTag(4);
  KXGeomPointOnCrv loose(R<KXGeomCurve>(), 1.5);
  loose.SetGeomTag(5);
  KXGeomPointOnSurf onPlane, alone;
  onPlane.SetInfo(R<KXGeomSurf>(&plane), 0.25, 2);
  onPlane.SetGeomTag(6);
  alone.SetGeomTag(7);
  EXPECT_EQ(Utf8(free.GetDescription2()), " [ Pt3D_3 :  ( 1 , 2.5 , -3 )  ] ");
  EXPECT_EQ(Utf8(onLine.GetDescription2()), " [ PtOC_4 : Line_2(1.5) = PtOC_4 ] =  (1.5 ; 0 ; 0) ");
  EXPECT_EQ(Utf8(loose.GetDescription2()), " [ PtOC_5 : NULL(1.5) = PtOC_5 ] =  ###### ");
  EXPECT_EQ(Utf8(onPlane.GetDescription2()), " [ PtOS_6 : Plane_1(0.25,2) = PtOS_6 ] ");
  EXPECT_EQ(Utf8(alone.GetDescription2()), " [ PtOS_7 : NULL(0,0) = PtOS_7 ] ");

  KXXmlDom e;
  KXGeomPoint3D const written(KXDPoint3(0.1, 1.0000001e9, -0.3));
  EXPECT_EQ(written.KXGeomItem::StreamGeomData(e), 0);
  EXPECT_EQ(Utf8(e.GetAttribute(u"X")), "0.1000000014901161193847661");
  EXPECT_EQ(Utf8(e.GetAttribute(u"Y")), "1000000128");
  EXPECT_EQ(Utf8(e.GetAttribute(u"Z")), "-0.300000011920928955078125");
  for (auto [name, value] : {std::pair{u"X", 0.1}, {u"Y", 1.0000001e9}, {u"Z", -0.3}})
    EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(e.GetAttribute(name), {value}));
  onLine.SetT(1.0 / 3);
  EXPECT_EQ(onLine.KXGeomItem::StreamGeomData(e), 0);
  EXPECT_EQ(Utf8(e.GetAttribute(u"T")), "0.333333343267440795898438");
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(e.GetAttribute(u"T"), {1.0 / 3}));
  onPlane.SetInfo(R<KXGeomSurf>(&plane), 2.0 / 3, 7.7);
  EXPECT_EQ(onPlane.KXGeomItem::StreamGeomData(e), 0);
  EXPECT_EQ(Utf8(e.GetAttribute(u"U")), "0.666666686534881591796875");
  EXPECT_EQ(Utf8(e.GetAttribute(u"V")), "7.69999980926513671875");
  EXPECT_TRUE(KXGeomTest::ReadsBackAsFloats(e.GetAttribute(u"U"), {2.0 / 3}));
}

}  // namespace
