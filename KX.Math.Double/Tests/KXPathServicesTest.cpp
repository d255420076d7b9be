// Path services: closed polylines, reversal, extents, point in polygon with
// the border flag, crossings and orientation; the tests away from the 0.1 mm
// band are compared with Boost.Geometry on random star-shaped polygons.

#include <gtest/gtest.h>

#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <cmath>
#include <random>

#include "KXPathServices.h"

namespace {

namespace bg = boost::geometry;
typedef bg::model::d2::point_xy<double> BPoint;
typedef bg::model::ring<BPoint, false, true> BRing;  // counter-clockwise, closed
typedef bg::model::polygon<BPoint, false, true> BPolygon;
typedef bg::model::linestring<BPoint> BLine;
typedef bg::model::segment<BPoint> BSegment;

constexpr double kPi = 3.14159265358979323846;

KXTList<KXDPoint2> List(std::initializer_list<KXDPoint2> points) {
  KXTList<KXDPoint2> list;
  for (KXDPoint2 const& p : points) list.Add(p);
  return list;
}

KXTList<KXDPoint2> const kSquare = List({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0.05}});

TEST(KXPathServicesTest, ClosedInvertAndExtents) {
  EXPECT_EQ(KXPathServices::IsClosed(kSquare), 1);
  EXPECT_EQ(KXPathServices::IsClosed(List({{0, 0}, {100, 0}, {100, 100}, {0, 100}})), 0);
  EXPECT_EQ(KXPathServices::IsClosed(List({{0, 0}, {100, 0}, {0, 0}})), 0);  // fewer than 4

  KXTList<KXDPoint2> out = List({{7, 7}});
  KXPathServices::Invert(List({{1, 1}, {2, 2}, {3, 3}}), out);
  EXPECT_EQ(out, List({{7, 7}, {3, 3}, {2, 2}, {1, 1}}));
  KXPathServices::Invert(out);
  EXPECT_EQ(out, List({{1, 1}, {2, 2}, {3, 3}, {7, 7}}));

  KXDPoint2 min, max;
  KXPathServices::GetMinMax(kSquare, KXDVector2(1, 0), min, max);
  EXPECT_EQ(min, KXDPoint2(0, 0));
  EXPECT_EQ(max, KXDPoint2(100, 100));
  KXPathServices::GetMinMax(kSquare, KXDVector2(0, 1), min, max);  // across = (−1, 0)
  EXPECT_EQ(min, KXDPoint2(0, -100));
  EXPECT_EQ(max, KXDPoint2(100, 0));
  KXPathServices::GetMinMax(KXTList<KXDPoint2>(), KXDVector2(1, 0), min, max);
  EXPECT_EQ(min, KXDPoint2(1e20, 1e20));
  EXPECT_EQ(max, KXDPoint2(-1e20, -1e20));
}

TEST(KXPathServicesTest, PointInPolygonAndBorderFlag) {
  struct Case {
    char const* what;
    KXDPoint2 point;
    int inside, border;  // border −1: no flag asked
  } const cases[] = {
      {"centre", {50, 50}, 1, 0},
      {"outside", {150, 50}, 0, 0},
      {"on an edge", {50, 0}, 1, 1},
      {"near the second vertex", {100.05, 0}, 1, 1},
      {"near the first vertex", {0.05, 0}, 1, 0},
  };
  for (Case const& c : cases) {
    int border = 7;
    EXPECT_EQ(KXPathServices::IsInside(kSquare, c.point, -1, -1, &border), c.inside) << c.what;
    EXPECT_EQ(border, c.border) << c.what;
  }
  // A range: the first three points of the square make a triangle.
  EXPECT_EQ(KXPathServices::IsInside(List({{0, 0}, {100, 0}, {100, 100}, {0, 0}, {0, 100}}), KXDPoint2(80, 20), 0, 4),
            1);
  EXPECT_EQ(KXPathServices::IsInside(List({{0, 0}, {100, 0}, {100, 100}, {0, 0}, {0, 100}}), KXDPoint2(20, 80), 0, 4),
            0);
  EXPECT_EQ(KXPathServices::IsInside(kSquare, KXDPoint2(50, 50), 0, 2), 0);  // fewer than 3 in range
  EXPECT_EQ(KXPathServices::IsInside(kSquare, KXDPoint2(50, 50), 0, 99), 1);  // last past the end is the count

  EXPECT_EQ(KXPathServices::IsInside(kSquare, List({{10, 10}, {90, 90}})), 1);
  EXPECT_EQ(KXPathServices::IsInside(kSquare, List({{10, 10}, {190, 90}})), 0);
  EXPECT_EQ(KXPathServices::IsInside(kSquare, KXTList<KXDPoint2>()), 0);
}

