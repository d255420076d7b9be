// The collision data: building boundings, the occupied region of each
// orientation, crossings, containment and overlap loops, the collision check
// of the moving boundings, the ray cast, outlines without points, and random
// rotated rectangles and rays against shapely.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KXCollisionData.h"
#include "KXOutlineCenter.h"
#include "KXPythonOracle.h"
#include "KXTestKit.h"

namespace KXCollisionDataTests {

typedef KXCollisionData CD;

std::string const kOracle = std::string(KX_TEST_DATA) + "/collision_oracle.py";
constexpr double kPi = 3.141592653589793;

KXTList<KXDPoint2> List(std::vector<KXDPoint2> const& points) {
  KXTList<KXDPoint2> list;
  for (KXDPoint2 const& p : points) list.Add(p);
  return list;
}

// A closed outline through the corners, every edge of the type.
CD::Bounding* AddOutline(CD& data, std::vector<KXDPoint2> corners, CD::Type type = CD::None) {
  corners.push_back(corners[0]);
  return data.AddBounding(List(corners), type);
}

std::vector<KXDPoint2> Box(double x0, double y0, double x1, double y1, bool clockwise = false) {
  std::vector<KXDPoint2> c{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (clockwise) std::reverse(c.begin(), c.end());
  return c;
}

// The corners of a rectangle of size w x h centred at (cx, cy), turned by a.
std::vector<KXDPoint2> Rectangle(double cx, double cy, double w, double h, double a) {
  double const c = std::cos(a), s = std::sin(a);
  std::vector<KXDPoint2> out;
  for (auto [u, v] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}})
    out.emplace_back(cx + u * c - v * s, cy + u * s + v * c);
  return out;
}

// The area the loop encloses, its pieces joined end to start (pieces
// shorter than 0.1 are left out of a loop).
// The smallest distance from a corner of either outline to a side of the
// other.
double Clearance(std::vector<KXDPoint2> const& a, std::vector<KXDPoint2> const& b) {
  double best = 1e300;
  for (auto const* pair : {&a, &b}) {
    auto const& corners = *pair;
    auto const& sides = pair == &a ? b : a;
    for (KXDPoint2 const& p : corners)
      for (size_t k = 0; k < sides.size(); ++k) {
        KXDPoint2 const& s = sides[k];
        KXDVector2 const d = sides[(k + 1) % sides.size()] - s;
        double t = (p - s).Dot(d) / d.Dot(d);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        best = std::min(best, (p - (s + d * t)).GetLength());
      }
  }
  return best;
}

double LoopArea(CD::Loop const& loop) {
  std::vector<KXDPoint2> p;
  for (CD::Edge const& e : loop.edges) {
    p.push_back(e.start);
    p.push_back(e.end);
  }
  double area = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    KXDPoint2 const& a = p[i];
    KXDPoint2 const& b = p[(i + 1) % p.size()];
    area += (a.x * b.y - b.x * a.y) / 2;
  }
  return area;
}

