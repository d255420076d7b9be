// Boxes and spheres of the 3D side: overlap, bounding spheres, the ray tests
// (slab method, against a double-precision reference) and the triangle test
// (against a plain 13-axis separating-axis test in double precision).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "KXBox.h"
#include "KXSphere.h"

namespace {

KXBox const kUnit(KXPoint3(0, 0, 0), KXPoint3(1, 1, 1));

TEST(KXBoxTest, OverlapAndBoundingSphere) {
  EXPECT_EQ(kUnit.Intersect(KXBox(KXPoint3(1, 1, 1), KXPoint3(2, 2, 2))), 1);  // touching corner
  EXPECT_EQ(kUnit.Intersect(KXBox(KXPoint3(1.001f, 0, 0), KXPoint3(2, 1, 1))), 0);
  EXPECT_EQ(kUnit.Intersect(KXBox(KXPoint3(0, 0, -2), KXPoint3(1, 1, -0.5f))), 0);  // apart on Z only

  KXSphere s = KXBox(KXPoint3(-1, -2, -2), KXPoint3(1, 2, 2)).GetBS();
  EXPECT_EQ(s.centre, KXPoint3(0, 0, 0));
  EXPECT_FLOAT_EQ(s.radius, 3);
  s = KXBox().GetBS();
  EXPECT_EQ(s.radius, -1);
  EXPECT_EQ(s.centre, KXPoint3::Origin);
  EXPECT_TRUE(KXBox().IsEmpty());
}

TEST(KXBoxTest, ExtendStartsAtTheFirstPointAndGrows) {
  KXBox box;
  box.Extend(KXPoint3(1, 2, 3));
  EXPECT_EQ(box.min, KXPoint3(1, 2, 3));
  EXPECT_EQ(box.max, KXPoint3(1, 2, 3));
  box.Extend(KXPoint3(-1, 5, 3));
  box.Extend(KXPoint3(0, 0, NAN));  // a coordinate that is not a number is passed over
  EXPECT_EQ(box.min, KXPoint3(-1, 0, 3));
  EXPECT_EQ(box.max, KXPoint3(1, 5, 3));
}

TEST(KXBoxTest, RayCasesOfTheSlabMethod) {
  struct Case {
    char const* what;
    KXPoint3 origin;
    KXVector3 direction;
    float limit;
    int result;
    float distance;
  } const cases[] = {
      {"origin inside", {0.5f, 0.5f, 0.5f}, {1, 0, 0}, 0, 0, 0},
      {"origin on a face", {0.5f, 0, 0.5f}, {0, -1, 0}, 0, 0, 0},
      {"straight hit", {-5, 0.5f, 0.5f}, {1, 0, 0}, 0, 0, 5},
      {"hit at 5, limit 3", {-5, 0.5f, 0.5f}, {1, 0, 0}, 3, 1, 3},
      {"hit at 5, limit 6", {-5, 0.5f, 0.5f}, {1, 0, 0}, 6, 0, 5},
      {"unnormalised direction", {-5, 0.5f, 0.5f}, {2, 0, 0}, 0, 0, 2.5f},
      {"moving away", {2, 0.5f, 0.5f}, {1, 0, 0}, 0, 1, 0},
      {"parallel on the face plane", {-1, 0, 0.5f}, {1, 0, 0}, 0, 1, 0},
      {"parallel just inside", {-1, 0.001f, 0.5f}, {1, 0, 0}, 0, 0, 1},
      {"diagonal miss", {-1, 3.5f, 0.5f}, {1, -1, 0}, 0, 1, 0},
      {"diagonal hit", {-1, 1.5f, 0.5f}, {1, -1, 0}, 0, 0, 1},
  };
  for (Case const& c : cases) {
    float d = c.limit;
    EXPECT_EQ(kUnit.LineIntersection(c.origin, c.direction, d), c.result) << c.what;
    EXPECT_FLOAT_EQ(d, c.result == 0 ? c.distance : c.limit) << c.what;  // a miss leaves it
    KXVector3 inverse(1 / c.direction.x, 1 / c.direction.y, 1 / c.direction.z);
    d = c.limit;
    EXPECT_EQ(kUnit.LineIntersection(c.origin, c.direction, inverse, d), c.result) << c.what;
  }
}

// The textbook slab method in double precision: entry distance or −1.
double ReferenceRay(KXBox const& box, KXPoint3 const& o, KXVector3 const& d, double& margin) {
  double lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
  double p[3] = {o.x, o.y, o.z}, v[3] = {d.x, d.y, d.z};
  double enter = 0, leave = 1e300;
  for (int a = 0; a < 3; ++a) {
    double t1 = (lo[a] - p[a]) / v[a], t2 = (hi[a] - p[a]) / v[a];
    enter = std::max(enter, std::min(t1, t2));
    leave = std::min(leave, std::max(t1, t2));
  }
  margin = std::fabs(leave - enter);
  return enter <= leave ? enter : -1;
}

TEST(KXBoxTest, RandomRaysAgreeWithAReference) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  int hits = 0, misses = 0;
  for (int i = 0; i < 4000; ++i) {
    KXPoint3 lo(u(rng), u(rng), u(rng));
    KXBox box(lo, lo + KXVector3(0.1f + std::fabs(u(rng)), 0.1f + std::fabs(u(rng)), 0.1f + std::fabs(u(rng))));
    // Aimed at a point around the box, so that hits and misses both occur.
    KXPoint3 o(4 * u(rng), 4 * u(rng), 4 * u(rng));
    KXPoint3 target = lo + KXVector3(u(rng), u(rng), u(rng));
    KXVector3 d = (target - o) * (0.5f + std::fabs(u(rng)));
    if (std::fabs(d.x) < 1e-3f || std::fabs(d.y) < 1e-3f || std::fabs(d.z) < 1e-3f) continue;
    double margin;
    double expected = ReferenceRay(box, o, d, margin);
    if (margin < 1e-3) continue;  // grazing an edge: either answer is right
    float distance = 0;
    int result = box.LineIntersection(o, d, distance);
    ASSERT_EQ(result, expected >= 0 ? 0 : 1) << i;
    if (result == 0) {
      EXPECT_NEAR(distance, expected, 1e-4 * (1 + expected)) << i;
      ++hits;
    } else {
      ++misses;
    }
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(misses, 300);
}

TEST(KXBoxTest, TriangleCases) {
  struct Case {
    char const* what;
    KXPoint3 a, b, c;
    int result;
  } const cases[] = {
      {"inside", {0.2f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.5f}, {0.5f, 0.8f, 0.5f}, 0},
      {"around the box", {-5, -5, 0.5f}, {10, -5, 0.5f}, {-5, 10, 0.5f}, 0},
      {"above", {0, 0, 2}, {1, 0, 2}, {0, 1, 2}, 1},
      {"plane misses a corner", {1.5f, 0, 0}, {0, 1.5f, 0}, {0, 0, 1.5f}, 0},
      {"plane beyond the corner", {3.5f, 0, 0}, {0, 3.5f, 0}, {0, 0, 3.5f}, 1},
      {"beside the box", {1.2f, 0.5f, -1}, {1.2f, 0.5f, 2}, {2, 0.5f, 0.5f}, 1},
      {"touching a face", {1, 0.2f, 0.2f}, {2, 0.5f, 0.5f}, {1, 0.8f, 0.2f}, 0},
  };
  for (Case const& c : cases) EXPECT_EQ(kUnit.TriangleIntersection(c.a, c.b, c.c), c.result) << c.what;
}

// 1 separated, 0 overlapping, −1 too close to call, over the 13 axes.
int ReferenceTriangle(KXBox const& box, KXPoint3 const& p1, KXPoint3 const& p2, KXPoint3 const& p3) {
  double c[3] = {(box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0, (box.min.z + box.max.z) / 2.0};
  double h[3] = {(box.max.x - box.min.x) / 2.0, (box.max.y - box.min.y) / 2.0, (box.max.z - box.min.z) / 2.0};
  double v[3][3] = {{p1.x - c[0], p1.y - c[1], p1.z - c[2]},
                    {p2.x - c[0], p2.y - c[1], p2.z - c[2]},
                    {p3.x - c[0], p3.y - c[1], p3.z - c[2]}};
  double e[3][3];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) e[i][k] = v[(i + 1) % 3][k] - v[i][k];
  auto cross = [](double const* a, double const* b, double* r) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
  };
  double axes[13][3];
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    axes[n][0] = i == 0, axes[n][1] = i == 1, axes[n][2] = i == 2;
    ++n;
  }
  cross(e[0], e[1], axes[n++]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double unit[3] = {double(j == 0), double(j == 1), double(j == 2)};
      cross(unit, e[i], axes[n++]);
    }
  bool close = false;
  for (auto const& a : axes) {
    double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (len < 1e-6) continue;
    double lo = 1e300, hi = -1e300;
    for (auto const& p : v) {
      double d = (p[0] * a[0] + p[1] * a[1] + p[2] * a[2]) / len;
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    double r = (h[0] * std::fabs(a[0]) + h[1] * std::fabs(a[1]) + h[2] * std::fabs(a[2])) / len;
    if (lo > r + 1e-3 || hi < -r - 1e-3) return 1;
    if (lo > r - 1e-3 || hi < -r + 1e-3) close = true;
  }
  return close ? -1 : 0;
}

