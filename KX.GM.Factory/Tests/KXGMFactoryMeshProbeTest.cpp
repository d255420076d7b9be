// Meshes, face measures and .kxt documents of extruded polygons through
// kxprobe, checked with shapely, numpy and xml.etree: closed, consistently
// oriented meshes with the prism's volume and area (also after a .kxt round
// trip), the document's order, references, number forms and counts, and the
// area and centroid of faces.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KXPythonOracle.h"
#include "KXTestKit.h"

namespace {

std::string const kScript = std::string(KX_TEST_DATA) + "/mesh_oracle.py";
constexpr double kPi = 3.141592653589793;

// The oracle's answer lines by their first word.
std::map<std::string, std::vector<double>> Oracle(std::string const& mode, std::vector<std::string> const& parts) {
  std::string input;
  for (size_t i = 0; i < parts.size(); ++i) input += (i ? "\n---\n" : "") + parts[i];
  KXTest::RunResult r = KXTest::Run({"/usr/bin/python3", kScript, mode}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::vector<double>> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    out[key] = KXTest::Words(line, 1);
  }
  return out;
}

struct Case {
  std::string name;
  std::string polygon;
  double height;
};

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"wall", "polygon\n0 0 500 0 500 20 0 20\n", 250},
      {"L", "polygon\n0 0 6 0 6 2 2 2 2 6 0 6\n", 3},
      {"star", "polygon\n0 -10 3 -3 10 0 3 3 0 10 -3 3 -10 0 -3 -3\n", 4},
      {"two holes", "polygon\n0 0 20 0 20 10 0 10\n2 2 2 8 8 8 8 2\n12 2 12 8 18 5\n", 2.5},
      {"slab", "polygon\n-300 -200 400 -200 400 300 -300 300\n", 0.5},
  };
  // A seeded star-shaped polygon of 40 points.
  std::mt19937 rng(40);
  std::uniform_real_distribution<double> radius(50, 100);
  std::string text = "polygon\n";
  for (int i = 0; i < 40; ++i) {
    double const a = 2 * kPi * i / 40, r = radius(rng);
    text += KXTest::OracleText(r * std::cos(a)) + " " + KXTest::OracleText(r * std::sin(a)) + " ";
  }
  cases.push_back({"random 40 points", text + "\n", 7.25});
  return cases;
}

// relative: the tolerance of volume and area (a .kxt document holds
// single-precision numbers).
void ExpectClosedPrism(std::map<std::string, std::vector<double>> const& m, std::string const& name,
                       double relative = 1e-9) {
  ASSERT_EQ(m.count("volume"), 1u) << name;
  double const volume = m.at("volume")[1];
  EXPECT_NEAR(m.at("volume")[0], volume, relative * volume) << name << ": volume by signed tetrahedra";
  double const area = m.at("area")[1];
  EXPECT_NEAR(m.at("area")[0], area, relative * area) << name << ": total area";
  EXPECT_EQ(m.at("unmatched")[0], 0) << name << ": directed edges without their reverse";
  EXPECT_EQ(m.at("badnormals")[0], 0) << name << ": vertex normals against their triangles";
  EXPECT_GT(m.at("triangles")[0], 0) << name;
}

TEST(KXGMFactoryMeshProbeTest, ExtrudedMeshesAreClosedPrisms) {
  for (Case const& c : Cases()) {
    std::string const h = KXTest::OracleText(c.height);
    KXTest::RunResult r = KXTest::Probe({"gm-extrude-mesh", h}, c.polygon);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    ExpectClosedPrism(Oracle("mesh", {c.polygon, r.out, h}), c.name);
  }
}

TEST(KXGMFactoryMeshProbeTest, FaceAreaAndCentreAgainstShapely) {
  for (Case const& c : Cases()) {
    KXTest::RunResult r = KXTest::Probe({"gm-face-measures"}, c.polygon);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    auto const m = Oracle("measures", {c.polygon, r.out});
    ASSERT_EQ(m.count("centre"), 1u) << c.name;
    double const area = m.at("area")[1];
    EXPECT_NEAR(m.at("area")[0], area, 1e-9 * area) << c.name;
    std::vector<double> const& centre = m.at("centre");
    ASSERT_EQ(centre.size(), 6u);
    double const scale = std::sqrt(area);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], centre[3 + k], 1e-9 * scale) << c.name << " coordinate " << k;
  }
}

TEST(KXGMFactoryMeshProbeTest, KxtDocumentsReadBackToTheSameSolid) {
  for (Case const& c : Cases()) {
    std::string const h = KXTest::OracleText(c.height);
    KXTest::RunResult written = KXTest::Probe({"gm-kxt-write", h}, c.polygon);
    ASSERT_EQ(written.status, 0) << c.name << ": " << written.err;
    KXTest::RunResult counts = KXTest::Probe({"gm-kxt-read"}, written.out);
    ASSERT_EQ(counts.status, 0) << c.name << ": " << counts.err;
    auto const k = Oracle("kxt", {written.out, counts.out});
    ASSERT_EQ(k.count("root"), 1u) << c.name;
    EXPECT_EQ(k.at("root")[0], 1) << c.name << ": root Topology version 2";
    EXPECT_EQ(k.at("order")[0], 1) << c.name << ": topology deepest first, then surfaces, curves, points";
    EXPECT_EQ(k.at("references")[0], 1) << c.name << ": references to earlier elements";
    EXPECT_EQ(k.at("numbers")[0], 1) << c.name << ": exact decimals without exponent or trailing zeros";
    EXPECT_EQ(k.at("counts")[0], 1) << c.name << ": " << counts.out;
    EXPECT_EQ(k.at("geometry")[0], k.at("geometry")[1]) << c.name;

    KXTest::RunResult mesh = KXTest::Probe({"gm-kxt-mesh"}, written.out);
    ASSERT_EQ(mesh.status, 0) << c.name << ": " << mesh.err;
    // Points of one vertex lifted through different faces' single-precision
    // planes differ by a few 1e-5.
    ExpectClosedPrism(Oracle("mesh", {c.polygon, mesh.out, h, "1e-3"}), c.name + " after the round trip", 1e-5);
  }
  KXTest::RunResult none = KXTest::Probe({"gm-kxt-mesh"}, "<Topology version='2'><GM_Vx ID='1'/></Topology>");
  EXPECT_NE(none.status, 0);
  EXPECT_NE(none.err.find("kxprobe.NoSolid"), std::string::npos) << none.err;
}

}  // namespace
