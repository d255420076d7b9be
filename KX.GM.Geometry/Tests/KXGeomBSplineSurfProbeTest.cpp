// The B-spline surfaces through kxprobe, against scipy: the nets of the
// canonical forms and of an extrusion evaluated as tensor products of
// scipy's B-splines, the exact normals against scipy's partial derivatives,
// the approximation bands of the canonical shapes, the grid tessellation, and
// the XML the kernel writes for them (checked by xmllint and numpy's float32).

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KXPythonOracle.h"

namespace {

using Row = KXTest::OracleRow;
using KXTest::OracleText;

constexpr double kPi = 3.141592653589793;
std::string const kScript = std::string(KX_TEST_DATA) + "/scipy_oracle.py";

using KXTest::Words;

// What bsurf-eval prints: the creator's result, type, sizes, knots, net and
// one line per "at".
struct Surface {
  int created = -1, type = -1;
  std::vector<double> sizes, uKnots, vKnots, net;
  std::vector<std::vector<double>> at;

  int DegU() const { return static_cast<int>(sizes.at(0)); }
  int DegV() const { return static_cast<int>(sizes.at(1)); }
  int NU() const { return static_cast<int>(sizes.at(2)); }
  int NV() const { return static_cast<int>(sizes.at(3)); }
  // The scipy case of the net at (u, v).
  Row Case(double u, double v) const {
    Row row{double(DegU()), double(DegV()), double(uKnots.size())};
    row.insert(row.end(), uKnots.begin(), uKnots.end());
    row.push_back(double(vKnots.size()));
    row.insert(row.end(), vKnots.begin(), vKnots.end());
    row.push_back(NU());
    row.push_back(NV());
    row.insert(row.end(), net.begin(), net.end());
    row.push_back(u);
    row.push_back(v);
    return row;
  }
};

Surface Eval(std::string const& block, std::vector<std::pair<double, double>> const& at) {
  std::string input = block;
  for (auto const& [u, v] : at) input += "at " + OracleText(u) + " " + OracleText(v) + "\n";
  KXTest::RunResult r = KXTest::Probe({"bsurf-eval"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  Surface s;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::string const head = line.substr(0, line.find(' '));
    if (head == "create")
      s.created = static_cast<int>(Words(line, 1).at(0));
    else if (head == "type")
      s.type = static_cast<int>(Words(line, 1).at(0));
    else if (head == "sizes")
      s.sizes = Words(line, 1);
    else if (head == "uknots")
      s.uKnots = Words(line, 1);
    else if (head == "vknots")
      s.vKnots = Words(line, 1);
    else if (head == "net")
      s.net = Words(line, 1);
    else
      s.at.push_back(Words(line));
  }
  return s;
}

struct Shape {
  char const* what;
  std::string block;
  int type;
  double scale;           // the size of the shape, for the tolerances
  double normalDegrees;   // the analytic normal against scipy's
  // The distance measured for the approximation band, and its limits.
  double (*distance)(double const* p);
  double lo, hi;
};

double Hypot2(double x, double y) { return std::sqrt(x * x + y * y); }

std::vector<Shape> const& Shapes() {
  static std::vector<Shape> const shapes = {
      {"cylinder", "cylinder 1 2 3 0 0 1 1 0 0 2.5 -1 4\n", 231, 4, 2,
       // axis along X × Y... here X = z, Y = x, so the axis is y, through (1, 2, 3)
       [](double const* p) { return Hypot2(p[0] - 1, p[2] - 3); }, 2.5, 2.5 * 1.0032},
      {"cone", "cone 0 0 1 1 0 0 0 1 0 2 0.5 3\n", 232, 3, 2, nullptr, 0, 0},
      {"cone of negative height", "cone 0 0 0 1 0 0 0 1 0 2 1 -3\n", 232, 3, 2, nullptr, 0, 0},
      {"cone to an apex", "cone 0 0 0 0 1 0 -1 0 0 1.5 0 2\n", 232, 2, 2, nullptr, 0, 0},
      {"sphere", "sphere 1 -2 0.5 3\n", 331, 3, 2,
       [](double const* p) { return std::sqrt((p[0] - 1) * (p[0] - 1) + (p[1] + 2) * (p[1] + 2) + (p[2] - 0.5) * (p[2] - 0.5)); },
       3, 3 * 1.006},
      // The torus's analytic normal takes v for the angle about the axis.
      {"torus", "torus 0 0 0 1 0 0 0 1 0 4 1\n", 332, 4, 6,
       [](double const* p) { return Hypot2(Hypot2(p[0], p[1]) - 4, p[2]); }, 1 - 0.02, 1 + 0.02},
      {"extrusion", "elevation 0 0.5 1 1 2\nbspline\npoints 0 0 1 2 3 -1 4 1 5 0\nknots 0 0 0 0 0.5 1 1 1 1\n", 290,
       5, 0.5, nullptr, 0, 0},
  };
  return shapes;
}

TEST(KXGeomBSplineSurfProbeTest, NetsNormalsAndShapesAgreeWithScipy) {
  std::mt19937_64 rng(47);
  std::vector<Row> cases;
  std::vector<std::vector<double>> ours;
  std::vector<Shape const*> of;
  for (Shape const& shape : Shapes()) {
    Surface const probe = Eval(shape.block, {});
    ASSERT_EQ(probe.created, 0) << shape.what;
    ASSERT_EQ(probe.type, shape.type) << shape.what;
    ASSERT_EQ(probe.net.size(), static_cast<size_t>(3 * probe.NU() * probe.NV())) << shape.what;
    double const u0 = probe.uKnots.front(), u1 = probe.uKnots.back();
    double const v0 = probe.vKnots.front(), v1 = probe.vKnots.back();
    // Away from the ends, where the numerical normal would step outside.
    std::uniform_real_distribution<double> u(u0 + 1e-3, u1 - 1e-3), v(v0 + 1e-3, v1 - 1e-3);
    std::vector<std::pair<double, double>> at;
    for (int i = 0; i < 30; ++i) at.push_back({u(rng), v(rng)});
    Surface const s = Eval(shape.block, at);
    ASSERT_EQ(s.at.size(), at.size()) << shape.what;
    for (size_t i = 0; i < at.size(); ++i) {
      cases.push_back(s.Case(at[i].first, at[i].second));
      ours.push_back(s.at[i]);
      of.push_back(&shape);
    }
  }
  std::vector<Row> const expected = KXTest::RunOracle(kScript, "surface", cases, 6);
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    Shape const& shape = *of[i];
    std::vector<double> const& mine = ours[i];
    ASSERT_EQ(mine.size(), 6u);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(mine[j], expected[i][j], 1e-9 * shape.scale) << shape.what << " " << i;
    double dot = 0;
    for (int j = 0; j < 3; ++j) dot += mine[3 + j] * expected[i][3 + j];
    EXPECT_GT(dot, std::cos(shape.normalDegrees * kPi / 180)) << shape.what << " normal " << i;
    if (shape.distance) {
      double const d = shape.distance(expected[i].data());
      EXPECT_GE(d, shape.lo - 1e-9) << shape.what << " " << i;
      EXPECT_LE(d, shape.hi) << shape.what << " " << i;
    }
  }
}

TEST(KXGeomBSplineSurfProbeTest, GridVerticesLieOnTheNet) {
  std::vector<Row> cases;
  std::vector<std::vector<double>> ours;
  for (Shape const& shape : Shapes()) {
    Surface const s = Eval(shape.block, {});
    KXTest::RunResult r = KXTest::Probe({"bsurf-tessellate", "0.3", "0"}, shape.block);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    std::vector<double> const grid = Words(line, 1);
    ASSERT_EQ(grid.size(), 2u) << line;
    int const nu = static_cast<int>(grid[0]), nv = static_cast<int>(grid[1]);
    std::getline(lines, line);
    ASSERT_EQ(line, "vertices " + std::to_string((nu + 1) * (nv + 1))) << shape.what;
    double const du = (s.uKnots.back() - s.uKnots.front()) / nu, dv = (s.vKnots.back() - s.vKnots.front()) / nv;
    double u = s.uKnots.front();
    for (int i = 0; i <= nu; ++i, u += du) {
      double v = s.vKnots.front();
      for (int j = 0; j <= nv; ++j, v += dv) {
        std::getline(lines, line);
        ours.push_back(Words(line));
        cases.push_back(s.Case(i == nu ? s.uKnots.back() : u, j == nv ? s.vKnots.back() : v));
      }
    }
    std::getline(lines, line);
    std::vector<double> const fans = Words(line, 1);
    long sum = 0;
    for (std::string fan; std::getline(lines, fan);) {
      std::vector<double> const indices = Words(fan);
      sum += static_cast<long>(indices.size()) - 2;
      for (double k : indices) {
        ASSERT_GE(k, 0) << shape.what;
        ASSERT_LT(k, (nu + 1) * (nv + 1)) << shape.what;
      }
    }
    EXPECT_EQ(sum, 3L * 2 * nu * nv) << shape.what;
  }
  std::vector<Row> const expected = KXTest::RunOracle(kScript, "surface", cases, 6);
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(ours[i][j], expected[i][j], 1e-9 * 5) << i;
}

// The value of attribute name in the element text.
std::string Attribute(std::string const& xml, std::string const& name) {
  size_t const at = xml.find(" " + name + "=");
  if (at == std::string::npos) return "(missing)";
  size_t const start = at + name.size() + 3;
  return xml.substr(start, xml.find(xml[start - 1], start) - start);
}

TEST(KXGeomBSplineSurfProbeTest, XmlHoldsTheCanonicalValuesInOrder) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  KXTest::TempDir dir;
  KXTest::RunResult r = KXTest::Probe({"bsurf-xml"}, "torus 1.1 -2.7 0 1 0 0 0 1 0 3.3 0.7\n");
  ASSERT_EQ(r.status, 0) << r.err;
  size_t const element = r.out.find("<BS_Tor ");
  ASSERT_NE(element, std::string::npos) << r.out;
  // The attributes in their order.
  size_t last = element;
  for (char const* name : {"ID", "TypeBS", "PtO", "RadX", "RadY", "LD", "LU", "vX", "vY"}) {
    size_t const at = r.out.find(std::string(" ") + name + "=", element);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }
  EXPECT_EQ(Attribute(r.out, "TypeBS"), "332");
  KXTest::RunResult exact = KXTest::Run({"/usr/bin/python3", kScript}, "exact32\n1.1\n-2.7\n3.3\n0.7\n");
  ASSERT_EQ(exact.status, 0) << exact.err;
  std::istringstream words(exact.out);
  std::string x, y, ring, tube;
  words >> x >> y >> ring >> tube;
  EXPECT_EQ(Attribute(r.out, "PtO"), x + "," + y + ",0");
  EXPECT_EQ(Attribute(r.out, "RadX"), ring);
  EXPECT_EQ(Attribute(r.out, "RadY"), tube);
  EXPECT_EQ(Attribute(r.out, "vX"), "1,0,0");
  std::string const path = dir.File("torus.xml");
  KXTest::WriteFile(path, r.out);
  KXTest::RunResult lint = KXTest::Run({"xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << lint.err;

  // An extrusion writes its type alone.
  r = KXTest::Probe({"bsurf-xml"}, "elevation 0 0 1 0 1\nbspline\npoints 0 0 1 1\nknots 0 0 1 1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("<BS_Ext ID='1' TypeBS='290'></BS_Ext>"), std::string::npos) << r.out;
}

TEST(KXGeomBSplineSurfProbeTest, FaceTessellationAndBadInput) {
  // A half cylinder of radius 2 from two triangles in parameter space.
  std::string const block = "cylinder 0 0 0 1 0 0 0 1 0 2 0 3\n"
                            "uv 0 0\nuv 3.141592653589793 0\nuv 3.141592653589793 1\nuv 0 1\n"
                            "tri 0 1 2\ntri 0 3 2\n";
  KXTest::RunResult r = KXTest::Probe({"bsurf-face-tessellate", "0.05"}, block);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  int const n = static_cast<int>(Words(line, 1).at(0));
  EXPECT_GT(n, 4);
  for (int i = 0; i < n; ++i) {
    std::getline(lines, line);
    std::vector<double> const p = Words(line);
    double const r2 = Hypot2(p.at(0), p.at(1));
    EXPECT_GE(r2, 2 - 1e-9);
    EXPECT_LE(r2, 2 * 1.0032);
  }
  std::getline(lines, line);
  int const t = static_cast<int>(Words(line, 1).at(0));
  EXPECT_GT(t, 2);
  for (int i = 0; i < t; ++i) {
    std::getline(lines, line);
    for (double k : Words(line)) {
      EXPECT_GE(k, 0);
      EXPECT_LT(k, n);
    }
  }

  for (auto const& [args, input, key] : std::vector<std::tuple<std::vector<std::string>, std::string, std::string>>{
           {{"bsurf-eval"}, "plane 0 0 0\n", "bsurf-eval.BadSurface"},
           {{"bsurf-eval"}, "sphere 0 0 0\n", "bsurf-eval.BadSurface"},
           {{"bsurf-eval"}, "sphere 0 0 0 1\nat 1\n", "bsurf-eval.BadLine"},
           {{"bsurf-tessellate", "x", "1"}, "sphere 0 0 0 1\n", "bsurf-tessellate.Usage"},
           {{"bsurf-face-tessellate", "0.1"}, "sphere 0 0 0 1\nuv 0 0\ntri 0 0 1\n", "bsurf-face-tessellate.BadIndex"},
       }) {
    KXTest::RunResult bad = KXTest::Probe(args, input);
    EXPECT_NE(bad.status, 0) << input;
    EXPECT_NE(bad.err.find(key), std::string::npos) << bad.err;
  }
  // A rejected creator is reported, not hidden.
  Surface const rejected = Eval("torus 0 0 0 1 0 0 0 1 0 1 0.995\n", {});
  EXPECT_EQ(rejected.created, 1);
  EXPECT_EQ(rejected.type, 0);
}

}  // namespace
