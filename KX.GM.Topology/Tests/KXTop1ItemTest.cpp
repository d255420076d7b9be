// The topology item record: counted links, walks with visit marks, names,
// material and tessellation, descriptions, validity and the XML element.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KXGeomLine.h"
#include "KXGeomPoint3D.h"
#include "KXTagGM.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXTestTopology.h"
#include "KXTypeNames.h"

namespace {

using KXTest::Utf8;

KXTestTopology::Loop Square(double x0, double y0, double side) {
  KXTestTopology::Loop loop;
  loop.Add(KXDPoint2(x0, y0));
  loop.Add(KXDPoint2(x0 + side, y0));
  loop.Add(KXDPoint2(x0 + side, y0 + side));
  loop.Add(KXDPoint2(x0, y0 + side));
  return loop;
}

// The reference and use counts that the links present imply, compared with
// the counts the items and geometry hold.
void ExpectCountsMatchLinks(std::vector<KXTop1Item*> const& items, std::vector<KXGeomItem*> const& geometry,
                            std::string const& where) {
  for (KXTop1Item* target : items) {
    int links = 0;
    for (KXTop1Item* holder : items) {
      for (int i = 0; i < holder->GetNbTopBorder(); ++i) links += holder->GetTopBorderItem(i) == target;
      links += holder->GetContainerItem() == target;
    }
    KXString d;
    target->GetDescription(d);
    EXPECT_EQ(target->GetNbRef(), links) << where << ": " << Utf8(d);
  }
  for (KXGeomItem* target : geometry) {
    int links = 0;
    for (KXTop1Item* holder : items) {
      links += holder->GetGeomSupportItem() == target;
      for (int i = 0; i < holder->GetNbGeomRep(); ++i) links += holder->GetGeomRepItem(i) == target;
    }
    for (KXGeomItem* holder : geometry) links += holder->GetSupportItem() == target;
    EXPECT_EQ(target->GetUseCount(), links) << where << ": geometry " << target->GetGeomTag();
  }
}

TEST(KXTop1ItemTest, CountsFollowTheLinksThroughEveryCountedOperation) {
  KXTestTopology b;
  KXTop1Face* face = b.Own(new KXTop1Face());
  KXTop1Wire* w1 = b.Own(new KXTop1Wire());
  KXTop1Wire* w2 = b.Own(new KXTop1Wire());
  KXTop1Solid* solid = b.Own(new KXTop1Solid());
  KXTop1Face* copy = b.Own(new KXTop1Face());
  KXGeomPlane* p1 = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXGeomPlane* p2 = b.Plane(KXDPoint3(0, 0, 1), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXGeomLine2D* line = b.Own(new KXGeomLine2D(KXDPoint2(0, 0), KXDPoint2(1, 0), R<KXGeomSurf>(p1)));
  std::vector<KXTop1Item*> items = {face, w1, w2, solid, copy};
  std::vector<KXGeomItem*> geometry = {p1, p2, line};

  struct Step {
    char const* name;
    std::function<void()> run;
  };
  KXTList<R<KXTop1Item>> two;
  two.Add(w2);
  two.Add(w1);
  KXTList<short> twoOrients;
  twoOrients.Add(1);
  twoOrients.Add(-1);
  KXTList<R<KXGeomItem>> reps;
  reps.Add(p2);
  reps.Add(nullptr);
  reps.Add(line);
  KXTList<short> repOrients;
  repOrients.Add(1);
  repOrients.Add(1);
  repOrients.Add(-1);
  Step const steps[] = {
      {"AddTopBorder", [&] { face->AddTopBorder(w1, 1, 0); }},
      {"AddTopBorder again", [&] { face->AddTopBorder(w1, -1, 0); }},
      {"AddTopBorder once", [&] { face->AddTopBorder(w1, 1, 1); }},
      {"SetTopBorder", [&] { face->SetTopBorder(two, twoOrients); }},
      {"SetGeomSupport", [&] { w1->SetGeomSupport(p1, 1); }},
      {"SetGeomSupport moved", [&] { w1->SetGeomSupport(p2, -1); }},
      {"AddGeomRep", [&] { face->AddGeomRep(p1, 1, 0); }},
      {"AddGeomRep once", [&] { face->AddGeomRep(p1, 1, 1); }},
      {"SetGeomRep", [&] { face->SetGeomRep(reps, repOrients); }},
      {"RemoveGeomRep", [&] { face->RemoveGeomRep(p2); }},
      {"RemoveGeomRepOn", [&] { face->RemoveGeomRepOn(p1); }},
      {"SetContainer", [&] { face->SetContainer(solid); }},
      {"PutContainerOnBorder", [&] { face->PutContainerOnBorder(solid); }},
      {"CopyItem", [&] { copy->CopyItem(face); }},
      {"CopyItem over a copy", [&] { copy->CopyItem(w1); }},
      {"CopyGeomInItem", [&] { copy->CopyGeomInItem(face); }},
      {"ClearItem(0)", [&] { face->ClearItem(0); }},
      {"ClearGeomSupport", [&] { w1->ClearGeomSupport(); }},
      {"SetContainer null", [&] { face->SetContainer(nullptr); }},
      {"ClearTopBorder", [&] { copy->ClearTopBorder(); }},
      {"ClearGeomRep", [&] { copy->ClearGeomRep(); }},
  };
  for (Step const& step : steps) {
    step.run();
    ExpectCountsMatchLinks(items, geometry, step.name);
  }
}

TEST(KXTop1ItemTest, UncountedOperationsLeaveTheCounts) {
  KXTestTopology b;
  KXTop1Wire* w = b.Own(new KXTop1Wire());
  KXTop1Edge* e = b.Own(new KXTop1Edge());
  KXGeomPlane* p = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  w->AddTopBorder(e, 1, 0);
  w->SetGeomSupport(p, 1);
  w->AddGeomRep(p, 1, 0);
  w->UnRefTopBorder();
  w->UnRefGeomRep();
  EXPECT_EQ(e->GetNbRef(), 0);
  EXPECT_EQ(w->GetNbTopBorder(), 1);
  EXPECT_EQ(w->GetNbGeomRep(), 1);
  EXPECT_EQ(p->GetUseCount(), 1);  // the support still counts
  w->ClearItem(1);
  EXPECT_EQ(w->GetTopTag(), -999);
  EXPECT_EQ(w->GetTopType(), KXTop1Item::Undefined);
  EXPECT_EQ(w->GetNbTopBorder(), 0);
  EXPECT_EQ(p->GetUseCount(), 1);
}

TEST(KXTop1ItemTest, CopyIsTaggedMinusOneAndSharesTheBorders) {
  KXTestTopology b;
  KXTop1Face* face = b.PlanarFace(b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0)),
                                  KXTList<KXTestTopology::Loop>{});
  KXTop1Wire* wire = b.LoopWire(b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0)),
                                Square(0, 0, 1));
  face->AddTopBorder(wire, 1, 0);
  face->AddType(u"Wall", 0);
  face->AddPolSide(u"side 3", 1);
  KXTop1Face copy{R<KXTop1Face>(face)};
  EXPECT_EQ(copy.GetTopTag(), -1);
  EXPECT_EQ(copy.GetNbRef(), 0);
  EXPECT_EQ(copy.GetTopType(), KXTop1Item::Face);
  EXPECT_EQ(wire->GetNbRef(), 2);
  EXPECT_TRUE(copy.HasType(u"Wall"));
  EXPECT_TRUE(copy.HasPolSide(u"side 3"));
  EXPECT_TRUE(copy.IsOnPlane());
  copy.ClearItem(0);
  EXPECT_EQ(wire->GetNbRef(), 1);

  // A copy onto itself keeps the item as it was.
  face->CopyItem(face);
  EXPECT_EQ(face->GetNbTopBorder(), 1);
  EXPECT_EQ(wire->GetNbRef(), 1);
  EXPECT_TRUE(face->HasType(u"Wall"));
  // A null source leaves the item released.
  face->CopyItem(nullptr);
  EXPECT_EQ(face->GetNbTopBorder(), 0);
  EXPECT_EQ(wire->GetNbRef(), 0);
}

