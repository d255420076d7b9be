// Copies of single items and the smart duplication of items with everything
// below them.

#include <gtest/gtest.h>

#include <set>

#include "KXGMFactory.h"
#include "KXGMFactoryTestKit.h"
#include "KXGenericNaming1.h"
#include "KXGeomLine2D.h"
#include "KXTestErrors.h"
#include "KXTestFactory.h"

namespace {

using KXTest::CountGeom;
using KXTest::CountsMatchLinks;
using KXTest::CountTop;

typedef KXTDictionary<R<KXGeomItem>, int> GeomCounts;
typedef KXTDictionary<R<KXTop1Item>, int> TopCounts;

/// Every use count below the item, by item (geometry too when asked).
void UseCounts(KXTop1Item* item, std::map<KXObject const*, int>& out, bool geometry = true) {
  KXTList<R<KXTop1Item>> top;
  KXTList<R<KXGeomItem>> geom;
  item->GetAllGeomAndTop(geom, top);
  for (R<KXTop1Item> const& t : top) out[t.Get()] = t->GetNbRef();
  if (geometry)
    for (R<KXGeomItem> const& g : geom) out[g.Get()] = g->GetUseCount();
}

std::set<KXObject const*> Family(KXTop1Item* item) {
  KXTList<R<KXTop1Item>> top;
  KXTList<R<KXGeomItem>> geom;
  item->AddFamillyAndRep(top, geom);
  std::set<KXObject const*> all;
  for (R<KXTop1Item> const& t : top) all.insert(t.Get());
  for (R<KXGeomItem> const& g : geom) all.insert(g.Get());
  return all;
}

TEST(KXGMFactoryCopyTest, CopiesOfSingleItems) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  KXTList<R<KXTop1Item>> edges;
  f.GetTopItemListFromToType(-1, -1, edges, KXTop1Item::Edge);
  KXTop1Edge& edge = edges[0]->_As<KXTop1Edge>();
  short orient = 0;
  R<KXGeomItem> line = edge.GetGeomRep(0, orient);
  R<KXGeomItem> plane;
  line->GetSupport(plane);
  int const planeUses = plane->GetUseCount();
  int const nextGeom = f.GetNewGeomTag();
  R<KXGeomItem> lineCopy = f.CopyGeomItem(line);
  ASSERT_NE(lineCopy.Get(), nullptr);
  EXPECT_EQ(lineCopy->GetGeomType(), KXGeomItem::Line2D);
  EXPECT_EQ(lineCopy->GetGeomTag(), nextGeom);
  EXPECT_TRUE(lineCopy->IsSupport(plane));
  EXPECT_EQ(plane->GetUseCount(), planeUses + 1);
  EXPECT_NE(lineCopy->_As<KXGeomLine2D>().IsEqual(R<KXGeomLine2D>(&line->_As<KXGeomLine2D>())), 0);
  EXPECT_EQ(f.CopyGeomItem(nullptr).Get(), nullptr);
  KXGeomItem odd;
  EXPECT_EQ(f.CopyGeomItem(&odd).Get(), nullptr);
  EXPECT_EQ(f.GetNewGeomTag(), nextGeom + 1);

  R<KXTop1Item> start(edge.GetTopBorderItem(0)), end(edge.GetTopBorderItem(1));
  int const startRefs = start->GetNbRef(), endRefs = end->GetNbRef();
  int const nextTop = f.GetNewTopTag();
  R<KXTop1Item> edgeCopy = f.CopyTopItem(R<KXTop1Item>(&edge));
  ASSERT_NE(edgeCopy.Get(), nullptr);
  EXPECT_EQ(edgeCopy->GetTopTag(), nextTop);
  EXPECT_EQ(edgeCopy->GetTopBorderItem(0), start.Get());
  EXPECT_EQ(edgeCopy->GetTopBorderItem(1), end.Get());
  EXPECT_EQ(start->GetNbRef(), startRefs + 1);
  EXPECT_EQ(end->GetNbRef(), endRefs + 1);
  EXPECT_EQ(edgeCopy->GetNbRef(), 0);

