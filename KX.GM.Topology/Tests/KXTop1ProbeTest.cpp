// Faces and prisms built from random polygons, classified through kxprobe and
// compared with shapely; the prism's kernel XML read back by xmllint and by
// python's xml.etree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KXPythonOracle.h"
#include "KXTestKit.h"

namespace {

using KXTest::OracleRow;
using KXTest::OracleText;

constexpr double kPi = 3.14159265358979323846;
std::string const kOracle = std::string(KX_TEST_DATA) + "/shapely_oracle.py";

typedef std::vector<std::pair<double, double>> Ring;

// A star-shaped ring around (cx, cy), counter-clockwise.
Ring Star(std::mt19937_64& rng, double cx, double cy, int n, double rMin, double rMax) {
  std::uniform_real_distribution<double> radius(rMin, rMax), jitter(-0.3, 0.3);
  Ring ring;
  for (int i = 0; i < n; ++i) {
    double a = (i + 0.5 + jitter(rng)) * 2 * kPi / n;
    double r = radius(rng);
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

std::string RingText(Ring const& ring) {
  std::string s;
  for (auto const& p : ring) s += " " + OracleText(p.first) + " " + OracleText(p.second);
  return s;
}

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(KXTop1ProbeTest, FaceClassificationAndLoopSensesAgreeWithShapely) {
  std::mt19937_64 rng(48);
  std::uniform_real_distribution<double> coord(-11, 11), centre(-3, 3), unit(0, 1);
  std::uniform_int_distribution<int> outerCount(8, 40), holeCount(0, 3), holeSides(4, 8);
  struct Face {
    std::vector<Ring> loops;
    std::vector<std::pair<double, double>> points;
    size_t randomCount = 0;
    size_t firstCcw = 0, firstInside = 0;
  };
  std::vector<Face> faces(16);
  std::vector<OracleRow> ccwCases, faceCases;
  for (Face& face : faces) {
    std::vector<Ring>& loops = face.loops;
    loops.push_back(Star(rng, 0, 0, outerCount(rng), 6, 10));
    std::vector<std::pair<double, double>> centres;
    for (int h = holeCount(rng), tries = 0; int(centres.size()) < h && tries < 100; ++tries) {
      double x = centre(rng), y = centre(rng);
      bool apart = true;
      for (auto const& c : centres) apart &= std::hypot(c.first - x, c.second - y) > 2.4;
      if (!apart) continue;
      centres.push_back({x, y});
      Ring hole = Star(rng, x, y, holeSides(rng), 0.4, 1.0);
      std::reverse(hole.begin(), hole.end());
      loops.push_back(hole);
    }
    // Some loops turn the wrong way: the checks must say which.
    for (Ring& loop : loops)
      if (unit(rng) < 0.2) std::reverse(loop.begin(), loop.end());
    face.firstCcw = ccwCases.size();
    for (Ring const& loop : loops) {
      OracleRow row;
      for (auto const& p : loop) {
        row.push_back(p.first);
        row.push_back(p.second);
      }
      ccwCases.push_back(row);
    }
    // Random points, then every vertex and every edge's middle.
    for (int k = 0; k < 60; ++k) face.points.push_back({coord(rng), coord(rng)});
    face.randomCount = face.points.size();
    for (Ring const& loop : loops) {
      for (size_t i = 0; i < loop.size(); ++i) {
        auto const& a = loop[i];
        auto const& b = loop[(i + 1) % loop.size()];
        face.points.push_back(a);
        face.points.push_back({(a.first + b.first) / 2, (a.second + b.second) / 2});
      }
    }
    face.firstInside = faceCases.size();
    for (size_t k = 0; k < face.randomCount; ++k) {
      OracleRow row{double(loops.size())};
      for (Ring const& loop : loops) {
        row.push_back(double(loop.size()));
        for (auto const& p : loop) {
          row.push_back(p.first);
          row.push_back(p.second);
        }
      }
      row.insert(row.end(), {face.points[k].first, face.points[k].second, 0.05});
      faceCases.push_back(row);
    }
  }
  std::vector<OracleRow> ccw = KXTest::RunOracle(kOracle, "ccw", ccwCases, 1);
  std::vector<OracleRow> inside = KXTest::RunOracle(kOracle, "face", faceCases, 2);
  ASSERT_EQ(ccw.size(), ccwCases.size());
  ASSERT_EQ(inside.size(), faceCases.size());

  int compared = 0, boundary = 0;
  for (size_t f = 0; f < faces.size(); ++f) {
    Face const& face = faces[f];
    std::string input;
    for (Ring const& loop : face.loops) input += "loop" + RingText(loop) + "\n";
    for (auto const& p : face.points) input += "pt " + OracleText(p.first) + " " + OracleText(p.second) + "\n";
    KXTest::RunResult r = KXTest::Probe({"kernel-face", "0.01"}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    size_t const n = face.loops.size();
    ASSERT_EQ(lines.size(), n + 1 + face.points.size()) << r.out;
    std::string keys;
    for (size_t l = 0; l < n; ++l) {
      int const sense = ccw[face.firstCcw + l][0] > 0 ? 1 : -1;
      EXPECT_EQ(lines[l], "loop " + std::to_string(l) + " orient " + std::to_string(sense) + " closed 1")
          << "face " << f;
      if (l == 0 && sense != 1) keys += " IsValid.ExternalWireInverted";
      if (l > 0 && sense != -1) keys += " IsValid.InternalWireInverted";
    }
    EXPECT_EQ(lines[n], keys.empty() ? "valid 0" : "valid 1" + keys) << "face " << f;
    for (size_t k = 0; k < face.points.size(); ++k) {
      std::string const& answer = lines[n + 1 + k];
      if (k >= face.randomCount) {
        EXPECT_EQ(answer.substr(0, 2), "0 ") << "face " << f << " boundary point " << k;
        ++boundary;
      } else if (inside[face.firstInside + k][1] == 0) {
        EXPECT_EQ(answer, inside[face.firstInside + k][0] > 0 ? "1" : "-1")
            << "face " << f << " point " << face.points[k].first << "," << face.points[k].second;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 800);
  EXPECT_GT(boundary, 500);
}

TEST(KXTop1ProbeTest, PrismContainmentAgreesWithShapely) {
  std::mt19937_64 rng(4806);
  std::uniform_real_distribution<double> low(-2, 0), height(1, 4), unit(0, 1);
  std::uniform_int_distribution<int> sides(3, 20);
  struct Prism {
    std::string input;
    double z0, z1;
    std::vector<std::vector<double>> points;
  };
  std::vector<Prism> prisms;
  std::vector<OracleRow> cases;
  for (int s = 0; s < 10; ++s) {
    Ring base = Star(rng, 0, 0, sides(rng), 2, 5);
    Prism prism;
    prism.z0 = low(rng);
    prism.z1 = prism.z0 + height(rng);
    prism.input = "base" + RingText(base) + "\nz " + OracleText(prism.z0) + " " + OracleText(prism.z1) + "\n";
    for (int k = 0; k < 40; ++k) {
      std::vector<double> p{-6 + 12 * unit(rng), -6 + 12 * unit(rng),
                            prism.z0 - 1 + (prism.z1 - prism.z0 + 2) * unit(rng)};
      prism.points.push_back(p);
      prism.input += "pt " + OracleText(p[0]) + " " + OracleText(p[1]) + " " + OracleText(p[2]) + "\n";
      OracleRow row{double(base.size())};
      for (auto const& q : base) {
        row.push_back(q.first);
        row.push_back(q.second);
      }
      // The surfaces snap a point closer than 0.1 onto themselves: points
      // that near the boundary are left out.
      row.insert(row.end(), {prism.z0, prism.z1, p[0], p[1], p[2], 0.12});
      cases.push_back(row);
    }
    prisms.push_back(prism);
  }
  std::vector<OracleRow> expected = KXTest::RunOracle(kOracle, "prism", cases, 2);
  ASSERT_EQ(expected.size(), cases.size());
  int compared = 0;
  size_t row = 0;
  for (size_t s = 0; s < prisms.size(); ++s) {
    Prism const& prism = prisms[s];
    // A tolerance far below the band: a ray grazing an edge within the
    // tolerance counts on both faces that meet there.
    KXTest::RunResult r = KXTest::Probe({"kernel-prism", "1e-7"}, prism.input);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4 + prism.points.size()) << r.out;
    EXPECT_EQ(lines[0], "closed 1");
    EXPECT_EQ(lines[1], "zext 1 " + OracleText(prism.z0) + " " + OracleText(prism.z1));
    EXPECT_EQ(lines[3], "valid 0");
    for (size_t k = 0; k < prism.points.size(); ++k, ++row) {
      if (expected[row][1] != 0) continue;
      std::vector<double> const& p = prism.points[k];
      EXPECT_EQ(lines[4 + k], expected[row][0] > 0 ? "1" : "-1")
          << "prism " << s << " point " << p[0] << "," << p[1] << "," << p[2];
      ++compared;
    }
  }
  EXPECT_GT(compared, 250);

  // Points on the boundary: a face's inside, a vertical edge, a top edge.
  KXTest::RunResult r = KXTest::Probe(
      {"kernel-prism", "0.01"}, "base 0 0 2 0 2 2 0 2\nz 0 3\npt 1 1 3\npt 2 2 1.5\npt 1 0 0\npt 1 1 1.5\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "box -1e-05 -1e-05 -1e-05 2.00001 2.00001 3.00001");
  EXPECT_EQ(lines[4], "0 Face");
  EXPECT_EQ(lines[5], "0 Edge");
  EXPECT_EQ(lines[6], "0 Edge");
  EXPECT_EQ(lines[7], "1");
}

// Reads the kernel XML of a prism back: every reference resolves, borders are
// of the next lower kind with sensible orientations, each edge lies in two
// wires, the Euler characteristic is 2 and the type names decode.
char const kXmlCheck[] = R"PY(
import re, sys
import xml.etree.ElementTree as ET
root = ET.fromstring(sys.stdin.read())
geometry = {e.get("ID"): e for e in root.find("GMGeometry")}
items = {e.get("ID"): e for e in root.find("GMTopology")}
below = {"GM_So": "GM_Sh", "GM_Sh": "GM_Fa", "GM_Fa": "GM_Wi", "GM_Wi": "GM_Ed", "GM_Ed": "GM_Vx"}
uses = {}
def fail(text):
    print(text)
    sys.exit(1)
for id, item in items.items():
    bords = item.find("Bords")
    if item.tag == "GM_Vx":
        if bords is not None: fail("a vertex with borders")
    else:
        for b in bords:
            if b.tag != below[item.tag]: fail("%s %s has a %s border" % (item.tag, id, b.tag))
            if items.get(b.get("ID")) is None or items[b.get("ID")].tag != b.tag: fail("unresolved " + b.get("ID"))
            orient = int(b.get("Orient"))
            if (orient != 0) if item.tag == "GM_Ed" else (orient not in (1, -1)): fail("orientation %d" % orient)
            if item.tag == "GM_Wi": uses[b.get("ID")] = uses.get(b.get("ID"), 0) + 1
    for reps in item.findall("GeomReps") + item.findall("GeomSupp"):
        refs = [r.get("ID") for r in reps] if reps.tag == "GeomReps" else [reps.get("SuppID")]
        for ref in refs:
            if ref not in geometry: fail("unresolved geometry " + ref)
counts = {}
for item in items.values(): counts[item.tag] = counts.get(item.tag, 0) + 1
if any(n != 2 for n in uses.values()) or len(uses) != counts["GM_Ed"]: fail("an edge not in exactly two wires")
if counts["GM_Vx"] - counts["GM_Ed"] + counts["GM_Fa"] != 2: fail("Euler characteristic")
decode = lambda name: re.sub("_x([0-9A-F]{4})_", lambda m: chr(int(m.group(1), 16)), name)
for item in items.values():
    types = item.find("S_Types")
    if types is None: fail("no types on " + item.tag)
    names = sorted(decode(n) for n in types.keys())
    if names != sorted(["Wall", "Living room", "2nd:floor"]): fail("types %s" % names)
print("ok")
)PY";

TEST(KXTop1ProbeTest, PrismXmlReadsBack) {
  std::string const input = "base 0 0 3 0 3 1 1 2 0 1\nz 0 2.5\ntype Wall\ntype Living room\ntype 2nd:floor\n";
  KXTest::RunResult r = KXTest::Probe({"kernel-prism-xml"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  KXTest::TempDir dir;
  std::string const path = dir.File("prism.xml");
  KXTest::WriteFile(path, r.out);
  KXTest::RunResult lint = KXTest::Run({"/usr/bin/xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << "xmllint (libxml2-utils): " << lint.err;
  KXTest::RunResult check = KXTest::Run({"/usr/bin/python3", "-c", kXmlCheck}, r.out);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "ok\n") << check.err;
}

}  // namespace
