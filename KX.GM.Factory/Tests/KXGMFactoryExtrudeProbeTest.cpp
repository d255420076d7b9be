// Face extrusion through kxprobe gm-extrude, checked against shapely and
// numpy: closed and consistently oriented solids with the polygon's volume.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "KXPythonOracle.h"
#include "KXTestKit.h"

namespace {

std::string const kOracle = std::string(KX_TEST_DATA) + "/extrude_oracle.py";

std::string Ring(std::vector<double> const& xy) {
  std::string s;
  for (double v : xy) s += (s.empty() ? "" : " ") + KXTest::OracleText(v);
  return s + "\n";
}

TEST(KXGMFactoryExtrudeProbeTest, SolidsAgreeWithShapely) {
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3");
  std::mt19937_64 rng(52);
  std::uniform_real_distribution<double> radius(2, 9);
  std::vector<double> random;
  for (int i = 0; i < 40; ++i) {
    double const a = (i + 0.5) * 2 * M_PI / 40, r = radius(rng);
    random.push_back(r * std::cos(a));
    random.push_back(r * std::sin(a));
  }
  std::vector<double> star;
  for (int i = 0; i < 10; ++i) {
    double const a = i * M_PI / 5, r = i % 2 ? 1.5 : 4;
    star.push_back(r * std::cos(a));
    star.push_back(r * std::sin(a));
  }
  struct Case {
    char const* name;
    std::string polygon;
    double height;
  };
  std::vector<Case> const cases = {
      {"wall", Ring({0, 0, 6, 0, 6, 0.2, 0, 0.2}), 2.5},
      {"L, clockwise", Ring({0, 0, 0, 5, 1, 5, 1, 1, 4, 1, 4, 0}), 3},
      {"concave star", Ring(star), 1.25},
      {"two holes", Ring({0, 0, 10, 0, 10, 6, 0, 6}) + Ring({1, 1, 3, 1, 3, 4, 1, 4}) + Ring({6, 2, 8, 2, 7, 5}), 2},
      {"random 40 points", Ring(random), 7.5},
      {"slab", Ring({-3, -2, 5, -2, 5, 4, -3, 4}), 0.5},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const polygon = "# " + std::string(c.name) + "\npolygon\n" + c.polygon;
    KXTest::RunResult r = KXTest::Probe({"gm-extrude", KXTest::OracleText(c.height), "--bottom"}, polygon);
    ASSERT_EQ(r.status, 0) << r.err;
    KXTest::RunResult o = KXTest::Run({"/usr/bin/python3", kOracle},
                                      KXTest::OracleText(c.height) + "\n" + polygon + "---\n" + r.out);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<double> v = KXTest::Words(o.out);
    ASSERT_EQ(v.size(), 10u) << o.out;
    EXPECT_NEAR(v[0], v[1], 1e-9 * std::fabs(v[1])) << "volume";
    EXPECT_EQ(v[2], v[3]) << "faces";
    EXPECT_EQ(v[4], 0) << "directed edges not matched by their reverse";
    EXPECT_EQ(v[5], 0) << "vertices off z = 0 and z = h";
    EXPECT_EQ(v[6], v[8]) << "bottom loops facing down";
    EXPECT_EQ(v[7], v[9]) << "top loops facing up";
    EXPECT_EQ(v[8], 1);
    EXPECT_EQ(v[9], 1);
    // The footprint's types.
    EXPECT_NE(r.out.find("Bottom,Horizontal\n"), std::string::npos);
    EXPECT_NE(r.out.find("Horizontal,Top\n"), std::string::npos);
  }
}

TEST(KXGMFactoryExtrudeProbeTest, RefusedHeightsAndInput) {
  std::string const square = "polygon\n0 0 1 0 1 1 0 1\n";
  for (char const* h : {"0", "-1", "0.99e-5"}) {
    KXTest::RunResult r = KXTest::Probe({"gm-extrude", h}, square);
    EXPECT_EQ(r.status, 1) << h;
    EXPECT_EQ(r.err, "CreateSolid_ExtrudeFace.InvalidInput\n") << h;
  }
  EXPECT_EQ(KXTest::Probe({"gm-extrude", "1e-5"}, square).status, 0);
  KXTest::RunResult r = KXTest::Probe({"gm-extrude", "1"}, "polygon\n0 0 1 0 1 1 0 1 0 0\n");
  EXPECT_EQ(r.status, 1);  // a repeated first point is a point closer than 0.01
  EXPECT_EQ(r.err, "kxprobe.NoFace\n");
  r = KXTest::Probe({"gm-extrude", "1"}, "polygon\n0 0 1 0\n");
  EXPECT_EQ(r.err, "kxprobe.BadPolygon\n");
  r = KXTest::Probe({"gm-extrude", "1"}, "polygon\n0 0 1 0 1 1\npolygon\n0 0 1 0 1 1\n");
  EXPECT_EQ(r.err, "gm-extrude.OnePolygon\n");
  // Without --bottom the faces carry no types.
  r = KXTest::Probe({"gm-extrude", "1"}, square);
  EXPECT_EQ(r.out.find("Bottom"), std::string::npos);
  EXPECT_NE(r.out.find("face 10 -\n"), std::string::npos) << r.out;
}

}  // namespace