  // A face copy is made from its source; a solid copy also takes its origin.
  KX3DMaterial spec;
  KXGenericNaming1::SetGeom1Spec(box, &spec);
  KXTList<R<KXTop1Item>> faces = box->GetFaces();
  R<KXTop1Item> faceCopy = f.CopyTopItem(faces[0]);
  KXTList<R<KXTop1Item>> fathers;
  KXGenericNaming1::GetNode(faceCopy)->GetFathers(fathers);
  ASSERT_EQ(fathers.count, 1);
  EXPECT_EQ(fathers[0].Get(), faces[0].Get());
  R<KXTop1Item> boxCopy = f.CopyTopItem(R<KXTop1Item>(box));
  EXPECT_EQ(KXGenericNaming1::GetGeom1Spec(boxCopy).Get(), &spec);
  KXGenericNaming1::GetNode(boxCopy)->GetFathers(fathers);
  ASSERT_EQ(fathers.count, 1);
  EXPECT_EQ(fathers[0].Get(), box);
  EXPECT_EQ(f.CopyTopItem(nullptr).Get(), nullptr);
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactoryCopyTest, DuplicateWithAllGeometry) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  std::map<KXObject const*, int> before, after;
  UseCounts(box, before);
  int const top = CountTop(f), geom = CountGeom(f);
  GeomCounts geomRefs;
  TopCounts topRefs;
  box->GetAllNbRef(geomRefs, topRefs);

  R<KXTop1Item> dup = f.SmartTopDuplicate(R<KXTop1Item>(box), 1, 0);
  GeomCounts geomRefsAfter;
  TopCounts topRefsAfter;
  box->GetAllNbRef(geomRefsAfter, topRefsAfter);
  ASSERT_EQ(geomRefsAfter.GetCount(), geomRefs.GetCount());
  ASSERT_EQ(topRefsAfter.GetCount(), topRefs.GetCount());
  for (int i = 0; i < geomRefs.GetCount(); ++i) {
    EXPECT_EQ(geomRefsAfter.Get(geomRefs.KeyAt(i)), geomRefs.ValueAt(i));
    EXPECT_EQ(geomRefs.KeyAt(i)->GetUseCount(), geomRefs.ValueAt(i));  // nothing outside the box uses it
  }
  for (int i = 0; i < topRefs.GetCount(); ++i) EXPECT_EQ(topRefsAfter.Get(topRefs.KeyAt(i)), topRefs.ValueAt(i));
  ASSERT_NE(dup.Get(), nullptr);
  EXPECT_TRUE(dup->IsTopType(KXTop1Item::Solid));
  EXPECT_EQ(CountTop(f), 2 * top);      // each shared vertex and edge once
  EXPECT_EQ(CountGeom(f), 2 * geom - 1);  // every curve, surface and point
  UseCounts(box, after);
  EXPECT_EQ(before, after);  // the source as it was
  std::set<KXObject const*> source = Family(box), copy = Family(dup.Get());
  EXPECT_EQ(source.size(), copy.size());
  for (KXObject const* o : copy) EXPECT_EQ(source.count(o), 0u);
  KXTList<R<KXTop1Item>> below;
  dup->GetTopBordersLevel(5, below, 0);
  EXPECT_EQ(below.count, top - 1);
  for (R<KXTop1Item> const& t : below) EXPECT_EQ(t->GetContainerItem(), dup.Get());
  EXPECT_EQ(dup->GetContainerItem(), dup.Get());
  // The map: every item below the box, and the box, to its duplicate.
  EXPECT_EQ(f.GetTopCopies().GetCount(), top);
  EXPECT_EQ(f.GetTopCopies().Get(R<KXTop1Item>(box)).Get(), dup.Get());
  EXPECT_TRUE(CountsMatchLinks(f));

}

