// The validity checker: its two modes, the count texts, wrong containers,
// registration in the checker's factory and the gating by the check flag.

#include <gtest/gtest.h>

#include "KXCheckGMFactory.h"
#include "KXGMFactory.h"
#include "KXTestErrors.h"
#include "KXTestFactory.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

std::string Args(int index) {
  KXError const& list = KXError::GetLastError();
  std::string out;
  for (KXString const& a : list[index].arguments.GetList()) out += "[" + Utf8(a) + "]";
  return out;
}

TEST(KXCheckGMFactoryTest, FullReportOfASoundBox) {
  KXGMFactory f;
  f.SetCheckFacto(1);
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  KXCheckGMFactory check(&f);
  KXError::GetLastError().Clear();
  EXPECT_EQ(check.IsValidAll(box, 1), 0) << KXTest::ErrorKeys();
  KXError const& list = KXError::GetLastError();
  ASSERT_EQ(list.GetCount(), 1) << KXTest::ErrorKeys();
  // The notice of success replaces the list that the counts started.
  EXPECT_STREQ(list[0].key, "IsValidAll.CheckSucceeded");
  EXPECT_EQ(check.GetTopList().count, 33);

  // The counts are recorded before checking: stop the list there by making
  // the check fail on an item added to the box's faces.
  KXError::GetLastError().Clear();
  KXTop1Face& face = box->GetFaces()[0]->_As<KXTop1Face>();
  face.SetContainer(nullptr);
  EXPECT_EQ(check.IsValidAll(box, 1), 1);
  ASSERT_GE(list.GetCount(), 3) << KXTest::ErrorKeys();
  EXPECT_STREQ(list[0].key, "IsValidAll.CheckFailed");
  EXPECT_EQ(Args(0), "[" + Utf8(box->GetDescription2()) +
                         "][NbVertices =8, NbEdges =12, NbWires =6, NbFaces =6, NbShells =1, NbSolids =1]");
  EXPECT_STREQ(list[1].key, "IsValidAll.WrongContainerForATopologicalItem");
  EXPECT_STREQ(list[list.GetCount() - 1].key, "IsValidAll.CheckFailed");
  EXPECT_EQ(Args(list.GetCount() - 1), "[NbError=1][" + Utf8(box->GetDescription2()) + "]");
}

TEST(KXCheckGMFactoryTest, WrongContainersInBothModes) {
  KXGMFactory f;
  f.SetCheckFacto(1);
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  KXTop1Solid* other = b.Box(3, 0, 0, 4, 1, 1);
  KXTList<R<KXTop1Item>> faces = box->GetFaces();
  faces[2]->SetContainer(other);
  faces[4]->SetContainer(other);
  KXCheckGMFactory check(&f);
  EXPECT_FAILS_WITH(check.IsValidAll(box, 0), "IsValid.TopTagInvalid");
  EXPECT_EQ(KXError::GetLastError().GetCount(), 1);
  EXPECT_FAILS_WITH(check.IsValidAll(box, 1), "IsValidAll.WrongContainerForATopologicalItem");
  KXError const& list = KXError::GetLastError();
  int wrong = 0;
  for (int i = 0; i < list.GetCount(); ++i)
    wrong += std::string(list[i].key) == "IsValidAll.WrongContainerForATopologicalItem";
  EXPECT_EQ(wrong, 2);
  EXPECT_EQ(Args(list.GetCount() - 1), "[NbError=2][" + Utf8(box->GetDescription2()) + "]");
  EXPECT_EQ(check.CheckAllFactory(0), 1);
  EXPECT_EQ(check.IsValidAll(other, 0), 0);
}

TEST(KXCheckGMFactoryTest, ItemsMustBeRegisteredInTheCheckersFactory) {
  KXGMFactory f, elsewhere;
  f.SetCheckFacto(1);
  KXTestFactory b(&f);
  b.Box(0, 0, 0, 1, 1, 1);
  KXTestFactory c(&elsewhere);
  KXTop1Solid* foreign = c.Box(0, 0, 0, 1, 1, 1);
  KXCheckGMFactory check(&f);
  // Its tag is in use in f, by another item.
  ASSERT_NE(f.GetTopFromTag(foreign->GetTopTag()).Get(), nullptr);
  EXPECT_FAILS_WITH(check.IsValid(foreign, 0), "IsValid.TopTagInvalid");
  EXPECT_FAILS_WITH(check.IsValid(foreign, 1), "IsValid.TopologicalCheckFailed");
  KXTop1Vertex unregistered;
  EXPECT_FAILS_WITH(check.IsValid(&unregistered, 0), "IsValid.TopTagInvalid");
  KXCheckGMFactory none(nullptr);
  EXPECT_FAILS_WITH(none.IsValid(foreign, 0), "IsValid.InvalidFactory");
  EXPECT_FAILS_WITH(none.CheckAllFactory(0), "CheckAllFactory.InvalidFactory");
  EXPECT_FAILS_WITH(check.IsValidAll(nullptr, 0), "IsValidAll.NoTopologyToCheck");
}

TEST(KXCheckGMFactoryTest, CheckFlagGatesTheChecks) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  box->GetFaces()[0]->SetContainer(nullptr);
  KXCheckGMFactory check(&f);
  KXError::GetLastError().Clear();
  EXPECT_EQ(check.IsValidAll(box, 1), 0);
  EXPECT_EQ(check.IsValidAll(nullptr, 1), 0);
  EXPECT_EQ(check.CheckAllFactory(1), 0);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);

  // Flag 10: the geometry is checked too, surfaces first.
  box->GetFaces()[0]->SetContainer(box);
  f.SetCheckFacto(10);
  EXPECT_EQ(check.CheckAllFactory(0), 0) << KXTest::ErrorKeys();
  KXGeomLine2D* broken = new KXGeomLine2D(KXDPoint2(0, 0), KXDVector2(0, 0), f.GetPlaneZ0());
  f.AddGeomItem(broken);
  EXPECT_EQ(check.CheckAllFactory(0), 1);
  f.SetCheckFacto(1);
  EXPECT_EQ(check.CheckAllFactory(0), 0);
}

TEST(KXCheckGMFactoryTest, FactoryWithoutSolidsChecksItsFaces) {
  KXGMFactory f;
  f.SetCheckFacto(1);
  KXCheckGMFactory check(&f);
  EXPECT_EQ(check.CheckAllFactory(1), 0);
  KXTestFactory b(&f);
  KXTestTopology::Loop square;
  square.Add(KXDPoint2(0, 0));
  square.Add(KXDPoint2(1, 0));
  square.Add(KXDPoint2(1, 1));
  square.Add(KXDPoint2(0, 1));
  KXTList<KXTestTopology::Loop> loops;
  loops.Add(square);
  KXTop1Face* face = b.PlanarFace(f.GetPlaneZ0(), loops);
  EXPECT_EQ(check.CheckAllFactory(0), 0) << KXTest::ErrorKeys();
  // Without its surface the face is invalid.
  face->ClearGeomRep();
  EXPECT_EQ(check.CheckAllFactory(0), 1);
}

}  // namespace
