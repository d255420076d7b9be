// The vertex: positions from its points, parameters on curves, equality with
// its squared tolerance, merging, box, description and checks.

#include <gtest/gtest.h>

#include "KXGeomBSpline2D.h"
#include "KXGeomLine.h"
#include "KXGeomPoint3D.h"
#include "KXGeomPointOnSurf.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXTestTopology.h"

namespace {

using KXTest::Utf8;

KXTop1Vertex* VertexAt(KXTestTopology& b, KXDPoint3 const& p) {
  KXTop1Vertex* v = b.Vertex();
  v->AddPointRep(b.Own(new KXGeomPoint3D(p)), 0);
  return v;
}

TEST(KXTop1VertexTest, PositionsFromPointsOnCurvesAndSurfaces) {
  KXTestTopology b;
  KXGeomPlane* plane = b.Plane(KXDPoint3(0, 0, 2), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXGeomLine2D* line = b.Own(new KXGeomLine2D(KXDPoint2(1, 1), KXDPoint2(4, 5), R<KXGeomSurf>(plane)));
  KXTop1Vertex* v = b.Vertex();
  KXDPoint3 p(7, 7, 7);
  v->Get3DPosition(0, p);
  EXPECT_EQ(p, KXDPoint3(7, 7, 7)) << "no point leaves the output";
  v->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(line), 5.0)), 0);
  KXGeomPointOnSurf* onPlane = b.Own(new KXGeomPointOnSurf());
  onPlane->SetInfo(plane, 9, 9);
  v->AddPointRep(onPlane, 0);
  v->AddPointRep(nullptr, 0);
  EXPECT_EQ(v->GetNbGeomRep(), 2);
  for (int i : {0, 7, -3}) {
    v->Get3DPosition(i, p);
    EXPECT_NEAR(p.x, 4, 1e-12) << i;
    EXPECT_NEAR(p.y, 5, 1e-12) << i;
    EXPECT_NEAR(p.z, 2, 1e-12) << i;
  }
  v->Get3DPosition(1, p);
  EXPECT_EQ(p, KXDPoint3(9, 9, 2));
  KXDPoint2 uv(-1, -1);
  v->Get2DPosition(plane, uv);
  EXPECT_NEAR(uv.x, 4, 1e-12);
  EXPECT_NEAR(uv.y, 5, 1e-12);
  KXGeomPlane* other = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 1, 0), KXDVector3(1, 0, 0));
  uv = KXDPoint2(-1, -1);
  v->Get2DPosition(other, uv);
  EXPECT_EQ(uv, KXDPoint2(-1, -1));
  EXPECT_TRUE(v->IsOnCrv2D(line));
  EXPECT_EQ(v->GetPointRep(1)->GetGeomType(), KXGeomItem::PointOnSurf);
  EXPECT_EQ(v->GetPointRep(2).Get(), nullptr);
}

TEST(KXTop1VertexTest, ParametersOnALineAndOnAClosedCurve) {
  KXTestTopology b;
  KXGeomLine* line3D = b.Own(new KXGeomLine(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0)));
  KXGeomBSpline2D* circle = b.Own(new KXGeomBSpline2D());
  ASSERT_EQ(circle->CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), 2, nullptr), 0);
  double c0, c1;
  circle->GetLimits(c0, c1);
  KXTop1Vertex* v = b.Vertex();
  v->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(line3D), 2.0)), 0);
  v->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(line3D), 3.0)), 0);
  v->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(circle), c1)), 0);
  v->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(circle), c0)), 0);
  double t1, t2;
  v->GetTOnCrv(line3D, t1, t2);
  EXPECT_EQ(t1, 2.0);
  EXPECT_EQ(t2, -1e10) << "a line never gets a second parameter";
  v->GetTOnCrv(circle, t1, t2);
  EXPECT_EQ(t1, c1);
  EXPECT_EQ(t2, c0);
  R<KXGeomPointOnCrv> first, second;
  v->GetPointRepOnCrv(circle, first, second);
  EXPECT_EQ(first->GetT(), c1);
  EXPECT_EQ(second->GetT(), c0);
  KXGeomLine* unrelated = b.Own(new KXGeomLine(KXDPoint3(0, 1, 0), KXDVector3(1, 0, 0)));
  v->GetTOnCrv(unrelated, t1, t2);
  EXPECT_EQ(t1, -1e10);
  EXPECT_EQ(t2, -1e10);
}

