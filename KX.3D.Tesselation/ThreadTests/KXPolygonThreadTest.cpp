// The monotone triangulator and the collision data on several threads at
// once, each with its own instances: they keep no state between instances
// (the orientation test's bounds are set once for the process), so each
// thread gets the answers it gets alone. Run under ThreadSanitizer by
// tools/test; a data race or a different answer fails it.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "KXCollisionData.h"
#include "KXPolygon.h"

namespace {

// A wavy ring of n points (far enough apart for the tolerance of 0.1) around
// a square hole, triangulated: the external indices of the triangles.
std::vector<KXInteger> Triangulate(int n) {
  KXPolygon polygon;
  for (int i = 0; i < n; ++i) {
    double const a = 2 * 3.141592653589793 * i / n;
    double const r = 10000 + 1000 * std::sin(7 * a);
    polygon.AddPoint(r * std::cos(a), r * std::sin(a), i, i == 0);
  }
  polygon.ClosePolygon();
  double const hole[4][2] = {{-500, -500}, {-500, 500}, {500, 500}, {500, -500}};
  for (int i = 0; i < 4; ++i) polygon.AddPoint(hole[i][0], hole[i][1], n + i, i == 0);
  polygon.ClosePolygon();
  if (polygon.triangulation2()) return {};
  KXTList<KXInteger> out;
  polygon.GetTriangles(out);
  return std::vector<KXInteger>(out.begin(), out.end());
}

// A moving box snapped against an obstacle k units over its right side:
// the snap's result and push, then the collision check after it.
std::vector<double> Snap(int k) {
  KXCollisionData data;
  auto box = [&](double x0, double y0, double x1, double y1) {
    KXCollisionData::Bounding* b = data.boundings.Add();
    b->AddFirst(KXDPoint2(x0, y0));
    (void)b->AddEdge(KXDPoint2(x1, y0), KXCollisionData::Bottom, 0);
    (void)b->AddEdge(KXDPoint2(x1, y1), KXCollisionData::Right, 0);
    (void)b->AddEdge(KXDPoint2(x0, y1), KXCollisionData::Top, 0);
    (void)b->AddEdge(KXDPoint2(x0, y0), KXCollisionData::Left, 0);
  };
  box(100 - k, -50, 300, 150);
  box(0, 0, 100, 100);
  data.moving.Insert(1);
  KXDVector3 d;
  int const r = data.Snap(d);
  int index = -1;
  return {double(r), d.x, d.y, double(data.Intersect(&index))};
}

TEST(KXPolygonThreadTest, InstancesOnSeveralThreadsShareNothing) {
  int const sizes[4] = {40, 300, 1000, 2000};
  std::vector<KXInteger> alone[4];
  std::vector<double> snapped[4];
  for (int t = 0; t < 4; ++t) {
    alone[t] = Triangulate(sizes[t]);
    ASSERT_EQ(alone[t].size(), 3u * (sizes[t] + 4)) << sizes[t];
    snapped[t] = Snap(10 + 5 * t);
  }
  std::vector<KXInteger> together[4];
  std::vector<double> snappedTogether[4];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        together[t] = Triangulate(sizes[t]);
        snappedTogether[t] = Snap(10 + 5 * t);
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(together[t], alone[t]) << sizes[t];
    EXPECT_EQ(snappedTogether[t], snapped[t]) << t;
  }
}

}  // namespace