TEST(KXTop1ItemTest, BorderListOperations) {
  KXTestTopology b;
  KXTop1Wire* w = b.Own(new KXTop1Wire());
  KXTop1Edge* e1 = b.Own(new KXTop1Edge());
  KXTop1Edge* e2 = b.Own(new KXTop1Edge());
  KXTop1Edge* e3 = b.Own(new KXTop1Edge());
  w->AddTopBorder(e1, 1, 0);
  w->AddTopBorder(e2, -1, 0);
  w->AddTopBorder(e3, 1, 0);
  w->AddTopBorder(nullptr, 1, 0);
  EXPECT_EQ(w->GetNbTopBorder(), 3);
  w->InvertBorders();
  R<KXTop1Item> out;
  short orient = 7;
  w->GetTopBorder(0, out, orient);
  EXPECT_EQ(out.Get(), e3);
  EXPECT_EQ(orient, -1);
  w->GetTopBorder(1, out, orient);
  EXPECT_EQ(out.Get(), e2);
  EXPECT_EQ(orient, 1);
  w->GetTopBorder(2, out, orient);
  EXPECT_EQ(out.Get(), e1);
  EXPECT_EQ(orient, -1);
  w->GetTopBorder(3, out, orient);
  EXPECT_EQ(out.Get(), nullptr);
  EXPECT_EQ(orient, 0);

  // Lists of different lengths change nothing.
  KXTList<R<KXTop1Item>> items;
  items.Add(e1);
  items.Add(e2);
  KXTList<short> one;
  one.Add(1);
  w->SetTopBorder(items, one);
  EXPECT_EQ(w->GetNbTopBorder(), 3);
  EXPECT_EQ(e1->GetNbRef(), 1);

  // A null border is kept by SetTopBorder, and the check reports it.
  items.Add(nullptr);
  KXTList<short> three;
  three.Add(1);
  three.Add(1);
  three.Add(1);
  w->SetTopBorder(items, three);
  EXPECT_EQ(w->GetNbTopBorder(), 3);
  EXPECT_EQ(e3->GetNbRef(), 0);
  EXPECT_FAILS_WITH(w->IsValidBorders(KXTop1Item::Edge, 0), "IsValidBorders.BorderNull");
}

