// The intersection stage of the solid boolean on small boxes: the tentative
// edges where the faces of two solids cross, the relimitation of a line on
// a face, and a curved face that cannot be intersected.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "KXError.h"
#include "KXGMBooleanOpe.h"
#include "KXGMFactory.h"
#include "KXTestFactory.h"
#include "KXTestErrors.h"
#include "KXTop1Wire.h"

namespace {
namespace bool3d_intersect {

R<KXTop1Solid> Box(KXGMFactory& f, double x0, double y0, double x1, double y1, double z0, double z1) {
  return KXTestFactory::ExtrudedBox(f, x0, y0, x1, y1, z0, z1);
}

KXDPoint3 At(R<KXTop1Vertex> const& v) {
  KXDPoint3 p;
  v->Get3DPosition(0, p);
  return p;
}

// Runs the intersection over every pair of faces whose boxes meet.
// As the run does: coplanar faces of both solids share one plane.
void SharePlanes(KXGMFactory& f, R<KXTop1Solid> const& a, R<KXTop1Solid> const& b) {
  KXTList<R<KXTop1Item>> pair;
  pair.Add(R<KXTop1Item>(a.Get()));
  pair.Add(R<KXTop1Item>(b.Get()));
  f.SimplifyGeometry(pair, 1, 1);
}

// The stages from the edges' senses to the candidate edges, for solids whose
// tentative edges all lie on input edges (nothing to split).
void ToCandidates(KXGMBooleanOpe& ope, R<KXTop1Solid> const& a, R<KXTop1Solid> const& b) {
  ASSERT_EQ(ope.ComputeEdgeSenses(a, 1), 0);
  ASSERT_EQ(ope.ComputeEdgeSenses(b, 0), 0);
  ope.MergeCrossVertices();
  ope.MergeTentativesEdges();
}

void IntersectAll(KXGMBooleanOpe& ope, R<KXTop1Solid> const& a, R<KXTop1Solid> const& b) {
  ASSERT_EQ(ope.ComputeSolidsB(), 0);
  ope.PrepareFaces();
  for (R<KXTop1Item> const& fa : a->GetFaces()) {
    KXDBox ba;
    fa->Get3DBox(ba);
    for (R<KXTop1Item> const& fb : b->GetFaces()) {
      KXDBox bb;
      fb->Get3DBox(bb);
      ba.min = KXDPoint3(ba.min.x - 0.1, ba.min.y - 0.1, ba.min.z - 0.1);
      ba.max = KXDPoint3(ba.max.x + 0.1, ba.max.y + 0.1, ba.max.z + 0.1);
      if (!ba.Intersect(bb)) continue;
      ope.ComputeIntersectFaceXFace(R<KXTop1Face>(&fa->_As<KXTop1Face>()), 0, R<KXTop1Face>(&fb->_As<KXTop1Face>()),
                                    0);
    }
  }
}

TEST(KXGMBooleanOpeIntersectTest, TentativeEdgesOfCrossingBoxes) {
  struct Case {
    char const* name;
    double x0, y0, x1, y1, z0, z1;
    int edges;
    double length;
  };
  // A is the box 0..10 on every axis.
  Case const cases[] = {
      // Three faces of each box cut one another along six segments of 5.
      {"at a vertex", 5, 5, 15, 15, 5, 15, 6, 30},
      // A bar through A's x = 10 face, as a window through a wall: a loop
      // of four segments on that face.
      {"through a face", 5, 3, 15, 7, 4, 6, 4, 12},
      // A bar along A's top edge: x = 10 and z = 10 cut over the bar's width
      // in y, each of B's two crossing faces on both.
      {"at an edge", 8, 2, 12, 6, 8, 12, 6, 16},
      // Touching along a face: no crossing, but each border edge of the
      // coincident faces is found twice, A's side against B's bottom and A's
      // top against B's side (the candidate edges merge such twins).
      {"stacked", 0, 0, 10, 10, 10, 20, 8, 80},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXGMFactory f;
    R<KXTop1Solid> a = Box(f, 0, 0, 10, 10, 0, 10), b = Box(f, c.x0, c.y0, c.x1, c.y1, c.z0, c.z1);
    KXGMBooleanOpe ope(&f, a, b, KXGMBooleanOpe::BOOL_DIFF, 0);
    IntersectAll(ope, a, b);
    EXPECT_EQ(ope.GetBoolError(), 0);
    auto const& edges = ope.GetTentativeEdges();
    EXPECT_EQ(static_cast<int>(edges.size()), c.edges);
    EXPECT_EQ(ope.GetLastTentativeEdge(), static_cast<int>(edges.size()) - 1);
    double length = 0;
    for (KXGMBooleanOpe::KXGMTentativeEdge const& t : edges) {
      ASSERT_NE(t.edge.Get(), nullptr);
      R<KXTop1Vertex> v0, v1;
      t.edge->GetVertices(v0, v1, 1);
      ASSERT_TRUE(v0.Get() && v1.Get());
      KXDPoint3 const p = At(v0), q = At(v1);
      length += std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
      // Both ends lie on both boxes' borders, within the boxes.
      for (KXDPoint3 const& e : {p, q}) {
        EXPECT_GE(e.x, std::max(0.0, c.x0) - 1e-6);
        EXPECT_LE(e.x, std::min(10.0, c.x1) + 1e-6);
        EXPECT_GE(e.z, std::max(0.0, c.z0) - 1e-6);
        EXPECT_LE(e.z, std::min(10.0, c.z1) + 1e-6);
      }
      // Every record places each side.
      for (KXGMBooleanOpe::KXGMIntPoec const& r : t.records) {
        EXPECT_NE(r.firstType, KXGMBooleanOpe::UNDEF);
        EXPECT_NE(r.secondType, KXGMBooleanOpe::UNDEF);
        EXPECT_NE(r.firstType, KXGMBooleanOpe::OUT_FACE);
        EXPECT_NE(r.secondType, KXGMBooleanOpe::OUT_FACE);
      }
      EXPECT_EQ(t.records[0].param, 0);
      EXPECT_EQ(t.records[1].param, KXGMBooleanOpe::kUnset);
      EXPECT_EQ(t.records[2].param, 1);
    }
    EXPECT_NEAR(length, c.length, 1e-6);
    EXPECT_EQ(ope.GetCurvePointsA().size(), ope.GetCurvePointsB().size());
  }
}

TEST(KXGMBooleanOpeIntersectTest, LineRelimitedOnAFace) {
  // B's face x = 5 cuts A's top face (z = 10) along x = 5: the line enters
  // through the edge y = 0 and leaves through y = 10; B's face y = 20 misses.
  KXGMFactory f;
  R<KXTop1Solid> a = Box(f, 0, 0, 10, 10, 0, 10), b = Box(f, 5, -5, 15, 20, 5, 15);
  KXGMBooleanOpe ope(&f, a, b, KXGMBooleanOpe::BOOL_DIFF, 0);
  IntersectAll(ope, a, b);
  bool seen = false;
  for (auto const& [curve, list] : ope.GetCurvePointsA()) {
    if (list.empty()) continue;
    SCOPED_TRACE(list.size());
    EXPECT_EQ(list.front().param, -1000000000.0);
    EXPECT_EQ(list.back().param, 1000000000.0);
    EXPECT_EQ(list.front().type, KXGMBooleanOpe::OUT_FACE);
    // Points and segments alternate; no classification is left pending.
    for (size_t i = 0; i < list.size(); ++i) {
      KXGMBooleanOpe::KXGMBoolType const t = list[i].type;
      EXPECT_NE(t, KXGMBooleanOpe::CUT_EDGE);
      EXPECT_NE(t, KXGMBooleanOpe::CONF_EDGE);
      EXPECT_NE(t, KXGMBooleanOpe::IN_FACE);
      EXPECT_EQ(list[i].param == KXGMBooleanOpe::kUnset, i % 2 == 1);
    }
    if (list.size() == 7) {
      EXPECT_EQ(list[1].type, KXGMBooleanOpe::OUT_FACE);
      EXPECT_EQ(list[3].type, KXGMBooleanOpe::ON_FACE);
      EXPECT_EQ(list[5].type, KXGMBooleanOpe::OUT_FACE);
      seen = true;
    }
  }
  EXPECT_TRUE(seen);
  // A null curve is refused and leaves the list as it was.
  KXGMBooleanOpe::KXGMRelimitation list;
  ope.ComputeRelimitCurve2D(R<KXGeomCurve2D>(), R<KXTop1Face>(&a->GetFaces()[0]->_As<KXTop1Face>()), list);
  EXPECT_TRUE(KXTest::HasErrorKey("ComputeRelimitCurve2D.InputNotACurve"));
  EXPECT_TRUE(list.empty());
}

TEST(KXGMBooleanOpeIntersectTest, CutPointsOfTheInputEdges) {
  // B's corner lies inside A: three edges of each box are cut at their
  // middle, each cut point being the end of two tentative edges.
  struct Case {
    int type;
    int entriesOfB;
  };
  Case const cases[] = {
      // Only the edges of B near A are kept for a difference; a union keeps
      // B's far edges too, wholly outside A.
      {KXGMBooleanOpe::BOOL_DIFF, 3},
      {KXGMBooleanOpe::BOOL_UNION, 12},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    KXGMFactory f;
    R<KXTop1Solid> a = Box(f, 0, 0, 10, 10, 0, 10), b = Box(f, 5, 5, 15, 15, 5, 15);
    KXGMBooleanOpe ope(&f, a, b, c.type, 0);
    IntersectAll(ope, a, b);
    KXDBox boxA, boxB;
    a->Get3DBox(boxA);
    b->Get3DBox(boxB);
    ope.ClassInputVertices(a, boxB, b, 1);
    ope.ClassInputEdges(a, boxB, b, 1);
    ope.ClassInputVertices(b, boxA, a, 0);
    ope.ClassInputEdges(b, boxA, a, 0);
    for (int first : {1, 0}) {
      SCOPED_TRACE(first);
      R<KXTop1Solid> const solid = first ? a : b;
      KXTList<R<KXTop1Item>> edges;
      solid->GetEdges(edges);
      int entries = 0, cut = 0;
      for (R<KXTop1Item> const& e : edges) {
        std::vector<KXGMBooleanOpe::KXGMIntPoec> const list = ope.GetTentativesEdgesList(e);
        if (list.empty()) continue;
        ++entries;
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ(list.front().param, 0);
        EXPECT_EQ(list.back().param, 1);
        if (list.size() == 2) continue;
        ++cut;
        ASSERT_EQ(list.size(), 3u);
        EXPECT_NEAR(list[1].param, 0.5, 1e-9);
        EXPECT_EQ(first ? list[1].firstType : list[1].secondType, KXGMBooleanOpe::ON_EDGE);
      }
      EXPECT_EQ(cut, 3);
      if (!first) {
        EXPECT_EQ(entries, c.entriesOfB);
      }
    }
  }
}

TEST(KXGMBooleanOpeIntersectTest, InputEdgesCutIntoPieces) {
  // B's corner inside A, for a difference: A keeps what lies outside B, B
  // what lies inside A.
  KXGMFactory f;
  R<KXTop1Solid> a = Box(f, 0, 0, 10, 10, 0, 10), b = Box(f, 5, 5, 15, 15, 5, 15);
  KXGMBooleanOpe ope(&f, a, b, KXGMBooleanOpe::BOOL_DIFF, 0);
  IntersectAll(ope, a, b);
  KXDBox boxA, boxB;
  a->Get3DBox(boxA);
  b->Get3DBox(boxB);
  ope.ClassInputVertices(a, boxB, b, 1);
  ope.ClassInputEdges(a, boxB, b, 1);
  ope.ClassInputVertices(b, boxA, a, 0);
  ope.ClassInputEdges(b, boxA, a, 0);
  size_t const crossings = ope.GetTentativeEdges().size();
  ASSERT_EQ(crossings, 6u);
  ope.SplitInputEdges(1, 0, 1);
  ope.SplitInputEdges(0, 1, 0);
  auto const& all = ope.GetTentativeEdges();
  struct Count {
    int pieces = 0;
    double length = 0;
  };
  Count ofA, ofB;
  std::vector<KXTop1Vertex*> wholeEnds;
  for (size_t i = crossings; i < all.size(); ++i) {
    KXGMBooleanOpe::KXGMTentativeEdge const& t = all[i];
    R<KXTop1Vertex> v0, v1;
    t.edge->GetVertices(v0, v1, 1);
    KXDPoint3 const p = At(v0), q = At(v1);
    double const length =
        std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    KXGMBooleanOpe::KXGMIntPoec const& m = t.records[1];
    bool const fromA = m.firstType == KXGMBooleanOpe::ON_EDGE;
    Count& c = fromA ? ofA : ofB;
    ++c.pieces;
    c.length += length;
    // A's pieces lie outside B, B's inside A.
    EXPECT_EQ(fromA ? m.secondType : m.firstType, fromA ? KXGMBooleanOpe::OUT_SOLID : KXGMBooleanOpe::IN_SOLID);
    EXPECT_EQ(t.records[0].param, 0);
    EXPECT_EQ(t.records[2].param, 1);
    if (fromA && std::fabs(length - 10) < 1e-6) {
      wholeEnds.push_back(v0.Get());
      wholeEnds.push_back(v1.Get());
    }
  }
  // Nine whole edges of A and the outer halves of the three cut ones; the
  // inner halves of B's three cut edges.
  EXPECT_EQ(ofA.pieces, 12);
  EXPECT_NEAR(ofA.length, 105, 1e-6);
  EXPECT_EQ(ofB.pieces, 3);
  EXPECT_NEAR(ofB.length, 15, 1e-6);
  // The whole copies share the copies of their seven input vertices.
  std::sort(wholeEnds.begin(), wholeEnds.end());
  wholeEnds.erase(std::unique(wholeEnds.begin(), wholeEnds.end()), wholeEnds.end());
  EXPECT_EQ(wholeEnds.size(), 7u);
}

TEST(KXGMBooleanOpeIntersectTest, VerticesOfTheCandidatesFused) {
  // The same corner: the tentative edges meet two by two at the six cut
  // points, where the pieces of the cut input edges also end. Once fused,
  // each of the fourteen positions has one vertex.
  KXGMFactory f;
  R<KXTop1Solid> a = Box(f, 0, 0, 10, 10, 0, 10), b = Box(f, 5, 5, 15, 15, 5, 15);
  int const start = f.GetNewTopTag();
  KXGMBooleanOpe ope(&f, a, b, KXGMBooleanOpe::BOOL_DIFF, 0);
  IntersectAll(ope, a, b);
  KXDBox boxA, boxB;
  a->Get3DBox(boxA);
  b->Get3DBox(boxB);
  ope.ClassInputVertices(a, boxB, b, 1);
  ope.ClassInputEdges(a, boxB, b, 1);
  ope.ClassInputVertices(b, boxA, a, 0);
  ope.ClassInputEdges(b, boxA, a, 0);
  ope.MergeCrossVertices();
  ope.SplitInputEdges(1, 0, 1);
  ope.SplitInputEdges(0, 1, 0);
  ope.MergeCrossVertices();
  std::vector<std::pair<KXDPoint3, KXTop1Vertex*>> ends;
  for (KXGMBooleanOpe::KXGMTentativeEdge const& t : ope.GetTentativeEdges()) {
    R<KXTop1Vertex> v0, v1;
    t.edge->GetVertices(v0, v1, 1);
    ASSERT_TRUE(v0.Get() && v1.Get());
    ends.push_back({At(v0), v0.Get()});
    ends.push_back({At(v1), v1.Get()});
  }
  std::vector<KXTop1Vertex*> distinct;
  for (auto const& [p, v] : ends) {
    for (auto const& [q, w] : ends) {
      double const d2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
      if (d2 < 1e-6) {
        EXPECT_EQ(v, w) << p.x << " " << p.y << " " << p.z;
      }
    }
    distinct.push_back(v);
  }
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(distinct.size(), 14u);
  // The vertices merged into others are gone from the factory.
  KXTList<R<KXTop1Item>> made;
  f.GetTopItemListFromToType(start, -1, made, KXTop1Item::Vertex);
  EXPECT_EQ(made.count, 14);
}

TEST(KXGMBooleanOpeIntersectTest, SensesOfTheInputEdges) {
  // A square ring: each edge is used by two faces, once in each direction;
  // the eight edges of the hole's two loops belong to inner wires.
  KXGMFactory f;
  auto wireOf = [&](std::initializer_list<KXDPoint2> ring) {
    KXTList<KXDPoint2> points;
    for (KXDPoint2 p : ring) points.Add(p);
    R<KXGeomSurf> plane(f.CreatePlaneFloor(0, 1).Get());
    return f.CreateWire_From2DPoints(points, plane, 0);
  };
  R<KXTop1Wire> outer = wireOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  KXTList<R<KXTop1Wire>> inners;
  inners.Add(wireOf({{3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}}));
  R<KXTop1Solid> ring = f.CreateSolid_ExtrudeFace(f.CreateFace_FromWires(outer, inners), 10);
  ASSERT_NE(ring.Get(), nullptr);
  R<KXTop1Solid> b = Box(f, 5, 5, 15, 15, 5, 15);
  KXTList<R<KXTop1Item>> edges;
  ring->GetEdges(edges);
  ASSERT_EQ(edges.count, 24);
  std::vector<short> unionWires;
  for (int type : {KXGMBooleanOpe::BOOL_UNION, KXGMBooleanOpe::BOOL_INTER, KXGMBooleanOpe::BOOL_DIFF}) {
    SCOPED_TRACE(type);
    KXGMBooleanOpe ope(&f, ring, b, type, 0);
    ASSERT_EQ(ope.ComputeSolidsB(), 0);
    ASSERT_EQ(ope.ComputeEdgeSenses(ring, 1), 0);
    ASSERT_EQ(ope.ComputeEdgeSenses(b, 0), 0);
    int inner = 0;
    for (int e = 0; e < edges.count; ++e) {
      short side = -1, faces[2], wires[2];
      ASSERT_EQ(ope.GetEdgeSenses(edges[e], 1, side, faces, wires), 1);
      EXPECT_TRUE(side == 0 || side == 1) << side;
      EXPECT_NE(faces[0], 0);
      EXPECT_NE(faces[1], 0);
      EXPECT_EQ(wires[0], -wires[1]);
      if (std::abs(faces[0]) == 10 || std::abs(faces[1]) == 10) ++inner;
      // An intersection reverses A's wire senses; a difference keeps them.
      if (type == KXGMBooleanOpe::BOOL_UNION) {
        unionWires.push_back(wires[0]);
      } else {
        EXPECT_EQ(wires[0], type == KXGMBooleanOpe::BOOL_INTER ? -unionWires[e] : unionWires[e]);
      }
    }
    EXPECT_EQ(inner, 8);
    // B's edges: reversed for an intersection and a difference.
    KXTList<R<KXTop1Item>> edgesB;
    b->GetEdges(edgesB);
    short side, faces[2], wires[2];
    ASSERT_EQ(ope.GetEdgeSenses(edgesB[0], 0, side, faces, wires), 1);
    short sideU, facesU[2], wiresU[2];
    KXGMBooleanOpe reference(&f, ring, b, KXGMBooleanOpe::BOOL_UNION, 0);
    ASSERT_EQ(reference.ComputeEdgeSenses(b, 0), 0);
    ASSERT_EQ(reference.GetEdgeSenses(edgesB[0], 0, sideU, facesU, wiresU), 1);
    int const sign = type == KXGMBooleanOpe::BOOL_UNION ? 1 : -1;
    EXPECT_EQ(wires[0], sign * wiresU[0]);
    EXPECT_EQ(faces[0], sign * facesU[0]);
    EXPECT_EQ(ope.GetEdgeSenses(edgesB[0], 1, side, faces, wires), 0);
  }
}

TEST(KXGMBooleanOpeIntersectTest, CandidatesClassifiedAndTwinsFused) {
  // Stacked boxes: each border edge of the coincident faces was found
  // twice; the twins lie on one edge of A and become one candidate on the
  // four surfaces.
  {
    KXGMFactory f;
    R<KXTop1Solid> a = Box(f, 0, 0, 10, 10, 0, 10), b = Box(f, 0, 0, 10, 10, 10, 20);
    KXGMBooleanOpe ope(&f, a, b, KXGMBooleanOpe::BOOL_DIFF, 0);
    IntersectAll(ope, a, b);
    ASSERT_EQ(ope.GetTentativeEdges().size(), 8u);
    ASSERT_NO_FATAL_FAILURE(ToCandidates(ope, a, b));
    auto const& candidates = ope.GetTentativeEdges();
    ASSERT_EQ(candidates.size(), 4u);
    for (KXGMBooleanOpe::KXGMTentativeEdge const& c : candidates) {
      ASSERT_NE(c.edge.Get(), nullptr);
      EXPECT_EQ(c.edge->GetNbCurvesRep(), 4);
      EXPECT_EQ(c.info.firstType, KXGMBooleanOpe::ON_EDGE);
      EXPECT_EQ(c.info.secondType, KXGMBooleanOpe::ON_EDGE);
      // Oriented by the input edges of both solids on its first surfaces.
      EXPECT_NE(c.pieceWireSenses[0] | c.pieceWireSenses[1], 0);
      EXPECT_NE(c.pieceWireSenses[2] | c.pieceWireSenses[3], 0);
    }
  }
  // The junction of stacked boxes leaves their union; it stays as the
  // border of A's top after the difference. Each junction edge was found
  // twice.
  for (int type : {KXGMBooleanOpe::BOOL_UNION, KXGMBooleanOpe::BOOL_DIFF}) {
    SCOPED_TRACE(type);
    KXGMFactory f;
    R<KXTop1Solid> a = Box(f, 0, 0, 10, 10, 0, 10), b = Box(f, 0, 0, 10, 10, 10, 20);
    SharePlanes(f, a, b);
    KXGMBooleanOpe ope(&f, a, b, type, 0);
    IntersectAll(ope, a, b);
    ASSERT_NO_FATAL_FAILURE(ToCandidates(ope, a, b));
    int out = 0;
    for (KXGMBooleanOpe::KXGMTentativeEdge const& c : ope.GetTentativeEdges())
      if (c.info.firstType == KXGMBooleanOpe::ON_EDGE_OUT) ++out;
    // Marked edges are not fused: the union's twins all leave; the
    // difference's fuse into the four borders of A's top.
    EXPECT_EQ(out, type == KXGMBooleanOpe::BOOL_UNION ? 8 : 0);
    EXPECT_EQ(ope.GetTentativeEdges().size(), type == KXGMBooleanOpe::BOOL_UNION ? 8u : 4u);
  }
  // A smaller box standing on A: its bottom edges lie in A's top. They
  // border the union (A's top around B's foot meets B's sides) and leave
  // the difference.
  for (int type : {KXGMBooleanOpe::BOOL_UNION, KXGMBooleanOpe::BOOL_DIFF}) {
    SCOPED_TRACE(type);
    KXGMFactory f;
    R<KXTop1Solid> a = Box(f, 0, 0, 10, 10, 0, 10), b = Box(f, 2, 2, 8, 8, 10, 20);
    SharePlanes(f, a, b);
    KXGMBooleanOpe ope(&f, a, b, type, 0);
    IntersectAll(ope, a, b);
    ASSERT_NO_FATAL_FAILURE(ToCandidates(ope, a, b));
    int out = 0, inFace = 0;
    for (KXGMBooleanOpe::KXGMTentativeEdge const& c : ope.GetTentativeEdges()) {
      if (c.info.secondType != KXGMBooleanOpe::ON_EDGE) continue;
      if (c.info.firstType == KXGMBooleanOpe::ON_FACE_OUT) ++out;
      if (c.info.firstType == KXGMBooleanOpe::ON_FACE) ++inFace;
    }
    EXPECT_EQ(out + inFace, 4);
    EXPECT_EQ(out, type == KXGMBooleanOpe::BOOL_UNION ? 0 : 4);
  }
  // B's corner inside A: the difference keeps A's pieces outside B and B's
  // inside A, both IN_SOLID on the other side once adjusted.
  for (int type : {KXGMBooleanOpe::BOOL_DIFF, KXGMBooleanOpe::BOOL_UNION}) {
    SCOPED_TRACE(type);
    KXGMFactory f;
    R<KXTop1Solid> a = Box(f, 0, 0, 10, 10, 0, 10), b = Box(f, 5, 5, 15, 15, 5, 15);
    KXGMBooleanOpe ope(&f, a, b, type, 0);
    IntersectAll(ope, a, b);
    KXDBox boxA, boxB;
    a->Get3DBox(boxA);
    b->Get3DBox(boxB);
    ASSERT_EQ(ope.ComputeEdgeSenses(a, 1), 0);
    ASSERT_EQ(ope.ComputeEdgeSenses(b, 0), 0);
    ope.ClassInputVertices(a, boxB, b, 1);
    ope.ClassInputEdges(a, boxB, b, 1);
    ope.ClassInputVertices(b, boxA, a, 0);
    ope.ClassInputEdges(b, boxA, a, 0);
    ope.MergeCrossVertices();
    ope.SplitInputEdges(1, 0, 1);
    ope.SplitInputEdges(0, type == KXGMBooleanOpe::BOOL_DIFF, type == KXGMBooleanOpe::BOOL_UNION);
    ope.MergeCrossVertices();
    ope.MergeTentativesEdges();
    int pieces = 0, crossings = 0;
    for (KXGMBooleanOpe::KXGMTentativeEdge const& c : ope.GetTentativeEdges()) {
      ASSERT_NE(c.edge.Get(), nullptr);
      if (c.info.firstType == KXGMBooleanOpe::ON_FACE) {
        ++crossings;
        continue;
      }
      ++pieces;
      bool const fromA = c.info.firstType == KXGMBooleanOpe::ON_EDGE;
      EXPECT_EQ(fromA ? c.info.secondType : c.info.firstType, KXGMBooleanOpe::IN_SOLID);
      // A piece takes its input edge's senses on both its surfaces.
      int const at = fromA ? 0 : 2;
      EXPECT_NE(c.pieceFaceSenses[at], 0);
      EXPECT_NE(c.pieceFaceSenses[at + 1], 0);
      EXPECT_EQ(c.pieceWireSenses[at], -c.pieceWireSenses[at + 1]);
    }
    EXPECT_EQ(crossings, 6);
    EXPECT_EQ(pieces, type == KXGMBooleanOpe::BOOL_DIFF ? 15 : 24);
    // Every candidate is on two surfaces, each listing it.
    for (KXGMBooleanOpe::KXGMTentativeEdge const& c : ope.GetTentativeEdges())
      for (int i = 0; i < 2; ++i) {
        R<KXGeomSurf> s;
        c.edge->GetSurfOn(i, s);
        std::vector<R<KXTop1Edge>> const on = ope.GetSurfaceEdges(s);
        EXPECT_NE(std::find_if(on.begin(), on.end(), [&](R<KXTop1Edge> const& e) { return e.Get() == c.edge.Get(); }),
                  on.end());
      }
  }
}

TEST(KXGMBooleanOpeIntersectTest, ACurvedFaceFailsTheRunCleanly) {
  KXGMFactory f;
  R<KXTop1Solid> a = Box(f, 0, 0, 100, 20, 0, 100);
  R<KXTop1Solid> column = f.CreateCylinder(KXDPoint3(50, 10, -10), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0), 0, 120, 15);
  ASSERT_NE(column.Get(), nullptr);
  int const start = f.GetNewTopTag();
  KXGMBooleanOpe ope(&f, a, column, KXGMBooleanOpe::BOOL_DIFF, 0);
  ope.SetRun2D(0);
  EXPECT_FAILS_WITH(ope.Run(), "RunKXBool.Boolean_KO");
  EXPECT_TRUE(KXTest::HasErrorKey("ComputeIntersectFaceXFace.IntersectionFailed"));
  EXPECT_EQ(ope.GetBoolError(), KXGMBooleanOpe::kBoolFaceIntersectionFailed);
  EXPECT_EQ(ope.GetResults().count, 0);
  KXTList<R<KXTop1Item>> left;
  f.GetTopItemListFromTo(start, -1, left, -1);
  EXPECT_EQ(left.count, 0);
}

}  // namespace bool3d_intersect
}  // namespace
