// Plane x plane through the geometric intersection operator: both 2D lines
// name the same 3D point at the same parameter, along N1 x N2; equal,
// parallel and unsupported pairs.

#include <gtest/gtest.h>

#include <cmath>

#include "KXGMGeomIntersectOpe.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXTestErrors.h"

namespace {

TEST(KXGMGeomIntersectOpeTest, PlaneXPlaneLinesAgreeInSpace) {
  struct Case {
    char const* name;
    KXDPoint3 o1;
    KXDVector3 n1;
    KXDPoint3 o2;
    KXDVector3 n2;
  };
  double const s = std::sqrt(0.5);
  Case const cases[] = {
      {"floor and wall", {0, 0, 0}, {0, 0, 1}, {5, 0, 0}, {1, 0, 0}},
      {"raised floor and wall", {0, 0, 900}, {0, 0, 1}, {0, 200, 0}, {0, -1, 0}},
      {"sloped roof and wall", {0, 0, 2500}, {0, s, s}, {3, 0, 0}, {1, 0, 0}},
      {"two slopes", {0, 0, 10}, {0.3, 0.1, 0.9}, {1, 2, 3}, {-0.5, 0.7, 0.2}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXGMFactory f;
    R<KXGeomPlane> p1 = f.CreatePlane(c.o1, c.n1), p2 = f.CreatePlane(c.o2, c.n2);
    ASSERT_NE(p1.Get(), nullptr);
    ASSERT_NE(p2.Get(), nullptr);
    KXGMGeomIntersectOpe ope(&f, R<KXGeomItem>(p1.Get()), R<KXGeomItem>(p2.Get()));
    KXTList<R<KXGeomItem>> results = ope.GetResults();
    ASSERT_EQ(results.count, 2);
    KXGeomLine2D& l1 = results[0]->_As<KXGeomLine2D>();
    KXGeomLine2D& l2 = results[1]->_As<KXGeomLine2D>();
    EXPECT_EQ(l1.GetSurfaceItem(), p1.Get());
    EXPECT_EQ(l2.GetSurfaceItem(), p2.Get());
    KXDVector3 n1, n2, x, y;
    KXDPoint3 o;
    p1->GetInfo(o, n1, x, y);
    p2->GetInfo(o, n2, x, y);
    KXDVector3 d = n1.Cross(n2);
    d = d * (1 / std::sqrt(d.Dot(d)));
    for (double t : {-1000.0, 0.0, 3.5, 2000.0}) {
      KXDPoint3 q1, q2, q1b;
      l1.Get3DPosition(t, q1);
      l2.Get3DPosition(t, q2);
      EXPECT_NEAR(q1.x, q2.x, 1e-9 * (1 + std::fabs(t)));
      EXPECT_NEAR(q1.y, q2.y, 1e-9 * (1 + std::fabs(t)));
      EXPECT_NEAR(q1.z, q2.z, 1e-9 * (1 + std::fabs(t)));
      EXPECT_LT(p1->Distance(q1), 1e-9 * (1 + std::fabs(t)));
      EXPECT_LT(p2->Distance(q1), 1e-9 * (1 + std::fabs(t)));
      // Unit speed along N1 x N2.
      l1.Get3DPosition(t + 1, q1b);
      KXDVector3 const step = q1b - q1;
      EXPECT_NEAR(step.Dot(d), 1, 1e-9);
    }
  }
}

TEST(KXGMGeomIntersectOpeTest, EqualParallelAndOtherPairs) {
  KXGMFactory f;
  R<KXGeomPlane> floor = f.CreatePlane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1));
  R<KXGeomPlane> same = f.CreatePlane(KXDPoint3(5, 5, 0.05), KXDVector3(0, 0, 1));
  R<KXGeomPlane> above = f.CreatePlane(KXDPoint3(0, 0, 10), KXDVector3(0, 0, 1));
  {
    KXGMGeomIntersectOpe ope(&f, R<KXGeomItem>(floor.Get()), R<KXGeomItem>(same.Get()));
    KXTList<R<KXGeomItem>> results = ope.GetResults();
    ASSERT_EQ(results.count, 1);
    EXPECT_EQ(results[0]->GetGeomType(), KXGeomItem::Plane);
    EXPECT_NE(results[0].Get(), floor.Get());
  }
  {
    KXGMGeomIntersectOpe ope(&f, R<KXGeomItem>(floor.Get()), R<KXGeomItem>(above.Get()));
    EXPECT_EQ(ope.GetResults().count, 0);
  }
  // A cylinder with a plane: not implemented yet; the inputs stay.
  R<KXGeomBSplineSurf> cylinder =
      f.CreateCylinderSurf(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0), 100, 0, 1000);
  ASSERT_NE(cylinder.Get(), nullptr);
  KXGMGeomIntersectOpe ope(&f, R<KXGeomItem>(floor.Get()), R<KXGeomItem>(cylinder.Get()));
  EXPECT_EQ(ope.GetGeomInput(0).Get(), cylinder.Get());  // the greater type code first
  KXError::GetLastError().Clear();
  EXPECT_EQ(ope.GetResults().count, 0);
  EXPECT_TRUE(KXTest::HasErrorKey("RunGeomIntersect.NotYetImplemented"));
  EXPECT_NE(floor.Get(), nullptr);
  EXPECT_NE(cylinder.Get(), nullptr);
  KXGMGeomIntersectOpe none(&f, 0);
  EXPECT_FAILS_WITH(none.SetGeometry(R<KXGeomItem>(floor.Get()), R<KXGeomItem>()), "SetGeometry.NULLPointer");
}

}  // namespace
