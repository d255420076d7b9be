// `kxprobe pick` against an outside reference: Python with numpy answers the
// same rays by its own ray–triangle test on the transformed triangles.
// Geometries on both sides of the 10-vertex switch, under scaled, rotated
// and moved references, some solid and seen from behind.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <sstream>

#include "KXTestKit.h"
#include "KXTransform3.h"

namespace {

std::string Text(float v) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A scene of geometries of 1 to 6 triangles (3 to 18 vertices) scattered in
// a cube of side 40, and rays aimed at points inside random triangles (from
// either side) or at empty space.
std::string Scene(unsigned seed, int geometries, int rays) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::string scene;
  std::vector<KXPoint3> targets;
  for (int g = 0; g < geometries; ++g) {
    KXTransform3 rotate, scale, move;
    KXTransform3::GetRotation(KXVector3(u(random), u(random), u(random) + 1.5f), 3 * u(random), rotate);
    KXTransform3::GetScaling(KXVector3(1.5f + u(random), 1.5f + u(random), 1.5f + u(random)), scale);
    KXTransform3::GetTranslation(KXVector3(20 * u(random), 20 * u(random), 20 * u(random)), move);
    KXTransform3 const t = scale * rotate * move;
    scene += "mesh";
    for (float m : t.m) scene += " " + Text(m);
    scene += "\nsolid " + std::to_string(g % 3 == 0) + "\n";
    int const triangles = 1 + g % 6;
    for (int k = 0; k < triangles; ++k) {
      KXPoint3 c[3];
      for (KXPoint3& p : c) p = KXPoint3(3 * u(random), 3 * u(random), 3 * u(random));
      scene += "tri";
      for (KXPoint3 const& p : c) scene += " " + Text(p.x) + " " + Text(p.y) + " " + Text(p.z);
      scene += "\n";
      // An inside point of the triangle, in the root's frame.
      float a = 0.15f + 0.3f * std::fabs(u(random)), b = 0.15f + 0.3f * std::fabs(u(random));
      KXPoint3 const inside = c[0] + (c[1] - c[0]) * a + (c[2] - c[0]) * b;
      targets.push_back(t * inside);
    }
  }
  for (int r = 0; r < rays; ++r) {
    KXPoint3 const origin(60 * u(random), 60 * u(random), 60 * u(random));
    KXPoint3 const target =
        r % 5 == 4 ? KXPoint3(200, 200, 200 + 10 * u(random)) : targets[static_cast<size_t>(random() % targets.size())];
    float const length = 0.5f + std::fabs(u(random));  // distances in units of a direction of this length
    KXVector3 const d = (target - origin) * (length / (target - origin).GetLength());
    scene += "ray " + Text(origin.x) + " " + Text(origin.y) + " " + Text(origin.z) + " " + Text(d.x) + " " + Text(d.y) +
             " " + Text(d.z) + "\n";
  }
  return scene;
}

TEST(KX3DPickTest, ProbeAgreesWithANumpyRayTest) {
  KX_REQUIRE_PROGRAM("python3", "python3");
  int hits = 0, misses = 0;
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::string const scene = Scene(seed, 24, 150);
    KXTest::RunResult ours = KXTest::Probe({"pick"}, scene);
    ASSERT_EQ(ours.status, 0) << ours.err;
    KXTest::RunResult theirs = KXTest::Run({"/usr/bin/python3", std::string(KX_TEST_DATA) + "/pick_oracle.py"}, scene);
    ASSERT_EQ(theirs.status, 0) << theirs.err << " (python3-numpy is in tools/packages.txt)";
    std::vector<std::string> a = Lines(ours.out), b = Lines(theirs.out);
    ASSERT_EQ(a.size(), 150u);
    ASSERT_EQ(b.size(), 150u);
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(i);
      std::istringstream ia(a[i]), ib(b[i]);
      std::string wa, wb;
      ia >> wa;
      ib >> wb;
      ASSERT_EQ(wa, wb) << a[i] << " / " << b[i];
      if (wa == "miss") {
        ++misses;
        continue;
      }
      int ca = -1, cb = -2;
      double da = 0, db = 0;
      ia >> ca >> da;
      ib >> cb >> db;
      EXPECT_EQ(ca, cb) << a[i] << " / " << b[i];
      EXPECT_NEAR(da, db, 1e-4 * std::max(1.0, db)) << a[i] << " / " << b[i];
      ++hits;
    }
  }
  EXPECT_GT(hits, 200);
  EXPECT_GT(misses, 60);
}

TEST(KX3DPickTest, ProbeRefusesMalformedScenes) {
  for (std::string const& bad : {std::string("tri 0 0 0 1 0 0 0 1 0\n"), std::string("mesh 1 0 0\n"),
                                 std::string("mesh 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nsolid x\n"),
                                 std::string("ray 0 0 0\n"), std::string("cube 1\n")}) {
    KXTest::RunResult r = KXTest::Probe({"pick"}, bad);
    EXPECT_NE(r.status, 0) << bad;
    EXPECT_NE(r.err.find("pick."), std::string::npos) << r.err;
  }
}

}  // namespace