TEST(KXTop1ItemTest, RepresentationQueriesOnASurface) {
  KXTestTopology b;
  KXGeomPlane* s = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXGeomPlane* other = b.Plane(KXDPoint3(0, 0, 1), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXGeomLine2D* l1 = b.Own(new KXGeomLine2D(KXDPoint2(0, 0), KXDPoint2(1, 0), R<KXGeomSurf>(s)));
  KXGeomLine2D* l2 = b.Own(new KXGeomLine2D(KXDPoint2(0, 1), KXDPoint2(1, 1), R<KXGeomSurf>(s)));
  KXGeomPointOnCrv* onLine = b.Own(new KXGeomPointOnCrv(R<KXGeomCurve>(l2), 0.5));
  KXTop1Edge* e = b.Own(new KXTop1Edge());

  R<KXGeomItem> out = l1;
  short orient = 5;
  e->GetGeomRepOn(s, out, orient);
  EXPECT_EQ(out.Get(), l1) << "no representation on s leaves the outputs";
  EXPECT_EQ(orient, 5);
  e->GetGeomRepOn(s, out);
  EXPECT_EQ(out.Get(), nullptr);

  e->AddGeomRep(l1, 1, 0);
  e->AddGeomRep(l2, -1, 0);
  e->AddGeomRep(onLine, 0, 0);
  e->GetGeomRepOn(s, out, orient);
  EXPECT_EQ(out.Get(), l1);
  EXPECT_EQ(orient, 1);
  e->GetGeomRepOn(s, out);
  EXPECT_EQ(out.Get(), onLine) << "the last, a point on a curve on s";
  R<KXGeomItem> first, second;
  e->GetGeomRepOn(s, first, second);
  EXPECT_EQ(first.Get(), l1);
  EXPECT_EQ(second.Get(), l2);
  e->GetGeomRepOn(other, first, second);
  EXPECT_EQ(first.Get(), nullptr);
  KXTList<R<KXGeomItem>> list;
  e->GetGeomRepsOn2(list, s);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list[0].Get(), onLine);
  EXPECT_EQ(e->GetGeomRepOrient(l2), -1);
  e->InvertGeomRep(1);
  e->InvertGeomRep(9);
  EXPECT_EQ(e->GetGeomRepOrient(l2), 1);
  EXPECT_TRUE(e->IsGeomRep(-1, onLine));
  EXPECT_FALSE(e->IsGeomRep(5, l1));
  EXPECT_FALSE(e->IsGeomRep__(-1, R<KXGeomItem>(l1)));

  // SetGeomRep drops a null entry with its orientation.
  KXTList<R<KXGeomItem>> reps;
  reps.Add(l2);
  reps.Add(nullptr);
  reps.Add(l1);
  KXTList<short> orients;
  orients.Add(1);
  orients.Add(1);
  orients.Add(-1);
  e->SetGeomRep(reps, orients);
  ASSERT_EQ(e->GetNbGeomRep(), 2);
  EXPECT_EQ(e->GetGeomRep(1, orient).Get(), l1);
  EXPECT_EQ(orient, -1);
  EXPECT_EQ(e->GetGeomRep(2, orient).Get(), nullptr);
  EXPECT_EQ(orient, 0);
  EXPECT_EQ(onLine->GetUseCount(), 0);
  EXPECT_EQ(l1->GetUseCount(), 1);
}