TEST(KXCollisionData, BuildingRangesAndPointTolerance) {
  KXTList<KXDPoint2> const points = List({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  struct Case {
    int first, last;
    int edges;  // -1: refused
  };
  Case const cases[] = {{-1, -1, 3}, {1, -1, 2}, {0, 2, 1}, {-1, 4, -1}, {4, -1, -1}, {-2, -1, -1},
                        {2, 2, -1},  {3, 1, -1}, {3, -1, 0}};
  for (Case const& c : cases) {
    CD data;
    CD::Bounding* b = data.AddBounding(points, CD::Face, c.first, c.last);
    if (c.edges < 0) {
      EXPECT_EQ(b, nullptr) << c.first << " " << c.last;
      EXPECT_EQ(data.boundings.count, 0);
      continue;
    }
    ASSERT_NE(b, nullptr) << c.first << " " << c.last;
    EXPECT_EQ(b->edges.count, c.edges);
    EXPECT_EQ(b->points.count, c.edges + 1);
    EXPECT_EQ(b->points[0], points[c.first < 0 ? 0 : c.first]);
  }

  CD::Bounding b;
  EXPECT_EQ(b.AddEdge(KXDPoint2(1, 1), CD::Left, 0), 1) << "no first point";
  EXPECT_EQ(b.points.count, 0);
  b.AddFirst(KXDPoint2(0, 0));
  EXPECT_EQ(b.AddEdge(KXDPoint2(0.05, 0.05), CD::Left, 0), 0);
  EXPECT_EQ(b.edges.count, 0) << "within 0.1 in x and y";
  EXPECT_EQ(b.AddEdge(KXDPoint2(0.05, 0.2), CD::Right, 1), 0);
  ASSERT_EQ(b.edges.count, 1) << "0.2 in y";
  EXPECT_EQ(b.edges[0].type, CD::Right);
  EXPECT_EQ(b.edges[0].nonColliding, 1);
  EXPECT_NEAR(b.edges[0].length, std::hypot(0.05, 0.2), 1e-15);
  b.Translate(KXDVector2(3, 4));
  EXPECT_EQ(b.edges[0].start, KXDPoint2(3, 4));
  EXPECT_EQ(b.edges[0].type, CD::Right) << "types kept by Translate";
  EXPECT_DOUBLE_EQ(b.GetMaxY(), 4.2);
  EXPECT_EQ(CD::Bounding().GetMaxY(), -1e20);

  // Projection into the frame, without an origin taken off.
  CD frame;
  frame.xAxis = KXDVector3(0, 1, 0);
  frame.yAxis = KXDVector3(0, 0, 1);
  CD::Bounding p;
  p.AddFirst(frame, KXDPoint3(7, 2, 3));
  EXPECT_EQ(p.AddEdge(frame, KXDPoint3(7, 5, 3), CD::Top), 0);
  EXPECT_EQ(p.points[1], KXDPoint2(5, 3));

  KXObject owner, item;
  p.object = &item;
  EXPECT_EQ(p.GetRootObject().GetObject(), &item);
  p.root = &owner;
  EXPECT_EQ(p.GetRootObject().GetObject(), &owner);
}

// A counter-clockwise outline occupies its inside without its border; a
// clockwise one its outside with its border.
TEST(KXCollisionData, OccupiedRegionFollowsTheOrientation) {
  CD data;
  AddOutline(data, Box(0, 0, 10, 10));
  AddOutline(data, Box(0, 0, 10, 10, true));
  struct Case {
    KXDPoint2 p;
    int ccw, cw;
  };
  Case const cases[] = {{{5, 5}, 1, 0}, {{10, 5}, 0, 1}, {{20, 5}, 0, 1}, {{10, 10}, 0, 1}};
  for (Case const& c : cases) {
    EXPECT_EQ(data.boundings[0].IsInside(c.p), c.ccw) << c.p.x << " " << c.p.y;
    EXPECT_EQ(data.boundings[1].IsInside(c.p), c.cw) << c.p.x << " " << c.p.y;
  }
  EXPECT_GT(data.boundings[0].GetOrientation(), 0);
  EXPECT_LT(data.boundings[1].GetOrientation(), 0);
}

TEST(KXCollisionData, OutlineCentreIsTheFillsSphereCentreOrTheMean) {
  // Closed: the centre of the sphere KX3DGeometry::Set computes for the
  // points, whichever way the outline turns.
  std::vector<KXDPoint2> l{{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 40}, {0, 40}, {0, 0}};
  KX3DGeometry geometry;
  KX3DGeometryModel model;
  for (KXDPoint2 const& p : l) model.AddVertex(p.x, p.y, 0);
  ASSERT_EQ(geometry.Set(model), 0);
  for (bool reversed : {false, true}) {
    std::vector<KXDPoint2> points = l;
    if (reversed) std::reverse(points.begin(), points.end());
    KXDPoint2 c;
    KXGetOutlineCenter(List(points), c);
    EXPECT_EQ(c, KXDPoint2(geometry.sphere.centre.x, geometry.sphere.centre.y));
    EXPECT_EQ(c, KXDPoint2(15, 20));
  }
  // Open: the mean of the points.
  KXDPoint2 c;
  KXGetOutlineCenter(List({{0, 0}, {30, 0}, {30, 10}}), c);
  EXPECT_EQ(c, KXDPoint2(20, 10.0 / 3));
  KXGetOutlineCenter(KXTList<KXDPoint2>(), c);
  EXPECT_EQ(c, KXDPoint2(0, 0));
}

TEST(KXCollisionData, ContainmentTouchingAndOverlap) {
  struct Case {
    char const* name;
    std::vector<KXDPoint2> a, b;
    int r, loops, overlap;
  };
  Case const cases[] = {
      {"apart", Box(0, 0, 10, 10), Box(20, 0, 30, 10), 0, 0, 0},
      {"a shared side", Box(0, 0, 10, 10), Box(10, 0, 20, 10), 0, 0, 0},
      {"part of a side", Box(0, 0, 10, 10), Box(10, 3, 20, 7), 0, 0, 0},
      {"a shared corner", Box(0, 0, 10, 10), Box(10, 10, 20, 20), 0, 0, 0},
      {"overlapping", Box(0, 0, 10, 10), Box(5, 5, 15, 15), 1, 1, 1},
      {"a inside b", Box(2, 2, 8, 8), Box(0, 0, 10, 10), 1, 0, 0},
      {"b inside a", Box(0, 0, 10, 10), Box(2, 2, 8, 8), 1, 0, 0},
      {"a inside a free region b", Box(2, 2, 8, 8), Box(0, 0, 10, 10, true), 0, 0, 0},
      {"a across a free region's border", Box(-5, 2, 8, 8), Box(0, 0, 10, 10, true), 1, 1, 1},
      {"a outside a free region", Box(20, 2, 28, 8), Box(0, 0, 10, 10, true), 1, 0, 0},
  };
  for (Case const& c : cases) {
    CD data;
    AddOutline(data, c.a);
    AddOutline(data, c.b);
    KXTList<CD::Loop> loops;
    EXPECT_EQ(CD::Intersect(data.boundings[0], data.boundings[1], loops), c.r) << c.name;
    EXPECT_EQ(loops.count, c.loops) << c.name;
    EXPECT_EQ(CD::Intersect(data.boundings[0], data.boundings[1]), c.overlap) << c.name;
  }

  // Touching along a side: every crossing lies at a vertex and neither
  // outline is in the other.
  CD data;
  AddOutline(data, Box(0, 0, 10, 10));
  AddOutline(data, Box(10, 0, 20, 10));
  KXTListOrdered<CD::Intersection> onA, onB;
  CD::Intersect(data.boundings[0], data.boundings[1], onA, onB);
  EXPECT_EQ(onA.count, 2);
  ASSERT_EQ(onB.count, onA.count);
  for (KXInteger k = 0; k < onA.count; ++k) {
    ASSERT_GE(onA[k].partner, 0);
    EXPECT_EQ(onB[onA[k].partner].point, onA[k].point) << "partners are the same crossing";
    EXPECT_EQ(onB[onA[k].partner].partner, k);
  }
  EXPECT_EQ(CD::Test(data.boundings[0], onA, data.boundings[1]), 0);
  EXPECT_EQ(CD::Test(data.boundings[1], onB, data.boundings[0]), 0);
}

// A bounding of one point has no edge: Test decides by that point alone.
TEST(KXCollisionData, OnePointBoundingIsTestedByItsPoint) {
  CD data;
  data.boundings.Add()->AddFirst(KXDPoint2(5, 5));
  data.boundings.Add()->AddFirst(KXDPoint2(50, 5));
  AddOutline(data, Box(0, 0, 10, 10));
  KXTListOrdered<CD::Intersection> onA, onB;
  CD::Intersect(data.boundings[0], data.boundings[2], onA, onB);
  EXPECT_EQ(onA.count, 0);
  EXPECT_EQ(CD::Test(data.boundings[0], onA, data.boundings[2]), 1);
  EXPECT_EQ(CD::Test(data.boundings[1], onA, data.boundings[2]), 0);
}

// An outline without points (left by a builder whose outline had no edge)
// takes part in no crossing, loop, collision or ray.
TEST(KXCollisionData, BoundingWithoutPointsTakesPartInNothing) {
  CD data;
  data.boundings.Add();  // no point
  AddOutline(data, Box(0, 0, 10, 10, true));
  AddOutline(data, Box(2, 2, 4, 4));
  CD::Bounding const& empty = data.boundings[0];
  KXTListOrdered<CD::Intersection> onA, onB;
  CD::Intersect(empty, data.boundings[1], onA, onB);
  EXPECT_EQ(onA.count + onB.count, 0);
  EXPECT_EQ(CD::Test(empty, onA, data.boundings[1]), 0) << "not in the clockwise outline's outside";
  KXTList<CD::Loop> loops;
  EXPECT_EQ(CD::Intersect(empty, data.boundings[1], loops), 0);
  EXPECT_EQ(CD::Intersect(data.boundings[1], empty, loops), 0);
  data.moving.Insert(0);
  int index = -1;
  EXPECT_EQ(data.Intersect(&index), 0) << "a moving outline without points collides with nothing";
  data.moving.Insert(2);
  EXPECT_EQ(data.Intersect(&index), 0) << "inside the free region";
  KXDPoint2 hit;
  KXDVector2 normal;
  int b = 0;
  EXPECT_EQ(data.Intersect(KXDPoint2(3, 3), KXDVector2(1, 0), hit, normal, &b), 1);
  EXPECT_EQ(b, 2);
}

TEST(KXCollisionData, CollisionOfTheMovingBoundings) {
  struct Case {
    char const* name;
    std::vector<std::vector<KXDPoint2>> obstacles;
    std::vector<KXDPoint2> box;
    int result, index;
  };
  auto room = Box(0, 0, 100, 100, true);
  auto room2 = Box(-50, -50, 200, 200, true);
  Case const cases[] = {
      {"inside the room", {room}, Box(10, 10, 20, 20), 0, -1},
      {"across the room's outline", {room}, Box(-5, 10, 20, 20), 1, 0},
      {"outside the room", {room}, Box(150, 10, 160, 20), 1, 0},
      {"inside an obstacle", {room, Box(5, 5, 50, 50)}, Box(10, 10, 20, 20), 1, 1},
      {"against an obstacle", {room, Box(20, 10, 50, 50)}, Box(10, 10, 20, 20), 0, -1},
      {"over an obstacle", {room, Box(15, 15, 50, 50)}, Box(10, 10, 20, 20), 1, 1},
      {"inside two free regions", {room2, room}, Box(10, 10, 20, 20), 0, -1},
      // Outside a free region: a collision once an earlier free region held
      // the moving box, not before.
      {"held, then outside a free region", {room, Box(300, 300, 400, 400, true)}, Box(10, 10, 20, 20), 1, 1},
      {"outside a free region, then held", {Box(300, 300, 400, 400, true), room}, Box(10, 10, 20, 20), 0, -1},
  };
  for (Case const& c : cases) {
    CD data;
    for (auto const& o : c.obstacles) AddOutline(data, o, CD::Face);
    AddOutline(data, c.box, CD::Bottom);
    data.moving.Insert(data.boundings.count - 1);
    int index = -1;
    EXPECT_EQ(data.Intersect(&index), c.result) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

TEST(KXCollisionData, RayHitsTheNearestSideAheadOfItsOrigin) {
  CD data;
  AddOutline(data, Box(0, 0, 10, 10));
  AddOutline(data, Box(20, 0, 30, 10));
  KXObject excludedObject;
  data.boundings[1].object = &excludedObject;
  KXDPoint2 hit;
  KXDVector2 normal;
  int b = -5, e = -5;
  ASSERT_EQ(data.Intersect(KXDPoint2(5, 4), KXDVector2(1, 0), hit, normal, &b, &e), 1);
  EXPECT_EQ(hit, KXDPoint2(10, 4));
  EXPECT_EQ(normal, KXDVector2(-1, 0));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(e, 1);
  ASSERT_EQ(data.Intersect(KXDPoint2(15, 5), KXDVector2(1, 0), hit, normal, &b, &e), 1) << "the box behind is not hit";
  EXPECT_EQ(hit, KXDPoint2(20, 5));
  EXPECT_EQ(b, 1);
  data.excluded.Insert(R<KXObject>(&excludedObject));
  EXPECT_EQ(data.Intersect(KXDPoint2(15, 5), KXDVector2(1, 0), hit, normal, &b, &e), 0) << "excluded";
  EXPECT_EQ(b, -1);
  EXPECT_EQ(data.Intersect(KXDPoint2(5, 20), KXDVector2(1, 0), hit, normal, &b, &e), 0);
}

// Random rotated rectangles against shapely: a positive overlap gives one
// loop whose area is the overlap's; touching gives none; containment gives 1
// without a loop for a counter-clockwise outline.
TEST(KXCollisionData, RotatedRectanglesAgainstShapely) {
  std::mt19937 rng(101);
  std::uniform_real_distribution<double> pos(-60, 60), size(20, 120), angle(0, 2 * kPi);
  std::vector<std::pair<std::vector<KXDPoint2>, std::vector<KXDPoint2>>> pairs;
  while (pairs.size() < 300) {
    double const w = size(rng), h = size(rng), a = angle(rng);
    auto const first = Rectangle(0, 0, w, h, a);
    switch (pairs.size() % 6) {
      case 0:  // a shared side
        pairs.push_back({first, Rectangle(w * std::cos(a), w * std::sin(a), w, h, a)});
        continue;
      case 1:  // inside, or partly
        pairs.push_back({first, Rectangle(0, 0, w / 2, h / 2, a + 0.1 * angle(rng))});
        break;
      default:
        pairs.push_back({first, Rectangle(pos(rng), pos(rng), size(rng), size(rng), angle(rng))});
    }
    // A corner within 0.5 of the other outline is a near-touching case that
    // the tolerances of 0.1 decide otherwise than exact geometry.
    if (Clearance(pairs.back().first, pairs.back().second) < 0.5) pairs.pop_back();
  }
  std::vector<KXTest::OracleRow> cases;
  for (auto const& [a, b] : pairs) {
    KXTest::OracleRow row;
    for (KXDPoint2 const& p : a) row.insert(row.end(), {p.x, p.y});
    for (KXDPoint2 const& p : b) row.insert(row.end(), {p.x, p.y});
    cases.push_back(row);
  }
  std::vector<KXTest::OracleRow> const answers = KXTest::RunOracle(kOracle, "pairs", cases, 4);
  ASSERT_EQ(answers.size(), pairs.size());
  int overlaps = 0, touches = 0, contained = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    double const area = answers[i][0];
    bool const touching = answers[i][1] != 0, aHoldsB = answers[i][2] != 0, bHoldsA = answers[i][3] != 0;
    CD data;
    AddOutline(data, pairs[i].first);
    AddOutline(data, pairs[i].second);
    KXTList<CD::Loop> loops;
    int const r = CD::Intersect(data.boundings[0], data.boundings[1], loops);
    std::string const name = "pair " + std::to_string(i);
    if (aHoldsB || bHoldsA) {
      ++contained;
      EXPECT_EQ(r, 1) << name;
      EXPECT_EQ(loops.count, 0) << name;
    } else if (area > 1) {
      ++overlaps;
      EXPECT_EQ(r, 1) << name;
      ASSERT_EQ(loops.count, 1) << name;
      EXPECT_NEAR(LoopArea(loops[0]), area, 1e-6 * area + 0.05) << name;
      EXPECT_FALSE(loops[0].switches.count == 0) << name;
    } else if (touching || area == 0) {
      touches += touching;
      EXPECT_EQ(r, 0) << name;
      EXPECT_EQ(loops.count, 0) << name;
    }
  }
  EXPECT_GT(overlaps, 50);
  EXPECT_GT(touches, 30);
  EXPECT_GT(contained, 30);
}

// Random rays among rotated rectangles against shapely's nearest crossing.
TEST(KXCollisionData, RaysAgainstShapely) {
  std::mt19937 rng(1011);
  std::uniform_real_distribution<double> pos(-300, 300), size(20, 120), angle(0, 2 * kPi);
  struct Scene {
    std::vector<std::vector<KXDPoint2>> rects;
    KXDPoint2 origin;
    KXDVector2 dir;
  };
  std::vector<Scene> scenes;
  while (scenes.size() < 200) {
    Scene s;
    for (int k = 0; k < 6; ++k) s.rects.push_back(Rectangle(pos(rng), pos(rng), size(rng), size(rng), angle(rng)));
    double const a = angle(rng);
    s.origin = KXDPoint2(pos(rng), pos(rng));
    s.dir = KXDVector2(std::cos(a), std::sin(a));
    // Rays that pass within 0.5 of a corner may count a crossing just beyond
    // an edge's end, which the exact geometry does not have.
    bool nearCorner = false;
    for (auto const& r : s.rects)
      for (KXDPoint2 const& p : r) nearCorner = nearCorner || std::fabs((p - s.origin).Cross(s.dir)) < 0.5;
    if (!nearCorner) scenes.push_back(s);
  }
  std::vector<KXTest::OracleRow> cases;
  for (Scene const& s : scenes) {
    KXTest::OracleRow row{s.origin.x, s.origin.y, s.dir.x, s.dir.y};
    for (auto const& r : s.rects)
      for (KXDPoint2 const& p : r) row.insert(row.end(), {p.x, p.y});
    cases.push_back(row);
  }
  std::vector<KXTest::OracleRow> const answers = KXTest::RunOracle(kOracle, "rays", cases, 2);
  ASSERT_EQ(answers.size(), scenes.size());
  int hits = 0;
  for (size_t i = 0; i < scenes.size(); ++i) {
    CD data;
    for (auto const& r : scenes[i].rects) AddOutline(data, r);
    KXDPoint2 hit;
    KXDVector2 normal;
    int b = -1, e = -1;
    int const r = data.Intersect(scenes[i].origin, scenes[i].dir, hit, normal, &b, &e);
    std::string const name = "ray " + std::to_string(i);
    if (answers[i][1] < 0) {
      EXPECT_EQ(r, 0) << name;
      continue;
    }
    ++hits;
    ASSERT_EQ(r, 1) << name;
    EXPECT_EQ(b, static_cast<int>(answers[i][1])) << name;
    EXPECT_NEAR((hit - scenes[i].origin).GetLength(), answers[i][0], 1e-6) << name;
    CD::Edge const& edge = data.boundings[b].edges[e];
    EXPECT_NEAR(edge.line.GetValue(hit), 0, 1e-6) << name << ": the hit is on the edge reported";
    EXPECT_EQ(normal, edge.GetLeftNormal()) << name;
  }
  EXPECT_GT(hits, 50);
}

TEST(KXCollisionData, CopiesAreDeepAndShareObjects) {
  CD data;
  KXObject item;
  AddOutline(data, Box(0, 0, 10, 10))->object = &item;
  data.moving.Insert(0);
  CD copy(data);
  copy.boundings[0].Translate(KXDVector2(5, 0));
  EXPECT_EQ(data.boundings[0].points[0], KXDPoint2(0, 0));
  EXPECT_EQ(copy.boundings[0].object.GetObject(), &item);
  EXPECT_EQ(copy.moving.GetCount(), 1);
  EXPECT_EQ(CD::Null.boundings.count, 0);
  EXPECT_EQ(CD::Null.snapBounding, -1);
  EXPECT_EQ(CD::Null.angleEpsilon, 0.001);
}

TEST(KXCollisionData, ProbeVerbAnswersEachQuery) {
  std::string const scene =
      "# a room, an obstacle, a moving box over the obstacle's left side\n"
      "epsilon 0.001\n"
      "b - 0 0 Face 0 300 Face 300 300 Face 300 0 Face 0 0\n"
      "b x 120 0 Left 200 0 Right 200 100 Left 120 100 Right 120 0\n"
      "b m 20 20 Bottom 130 20 Right 130 80 Top 20 80 Left 20 20\n"
      "b -\n"
      "collide\n"
      "pair 2 1\n"
      "overlap 2 0\n"
      "inside 1 150 50\n"
      "ray 150 50 1 0\n"
      "snap1 -1 0 Right\n"
      "snap\n"
      "collide\n";
  KXTest::RunResult const r = KXTest::Probe({"collide"}, scene);
  ASSERT_EQ(r.status, 0) << r.err;
  // The excluded obstacle still collides and snaps in the collision check,
  // not in the ray cast and the snap passes.
  EXPECT_EQ(r.out,
            "collide 1\n"
            "pair 1 1\n"
            "overlap 0\n"
            "inside 1\n"
            "hit 300 50 1 0 0 2\n"
            "snap1 0 0\n"
            "snap 0 0 0 0 -1 -1\n"
            "collided\n"
            "collide 1\n");
  KXTest::RunResult const bad = KXTest::Probe({"collide"}, "b - 0 0 Sideways 1 1\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "collide.BadType\n");
}

}  // namespace KXCollisionDataTests