TEST(KXGMFactoryCopyTest, DuplicateSharingGeometry) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  int const top = CountTop(f), geom = CountGeom(f);
  // Alone, the box's geometry is all reused.
  R<KXTop1Item> dup = f.SmartTopDuplicate(R<KXTop1Item>(box), 0, 0);
  ASSERT_NE(dup.Get(), nullptr);
  EXPECT_EQ(CountTop(f), 2 * top);
  EXPECT_EQ(CountGeom(f), geom);
  EXPECT_EQ(f.GetGeomCopies().GetCount(), geom - 1);
  ASSERT_EQ(f.DelTopology(dup), 0);
  EXPECT_EQ(CountGeom(f), geom);  // shared geometry stays with the box
  EXPECT_TRUE(CountsMatchLinks(f));

  // A line outside the box on its top plane: that plane, the lines on it
  // and the points on those lines are copied; the rest is reused.
  KXTop1Face& topFace = box->GetFaces()[1]->_As<KXTop1Face>();
  R<KXGeomSurf> plane;
  short sense = 0;
  topFace.GetSurfRep(plane, sense);
  KXGeomLine2D* outside = new KXGeomLine2D(KXDPoint2(5, 5), KXDPoint2(6, 5), plane);
  f.AddGeomItem(outside);
  // The source's topology keeps its counts (reused geometry gains the
  // duplicate's uses).
  std::map<KXObject const*, int> before, after;
  UseCounts(box, before, false);
  dup = f.SmartTopDuplicate(R<KXTop1Item>(box), 0, 0);
  ASSERT_NE(dup.Get(), nullptr);
  UseCounts(box, after, false);
  EXPECT_EQ(before, after);
  KXTop1Face& dupTop = dup->_As<KXTop1Solid>().GetFaces()[1]->_As<KXTop1Face>();
  R<KXGeomSurf> dupPlane;
  dupTop.GetSurfRep(dupPlane, sense);
  EXPECT_NE(dupPlane.Get(), plane.Get());
  R<KXGeomSurf> bottom, dupBottom;
  box->GetFaces()[0]->_As<KXTop1Face>().GetSurfRep(bottom, sense);
  dup->_As<KXTop1Solid>().GetFaces()[0]->_As<KXTop1Face>().GetSurfRep(dupBottom, sense);
  EXPECT_EQ(dupBottom.Get(), bottom.Get());
  // The top plane, its four lines and their eight points.
  EXPECT_EQ(CountGeom(f), geom + 1 + 13);
  EXPECT_TRUE(CountsMatchLinks(f));
}

TEST(KXGMFactoryCopyTest, SharedTopologyAndNullItems) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  int const top = CountTop(f), geom = CountGeom(f);
  R<KXTop1Item> face = box->GetFaces()[0];
  EXPECT_EQ(f.SmartTopDuplicate(face, 0, 0).Get(), nullptr);
  EXPECT_TRUE(KXTest::HasErrorKey("SmartTopDuplicate.TopologyUnDuplicable"));
  EXPECT_EQ(CountTop(f), top);  // nothing made
  EXPECT_EQ(CountGeom(f), geom);
  R<KXTop1Item> dup = f.SmartTopDuplicate(face, 0, 1);
  ASSERT_NE(dup.Get(), nullptr);
  EXPECT_EQ(dup->GetNbTopBorder(), 1);
  EXPECT_NE(dup->GetTopBorderItem(0), face->GetTopBorderItem(0));
  // With all geometry copied, shared topology is no obstacle.
  EXPECT_NE(f.SmartTopDuplicate(face, 1, 0).Get(), nullptr);
  EXPECT_TRUE(CountsMatchLinks(f));

  KXError::GetLastError().Clear();
  EXPECT_EQ(f.SmartTopDuplicate(nullptr, 1, 0).Get(), nullptr);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
  EXPECT_EQ(f.GetTopCopies().GetCount(), 0);
}

TEST(KXGMFactoryCopyTest, SolidSetDuplicateContainsItsSolids) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1SolidSet* set = new KXTop1SolidSet();
  set->AddTopBorder(b.Box(0, 0, 0, 1, 1, 1), 0, 0);
  set->AddTopBorder(b.Box(2, 0, 0, 3, 1, 1), 0, 0);
  f.AddTopItem(set);
  R<KXTop1Item> dup = f.SmartTopDuplicate(R<KXTop1Item>(set), 1, 0);
  ASSERT_NE(dup.Get(), nullptr);
  ASSERT_EQ(dup->GetNbTopBorder(), 2);
  for (int i = 0; i < 2; ++i) {
    KXTop1Item* solid = dup->GetTopBorderItem(i);
    EXPECT_EQ(solid->GetContainerItem(), solid);
    KXTList<R<KXTop1Item>> faces = solid->_As<KXTop1Solid>().GetFaces();
    for (R<KXTop1Item> const& face : faces) EXPECT_EQ(face->GetContainerItem(), solid);
  }
  EXPECT_TRUE(CountsMatchLinks(f));
  ASSERT_EQ(f.DelTopology(dup), 0);
  EXPECT_TRUE(CountsMatchLinks(f));
}

}  // namespace