TEST(KXBoxTest, RandomTrianglesAgreeWithAReference) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  int counts[2] = {0, 0};
  for (int i = 0; i < 10000; ++i) {
    KXPoint3 lo(u(rng), u(rng), u(rng));
    KXBox box(lo, lo + KXVector3(0.1f + std::fabs(u(rng)), 0.1f + std::fabs(u(rng)), 0.1f + std::fabs(u(rng))));
    KXPoint3 centre = lo + KXVector3(1.5f * u(rng), 1.5f * u(rng), 1.5f * u(rng));
    KXPoint3 a = centre + KXVector3(u(rng), u(rng), u(rng)), b = centre + KXVector3(u(rng), u(rng), u(rng)),
             c = centre + KXVector3(u(rng), u(rng), u(rng));
    int expected = ReferenceTriangle(box, a, b, c);
    if (expected < 0) continue;
    ASSERT_EQ(box.TriangleIntersection(a, b, c), expected) << i;
    ++counts[expected];
  }
  EXPECT_GT(counts[0], 500) << counts[1];
  EXPECT_GT(counts[1], 500) << counts[0];
}

TEST(KXBoxTest, PlaneBoxOverlap) {
  float const half[3] = {1, 1, 1};
  float const up[3] = {0, 0, 1};
  EXPECT_EQ(planeBoxOverlap(up, 0, half), 1);
  EXPECT_EQ(planeBoxOverlap(up, -1, half), 1);  // touching the top face
  EXPECT_EQ(planeBoxOverlap(up, -1.01f, half), 0);
  EXPECT_EQ(planeBoxOverlap(up, 1.01f, half), 0);
  float const diagonal[3] = {1, 1, 1};
  EXPECT_EQ(planeBoxOverlap(diagonal, -2.9f, half), 1);
  EXPECT_EQ(planeBoxOverlap(diagonal, -3.1f, half), 0);
}

