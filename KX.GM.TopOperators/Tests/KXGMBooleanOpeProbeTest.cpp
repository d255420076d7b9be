// The solid boolean through kxprobe gm-bool3d, checked with shapely and
// numpy: every result solid closed and consistently oriented (each directed
// edge run back by another loop), and its volume the exact one (per z slab,
// the cross-section's area times the slab's height).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KXPythonOracle.h"
#include "KXTestKit.h"

namespace {
namespace bool3d_probe {

std::string const kOracle = std::string(KX_TEST_DATA) + "/bool3d_oracle.py";

std::string Prism(double z0, double z1, std::vector<double> const& xy) {
  std::string s = "prism " + KXTest::OracleText(z0) + " " + KXTest::OracleText(z1) + "\n";
  std::string ring;
  for (double v : xy) ring += (ring.empty() ? "" : " ") + KXTest::OracleText(v);
  return s + ring + "\n";
}

std::string Box(double x0, double y0, double x1, double y1, double z0, double z1) {
  return Prism(z0, z1, {x0, y0, x1, y0, x1, y1, x0, y1});
}

struct Case {
  std::string name;
  std::string op;
  std::string run2d;  // "" for the default
  std::string prisms;
  int solids;
};

void Check(Case const& c) {
  SCOPED_TRACE(c.name + " (" + c.op + ")");
  std::vector<std::string> args = {"gm-bool3d", c.op};
  if (!c.run2d.empty()) {
    args.push_back("--run2d");
    args.push_back(c.run2d);
  }
  KXTest::RunResult r = KXTest::Probe(args, c.prisms);
  ASSERT_EQ(r.status, 0) << r.err;
  // Operands handed out unchanged keep their own volumes.
  std::string const expected = c.solids > 1 && (c.name.find("nested") != std::string::npos ||
                                                c.name.find("disjoint") != std::string::npos)
                                   ? "each"
                                   : c.op;
  KXTest::RunResult o = KXTest::Run({"/usr/bin/python3", kOracle}, expected + "\n" + c.prisms + "---\n" + r.out);
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<double> v = KXTest::Words(o.out);
  ASSERT_EQ(v.size(), 4u) << o.out;
  EXPECT_NEAR(v[1], v[0], 1e-9 * (1 + v[0])) << "volume\n" << r.out;
  EXPECT_EQ(v[2], 0) << "directed edges not run back\n" << r.out;
  EXPECT_EQ(v[3], c.solids) << r.out;
}

TEST(KXGMBooleanOpeProbeTest, ExtrusionsAgreeWithShapely) {
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3-shapely");
  std::string const room = Box(0, 0, 4200, 200, 0, 2500) + Box(4000, 0, 4200, 3200, 0, 2500) +
                           Box(0, 3000, 4200, 3200, 0, 2500) + Box(0, 0, 200, 3200, 0, 2500);
  std::vector<Case> const cases = {
      {"L corner", "union", "", Box(0, 0, 1000, 200, 0, 2500) + Box(0, 0, 200, 1000, 0, 2500), 1},
      {"room of four walls", "union", "", room, 1},
      {"T of walls", "union", "", Box(0, 0, 4000, 200, 0, 2500) + Box(1900, 200, 2100, 3000, 0, 2500), 1},
      {"crossing walls", "union", "", Box(0, 1000, 4000, 1200, 0, 2500) + Box(1900, 0, 2100, 3000, 0, 2500), 1},
      {"a full-height cut", "diff", "", Box(0, 0, 4000, 200, 0, 2500) + Box(1000, -100, 1900, 300, 0, 2500), 2},
      {"intersection of walls", "inter", "", Box(0, 0, 4000, 200, 0, 2500) + Box(1900, -500, 2100, 3000, 0, 2500),
       1},
      {"disjoint walls", "union", "", Box(0, 0, 1000, 200, 0, 2500) + Box(3000, 0, 4000, 200, 0, 2500), 2},
      {"disjoint difference", "diff", "", Box(0, 0, 1000, 200, 0, 2500) + Box(3000, 0, 4000, 200, 0, 2500), 1},
      {"nested, intersection", "inter", "0", Box(0, 0, 1000, 1000, 0, 1000) + Box(200, 200, 800, 800, 200, 800), 1},
      {"nested, union", "union", "0", Box(0, 0, 1000, 1000, 0, 1000) + Box(200, 200, 800, 800, 200, 800), 2},
      {"solid inside the tool, difference", "diff", "0",
       Box(200, 200, 800, 800, 200, 800) + Box(0, 0, 1000, 1000, 0, 1000), 0},
      {"disjoint tools with three inputs", "union", "",
       Box(0, 0, 1000, 200, 0, 2500) + Box(3000, 0, 4000, 200, 0, 1000) + Box(6000, 0, 7000, 200, 0, 500), 3},
  };
  for (Case const& c : cases) Check(c);
}

TEST(KXGMBooleanOpeProbeTest, CrossingSolidsAgreeWithShapely) {
  // Faces of the two operands cross: the 3D pipeline cuts them along their
  // intersection and builds the result.
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3-shapely");
  std::string const wall = Box(0, 0, 4000, 200, 0, 2500);
  // The room's walls as one prism around its floor.
  std::string const room = Prism(0, 2500, {0, 0, 4200, 0, 4200, 3200, 0, 3200}) + "200 200 4000 200 4000 3000 200 3000\n";
  std::string const l = Box(0, 0, 1000, 200, 0, 2500) + Box(0, 0, 200, 1000, 0, 2500);
  std::vector<Case> const cases = {
      {"L corner through the pipeline", "union", "0", l, 1},
      {"L corner by sections", "union", "1", l, 1},
      {"window", "diff", "", wall + Box(1000, -100, 1900, 300, 900, 2100), 1},
      {"door from below the floor", "diff", "", wall + Box(1000, -100, 1900, 300, -100, 2100), 1},
      {"door from the floor", "diff", "", wall + Box(1000, -100, 1900, 300, 0, 2100), 1},
      {"three windows", "diff", "",
       wall + Box(300, -100, 800, 300, 900, 2100) + Box(1500, -100, 2000, 300, 900, 2100) +
           Box(2800, -100, 3500, 300, 900, 2100),
       1},
      {"overlapping openings", "diff", "",
       wall + Box(1000, -100, 1900, 300, 900, 2100) + Box(1500, -100, 2500, 300, 0, 1500), 1},
      {"a niche", "diff", "", wall + Box(1000, -100, 1900, 100, 900, 2100), 1},
      {"window in a room", "diff", "", room + Box(1000, -100, 1900, 300, 900, 2100), 1},
      {"section of a wall", "inter", "", wall + Box(-500, -500, 4500, 700, 1000, 1200), 1},
      {"section of a room", "inter", "", room + Box(-500, -500, 4500, 3700, 1000, 1200), 1},
      {"section of four walls given one by one", "inter", "",
       Box(0, 0, 4200, 200, 0, 2500) + Box(4000, 0, 4200, 3200, 0, 2500) + Box(0, 3000, 4200, 3200, 0, 2500) +
           Box(0, 0, 200, 3200, 0, 2500) + Box(-500, -500, 4500, 3700, 1000, 1200),
       1},
      {"T of walls of different heights", "union", "",
       Box(0, 0, 4000, 200, 0, 2500) + Box(1900, 200, 2100, 3000, 0, 3000), 1},
      {"crossing walls of different heights", "union", "",
       Box(0, 1000, 4000, 1200, 0, 2500) + Box(1900, 0, 2100, 3000, 0, 3000), 1},
      {"boxes crossing at a corner, union", "union", "",
       Box(0, 0, 100, 100, 0, 100) + Box(50, 50, 150, 150, 50, 150), 1},
      {"boxes crossing at a corner, intersection", "inter", "",
       Box(0, 0, 100, 100, 0, 100) + Box(50, 50, 150, 150, 50, 150), 1},
      {"boxes crossing at a corner, difference", "diff", "",
       Box(0, 0, 100, 100, 0, 100) + Box(50, 50, 150, 150, 50, 150), 1},
      // The tools are united first; away from the solid, their union is
      // handed out beside it, not the tools that overlap.
      {"tools overlapping one another, away from the solid", "union", "",
       Box(30, 70, 90, 120, 30, 70) + Box(70, 10, 130, 30, 40, 60) + Box(70, 10, 80, 40, 0, 50), 2},
      {"box across the corner of a slab's hole", "diff", "",
       Prism(0, 20, {0, 0, 100, 0, 100, 100, 0, 100}) + "40 40 60 40 60 60 40 60\n" + Box(50, 50, 70, 70, -10, 30),
       1},
      // The slab's top keeps an island inside the ring's hole: the island's
      // loop is a face of its own, not a hole of the slab's face.
      {"ring cut out of a slab", "diff", "",
       Box(0, 0, 1000, 1000, 0, 200) + Prism(-100, 300, {200, 200, 800, 200, 800, 800, 200, 800}) +
           "400 400 600 400 600 600 400 600\n",
       2},
  };
  for (Case const& c : cases) Check(c);
}

TEST(KXGMBooleanOpeProbeTest, NearDegenerateCasesAreRightOrFailCleanly) {
  // Coincident and nearly coincident faces: the right closed solid, or a
  // clean failure with a key and no result; never a wrong or open solid.
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3-shapely");
  std::string const wall = Box(0, 0, 4000, 200, 0, 2500);
  std::string const room = Box(0, 0, 4200, 200, 0, 2500) + Box(4000, 0, 4200, 3200, 0, 2500) +
                           Box(0, 3000, 4200, 3200, 0, 2500) + Box(0, 0, 200, 3200, 0, 2500);
  std::vector<Case> const cases = {
      {"room of four walls through the pipeline", "union", "0", room, 1},
      {"flush window", "diff", "", wall + Box(1000, 0, 1900, 200, 900, 2100), 1},
      {"window flush on one side", "diff", "", wall + Box(1000, 0, 1900, 300, 900, 2100), 1},
      {"touching boxes", "union", "0", Box(0, 0, 100, 100, 0, 100) + Box(100, 0, 200, 100, 0, 100), 1},
      {"touching boxes, shifted", "union", "", Box(0, 0, 100, 100, 0, 100) + Box(100, 50, 200, 150, 0, 120), 1},
      {"stacked boxes", "union", "", Box(0, 0, 100, 100, 0, 100) + Box(0, 0, 100, 100, 100, 200), 1},
      {"stacked boxes, shifted", "union", "", Box(0, 0, 100, 100, 0, 100) + Box(50, 50, 150, 150, 100, 200), 1},
      {"opening 0.05 proud of the wall", "diff", "", wall + Box(1000, -0.05, 1900, 200.05, 900, 2100), 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"gm-bool3d", c.op};
    if (!c.run2d.empty()) {
      args.push_back("--run2d");
      args.push_back(c.run2d);
    }
    KXTest::RunResult r = KXTest::Probe(args, c.prisms);
    if (r.status == 0) {
      Check(c);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err, "");
      EXPECT_EQ(r.out, "");
    }
  }
}

}  // namespace bool3d_probe
}  // namespace