TEST(KXTop1ItemTest, LevelsBelowASolidAndSharedItems) {
  KXTestTopology b;
  KXTop1Solid* prism = b.Prism(Square(0, 0, 2), 0, 3);
  struct Case {
    short level;
    short onlyLevel;
    int count;
    int type;
  };
  Case const cases[] = {
      {-1, 1, 0, -1},  {0, 1, 0, -1},  {1, 1, 1, KXTop1Item::Shell}, {2, 1, 6, KXTop1Item::Face},
      {3, 1, 6, KXTop1Item::Wire}, {4, 1, 12, KXTop1Item::Edge}, {5, 1, 8, KXTop1Item::Vertex},
      {9, 1, 8, KXTop1Item::Vertex},
  };
  for (Case const& c : cases) {
    KXTList<R<KXTop1Item>> out;
    out.Add(prism);  // the list is emptied first
    prism->GetTopBordersLevel(c.level, out, c.onlyLevel);
    ASSERT_EQ(out.count, c.count) << "level " << c.level;
    for (R<KXTop1Item> const& r : out) EXPECT_EQ(r->GetTopType(), c.type) << "level " << c.level;
  }
  // With onlyLevel 0: the shell, then its faces.
  KXTList<R<KXTop1Item>> out;
  prism->GetTopBordersLevel(2, out, 0);
  ASSERT_EQ(out.count, 7);
  EXPECT_EQ(out[0]->GetTopType(), KXTop1Item::Shell);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(out[i]->GetTopType(), KXTop1Item::Face);
  // A walk leaves no mark behind.
  prism->GetTopBordersLevel(5, out, 0);
  EXPECT_EQ(out.count, 1 + 6 + 6 + 12 + 8);
  for (R<KXTop1Item> const& r : out) EXPECT_EQ(r->IsMarked(), 0);

  // A vertex has nothing below it at any level.
  KXTop1Vertex* v = b.Vertex();
  v->GetTopBordersLevel(3, out, 1);
  EXPECT_EQ(out.count, 0);

  // Level 1 returns the list as it is, repeats included; level 2 each once.
  KXTop1Wire* w = b.Own(new KXTop1Wire());
  KXTop1Wire* w2 = b.Own(new KXTop1Wire());
  KXTop1Edge* e = b.Edge(b.Vertex(), b.Vertex());
  w->AddTopBorder(e, 1, 0);
  w->AddTopBorder(e, -1, 0);
  w2->AddTopBorder(e, 1, 0);
  w->GetTopBordersLevel(1, out, 1);
  EXPECT_EQ(out.count, 2);
  KXTop1Face* f = b.Own(new KXTop1Face());
  f->AddTopBorder(w, 1, 0);
  f->AddTopBorder(w2, -1, 0);
  f->GetTopBordersLevel(2, out, 1);
  ASSERT_EQ(out.count, 1);
  EXPECT_EQ(out[0].Get(), e);
}

TEST(KXTop1ItemTest, SolidsAndFacesByKind) {
  KXTestTopology b;
  KXTop1Solid* s1 = b.Prism(Square(0, 0, 1), 0, 1);
  KXTop1Solid* s2 = b.Prism(Square(5, 0, 1), 0, 1);
  KXTop1SolidSet* set = b.Own(new KXTop1SolidSet());
  set->AddTopBorder(s1, 0, 0);
  set->AddTopBorder(s2, 0, 0);
  KXTList<R<KXTop1Item>> list;
  list.Add(set);
  s1->GetSolids(list);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list[1].Get(), s1);
  set->GetSolids(list);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list[0].Get(), s1);
  set->GetFaces(list);
  EXPECT_EQ(list.count, 12);
  KXTop1Item* shell = s1->GetTopBorderItem(0);
  shell->GetFaces(list);
  EXPECT_EQ(list.count, 6);
  KXTop1Item* face = shell->GetTopBorderItem(0);
  face->GetFaces(list);
  EXPECT_EQ(list.count, 7);
  list.RemoveAll();
  face->GetTopBorderItem(0)->GetFaces(list);
  EXPECT_EQ(list.count, 0);
}