TEST(KXPathServicesTest, PointInPlanarPolygonIn3D) {
  KXTList<KXDPoint3> square;
  for (KXDPoint3 p : {KXDPoint3(0, 0, 5), KXDPoint3(0, 100, 5), KXDPoint3(0, 100, 105), KXDPoint3(0, 0, 105),
                      KXDPoint3(0, 0, 5)})
    square.Add(p);
  KXDVector3 const normal(1, 0, 0);
  EXPECT_EQ(KXPathServices::IsInside(square, KXDPoint3(0, 50, 50), normal), 1);
  EXPECT_EQ(KXPathServices::IsInside(square, KXDPoint3(0, 50, 50), -normal), 1);
  EXPECT_EQ(KXPathServices::IsInside(square, KXDPoint3(0, 150, 50), normal), 0);
  EXPECT_EQ(KXPathServices::IsInside(square, KXDPoint3(0, 50, 5), normal), 1);      // on an edge
  EXPECT_EQ(KXPathServices::IsInside(square, KXDPoint3(0, 100, 105.05), normal), 1);  // at a vertex
}

TEST(KXPathServicesTest, SegmentCrossings) {
  KXTList<KXDPoint2> const open = List({{0, 0}, {100, 0}});
  KXDPoint2 q(9, 9);
  EXPECT_EQ(KXPathServices::Intersect(open, KXDPoint2(50, -10), KXDPoint2(50, 10), &q), 1);
  EXPECT_NEAR(q.x, 50, 1e-12);
  EXPECT_NEAR(q.y, 0, 1e-12);
  EXPECT_EQ(KXPathServices::Intersect(open, KXDPoint2(50, 0), KXDPoint2(50, 10)), 0);   // starts on the edge
  EXPECT_EQ(KXPathServices::Intersect(open, KXDPoint2(50, 10), KXDPoint2(50, 0)), 0);   // ends on the edge
  EXPECT_EQ(KXPathServices::Intersect(open, KXDPoint2(150, -10), KXDPoint2(150, 10)), 0);
  EXPECT_EQ(KXPathServices::Intersect(KXTList<KXDPoint2>(), KXDPoint2(0, 0), KXDPoint2(1, 1)), 0);

  EXPECT_EQ(KXPathServices::Intersect(kSquare, List({{50, 50}, {60, 60}, {150, 50}})), 1);
  EXPECT_EQ(KXPathServices::Intersect(kSquare, List({{50, 50}, {60, 60}})), 0);
  EXPECT_EQ(KXPathServices::Intersect(kSquare, KXTList<KXDPoint2>()), 0);
}

TEST(KXPathServicesTest, Orientation) {
  EXPECT_NEAR(KXPathServices::GetOrientation(kSquare), kPi / 2, 1e-12);
  KXTList<KXDPoint2> reversed;
  KXPathServices::Invert(kSquare, reversed);  // starts at (0, 0.05)
  EXPECT_NEAR(KXPathServices::GetOrientation(reversed), -kPi / 2, 1e-3);
  EXPECT_EQ(KXPathServices::GetOrientation(List({{0, 0}, {1, 0}})), 0);

  // The list form stops one point earlier and collects quarter turns.
  KXTList<KXDPoint2> const fan = List({{0, 0}, {100, 0}, {0, 100}, {-100, 0}, {0, -100}});
  EXPECT_NEAR(KXPathServices::GetOrientation(fan), 3 * kPi / 2, 1e-12);
  KXTList<KXInteger> indices;
  EXPECT_NEAR(KXPathServices::GetOrientation(fan, &indices), kPi, 1e-12);
  ASSERT_EQ(indices.count, 2);
  EXPECT_EQ(indices[0], 2);
  EXPECT_EQ(indices[1], 3);
  EXPECT_EQ(KXPathServices::GetOrientation(List({{0, 0}, {100, 0}, {0, 100}, {0, 0}}), &indices), 0);
  // A point lying on the first one adds nothing (no NaN).
  EXPECT_NEAR(KXPathServices::GetOrientation(List({{0, 0}, {100, 0}, {0, 0}, {100, 100}, {0, 100}})), kPi / 2,
              1e-12);
}

