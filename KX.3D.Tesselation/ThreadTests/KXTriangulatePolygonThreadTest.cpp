// Calls of the triangulator from several threads at once: its tables are
// process-wide, so the calls must follow one another and each must give the
// triangles it gives alone. Run under ThreadSanitizer by tools/test; a data
// race or a wrong answer fails it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include "KXTriangulatePolygon.h"

namespace {

// A regular polygon of n points around a square hole, in the triangulator's
// layout (point 0 unused).
std::vector<std::array<double, 2>> Ring(int n, double radius) {
  std::vector<std::array<double, 2>> points{{0, 0}};
  for (int i = 0; i < n; ++i) {
    double const a = 2 * 3.141592653589793 * i / n;
    points.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  for (std::array<double, 2> p : {std::array<double, 2>{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}) points.push_back(p);
  return points;
}

std::vector<std::array<int, 3>> Triangulate(std::vector<std::array<double, 2>> const& points, int n) {
  int counts[2] = {n, 4};
  std::vector<std::array<int, 3>> table(KXTrapezoidationTriangleTable);
  int const count = triangulate_polygon(2, counts, reinterpret_cast<double const(*)[2]>(points.data()),
                                        reinterpret_cast<int(*)[3]>(table.data()));
  if (count < 0) return {};
  table.resize(count);
  return table;
}

TEST(KXTriangulatePolygonThreadTest, CallsFromSeveralThreadsAreSerialised) {
  int const sizes[4] = {50, 300, 1000, 2500};
  std::vector<std::array<double, 2>> polygons[4];
  std::vector<std::array<int, 3>> alone[4];
  for (int k = 0; k < 4; ++k) {
    polygons[k] = Ring(sizes[k], 10 + k);
    alone[k] = Triangulate(polygons[k], sizes[k]);
    ASSERT_EQ(static_cast<int>(alone[k].size()), sizes[k] + 4 + 2 - 2);
  }
  int wrong[4] = {0, 0, 0, 0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      for (int round = 0; round < 20; ++round)
        if (Triangulate(polygons[k], sizes[k]) != alone[k]) ++wrong[k];
    });
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(wrong[k], 0) << "polygon of " << sizes[k] << " points";
}

}  // namespace