TEST(KXTop1ItemTest, CountsInsideAGraphEqualTheCountsOfAnUnsharedGraph) {
  KXTestTopology b;
  KXTop1Solid* prism = b.Prism(Square(0, 0, 2), 0, 3);
  KXTDictionary<R<KXGeomItem>, int> geom;
  KXTDictionary<R<KXTop1Item>, int> top;
  prism->GetAllNbRef(geom, top);
  EXPECT_EQ(top.GetCount(), 1 + 6 + 6 + 12 + 8);
  for (KXInteger i = 0; i < top.GetCount(); ++i) EXPECT_EQ(top.ValueAt(i), top.KeyAt(i)->GetNbRef());
  for (KXInteger i = 0; i < geom.GetCount(); ++i)
    EXPECT_EQ(geom.ValueAt(i), geom.KeyAt(i)->GetUseCount()) << geom.KeyAt(i)->GetGeomTag();
  EXPECT_EQ(geom.GetCount(), b.GetGeometryCount());

  KXTList<R<KXGeomItem>> g;
  KXTList<R<KXTop1Item>> t;
  prism->GetAllGeomAndTop(g, t);
  EXPECT_EQ(g.count, b.GetGeometryCount());
  EXPECT_EQ(t.count, b.GetItemCount() - 1);
  prism->GetAllGeomAndTop(g, t);  // nothing twice
  EXPECT_EQ(t.count, b.GetItemCount() - 1);

  KXTList<R<KXTop1Item>> fam;
  KXTList<R<KXGeomItem>> reps;
  prism->AddFamillyAndRep(fam, reps);
  EXPECT_EQ(fam.count, b.GetItemCount() - 1);
  for (R<KXTop1Item> const& r : fam) EXPECT_EQ(r->IsMarked(), 0);
  for (R<KXGeomItem> const& r : reps) EXPECT_EQ(r->IsCollected(), 0);
  // Every geometry item is listed (representations once per holder).
  KXTHashtable<R<KXGeomItem>> distinct;
  for (R<KXGeomItem> const& r : reps) distinct.Insert(r);
  EXPECT_EQ(distinct.GetCount(), b.GetGeometryCount());
}

TEST(KXTop1ItemTest, TypesPropagateDownTheGraph) {
  KXTestTopology b;
  KXTop1Solid* prism = b.Prism(Square(0, 0, 1), 0, 1);
  EXPECT_TRUE(prism->AddType(u"Roof", 0));
  KXTList<R<KXTop1Item>> all;
  prism->GetTopBordersLevel(5, all, 0);
  for (R<KXTop1Item> const& r : all) EXPECT_FALSE(r->HasType(u"Roof"));
  EXPECT_TRUE(prism->AddType(u"Wall", 1));
  EXPECT_FALSE(prism->AddType(u"Wall", 1));
  for (R<KXTop1Item> const& r : all) EXPECT_TRUE(r->HasType(u"Wall"));
  KXTList<R<KXTop1Item>> walls;
  prism->GetTopBordersLevelWithType(2, walls, u"Wall");
  EXPECT_EQ(walls.count, 6);
  prism->GetTopBorderItem(0)->GetTopBorderItem(2)->RemoveType(u"Wall");
  prism->GetTopBordersLevelWithType(2, walls, u"Wall");
  EXPECT_EQ(walls.count, 5);
  prism->RemoveTypes(1);
  for (R<KXTop1Item> const& r : all) EXPECT_EQ(r->GetTypes().GetCount(), 0);
}

TEST(KXTop1ItemTest, RecursiveWalksEndOnACyclicGraph) {
  // A damaged file can make an item its own descendant; the walks stop at
  // the depth of the deepest valid graph instead of exhausting the stack.
  KXTestTopology b;
  KXTop1Face* f = b.Own(new KXTop1Face());
  KXTop1Wire* w = b.Own(new KXTop1Wire());
  f->AddTopBorder(w, 1, 0);
  w->AddTopBorder(f, 1, 0);
  f->AddType(u"Wall", 1);
  EXPECT_TRUE(w->HasType(u"Wall"));
  f->AddPolSide(u"p", 1);
  w->AddPolSide(u"p", 1);
  f->RemovePolSides(1);
  EXPECT_FALSE(w->HasPolSide(u"p"));
  f->RemoveTypes(1);
  EXPECT_FALSE(w->HasType(u"Wall"));
  KXTop1Solid* s = b.Own(new KXTop1Solid());
  f->PutContainerOnBorder(s);
  EXPECT_TRUE(w->IsContainer(s));
  EXPECT_EQ(s->GetNbRef(), 2);
  KXTList<R<KXTop1Item>> out;
  f->GetTopBordersLevel(6, out, 0);
  EXPECT_EQ(out.count, 2);
  KXTList<R<KXTop1Item>> fam;
  KXTList<R<KXGeomItem>> geom;
  f->AddFamillyAndRep(fam, geom);
  EXPECT_EQ(fam.count, 2);
  KXTDictionary<R<KXGeomItem>, int> g;
  KXTDictionary<R<KXTop1Item>, int> t;
  f->GetAllNbRef(g, t);
  EXPECT_EQ(t.GetCount(), 2);
}

