// The solid boolean on small fixtures: inputs, a single input, the solid-set
// constructor, operands that do not meet, a failed union of tools, and a
// failed run leaving nothing behind.

#include <gtest/gtest.h>

#include "KXError.h"
#include "KXGMBooleanOpe.h"
#include "KXGMFactory.h"
#include "KXTestErrors.h"
#include "KXTestFactory.h"
#include "KXTestText.h"
#include "KXTop1Wire.h"

namespace bool3d_ope {

R<KXTop1Solid> Prism(KXGMFactory& f, double x0, double y0, double x1, double y1, double z0, double z1) {
  return KXTestFactory::ExtrudedBox(f, x0, y0, x1, y1, z0, z1);
}

KXTList<R<KXTop1Item>> Items(std::initializer_list<R<KXTop1Solid>> solids) {
  KXTList<R<KXTop1Item>> out;
  for (R<KXTop1Solid> const& s : solids) out.Add(R<KXTop1Item>(s.Get()));
  return out;
}

int CountFrom(KXGMFactory& f, int tag) {
  KXTList<R<KXTop1Item>> list;
  f.GetTopItemListFromTo(tag, -1, list, -1);
  return list.count;
}

TEST(KXGMBooleanOpeTest, InputsAndASingleInput) {
  KXGMFactory f;
  R<KXTop1Solid> a = Prism(f, 0, 0, 10, 10, 0, 10), b = Prism(f, 5, 5, 15, 15, 0, 10);
  KXTList<R<KXTop1Item>> none;
  KXGMBooleanOpe ope(&f, a, Items({b}), KXGMBooleanOpe::BOOL_UNION, 0);
  EXPECT_EQ(ope.SetSolids(R<KXTop1Solid>(), Items({b})), 1);
  EXPECT_EQ(ope.SetSolids(a, none), 1);
  EXPECT_EQ(ope.GetNbTopInput(), 2);
  // A face in second place.
  R<KXTop1Item> face = a->GetFaces()[0];
  KXTList<R<KXTop1Item>> withFace;
  withFace.Add(face);
  KXGMBooleanOpe notSolids(&f, a, withFace, KXGMBooleanOpe::BOOL_UNION, 0);
  EXPECT_FAILS_WITH(notSolids.Run(), "KXGMBooleanOpe.CheckInputs.InputsAreNotSolids");
  // One input: union and difference give a copy, intersection fails.
  for (int type : {KXGMBooleanOpe::BOOL_UNION, KXGMBooleanOpe::BOOL_DIFF, KXGMBooleanOpe::BOOL_INTER}) {
    SCOPED_TRACE(type);
    KXGMBooleanOpe single(&f, a, R<KXTop1Solid>(), type, 0);
    int const code = single.Run();
    EXPECT_TRUE(KXTest::HasErrorKey("KXGMBooleanOpe.CheckInputs.NotEnoughtInputs"));
    if (type == KXGMBooleanOpe::BOOL_INTER) {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(single.GetResults().count, 0);
    } else {
      EXPECT_EQ(code, 0);
      ASSERT_EQ(single.GetResults().count, 1);
      EXPECT_NE(single.GetResult().Get(), a.Get());
      EXPECT_TRUE(single.GetResult()->IsTopType(KXTop1Item::Solid));
    }
  }
  // Solid sets: only a union takes their solids.
  R<KXTop1SolidSet> setA = f.CreateSolidSet_FromSolid(a), setB = f.CreateSolidSet_FromSolid(b);
  KXGMBooleanOpe sets(&f, setA, setB, KXGMBooleanOpe::BOOL_UNION, 0);
  EXPECT_EQ(sets.GetNbTopInput(), 2);
  KXGMBooleanOpe setsDiff(&f, setA, setB, KXGMBooleanOpe::BOOL_DIFF, 0);
  EXPECT_EQ(setsDiff.GetNbTopInput(), 0);
  EXPECT_FAILS_WITH(setsDiff.Run(), "KXGMBooleanOpe.CheckInputs.NotEnoughtInputs");
}

TEST(KXGMBooleanOpeTest, NoSecondOperandWithoutTwoInputs) {
  // Fewer than two inputs leave no second operand: making it fails with
  // its key instead of answering success without one.
  KXGMFactory f;
  R<KXTop1Solid> a = Prism(f, 0, 0, 10, 10, 0, 10);
  KXGMBooleanOpe single(&f, a, R<KXTop1Solid>(), KXGMBooleanOpe::BOOL_UNION, 0);
  KXGMBooleanOpe none(&f, R<KXTop1SolidSet>(), R<KXTop1SolidSet>(), KXGMBooleanOpe::BOOL_UNION, 0);
  for (KXGMBooleanOpe* ope : {&single, &none}) {
    SCOPED_TRACE(ope->GetNbTopInput());
    EXPECT_FAILS_WITH(ope->ComputeSolidsB(), "ComputeSolidsB.NotEnoughtSolidsInputForBooleanOperation");
    EXPECT_EQ(ope->GetSolidB().Get(), nullptr);
  }
}

TEST(KXGMBooleanOpeTest, SolidsThatDoNotMeet) {
  struct Case {
    int type;
    int results;
  };
  for (Case const& c : {Case{KXGMBooleanOpe::BOOL_UNION, 3}, Case{KXGMBooleanOpe::BOOL_DIFF, 1},
                        Case{KXGMBooleanOpe::BOOL_INTER, 0}, Case{KXGMBooleanOpe::BOOL_OUTSIDE, 0}}) {
    SCOPED_TRACE(c.type);
    KXGMFactory f;
    R<KXTop1Solid> a = Prism(f, 0, 0, 10, 10, 0, 10);
    R<KXTop1Solid> t1 = Prism(f, 50, 0, 60, 10, 0, 10), t2 = Prism(f, 100, 0, 110, 10, 0, 5);
    int const start = f.GetNewTopTag();
    KXGMBooleanOpe ope(&f, a, Items({t1, t2}), c.type, 0);
    EXPECT_EQ(ope.Run(), 0);
    KXTList<R<KXTop1Item>> const& results = ope.GetResults();
    ASSERT_EQ(results.count, c.results);
    // Three inputs: the tools themselves are handed out, never the
    // temporary solid that gathered their shells.
    for (R<KXTop1Item> const& r : results) {
      EXPECT_GE(r->GetTopTag(), 0);
      EXPECT_TRUE(r.Get() == a.Get() || r.Get() == t1.Get() || r.Get() == t2.Get());
    }
    EXPECT_EQ(CountFrom(f, start), 0);
  }
}

TEST(KXGMBooleanOpeTest, AFailedUnionOfToolsFailsTheRun) {
  // Two overlapping tools, one of them a column: their union needs the
  // intersection of a plane with a cylinder, which fails, and so does the
  // run, leaving nothing behind.
  KXGMFactory f;
  R<KXTop1Solid> a = Prism(f, 0, 0, 100, 20, 0, 100);
  R<KXTop1Solid> t1 = Prism(f, 10, -10, 30, 30, 20, 80);
  R<KXTop1Solid> t2 = f.CreateCylinder(KXDPoint3(30, 10, 30), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0), 0, 60, 8);
  ASSERT_NE(t2.Get(), nullptr);
  int const start = f.GetNewTopTag();
  KXGMBooleanOpe ope(&f, a, Items({t1, t2}), KXGMBooleanOpe::BOOL_DIFF, 0);
  EXPECT_FAILS_WITH(ope.Run(), "RunBoolean.ComputeSolidsB_Failed");
  EXPECT_EQ(ope.GetResults().count, 0);
  EXPECT_EQ(CountFrom(f, start), 0);
  EXPECT_NE(a.Get(), nullptr);
  EXPECT_NE(t1.Get(), nullptr);
}

