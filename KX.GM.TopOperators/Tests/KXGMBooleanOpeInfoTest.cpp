// What the solid boolean leaves to inspect after a run (the intersection
// geometries with their faces and relimitations, the working edges painted
// for display) and what it carries onto the items it made: the types and
// polygon sides of the input vertices, edges and faces, the faces' naming
// links, and "Intersection" on the edges and vertices made where faces
// cross.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KXError.h"
#include "KXGMBooleanOpe.h"
#include "KXGMFactory.h"
#include "KXTestFactory.h"
#include "KXTop1Vertex.h"
#include "KXGeomPlane.h"
#include "KXGenericNaming1.h"
#include "KXTop1Wire.h"
#include "KXTypeNames.h"

namespace bool3d_info {

R<KXTop1Solid> Box(KXGMFactory& f, double x0, double y0, double x1, double y1, double z0, double z1) {
  return KXTestFactory::ExtrudedBox(f, x0, y0, x1, y1, z0, z1);
}

KXString Text(std::string const& ascii) {
  std::u16string const wide(ascii.begin(), ascii.end());
  return KXString(wide.c_str());
}

std::set<std::string> Names(KXTop1Item::NameSet const& names) {
  std::set<std::string> out;
  for (KXInteger i = 0; i < names.GetCount(); ++i) out.insert(KXString::UTF8(names.At(i)).Get());
  return out;
}

bool IsFaceOf(R<KXTop1Solid> const& solid, KXTop1Item const* face) {
  for (R<KXTop1Item> const& f : solid->GetFaces())
    if (f.Get() == face) return true;
  return false;
}

// A cube of 10 and a bar through its face x = 10, as a window through a
// wall; stacked: a second cube on top of the first (coincident faces).
struct Fixture {
  KXGMFactory f;
  R<KXTop1Solid> a, b;
  Fixture(bool stacked) {
    a = Box(f, 0, 0, 10, 10, 0, 10);
    b = stacked ? Box(f, 0, 0, 10, 10, 10, 20) : Box(f, 5, 3, 15, 7, 4, 6);
  }
};

// The working data of a run kept for inspection (debug mode keeps the
// items whatever the run's outcome).
void RunKept(KXGMBooleanOpe& ope) {
  ope.SetDebugMode(1).SetRun2D(0);
  (void)ope.Run();
}

TEST(KXGMBooleanOpeInfoTest, IntersectionGeometriesTheirFacesAndTwins) {
  Fixture x(false);
  KXGMBooleanOpe ope(&x.f, x.a, x.b, KXGMBooleanOpe::BOOL_DIFF, 0);
  RunKept(ope);
  KXTList<R<KXGeomItem>> const list = ope.GetGeomList();
  // Each face pair's line on A's face then its twin on B's face: no surface
  // is shared, so every entry is a 2D line and the list comes in pairs.
  ASSERT_GT(list.count, 0);
  ASSERT_EQ(list.count % 2, 0);
  ASSERT_EQ(static_cast<size_t>(list.count), 2 * ope.GetCurvePointsA().size());
  for (int i = 0; i < list.count; i += 2) {
    SCOPED_TRACE(i);
    R<KXGeomItem> const onA = list[i], onB = list[i + 1];
    ASSERT_TRUE(onA->IsGeomType(KXGeomItem::Curve2D) && onB->IsGeomType(KXGeomItem::Curve2D));
    R<KXGeomItem> twin;
    ope.GetOtherGeomFromNewGeom(onA, twin);
    EXPECT_EQ(twin.Get(), onB.Get());
    ope.GetOtherGeomFromNewGeom(onB, twin);
    EXPECT_EQ(twin.Get(), onA.Get());
    // Each line lies on the surface of its own face; the other face is the
    // pair's face of the other solid.
    R<KXTop1Face> own, other;
    ope.GetTopFacesFromNewGeom(onA, own, other);
    ASSERT_TRUE(own.Get() && other.Get());
    EXPECT_TRUE(IsFaceOf(x.a, own.Get()));
    EXPECT_TRUE(IsFaceOf(x.b, other.Get()));
    EXPECT_TRUE(own->IsSurface(onA->_As<KXGeomCurve2D>().GetSurface()));
    EXPECT_TRUE(other->IsSurface(onB->_As<KXGeomCurve2D>().GetSurface()));
    R<KXTop1Face> ownB, otherB;
    ope.GetTopFacesFromNewGeom(onB, ownB, otherB);
    EXPECT_EQ(ownB.Get(), other.Get());
    EXPECT_EQ(otherB.Get(), own.Get());
    // The relimitation of each line on its face, A's first.
    std::vector<KXGMBooleanOpe::KXGMIntPoc> const relimitA = ope.GetGeomIntList(onA);
    EXPECT_EQ(relimitA.size(), ope.GetCurvePointsA()[static_cast<size_t>(i / 2)].second.size());
    EXPECT_FALSE(relimitA.empty());
    EXPECT_EQ(ope.GetGeomIntList(onB).size(), ope.GetCurvePointsB()[static_cast<size_t>(i / 2)].second.size());
  }
  // A geometry of no face pair, or none, has neither faces, twin nor list.
  R<KXGeomItem> const stranger(x.f.CreatePlaneFloor(-50, 1).Get());
  for (R<KXGeomItem> const& g : {stranger, R<KXGeomItem>()}) {
    R<KXTop1Face> own(&x.a->GetFaces()[0]->_As<KXTop1Face>()), other(own);
    R<KXGeomItem> twin = stranger;
    ope.GetTopFacesFromNewGeom(g, own, other);
    ope.GetOtherGeomFromNewGeom(g, twin);
    EXPECT_EQ(own.Get(), nullptr);
    EXPECT_EQ(other.Get(), nullptr);
    EXPECT_EQ(twin.Get(), nullptr);
    EXPECT_TRUE(ope.GetGeomIntList(g).empty());
  }
}

TEST(KXGMBooleanOpeInfoTest, ACoincidentSurfaceIsListedOnce) {
  Fixture x(true);
  KXGMBooleanOpe ope(&x.f, x.a, x.b, KXGMBooleanOpe::BOOL_UNION, 0);
  RunKept(ope);
  KXTList<R<KXGeomItem>> const list = ope.GetGeomList();
  int surfaces = 0;
  for (int i = 0; i < list.count; ++i) {
    if (list[i]->GetGeomDimension() != 2) continue;
    ++surfaces;
    // A plane shared by faces of both boxes is its own twin.
    R<KXGeomItem> twin;
    ope.GetOtherGeomFromNewGeom(list[i], twin);
    EXPECT_EQ(twin.Get(), list[i].Get());
    R<KXTop1Face> own, other;
    ope.GetTopFacesFromNewGeom(list[i], own, other);
    ASSERT_TRUE(own.Get() && other.Get());
    EXPECT_TRUE(IsFaceOf(x.a, own.Get()));
    EXPECT_TRUE(IsFaceOf(x.b, other.Get()));
    // Both faces lie on that plane.
    R<KXGeomPlane> const plane(&list[i]->_As<KXGeomPlane>());
    for (R<KXTop1Face> const& face : {own, other}) {
      R<KXGeomSurf> surface;
      short sense = 1;
      face->GetSurfRep(surface, sense);
      EXPECT_TRUE(surface->_As<KXGeomPlane>().IsEqual(plane));
    }
    // Once in the list.
    for (int j = i + 1; j < list.count; ++j) EXPECT_NE(list[j].Get(), list[i].Get());
  }
  // A's top and B's bottom, and the four sides (A's below B's).
  EXPECT_EQ(surfaces, 5);
}

TEST(KXGMBooleanOpeInfoTest, WorkingEdgesListedAndPaintedForDisplay) {
  for (int visuDebug : {1, 0}) {
    SCOPED_TRACE(visuDebug);
    Fixture x(false);
    x.f.SetVisuDebug(visuDebug);
    KXGMBooleanOpe ope(&x.f, x.a, x.b, KXGMBooleanOpe::BOOL_DIFF, 0);
    RunKept(ope);
    auto hue = [](R<KXTop1Item> const& item) { return item->material.Get() ? item->material->hue : -1.0f; };
    float const noMaterial = -1;
    // Kind 2: the input edges of A that have cut points, those of B, then
    // the intersection edges; painted in three hues.
    KXTList<R<KXTop1Item>> const cut = ope.GetTopList(2);
    int nA = 0, nB = 0, nCross = 0;
    for (R<KXTop1Item> const& e : cut) {
      ASSERT_TRUE(e.Get() && e->IsTopType(KXTop1Item::Edge));
      if (e->GetTopTag() < ope.GetNewTopTag()) {
        bool const inA = [&] {
          KXTList<R<KXTop1Item>> edges;
          x.a->GetEdges(edges);
          for (R<KXTop1Item> const& g : edges)
            if (g.Get() == e.Get()) return true;
          return false;
        }();
        // A's edges all come before B's.
        EXPECT_EQ(nCross, 0);
        if (inA) {
          EXPECT_EQ(nB, 0);
        }
        EXPECT_FALSE(ope.GetTentativesEdgesList(e).empty());
        EXPECT_EQ(hue(e), visuDebug ? (inA ? 300.0f : 180.0f) : noMaterial);
        ++(inA ? nA : nB);
      } else {
        EXPECT_EQ(hue(e), visuDebug ? 240.0f : noMaterial);
        ++nCross;
      }
    }
    // Every edge of A, kept whole outside B's box for a difference; of B,
    // the edges of the bar that meet A's box.
    EXPECT_EQ(nA, 12);
    EXPECT_GT(nB, 0);
    EXPECT_EQ(nCross, ope.GetLastTentativeEdge() + 1);
    EXPECT_EQ(nCross, 4);
    // Kind 3: the classified candidates, those that leave the result in the
    // fourth hue.
    KXTList<R<KXTop1Item>> const candidates = ope.GetTopList(3);
    int classified = 0;
    for (KXGMBooleanOpe::KXGMTentativeEdge const& t : ope.GetTentativeEdges())
      if (t.edge.Get()) ++classified;
    int edges = 0;
    for (R<KXTop1Item> const& e : candidates) {
      if (!e->IsTopType(KXTop1Item::Edge)) continue;
      ++edges;
      if (visuDebug) {
        EXPECT_TRUE(hue(e) == 240.0f || hue(e) == 0.0f) << hue(e);
      } else {
        EXPECT_EQ(hue(e), noMaterial);
      }
    }
    EXPECT_EQ(edges, classified);
    // Then the wires the run traced.
    EXPECT_EQ(static_cast<size_t>(candidates.count - edges), ope.GetResultWires().size());
    EXPECT_EQ(ope.GetTopList(1).count, 0);
    EXPECT_EQ(ope.GetTopList(4).count, 0);
  }
}

TEST(KXGMBooleanOpeInfoTest, ClearedListsKeepTheirKeysAndClassifications) {
  Fixture x(false);
  KXGMBooleanOpe ope(&x.f, x.a, x.b, KXGMBooleanOpe::BOOL_DIFF, 0);
  RunKept(ope);
  KXTList<R<KXGeomItem>> const geometries = ope.GetGeomList();
  ASSERT_GT(geometries.count, 0);
  int const candidates = ope.GetTopList(3).count;
  int const cut = ope.GetTopList(2).count;
  ope.ClearLists();
  // The face pairs and the record lists are gone...
  EXPECT_EQ(ope.GetGeomList().count, 0);
  EXPECT_TRUE(ope.GetGeomIntList(geometries[0]).empty());
  for (R<KXTop1Item> const& e : ope.GetTopList(2)) EXPECT_TRUE(ope.GetTentativesEdgesList(e).empty());
  // ...the edges they were kept for, and the candidates' classifications,
  // stay listed until the operator goes.
  EXPECT_EQ(ope.GetTopList(2).count, cut);
  EXPECT_EQ(ope.GetTopList(3).count, candidates);
}

TEST(KXGMBooleanOpeInfoTest, CandidateEdgesCarryTheTypesOfWhatTheyLieOn) {
  Fixture x(false);
  // Every face and edge of both solids named after itself; edges with a
  // polygon side too.
  auto name = [](KXTList<R<KXTop1Item>> const& items, char const* prefix, bool sides) {
    for (R<KXTop1Item> const& i : items) {
      std::string const n = prefix + std::to_string(i->GetTopTag());
      i->AddType(Text(n), 0);
      if (sides) i->AddPolSide(Text("side" + n), 0);
    }
  };
  for (R<KXTop1Solid> const& s : {x.a, x.b}) {
    KXTList<R<KXTop1Item>> edges;
    s->GetEdges(edges);
    name(s->GetFaces(), s.Get() == x.a.Get() ? "FA" : "FB", false);
    name(edges, s.Get() == x.a.Get() ? "EA" : "EB", true);
  }
  // The run carries the information once it has built the result; debug
  // mode keeps every candidate to look at.
  KXGMBooleanOpe ope(&x.f, x.a, x.b, KXGMBooleanOpe::BOOL_DIFF, 0);
  ope.SetDebugMode(1).SetRun2D(0);
  ASSERT_EQ(ope.Run(), 0);
  int crossing = 0, pieces = 0;
  for (KXGMBooleanOpe::KXGMTentativeEdge const& t : ope.GetTentativeEdges()) {
    if (!t.edge.Get()) continue;
    std::set<std::string> const types = Names(t.edge->GetTypes()), sides = Names(t.edge->GetPolSides());
    auto typeOf = [](R<KXTop1Item> const& i) { return *Names(i->GetTypes()).begin(); };
    bool const onEdgeA = t.info.firstType == KXGMBooleanOpe::ON_EDGE;
    bool const onEdgeB = t.info.secondType == KXGMBooleanOpe::ON_EDGE;
    if (t.info.firstType == KXGMBooleanOpe::ON_FACE && t.info.secondType == KXGMBooleanOpe::ON_FACE) {
      // Made where a face of A crosses a face of B: both faces' types.
      ++crossing;
      EXPECT_EQ(types, (std::set<std::string>{typeOf(t.info.firstItem), typeOf(t.info.secondItem), "Intersection"}));
      EXPECT_TRUE(sides.empty());
    } else if (onEdgeA != onEdgeB) {
      // A piece of an input edge: that edge's type and side, nothing else
      // unless it also lies on a face of the other solid.
      ++pieces;
      R<KXTop1Item> const& input = onEdgeA ? t.info.firstItem : t.info.secondItem;
      KXGMBooleanOpe::KXGMBoolType const other = onEdgeA ? t.info.secondType : t.info.firstType;
      R<KXTop1Item> const& otherItem = onEdgeA ? t.info.secondItem : t.info.firstItem;
      std::set<std::string> expected{typeOf(input)};
      if (other == KXGMBooleanOpe::ON_FACE) expected.insert(typeOf(otherItem));
      EXPECT_EQ(types, expected);
      EXPECT_EQ(sides, Names(input->GetPolSides()));
      EXPECT_EQ(types.count("Intersection"), 0u);
    }
  }
  EXPECT_EQ(crossing, 4);
  EXPECT_GT(pieces, 0);
  // The inputs keep what they had.
  for (R<KXTop1Item> const& f : x.a->GetFaces()) EXPECT_EQ(f->GetTypes().GetCount(), 1);
}

// Names every face of the solid after itself ("FA12": face 12 of A), with
// a polygon side of the same name, and every vertex ("VA3").
void NameFaces(R<KXTop1Solid> const& solid, char const* prefix) {
  for (R<KXTop1Item> const& f : solid->GetFaces()) {
    std::string const n = prefix + std::to_string(f->GetTopTag());
    f->AddType(Text(n), 0);
    f->AddPolSide(Text("side" + n), 0);
  }
  KXTList<R<KXTop1Item>> vertices;
  solid->GetVertices(vertices);
  for (R<KXTop1Item> const& v : vertices) v->AddType(Text("V" + std::string(prefix + 1) + std::to_string(v->GetTopTag())), 0);
}

KXDPoint3 At(R<KXTop1Item> const& vertex) {
  KXDPoint3 p;
  vertex->_As<KXTop1Vertex>().Get3DPosition(0, p);
  return p;
}

TEST(KXGMBooleanOpeInfoTest, ResultItemsTakeWhatTheirOriginsCarry) {
  struct Case {
    char const* name;
    int type;
    bool flush;
    int fromA, fromB, fromBoth;
    int crossingVertices;
  };
  Case const cases[] = {
      // The bar through the cube's face x = 10: the cube's six faces stay in
      // a difference (x = 10 with a hole) and in a union; the bar's four
      // sides and one end come from B; an intersection keeps a piece of
      // x = 10.
      // The four corners where the bar goes through x = 10 are made along
      // the intersection.
      {"window", KXGMBooleanOpe::BOOL_DIFF, false, 6, 5, 0, 4},
      {"bar", KXGMBooleanOpe::BOOL_UNION, false, 6, 5, 0, 4},
      {"piece", KXGMBooleanOpe::BOOL_INTER, false, 1, 5, 0, 4},
      // Two walls in an L, flush outside: the floor, the top and the two
      // outer faces are each one face made from a face of each wall; the
      // inner corner is made along the intersection.
      {"flush corner", KXGMBooleanOpe::BOOL_UNION, true, 2, 2, 4, 2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXGMFactory f;
    R<KXTop1Solid> const a = c.flush ? Box(f, 0, 0, 10, 2, 0, 10) : Box(f, 0, 0, 10, 10, 0, 10);
    R<KXTop1Solid> const b = c.flush ? Box(f, 8, 0, 10, 10, 0, 10) : Box(f, 5, 3, 15, 7, 4, 6);
    NameFaces(a, "FA");
    NameFaces(b, "FB");
    std::vector<R<KXTop1Item>> inputs, inputVertices;
    for (R<KXTop1Solid> const& s : {a, b}) {
      for (R<KXTop1Item> const& f : s->GetFaces()) inputs.push_back(f);
      KXTList<R<KXTop1Item>> vertices;
      s->GetVertices(vertices);
      for (R<KXTop1Item> const& v : vertices) inputVertices.push_back(v);
    }
    KXGMBooleanOpe ope(&f, a, b, c.type, 0);
    ope.SetRun2D(0);
    ASSERT_EQ(ope.Run(), 0);
    ASSERT_EQ(ope.GetResults().count, 1);
    KXTList<R<KXTop1Item>> faces;
    ope.GetResult()->GetFaces(faces);
    int fromA = 0, fromB = 0, fromBoth = 0;
    for (R<KXTop1Item> const& r : faces) {
      // The input faces on the result face's plane are its origins: it
      // carries their names and sides, and has them as naming fathers.
      R<KXGeomSurf> rs;
      short sense = 1;
      r->_As<KXTop1Face>().GetSurfRep(rs, sense);
      std::set<std::string> expected, sides;
      std::set<KXTop1Item*> origins;
      for (R<KXTop1Item> const& input : inputs) {
        R<KXGeomSurf> is;
        input->_As<KXTop1Face>().GetSurfRep(is, sense);
        if (!rs->_As<KXGeomPlane>().IsEqual(R<KXGeomPlane>(&is->_As<KXGeomPlane>()))) continue;
        origins.insert(input.Get());
        for (std::string const& n : Names(input->GetTypes())) {
          expected.insert(n);
          sides.insert("side" + n);
        }
      }
      EXPECT_EQ(Names(r->GetTypes()), expected);
      EXPECT_EQ(Names(r->GetPolSides()), sides);
      KXGN1Node* node = KXGenericNaming1::GetNode(r);
      ASSERT_NE(node, nullptr);
      KXTList<R<KXTop1Item>> fathers;
      node->GetFathers(fathers);
      std::set<KXTop1Item*> fatherSet;
      for (R<KXTop1Item> const& father : fathers) fatherSet.insert(father.Get());
      EXPECT_EQ(fatherSet, origins);
      bool const a = expected.size() && expected.begin()->rfind("FA", 0) == 0;
      bool const b = expected.size() && expected.rbegin()->rfind("FB", 0) == 0;
      ++(a && b ? fromBoth : (a ? fromA : fromB));
    }
    EXPECT_EQ(fromA, c.fromA);
    EXPECT_EQ(fromB, c.fromB);
    EXPECT_EQ(fromBoth, c.fromBoth);
    // A vertex of the result at the place of input vertices has their
    // types; any other was made along the intersection.
    KXTList<R<KXTop1Item>> vertices;
    ope.GetResult()->_As<KXTop1Solid>().GetVertices(vertices);
    int crossing = 0;
    for (R<KXTop1Item> const& v : vertices) {
      KXDPoint3 const p = At(v);
      std::set<std::string> expected;
      for (R<KXTop1Item> const& input : inputVertices) {
        KXDPoint3 const q = At(input);
        if ((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z) < 0.01)
          for (std::string const& n : Names(input->GetTypes())) expected.insert(n);
      }
      if (expected.empty()) {
        expected.insert("Intersection");
        ++crossing;
      }
      EXPECT_EQ(Names(v->GetTypes()), expected) << p.x << " " << p.y << " " << p.z;
    }
    EXPECT_EQ(crossing, c.crossingVertices);
  }
}

}  // namespace bool3d_info