TEST(KXTop1ItemTest, NamesFromOtherItems) {
  KXTestTopology b;
  KXTop1Face* f = b.Own(new KXTop1Face());
  KXTop1Face* g = b.Own(new KXTop1Face());
  g->AddType(u"Floor", 0);
  g->AddPolSide(u"s1", 0);
  g->AddPolSide(u"s1", 1);
  EXPECT_EQ(g->GetPolSides().GetCount(), 1);
  f->AddAllTypesFrom(g);
  f->AddPolSidesFrom(g);
  f->AddAllTypesFrom(nullptr);
  EXPECT_TRUE(f->HasType(u"Floor"));
  EXPECT_TRUE(f->HasPolSide(u"s1"));
}

TEST(KXTop1ItemTest, MaterialByTypeAndFromTheContainer) {
  KXTestTopology b;
  KXTop1Solid* prism = b.Prism(Square(0, 0, 1), 0, 1);
  KXTop1SolidSet* set = b.Own(new KXTop1SolidSet());
  set->AddTopBorder(prism, 0, 0);
  KX3DMaterial red, blue, outer;
  set->material = &outer;
  KXTList<R<KXTop1Item>> faces;
  prism->GetFaces(faces);
  faces[0]->AddType(u"Floor", 0);

  prism->SetMaterialOnType(&red, u"Floor");
  R<KX3DGeometry> g;
  faces[0]->GetTesselation(g);
  EXPECT_EQ(g->material.Get(), &red);
  faces[1]->GetTesselation(g);
  EXPECT_EQ(g->material.Get(), nullptr);
  EXPECT_EQ(prism->material.Get(), &red);

  // With separate face geometry a face keeps the material it has.
  prism->SetOneTesselation3D(0);
  prism->SetMaterial(&blue);
  faces[0]->GetTesselation(g);
  EXPECT_EQ(g->material.Get(), &red);
  faces[1]->GetTesselation(g);
  EXPECT_EQ(g->material.Get(), &blue);

  // A null material takes the containers' materials.
  prism->PutContainerOnBorder(set);
  prism->SetContainer(set);
  for (R<KXTop1Item> const& f : faces) f->SetContainer(prism);
  prism->material = &blue;
  prism->SetMaterial(nullptr);
  EXPECT_EQ(prism->material.Get(), nullptr);
  prism->GetTesselation(g);
  EXPECT_EQ(g->material.Get(), &outer);
  faces[2]->GetTesselation(g);
  EXPECT_EQ(g->material.Get(), nullptr) << "the face's container, the solid, now has none";

  // A solid set passes its single-geometry flag on.
  set->SetOneTesselation3D(5);
  EXPECT_EQ(prism->GetOneTesselation3D(), 1);
}

TEST(KXTop1ItemTest, TessellationCacheOfFacesSolidsAndSets) {
  KXTestTopology b;
  KXTop1Face* f = b.Own(new KXTop1Face());
  KXTop1Wire* w = b.Own(new KXTop1Wire());
  R<KX3DGeometryModel> model;
  R<KX3DGeometry> geometry;
  w->GetTesselationModel(model);
  EXPECT_EQ(model.Get(), nullptr);
  w->InitTesselation();
  w->GetTesselationModel(model);
  EXPECT_EQ(model.Get(), nullptr);
  f->GetTesselationModel(model);
  f->GetTesselation(geometry);
  ASSERT_NE(model.Get(), nullptr);
  ASSERT_NE(geometry.Get(), nullptr);

  // A model with fans and strips emptied for a new precision: nothing may
  // point past the emptied index list.
  model->AddVertex(0, 0, 0);
  model->AddVertex(1, 0, 0);
  model->AddVertex(0, 1, 0);
  model->AddVertex(1, 1, 0);
  for (int i : {0, 1, 2, 0, 1, 2, 3}) model->indices.Add(i);
  model->triangleCount = 1;
  model->fanLengths.Add(4);
  model->uv1.Add(KXDPoint2(0, 0));
  f->CleanTesselation();
  EXPECT_EQ(model->vertices.count, 0);
  EXPECT_EQ(model->indices.count, 0);
  EXPECT_EQ(model->triangleCount, 0);
  EXPECT_EQ(model->fanLengths.count, 0);
  EXPECT_EQ(model->uv1.count, 0);
  EXPECT_GT(model->indices.capacity, 0) << "storage kept";

  f->InitTesselation();
  R<KX3DGeometryModel> again;
  f->GetTesselationModel(again);
  EXPECT_EQ(again.Get(), model.Get()) << "the same model, reset";
  KXTop1Item* raw = f;
  KXTop1Face* dying = new KXTop1Face();
  dying->GetTesselationModel(model);
  delete dying;
  EXPECT_EQ(model.Get(), nullptr) << "the item owns its cache";
  (void)raw;
}