TEST(KXGMBooleanOpeTest, SectionRunAndPipelineAgree) {
  // An L of two walls: the section run and the 3D pipeline both give one
  // closed prism between the walls' heights.
  KXGMFactory f;
  R<KXTop1Solid> a = Prism(f, 0, 0, 100, 20, 0, 100), b = Prism(f, 0, 0, 20, 100, 0, 100);
  for (int run2D : {1, 0}) {
    SCOPED_TRACE(run2D);
    KXGMBooleanOpe ope(&f, a, b, KXGMBooleanOpe::BOOL_UNION, 0);
    ope.SetRun2D(run2D);
    ASSERT_EQ(ope.Run(), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(ope.GetBoolError(), 0);
    ASSERT_EQ(ope.GetResults().count, 1);
    KXTop1Solid const& solid = ope.GetResult()->_As<KXTop1Solid>();
    EXPECT_EQ(KXGMBooleanOpe::CheckSolidShells(solid), 0);
    double zMin = 0, zMax = 0;
    R<KXTop1Face> bottom;
    EXPECT_TRUE(solid.GetZExtrusionInfo(zMin, zMax, bottom));
    EXPECT_EQ(zMin, 0);
    EXPECT_EQ(zMax, 100);
  }
}

TEST(KXGMBooleanOpeTest, WallsOfARoomUnitedWithRemoveInput) {
  // The level's walls: overlapping tools, remove-input on. The section run
  // still reads every wall, and the walls are gone afterwards.
  KXGMFactory f;
  R<KXTop1Solid> w1 = Prism(f, 0, 0, 4200, 200, 0, 2500), w2 = Prism(f, 4000, 0, 4200, 3200, 0, 2500),
                 w3 = Prism(f, 0, 3000, 4200, 3200, 0, 2500), w4 = Prism(f, 0, 0, 200, 3200, 0, 2500);
  KXGMBooleanOpe ope(&f, w1, Items({w2, w3, w4}), KXGMBooleanOpe::BOOL_UNION, 1);
  ASSERT_EQ(ope.Run(), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(ope.GetResults().count, 1);
  for (R<KXTop1Solid> const& w : {w1, w2, w3, w4}) EXPECT_EQ(w.Get(), nullptr);
  KXTList<R<KXTop1Item>> faces = ope.GetResult()->_As<KXTop1Solid>().GetFaces();
  int holes = 0;
  for (R<KXTop1Item> const& face : faces) holes += face->GetNbTopBorder() - 1;
  EXPECT_EQ(holes, 2);  // the room's opening in the bottom and in the top
}

}  // namespace bool3d_ope

namespace bool3d_ope {

TEST(KXGMBooleanOpeTest, PointsAgainstASolidByRayParity) {
  KXGMFactory f;
  R<KXTop1Solid> a = Prism(f, 0, 0, 10, 10, 0, 10), b = Prism(f, 50, 0, 60, 10, 0, 10);
  KXGMBooleanOpe ope(&f, a, b, KXGMBooleanOpe::BOOL_UNION, 0);
  ASSERT_EQ(ope.ComputeSolidsB(), 0);
  ope.PrepareFaces();
  KXDVector3 const d1(0.4472135954999579, 0.5477225575051661, 0.7071067811865476);
  struct Case {
    char const* name;
    KXDPoint3 point;
    int answer;
    int onDimension;  // of the item on the border, -1 for none
  };
  Case const cases[] = {
      {"inside", {5, 5, 5}, 1, -1},
      {"outside", {20, 5, 5}, -1, -1},
      {"on a face", {10, 5, 5}, 0, 2},
      {"on an edge", {10, 10, 5}, 0, 1},
      {"at a vertex", {10, 10, 10}, 0, 0},
      // The first ray leaves through a shared edge or a vertex, or enters
      // through one: each face there would count it.
      {"inside, ray through an edge", KXDPoint3(10, 10, 5) - d1 * 2, 1, -1},
      {"inside, ray through a vertex", KXDPoint3(10, 10, 10) - d1 * 3, 1, -1},
      {"outside, ray entering through an edge", KXDPoint3(0, 0, 5) - d1 * 2, -1, -1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    R<KXTop1Item> on;
    EXPECT_EQ(ope.ClassifyInSolid(c.point, 1, on, 0.1, 1), c.answer);
    if (c.onDimension < 0) {
      EXPECT_EQ(on.Get(), nullptr);
    } else {
      ASSERT_NE(on.Get(), nullptr);
      EXPECT_EQ(on->GetTopDimension(), c.onDimension);
    }
  }
}

}  // namespace bool3d_ope

namespace bool3d_ope {

TEST(KXGMBooleanOpeTest, VerticesPlacedAgainstTheOtherSolid) {
  struct Case {
    char const* name;
    double x0, y0, x1, y1, z0, z1;
    int inside, onFace, onEdge, outside;
  };
  Case const cases[] = {
      // (5, 5, 5) inside A, (5, 5, 10) on its top face, the others outside.
      {"corner inside", 5, 5, 15, 15, 5, 10, 1, 1, 0, 6},
      // (10, 5, 0) and (10, 5, 10) on A's vertical side's edges.
      {"touching a side", 10, 5, 20, 15, 0, 10, 0, 0, 2, 6},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXGMFactory f;
    R<KXTop1Solid> a = Prism(f, 0, 0, 10, 10, 0, 10), b = Prism(f, c.x0, c.y0, c.x1, c.y1, c.z0, c.z1);
    KXGMBooleanOpe ope(&f, a, b, KXGMBooleanOpe::BOOL_UNION, 0);
    ASSERT_EQ(ope.ComputeSolidsB(), 0);
    ope.PrepareFaces();
    KXDBox boxA;
    a->Get3DBox(boxA);
    ope.ClassInputVertices(b, boxA, a, 0);
    KXTList<R<KXTop1Item>> vertices;
    b->GetVertices(vertices);
    int inside = 0, onFace = 0, onEdge = 0, outside = 0;
    for (R<KXTop1Item> const& v : vertices) {
      KXGMBooleanOpe::KXGMBoolInfo info = ope.GetVertexBoolInfo(R<KXTop1Vertex>(&v->_As<KXTop1Vertex>()));
      EXPECT_EQ(info.secondType, KXGMBooleanOpe::ON_VERTEX);
      EXPECT_EQ(info.secondItem.Get(), v.Get());
      inside += info.firstType == KXGMBooleanOpe::IN_SOLID;
      outside += info.firstType == KXGMBooleanOpe::OUT_SOLID;
      onFace += info.firstType == KXGMBooleanOpe::ON_FACE;
      onEdge += info.firstType == KXGMBooleanOpe::ON_EDGE;
    }
    EXPECT_EQ(inside, c.inside);
    EXPECT_EQ(onFace, c.onFace);
    EXPECT_EQ(onEdge, c.onEdge);
    EXPECT_EQ(outside, c.outside);
  }

  // The records' texts.
  KXTop1Edge edge12;
  edge12.SetTopTag(12);
  KXTop1Face face40;
  face40.SetTopTag(40);
  KXGMBooleanOpe::KXGMIntPoec poec;
  poec.SetInit(0);
  poec.SetPoec(0.5, -555.555, KXGMBooleanOpe::ON_EDGE, R<KXTop1Item>(&edge12), 1);
  poec.SetPoec(1, 2, KXGMBooleanOpe::ON_FACE, R<KXTop1Item>(&face40), 0);
  KXString text(u"> ");
  KXGMBooleanOpe::GetDescriptionTypeTopo(poec, text);
  EXPECT_EQ(text, KXString(u"> ON_E_12 & ON_F_40"));
  KXGMBooleanOpe::KXGMIntPoc poc;
  poc.Set(1, 2, KXGMBooleanOpe::CUT_EDGE, R<KXTop1Item>(&edge12), nullptr, nullptr);
  KXGMBooleanOpe::GetDescriptionTypeTopo(poc, text);
  EXPECT_EQ(text, KXString(u"CUT_EDGE_12"));
}

}  // namespace bool3d_ope
