// The geometry item base: the type-code table and its families, the code that
// must always name the object's class, supports and use counts, copying and
// clearing, and the dispatchers of streaming, transforms and validity.

#include <gtest/gtest.h>

#include "KXGeomCurve2D.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPoint3D.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomPointOnSurf.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

TEST(KXGeomItemTest, TypeTableGivesDimensionElementAndPrefix) {
  struct Case {
    int code;
    int dimension;
    char const* element;
    char const* prefix;
  };
  Case const cases[] = {
      {-1, -1, "Undef", "Undefined"},
      {0, 0, "Pt", "Pt"},
      {1, 0, "PtOC", "PtOC"},
      {2, 0, "PtOS", "PtOS"},
      {3, 0, "Pt3D", "Pt3D"},
      {9, 1, "Crv", "Crv"},
      {10, 1, "Crv2D", "Crv2D"},
      {11, 1, "Line2D", "Line2D"},
      {12, 1, "BS2D_L", "BS_L2D"},
      {13, 1, "BS2D_C", "BS_C2D"},
      {14, 1, "BS2D_E", "BS_E2D"},
      {19, 1, "BS_2D", "BS_2D"},
      {20, 1, "Crv3D", "Crv3D"},
      {21, 1, "Line3D", "Line"},
      {22, 1, "BS3D_L", "BS"},
      {23, 1, "BS3D_C", "BS"},
      {24, 1, "BS3D_E", "BS"},
      {29, 1, "BS_3D", "BS"},
      {100, 2, "Surf", "Surf"},
      {101, 2, "Plane", "Plane"},
      {220, 2, "BS_Rec", "BS_Rec"},
      {231, 2, "BS_Cyl", "BS_Cyl"},
      {232, 2, "BS_Cone", "BS_Cone"},
      {290, 2, "BS_Ext", "BS_Ext"},
      {331, 2, "BS_Sph", "BS_Sph"},
      {332, 2, "BS_Tor", "BS_Tor"},
      {390, 2, "BS_Rev", "BS_Rev"},
      {990, 2, "BSSurf", "BS_Surf"},
      {15, -1, "Undef", "?Undefined?"},
      {25, -1, "Undef", "?Undefined?"},
      {102, -1, "Undef", "?Undefined?"},
      {-2, -1, "Undef", "?Undefined?"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    KXGeomItem::TypeInfo const& info = KXGeomItem::GetTypeInfo(c.code);
    EXPECT_EQ(info.dimension, c.dimension);
    EXPECT_EQ(Utf8(info.element), c.element);
    EXPECT_EQ(Utf8(info.prefix), c.prefix);
  }
  int count = 0;
  KXGeomItem::TypeInfo const* table = KXGeomItem::GetTypeTable(count);
  EXPECT_EQ(count, 28);
  for (int i = 1; i < count; ++i) EXPECT_LT(table[i - 1].code, table[i].code) << "kept in code order";
}

TEST(KXGeomItemTest, FamiliesOfIsGeomType) {
  struct Case {
    int code, asked;
    bool expected;
  };
  Case const cases[] = {
      {0, 0, true},     {1, 0, true},     {3, 0, true},     {9, 0, false},     {10, 10, true},
      {11, 10, true},   {19, 10, true},   {20, 10, false},  {12, 19, true},    {11, 19, false},
      {21, 20, true},   {29, 20, true},   {10, 20, false},  {22, 29, true},    {21, 29, false},
      {332, 100, true}, {101, 100, true}, {9, 100, false},  {990, 990, true},  {220, 990, false},
      {10, 9, false},   {9, 9, true},     {101, 101, true}, {220, 101, false}, {-1, 0, false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(KXGeomItem::IsGeomType(c.code, c.asked), c.expected) << c.code << " as " << c.asked;

  KXGeomPlane plane;
  EXPECT_TRUE(plane.IsGeomType(KXGeomItem::Surface));
  EXPECT_EQ(plane.GetGeomDimension(), 2);
}

TEST(KXGeomItemTest, TheCodeAlwaysNamesTheObjectsClass) {
  KXGeomPlane plane;
  EXPECT_FAILS_WITH(plane.SetGeomType(KXGeomItem::Surface), "SetGeomType.CodeOfAnotherClass");
  EXPECT_EQ(plane.GetGeomType(), KXGeomItem::Plane);
  EXPECT_FAILS_WITH(plane.SetGeomType(KXGeomItem::BSplineSurf_Rectangle), "SetGeomType.CodeOfAnotherClass");
  EXPECT_EQ(plane.SetGeomType(KXGeomItem::Undefined), 0);
  EXPECT_EQ(plane.SetGeomType(KXGeomItem::Plane), 0);

  KXGeomCurve2D bare;
  EXPECT_FAILS_WITH(bare.SetGeomType(KXGeomItem::Line2D), "SetGeomType.CodeOfAnotherClass");
  EXPECT_FAILS_WITH(bare.SetGeomType(KXGeomItem::BSpline2D), "SetGeomType.CodeOfAnotherClass");
  EXPECT_EQ(bare.GetGeomType(), KXGeomItem::Curve2D);

  // A base copied from a concrete item takes its support but keeps its own
  // code, so that the dispatchers never treat it as the concrete class.
  KXGeomLine2D const line(KXDPoint2(1, 2), KXDVector2(0, 1), R<KXGeomSurf>(&plane));
  KXGeomCurve2D const copy{R<KXGeomCurve2D>(&line)};
  EXPECT_EQ(copy.GetGeomType(), KXGeomItem::Curve2D);
  EXPECT_TRUE(copy.IsSupport(R<KXGeomItem>(&plane)));
  EXPECT_EQ(Utf8(copy.GetDescription2()), "Crv2D_-1");
  KXDPoint2 p;
  copy.Get2DPosition(3, p);
  EXPECT_EQ(p, KXDPoint2(3, 0));
}

// InitItem is called by the classes themselves with their own code: another
// class's code is a programming error, which debug builds stop at once and
// other builds refuse by keeping the code.
TEST(KXGeomItemDeathTest, InitItemWithAnotherClassesCode) {
#ifdef NDEBUG
  KXGeomPlane plane;
  plane.InitItem(5, KXGeomItem::Line, 0);
  EXPECT_EQ(plane.GetGeomType(), KXGeomItem::Plane);
  EXPECT_EQ(plane.GetGeomTag(), 5);
#else
  EXPECT_DEATH(
      {
        KXGeomPlane plane;
        plane.InitItem(5, KXGeomItem::Line, 0);
      },
      "check failed");
#endif
}

TEST(KXGeomItemTest, SupportsCountTheirUsers) {
  KXGeomPlane plane, other;
  KXGeomLine2D line;
  line.SetSupport(R<KXGeomItem>(&plane));
  EXPECT_EQ(plane.GetUseCount(), 1);
  line.SetSupport(R<KXGeomItem>(&plane));  // one fall and one rise
  EXPECT_EQ(plane.GetUseCount(), 1);
  line.SetSupport(R<KXGeomItem>(&other));
  EXPECT_EQ(plane.GetUseCount(), 0);
  EXPECT_EQ(other.GetUseCount(), 1);

  KXGeomPointOnCrv point(R<KXGeomCurve>(&line), 2);
  EXPECT_TRUE(point.IsSupportCrv(R<KXGeomCurve>(&line)));
  EXPECT_TRUE(point.IsSupportLevel2(R<KXGeomItem>(&other)));
  EXPECT_TRUE(point.IsSupportSurf(R<KXGeomSurf>(&other)));
  EXPECT_FALSE(point.IsSupportSurf(R<KXGeomSurf>(&plane)));
  EXPECT_TRUE(point.IsSupportType(KXGeomItem::Curve2D));
  EXPECT_FALSE(point.IsSupportType(KXGeomItem::Surface));
  R<KXGeomSurf> surface(&plane);
  point.GetSupportSurf(surface);
  EXPECT_EQ(surface.Get(), nullptr) << "a curve is not a surface";
  line.GetSupportSurf(surface);
  EXPECT_EQ(surface.Get(), &other);

  KXGeomPoint3D free(KXDPoint3(1, 2, 3));
  EXPECT_TRUE(free.IsSupport(R<KXGeomItem>())) << "no support matches null";
  EXPECT_FALSE(free.IsSupportLevel2(R<KXGeomItem>()));
  EXPECT_FALSE(free.IsSupportType(KXGeomItem::Surface));

  // Copying shares the support, whose count rises.
  KXGeomLine2D copy{R<KXGeomLine2D>(&line)};
  EXPECT_EQ(other.GetUseCount(), 2);
  EXPECT_EQ(copy.GetGeomTag(), -1);
  EXPECT_EQ(copy.GetUseCount(), 0);
}

TEST(KXGeomItemTest, SupportChainsStopAfterFourSteps) {
  KXGeomCurve chain[7];
  for (int i = 0; i < 6; ++i) chain[i].SetSupport(R<KXGeomItem>(&chain[i + 1]));
  KXTList<R<KXGeomItem>> list;
  list.Add(R<KXGeomItem>(&chain[6]));
  chain[0].GetSupports(list);
  ASSERT_EQ(list.count, 4) << "emptied first, then four steps";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i].Get(), &chain[i + 1]);

  // Marked items are skipped, the walk goes on past them.
  chain[2].SetCollected(1);
  KXTList<R<KXGeomItem>> collected;
  collected.Add(R<KXGeomItem>(&chain[0]));
  chain[0].AddSupports(collected);
  ASSERT_EQ(collected.count, 4);
  EXPECT_EQ(collected[1].Get(), &chain[1]);
  EXPECT_EQ(collected[2].Get(), &chain[3]);
  EXPECT_EQ(collected[3].Get(), &chain[4]);
  EXPECT_EQ(chain[1].IsCollected(), 1);
  EXPECT_EQ(chain[5].IsCollected(), 0);
  chain[0].AddSupports(collected);
  EXPECT_EQ(collected.count, 4) << "gathered once";
}

TEST(KXGeomItemTest, ClearingResetsByClass) {
  KXGeomCurve curve;
  curve.SetGeomTag(8);
  curve.ClearItem(0);
  EXPECT_EQ(curve.GetGeomTag(), 8);
  EXPECT_EQ(curve.GetGeomType(), KXGeomItem::Curve);
  curve.ClearItem(1);
  EXPECT_EQ(curve.GetGeomTag(), -999);
  EXPECT_EQ(curve.GetGeomType(), KXGeomItem::Undefined);

  KXGeomPlane plane;
  KXGeomLine2D line(KXDPoint2(0, 0), KXDVector2(1, 0), R<KXGeomSurf>(&plane));
  line.SetGeomTag(4);
  line.ClearItem(0);
  EXPECT_EQ(plane.GetUseCount(), 0) << "a partial clear gives the surface back";
  EXPECT_EQ(line.GetSupportItem(), nullptr);
  EXPECT_EQ(line.GetGeomTag(), 4);
  double tmin, tmax;
  line.GetLimitsOnSupport(tmin, tmax);
  EXPECT_GT(tmin, tmax) << "limits emptied";

  KXGeomPointOnSurf point;
  point.SetInfo(R<KXGeomSurf>(&plane), 1, 2);
  point.SetUseCount(3);
  point.SetCollected(1);
  point.ClearItem(1);
  EXPECT_EQ(point.GetGeomTag(), -999);
  EXPECT_EQ(point.GetGeomType(), KXGeomItem::Undefined);
  EXPECT_EQ(point.GetUseCount(), 0);
  EXPECT_EQ(point.IsCollected(), 0);
  EXPECT_EQ(point.GetSupportItem(), nullptr);
  EXPECT_EQ(plane.GetUseCount(), 1) << "a full clear touches no count";
  EXPECT_EQ(Utf8(point.GetDescription2()), "Undefined_-999");
}

TEST(KXGeomItemTest, StreamWritesTypeIdSupportAndData) {
  KXGeomPlane plane;
  plane.SetGeomTag(3);
  KXGeomLine2D line(KXDPoint2(0.5, 2), KXDVector2(0, 1), R<KXGeomSurf>(&plane));
  line.SetGeomTag(7);
  KXXmlDom root;
  EXPECT_EQ(line.Stream(root), 0);
  ASSERT_EQ(root.children.count, 1);
  KXXmlDom const& e = root.children[0];
  EXPECT_EQ(Utf8(e.name), "Line2D");
  EXPECT_EQ(Utf8(e.GetAttribute(u"ID")), "7");
  EXPECT_EQ(Utf8(e.GetAttribute(u"SuppType")), "Plane");
  EXPECT_EQ(Utf8(e.GetAttribute(u"SuppID")), "3");
  EXPECT_EQ(Utf8(e.GetAttribute(u"PtO")), "0.5,2");
  EXPECT_EQ(Utf8(e.GetAttribute(u"vDir")), "0,1");

  // Codes without data: the element and its ID are written, the error stays.
  KXGeomPoint point;
  KXGeomSurf surface;
  surface.SetGeomTag(5);
  for (KXGeomItem const* item : {static_cast<KXGeomItem const*>(&point), static_cast<KXGeomItem const*>(&surface)}) {
    KXError::GetLastError().Clear();
    EXPECT_EQ(item->Stream(root), 0);
    EXPECT_TRUE(KXTest::HasErrorKey("StreamGeomData.InvalidType"));
  }
  ASSERT_EQ(root.children.count, 3);
  EXPECT_EQ(Utf8(root.children[1].name), "Pt");
  EXPECT_EQ(Utf8(root.children[1].GetAttribute(u"ID")), "-1");
  EXPECT_EQ(Utf8(root.children[2].name), "Surf");
  EXPECT_EQ(Utf8(root.children[2].GetAttribute(u"ID")), "5");
  EXPECT_FALSE(root.children[2].attributes.Contains(u"SuppType"));
}

TEST(KXGeomItemTest, TransformsDispatchByCode) {
  KXDTransform3 twice;
  KXDTransform3::GetScaling(KXDVector3(2, 2, 2), twice);
  KXDTransform2 flat;

  KXGeomPlane plane;
  EXPECT_FAILS_WITH(plane.Transform2D(flat), "Transform2D.2DTransformationOn3DOr1DGeometricElement");
  KXGeomCurve2D bare;
  EXPECT_FAILS_WITH(bare.Transform3D(twice), "Transform3D.3DTransformationOn2DOr1DGeometricElement");
  EXPECT_EQ(Utf8(KXError::GetLastError()[0].arguments[0]), "Crv2D_-1");

  // A 2D line on a surface that is not a plane does not move.
  KXGeomSurf shapeless;
  KXGeomLine2D onShapeless(KXDPoint2(1, 1), KXDVector2(1, 0), R<KXGeomSurf>(&shapeless));
  EXPECT_EQ(onShapeless.KXGeomItem::Transform3D(twice), 0);
  EXPECT_EQ(onShapeless.GetOrigin(), KXDPoint2(1, 1));

  // A point on a curve follows its curve.
  KXGeomLine line(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0));
  KXGeomPointOnCrv onLine(R<KXGeomCurve>(&line), 3);
  EXPECT_EQ(onLine.Transform3D(twice), 0);
  EXPECT_EQ(onLine.GetT(), 3);

  // The plane first, then what lies on it through the plane's scales.
  KXGeomLine2D onPlane(KXDPoint2(1, 2), KXDVector2(1, 0), R<KXGeomSurf>(&plane));
  KXGeomPointOnSurf pointOnPlane;
  pointOnPlane.SetInfo(R<KXGeomSurf>(&plane), 3, 4);
  KXDPoint3 before;
  onPlane.KXGeomCurve2D::Get3DPosition(5, before);
  ASSERT_EQ(plane.KXGeomItem::Transform3D(twice), 0);
  ASSERT_EQ(onPlane.KXGeomItem::Transform3D(twice), 0);
  ASSERT_EQ(pointOnPlane.KXGeomItem::Transform3D(twice), 0);
  KXDPoint3 after;
  onPlane.KXGeomCurve2D::Get3DPosition(5, after);
  EXPECT_EQ(after, KXDPoint3(2 * before.x, 2 * before.y, 2 * before.z)) << "the curve moved with its plane";
  pointOnPlane.Get3DPosition(after);
  EXPECT_EQ(after, KXDPoint3(6, 8, 0));

  KXGeomPoint3D free(KXDPoint3(1, 2, 3));
  EXPECT_EQ(free.KXGeomItem::Transform3D(twice), 0);
  free.Get3DPosition(after);
  EXPECT_EQ(after, KXDPoint3(2, 4, 6));
}

TEST(KXGeomItemTest, CodesWithoutChecksAreValid) {
  KXGeomPoint point;
  KXGeomSurf surface;
  KXGeomPlane plane;
  KXGeomPointOnCrv onCurve(R<KXGeomCurve>(), 1e12);
  KXError::GetLastError().Clear();
  for (KXGeomItem const* item : std::initializer_list<KXGeomItem const*>{&point, &surface, &onCurve})
    EXPECT_EQ(item->IsValid(0), 0);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
  plane.Offset(2e9);
  EXPECT_FAILS_WITH(plane.KXGeomItem::IsValid(0), "IsValid.InvalidData");
}

}  // namespace