TEST(KXTop1ItemTest, DescriptionsDimensionsAndBoxes) {
  struct Case {
    int type;
    int tag;
    char const* text;
    int dimension;
  };
  Case const cases[] = {
      {KXTop1Item::Face, 12, "Face_12", 2},  {KXTop1Item::Vertex, -1, "Vx_-1", 0},
      {KXTop1Item::Undefined, -999, "Undefined_-999", -1}, {16, 3, "?Undefined?_3", 1},
      {KXTop1Item::Edge, 1, "Edge_1", 1},    {KXTop1Item::Wire, 2, "Wire_2", 1},
      {KXTop1Item::Shell, 4, "Shell_4", 2},  {KXTop1Item::Solid, 5, "Solid_5", 3},
      {KXTop1Item::SolidSet, 6, "SolidSet_6", 3}, {77, 7, "?Undefined?_7", -1},
  };
  for (Case const& c : cases) {
    KXTop1Item item;
    item.SetTopType(c.type);
    item.SetTopTag(c.tag);
    KXString d;
    item.GetDescription(d);
    EXPECT_EQ(Utf8(d), c.text);
    EXPECT_EQ(item.GetTopDimension(), c.dimension) << c.text;
  }
  KXTop1Item undefined;
  KXDBox box(KXDPoint3(0, 0, 0), KXDPoint3(1, 1, 1));
  undefined.Get3DBox(box);
  EXPECT_EQ(box.min, KXDPoint3(1, 1, 1));
  EXPECT_EQ(box.max, KXDPoint3(-1, -1, -1));
}

TEST(KXTop1ItemTest, CodesWithoutAKindAreInvalidWithoutReport) {
  for (int code : {-1, 16, 99}) {
    KXTop1Item item;
    item.SetTopType(code);
    KXError::GetLastError().Clear();
    EXPECT_EQ(item.IsValid(0), 1);
    EXPECT_EQ(KXError::GetLastError().GetCount(), 0) << code;
  }
}

// A face whose parallel lists were damaged (as a reader bug would leave them).
class KXDamagedItem : public KXTop1Face {
 public:
  void DropBorderOrient() { _borderOrients.Remove(0); }
};

TEST(KXTop1ItemTest, BorderChecksStopAtTheFirstFault) {
  KXTestTopology b;
  KXTop1Face* f = b.Own(new KXTop1Face());
  KXTop1Wire* w = b.Own(new KXTop1Wire());
  KXTop1Edge* e = b.Own(new KXTop1Edge());
  EXPECT_FAILS_WITH(f->IsValidBorders(KXTop1Item::Wire, 0), "IsValidBorders.NoBorder");
  f->AddTopBorder(w, 1, 0);
  EXPECT_EQ(f->IsValidBorders(KXTop1Item::Wire, 0), 0);
  f->AddTopBorder(e, 1, 0);
  EXPECT_FAILS_WITH(f->IsValidBorders(KXTop1Item::Wire, 0), "IsValidBorders.BorderTwoDifferentsType");
  f->AddTopBorder(w, 1, 0);
  EXPECT_FAILS_WITH(f->IsValidBorders(KXTop1Item::Wire, 1), "IsValidBorders.OneRedondantBorder");
  EXPECT_EQ(KXError::GetLastError().GetCount(), 1);
  {
    // A border deleted under the face reads null.
    KXTop1Face g;
    KXTop1Wire* gone = new KXTop1Wire();
    g.AddTopBorder(gone, 1, 0);
    delete gone;
    EXPECT_FAILS_WITH(g.IsValidBorders(KXTop1Item::Wire, 0), "IsValidBorders.BorderNull");
    // The report carries the item's description.
    KXString arg = KXError::GetLastError()[0].arguments[0];
    EXPECT_EQ(Utf8(arg), " [ Face_-1 : Loop-> NULL  , #0 IntLoop ] ");
  }
  KXDamagedItem damaged;
  damaged.AddTopBorder(w, 1, 0);
  damaged.DropBorderOrient();
  EXPECT_FAILS_WITH(damaged.IsValidList(0), "IsValidList.IncoherentListsSizes");
  R<KXTop1Item> out;
  short orient = 3;
  damaged.GetTopBorder(0, out, orient);
  EXPECT_EQ(out.Get(), nullptr);
  EXPECT_EQ(orient, 0);
  damaged.ClearTopBorder();
}