// A random polygon star-shaped around its centre (no angular gap of π or
// more between its vertices, so that it is simple), closed, counter-clockwise.
KXTList<KXDPoint2> StarPolygon(std::mt19937_64& rng, KXDPoint2& centre) {
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> angles;
  for (;;) {
    int const n = 3 + static_cast<int>(u(rng) * 10);
    angles.clear();
    for (int i = 0; i < n; ++i) angles.push_back(2 * kPi * u(rng));
    std::sort(angles.begin(), angles.end());
    double gap = angles.front() + 2 * kPi - angles.back();
    for (size_t i = 1; i < angles.size(); ++i) gap = std::max(gap, angles[i] - angles[i - 1]);
    if (gap < 0.9 * kPi) break;
  }
  centre = KXDPoint2(2000 * u(rng) - 1000, 2000 * u(rng) - 1000);
  KXTList<KXDPoint2> polygon;
  for (double a : angles) {
    double r = 200 + 800 * u(rng);
    polygon.Add(KXDPoint2(centre.x + r * std::cos(a), centre.y + r * std::sin(a)));
  }
  polygon.Add(polygon[0]);
  return polygon;
}

BRing Ring(KXTList<KXDPoint2> const& polygon) {
  BRing ring;
  for (KXDPoint2 const& p : polygon) ring.push_back(BPoint(p.x, p.y));
  return ring;
}

TEST(KXPathServicesTest, AgreesWithBoostGeometry) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(-1100, 1100);
  int inside = 0, outside = 0, crossing = 0, apart = 0;
  for (int k = 0; k < 300; ++k) {
    KXDPoint2 centre;
    KXTList<KXDPoint2> polygon = StarPolygon(rng, centre);
    if (k % 2) KXPathServices::Invert(polygon);  // clockwise half of the time
    BRing const ring = Ring(polygon);
    BPolygon bpolygon;
    bg::append(bpolygon.outer(), ring);
    if (k % 2) bg::correct(bpolygon);
    BLine const boundary(ring.begin(), ring.end());
    double const area = bg::area(ring);
    if (std::fabs(area) < 1e4) continue;

    // Orientation: the sign of the fan angle is the sign of the signed area.
    double const orientation = KXPathServices::GetOrientation(polygon);
    EXPECT_EQ(area > 0, k % 2 == 0) << k;  // counter-clockwise as made, clockwise when inverted
    EXPECT_EQ(orientation > 0, area > 0) << k;
    EXPECT_GT(std::fabs(orientation), 0.01) << k;

    for (int i = 0; i < 20; ++i) {
      BPoint const bp(centre.x + u(rng), centre.y + u(rng));
      if (bg::distance(bp, boundary) < 1) continue;
      bool const expected = bg::within(bp, bpolygon);
      int border = 7;
      ASSERT_EQ(KXPathServices::IsInside(polygon, KXDPoint2(bp.x(), bp.y()), -1, -1, &border), expected ? 1 : 0)
          << k << " " << bp.x() << "," << bp.y();
      EXPECT_EQ(border, 0);
      ++(expected ? inside : outside);

      BPoint const bq(centre.x + u(rng), centre.y + u(rng));
      if (bg::distance(bq, boundary) < 1) continue;
      bool const crosses = bg::intersects(BSegment(bp, bq), boundary);
      ASSERT_EQ(KXPathServices::Intersect(polygon, KXDPoint2(bp.x(), bp.y()), KXDPoint2(bq.x(), bq.y())),
                crosses ? 1 : 0)
          << k << " " << bp.x() << "," << bp.y() << " " << bq.x() << "," << bq.y();
      ++(crosses ? crossing : apart);
    }
  }
  EXPECT_GT(inside, 300);
  EXPECT_GT(outside, 300);
  EXPECT_GT(crossing, 300);
  EXPECT_GT(apart, 300);
}

}  // namespace