TEST(KXTop1VertexTest, EqualityUsesTheSquareOfTheTolerance) {
  struct Case {
    double apart;
    double tol;
    bool equal;
  };
  Case const cases[] = {{0.05, 0.1, false}, {0.005, 0.1, true}, {0.0099, 0.1, true}, {0.0, 0.001, true},
                        {2e-6, 0.001, true}, {2e-5, 0.001, false}};
  for (Case const& c : cases) {
    KXTestTopology b;
    KXTop1Vertex* v = VertexAt(b, KXDPoint3(1, 2, 3));
    KXTop1Vertex* w = VertexAt(b, KXDPoint3(1 + c.apart, 2, 3));
    EXPECT_EQ(v->IsEqual(w, c.tol), c.equal) << c.apart << " apart, tolerance " << c.tol;
  }
  KXTestTopology b;
  KXTop1Vertex* v = VertexAt(b, KXDPoint3(0, 0, 0));
  EXPECT_FALSE(v->IsEqual(nullptr, 0.1));
  EXPECT_FALSE(v->IsEqual(b.Vertex(), 0.1));
}

TEST(KXTop1VertexTest, PositionCheckUsesTheToleranceAsADistance) {
  struct Case {
    double apart;
    int result;
  };
  for (Case c : {Case{0.05, 0}, Case{0.2, 1}}) {
    KXTestTopology b;
    KXTop1Vertex* v = VertexAt(b, KXDPoint3(0, 0, 0));
    v->AddPointRep(b.Own(new KXGeomPoint3D(KXDPoint3(0, c.apart, 0))), 0);
    KXError::GetLastError().Clear();
    EXPECT_EQ(v->IsValidPosition(0.1, 0), c.result) << c.apart;
    if (c.result) {
      EXPECT_TRUE(KXTest::HasErrorKey("IsValidPosition.VertexHaveTwoGeomRepsNotEqual"));
    }
  }
  KXTestTopology b;
  EXPECT_FAILS_WITH(b.Vertex()->IsValidPosition(0.1, 0), "IsValidPosition.VertexHaveNoGeomRep");
  KXTop1Vertex* v = VertexAt(b, KXDPoint3(0, 0, 0));
  v->AddGeomRep(b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0)), 0, 0);
  v->AddPointRep(b.Own(new KXGeomPoint3D(KXDPoint3(5, 0, 0))), 0);
  EXPECT_FAILS_WITH(v->IsValidPosition(0.1, 1), "IsValidPosition.VertexHaveGeomRepsNotAPoint");
  EXPECT_TRUE(KXTest::HasErrorKey("IsValidPosition.VertexHaveTwoGeomRepsNotEqual"));
}