TEST(KXSphereTest, UnionCases) {
  KXSphere s;
  s += KXSphere(2, KXPoint3(1, 1, 1));
  EXPECT_EQ(s.radius, 2);
  EXPECT_EQ(s.centre, KXPoint3(1, 1, 1));
  s += KXSphere();  // an empty other changes nothing
  EXPECT_EQ(s.radius, 2);

  KXSphere a(1, KXPoint3(0, 0, 0));
  a += KXSphere(1, KXPoint3(4, 0, 0));
  EXPECT_FLOAT_EQ(a.radius, 3);
  EXPECT_EQ(a.centre, KXPoint3(2, 0, 0));

  KXSphere same(1, KXPoint3(3, 3, 3));
  same += KXSphere(5, KXPoint3(3, 3, 3));
  EXPECT_EQ(same.radius, 5);
  KXSphere big(10, KXPoint3(0, 0, 0));
  big += KXSphere(1, KXPoint3(2, 0, 0));  // already inside
  EXPECT_EQ(big.radius, 10);
  EXPECT_EQ(big.centre, KXPoint3(0, 0, 0));
  KXSphere small(1, KXPoint3(2, 0, 0));
  small += KXSphere(10, KXPoint3(0, 0, 0));  // swallowed by the other
  EXPECT_EQ(small.radius, 10);
  EXPECT_EQ(small.centre, KXPoint3(0, 0, 0));
}

TEST(KXSphereTest, RayCases) {
  KXSphere const s(1, KXPoint3(0, 0, 0));
  struct Case {
    char const* what;
    KXSphere sphere;
    KXPoint3 origin;
    KXVector3 direction;
    int result;
    float distance;
  } const cases[] = {
      {"hit in front", s, {-5, 0, 0}, {1, 0, 0}, 0, 4},
      {"direction length 2", s, {-5, 0, 0}, {2, 0, 0}, 0, 2},
      {"origin inside", s, {0.5f, 0, 0}, {1, 0, 0}, 0, 0},
      {"behind", s, {5, 0, 0}, {1, 0, 0}, 1, 0},
      {"passes beside", s, {-5, 2, 0}, {1, 0, 0}, 1, 0},
      {"zero direction", s, {-5, 0, 0}, {0, 0, 0}, 1, 0},
      {"empty sphere", KXSphere(), {-5, 0, 0}, {1, 0, 0}, 1, 0},
  };
  for (Case const& c : cases) {
    float d = -7;
    EXPECT_EQ(c.sphere.Intersect(c.origin, c.direction, d), c.result) << c.what;
    EXPECT_FLOAT_EQ(d, c.result == 0 ? c.distance : -7) << c.what;
  }
}

}  // namespace
