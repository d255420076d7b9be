// The face boolean through kxprobe gm-bool2d, checked against shapely:
// area, position (symmetric difference), faces and holes per face, loop
// orientation and validity.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "KXPythonOracle.h"
#include "KXTestKit.h"

namespace {
namespace bool2d_probe {

std::string const kOracle = std::string(KX_TEST_DATA) + "/bool2d_oracle.py";

std::string Ring(std::vector<double> const& xy) {
  std::string s;
  for (double v : xy) s += (s.empty() ? "" : " ") + KXTest::OracleText(v);
  return s + "\n";
}

std::string Box(double x0, double y0, double x1, double y1) {
  return "polygon\n" + Ring({x0, y0, x1, y0, x1, y1, x0, y1});
}

struct Case {
  std::string name;
  std::string op;
  bool overlap;
  std::string polygons;
};

/// Runs the probe and the oracle; checks everything the oracle measures.
void Check(Case const& c) {
  SCOPED_TRACE(c.name + " (" + c.op + ")");
  std::vector<std::string> args = {"gm-bool2d", c.op};
  if (c.overlap) args.push_back("--overlap");
  KXTest::RunResult r = KXTest::Probe(args, c.polygons);
  ASSERT_EQ(r.status, 0) << r.err;
  KXTest::RunResult o = KXTest::Run({"/usr/bin/python3", kOracle}, c.op + "\n" + c.polygons + "---\n" + r.out);
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> v;
  for (size_t start = 0, end; (end = o.out.find('\n', start)) != std::string::npos; start = end + 1)
    v.push_back(o.out.substr(start, end - start));
  ASSERT_EQ(v.size(), 10u) << o.out;
  double const area = std::stod(v[0]);
  EXPECT_NEAR(std::stod(v[1]), area, 1e-6 * (1 + area)) << "area\n" << r.out;
  EXPECT_LT(std::stod(v[2]), 1e-6 * (1 + area)) << "symmetric difference\n" << r.out;
  EXPECT_EQ(v[4], v[3]) << "faces\n" << r.out;
  EXPECT_EQ(v[6], v[5]) << "holes per face\n" << r.out;
  EXPECT_EQ(v[7], "0") << "outer loops not counter-clockwise\n" << r.out;
  EXPECT_EQ(v[8], "0") << "holes not clockwise\n" << r.out;
  EXPECT_EQ(v[9], "0") << "invalid faces\n" << r.out;
}

TEST(KXGMBoolean2DOpeProbeTest, FixedCasesAgreeWithShapely) {
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3-shapely");
  std::string rooms;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      double const x = i * 40, y = j * 30;
      rooms += Box(x, y, x + 42, y + 2) + Box(x, y, x + 2, y + 32);
    }
  rooms += Box(0, 150, 202, 152) + Box(200, 0, 202, 152);
  std::string pillars = Box(0, 0, 30, 20);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j) pillars += Box(3 + i * 5, 3 + j * 5, 4 + i * 5, 4 + j * 5);
  std::vector<Case> const cases = {
      {"two squares sharing a side", "union", false, Box(0, 0, 10, 10) + Box(10, 0, 20, 10)},
      {"overlapping squares", "union", false, Box(0, 0, 10, 10) + Box(5, 5, 15, 15)},
      {"overlapping squares", "inter", false, Box(0, 0, 10, 10) + Box(5, 5, 15, 15)},
      {"overlapping squares", "diff", false, Box(0, 0, 10, 10) + Box(5, 5, 15, 15)},
      {"inner hole", "diff", false, Box(0, 0, 10, 10) + Box(3, 3, 6, 6)},
      {"tool covering the face", "diff", false, Box(2, 2, 4, 4) + Box(0, 0, 10, 10)},
      {"identical squares", "union", false, Box(0, 0, 10, 10) + Box(0, 0, 10, 10)},
      {"identical squares", "inter", false, Box(0, 0, 10, 10) + Box(0, 0, 10, 10)},
      {"notch along a shared edge", "diff", false, Box(0, 0, 10, 10) + Box(3, 0, 6, 4)},
      {"notch along a shared edge", "union", false, Box(0, 0, 10, 10) + Box(3, -4, 6, 0)},
      {"squares touching at a corner", "union", false, Box(0, 0, 10, 10) + Box(10, 10, 20, 20)},
      {"T junction", "union", true, Box(0, 0, 20, 2) + Box(9, 2, 11, 12)},
      {"four walls closing a room", "union", true,
       Box(0, 0, 10, 1) + Box(9, 0, 10, 8) + Box(0, 7, 10, 8) + Box(0, 0, 1, 8)},
      {"5 x 5 grid of rooms", "union", true, rooms},
      {"slab minus pillars", "diff", false, pillars},
      {"hole touching the outer loop", "diff", false, Box(0, 0, 10, 10) + "polygon\n" + Ring({0, 5, 4, 3, 4, 7})},
      {"hole touching the outer loop at a vertex", "diff", false,
       Box(0, 0, 10, 10) + "polygon\n" + Ring({0, 0, 4, 2, 2, 4})},
      {"three nested loops", "diff", false,
       Box(0, 0, 30, 30) + "polygon\n" + Ring({5, 5, 25, 5, 25, 25, 5, 25}) + Ring({10, 10, 20, 10, 20, 20, 10, 20})},
      {"tool outside of a union", "union", false, Box(0, 0, 10, 10) + Box(20, 0, 30, 10)},
      {"tool outside of a difference", "diff", false, Box(0, 0, 10, 10) + Box(20, 0, 30, 10)},
  };
  for (Case const& c : cases) Check(c);
}

TEST(KXGMBoolean2DOpeProbeTest, RandomConvexPairsAgreeWithShapely) {
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3-shapely");
  std::mt19937_64 rng(54);
  std::uniform_real_distribution<double> unit(0, 1);
  auto convex = [&](double cx, double cy) {
    int const n = 3 + static_cast<int>(unit(rng) * 6);
    double const rx = 20 + 30 * unit(rng), ry = 20 + 30 * unit(rng);
    std::vector<double> xy;
    for (int i = 0; i < n; ++i) {
      double const a = (i + 0.2 + 0.6 * unit(rng)) * 2 * M_PI / n;
      xy.push_back(std::round(cx + rx * std::cos(a)));
      xy.push_back(std::round(cy + ry * std::sin(a)));
    }
    return "polygon\n" + Ring(xy);
  };
  char const* const ops[] = {"union", "inter", "diff"};
  for (int k = 0; k < 21; ++k) {
    std::string const a = convex(0, 0);
    // Drawn in sequence: the order of a call's arguments differs between compilers.
    double const cy = -10 + 20 * unit(rng);
    double const cx = 10 + 20 * unit(rng);
    std::string const b = convex(cx, cy);
    Check({"random pair " + std::to_string(k), ops[k % 3], false, a + b});
  }
}

}  // namespace bool2d_probe
}  // namespace