TEST(KXTop1VertexTest, StructuralCheck) {
  KXTestTopology b;
  KXGeomLine* l1 = b.Own(new KXGeomLine(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0)));
  KXGeomLine* l2 = b.Own(new KXGeomLine(KXDPoint3(0, 0, 0), KXDVector3(0, 1, 0)));
  KXGeomLine* l3 = b.Own(new KXGeomLine(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1)));
  KXTop1Vertex* onCurves = b.Vertex();
  for (KXGeomLine* l : {l1, l2, l3}) onCurves->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(l), 0)), 0);
  EXPECT_EQ(onCurves->IsValid(0), 0);
  EXPECT_EQ(onCurves->IsValid(1), 0);

  KXTop1Vertex* mixed = VertexAt(b, KXDPoint3(0, 0, 0));
  mixed->AddPointOnCrvRep(b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(l1), 0)), 0);
  EXPECT_FAILS_WITH(mixed->IsValid(0), "IsValid.VertexGeomRepSupport");

  // Append 0 stops at the first fault; append 1 reports them all.
  KXTop1Vertex* bad = b.Vertex();
  bad->AddTopBorder(b.Vertex(), 0, 0);
  bad->SetGeomSupport(l1, 1);
  EXPECT_FAILS_WITH(bad->IsValid(0), "IsValid.NoGeomRep");
  EXPECT_EQ(KXError::GetLastError().GetCount(), 1);
  EXPECT_FAILS_WITH(bad->IsValid(1), "IsValid.NoGeomRep");
  EXPECT_EQ(KXTest::ErrorKeys(),
            "IsValid.NoGeomRep, IsValid.VertexHaveBorders, IsValid.VertexHaveGeomSupport, "
            "IsValid.VertexHaveInvalidGeomRep");
  EXPECT_EQ(Utf8(KXError::GetLastError()[0].arguments[0]), " [ " + std::to_string(bad->GetTopTag()).insert(0, "Vx_") +
                                                              " : #0 GeomRep ] ");
  // Through the item's dispatch, with the kind's own check.
  KXTop1Item& item = *bad;
  EXPECT_FAILS_WITH(item.IsValid(0), "IsValid.NoGeomRep");
}

TEST(KXTop1VertexTest, MergingTakesPointsOnNewCurvesOnly) {
  KXTestTopology b;
  KXGeomLine* a = b.Own(new KXGeomLine(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0)));
  KXGeomLine* c = b.Own(new KXGeomLine(KXDPoint3(0, 0, 0), KXDVector3(0, 1, 0)));
  KXTop1Vertex* v = b.Vertex();
  KXTop1Vertex* w = b.Vertex();
  KXGeomPointOnCrv* onA = b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(a), 0));
  KXGeomPointOnCrv* otherOnA = b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(a), 0));
  KXGeomPointOnCrv* onB = b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(c), 0));
  v->AddPointOnCrvRep(onA, 0);
  w->AddPointOnCrvRep(otherOnA, 0);
  w->AddPointOnCrvRep(onB, 0);
  v->AddGeomFromVx(w);
  ASSERT_EQ(v->GetNbGeomRep(), 2);
  EXPECT_EQ(v->GetGeomRepItem(1), onB);
  EXPECT_EQ(onB->GetUseCount(), 2);
  EXPECT_EQ(a->IsCollected(), 0);
  EXPECT_EQ(c->IsCollected(), 0);
}

TEST(KXTop1VertexTest, BoxAndDescription) {
  KXTestTopology b;
  KXTop1Vertex* v = VertexAt(b, KXDPoint3(1, 2, 3));
  KXDBox box;
  static_cast<KXTop1Item*>(v)->Get3DBox(box);
  EXPECT_EQ(box.min, KXDPoint3(1 - 1e-5, 2 - 1e-5, 3 - 1e-5));
  EXPECT_EQ(box.max, KXDPoint3(1 + 1e-5, 2 + 1e-5, 3 + 1e-5));
  KXTop1Vertex empty;
  empty.Get3DBox(box);
  EXPECT_EQ(box.min, KXDPoint3(-1e-5, -1e-5, -1e-5));

  KXTop1Vertex five;
  five.SetTopTag(5);
  EXPECT_EQ(Utf8(five.GetDescription2()), " [ Vx_5 : #0 GeomRep ] ");
  KXString pointText;
  v->GetGeomRepItem(0)->GetDescription(pointText);
  KXString d;
  v->GetDescription(d);
  EXPECT_EQ(Utf8(d), " [ Vx_" + std::to_string(v->GetTopTag()) + " : #1 GeomRep :{ " + Utf8(pointText) + " }  ] ");
}

}  // namespace