TEST(KXTop1ItemTest, ElementWithBordersSupportRepresentationsAndTypes) {
  KXTestTopology b;
  KXTop1Item bare;
  bare.SetTopType(KXTop1Item::Edge);
  bare.SetTopTag(4);
  KXXmlDom parent;
  EXPECT_EQ(bare.Stream(parent), 0);
  ASSERT_EQ(parent.children.count, 1);
  EXPECT_EQ(Utf8(parent.children[0].name), "GM_Ed");
  EXPECT_EQ(parent.children[0].attributes.GetCount(), 1);
  EXPECT_EQ(parent.children[0].children.count, 0);

  KXGeomPlane* plane = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTop1Face* face = b.PlanarFace(plane, KXTList<KXTestTopology::Loop>{});
  KXTop1Wire* w = b.LoopWire(plane, Square(0, 0, 1));
  face->AddTopBorder(w, -1, 0);
  face->AddType(u"Wall", 0);
  face->AddType(u"2 Pièce:A", 0);
  w->SetGeomSupport(plane, -1);
  parent.children.RemoveAll();
  face->Stream(parent);
  w->Stream(parent);
  KXXmlDom const& fa = parent.children[0];
  EXPECT_EQ(Utf8(fa.name), "GM_Fa");
  EXPECT_EQ(Utf8(fa.GetAttribute(u"ID")), std::to_string(face->GetTopTag()));
  ASSERT_EQ(fa.children.count, 3);
  EXPECT_EQ(Utf8(fa.children[0].name), "Bords");
  EXPECT_EQ(Utf8(fa.children[0].children[0].name), "GM_Wi");
  EXPECT_EQ(Utf8(fa.children[0].children[0].GetAttribute(u"Orient")), "-1");
  EXPECT_EQ(Utf8(fa.children[1].name), "GeomReps");
  EXPECT_EQ(Utf8(fa.children[1].children[0].name), "Plane");
  EXPECT_EQ(Utf8(fa.children[1].children[0].GetAttribute(u"ID")), std::to_string(plane->GetGeomTag()));
  EXPECT_EQ(Utf8(fa.children[1].children[0].GetAttribute(u"Orient")), "1");
  EXPECT_EQ(Utf8(fa.children[2].name), "S_Types");
  ASSERT_EQ(fa.children[2].attributes.GetCount(), 2);
  EXPECT_EQ(Utf8(fa.children[2].attributes.KeyAt(0)), "Wall");
  EXPECT_EQ(Utf8(fa.children[2].attributes.KeyAt(1)), "_x0032__x0020_Pièce_x003A_A");
  KXXmlDom const& wi = parent.children[1];
  ASSERT_EQ(Utf8(wi.children[1].name), "GeomSupp");
  EXPECT_EQ(Utf8(wi.children[1].GetAttribute(u"SuppType")), "Plane");
  EXPECT_EQ(Utf8(wi.children[1].GetAttribute(u"SuppID")), std::to_string(plane->GetGeomTag()));
  EXPECT_EQ(Utf8(wi.children[1].GetAttribute(u"Orient")), "-1");
  EXPECT_EQ(wi.children[0].children.count, 4);
  EXPECT_EQ(Utf8(wi.children[0].children[0].GetAttribute(u"Orient")), "1");
}

TEST(KXTop1ItemTest, TypeNamesBecomeXmlNamesAndBack) {
  struct Case {
    char16_t const* name;
    char const* encoded;
  };
  Case const cases[] = {
      {u"Wall", "Wall"},
      {u"Floor_2", "Floor_2"},
      {u"Living room", "Living_x0020_room"},
      {u"3D", "_x0033_D"},
      {u"-a", "_x002D_a"},
      {u"a-1.b", "a-1.b"},
      {u"a:b", "a_x003A_b"},
      {u"_x0041_", "_x005F_x0041_"},
      {u"_x41_", "_x41_"},
      {u"é€", "é€"},
      {u"a\U0001F600", "a\U0001F600"},
      {u"a\U000F0000", "a_xDB80__xDC00_"},
      {u"\U00020000b", "\U00020000b"},
  };
  for (Case const& c : cases) {
    KXString encoded = KXTop1Item::EncodeXmlName(c.name);
    EXPECT_EQ(Utf8(encoded), c.encoded);
    EXPECT_EQ(Utf8(KXTop1Item::DecodeXmlName(encoded)), Utf8(c.name));
  }
}

}  // namespace
