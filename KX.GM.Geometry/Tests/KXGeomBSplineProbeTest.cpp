// The B-spline curves through kxprobe, against scipy's B-splines: random
// clamped curves of degree 1 to 5 in 2D and 3D, the circle and ellipse
// forms, sag sampling, intersections of circles and lines, and the XML the
// kernel writes for 2D curves (checked by xmllint and by numpy's float32).

#include <gtest/gtest.h>

#include <algorithm>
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

// The probe's output: the echoed lists of each curve, then the other lines.
struct Output {
  std::vector<std::vector<double>> knots, points;
  std::vector<std::string> lines;
};

Output RunProbe(std::vector<std::string> const& args, std::string const& input) {
  KXTest::RunResult r = KXTest::Probe(args, input);
  EXPECT_EQ(r.status, 0) << r.err;
  Output out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("knots", 0) == 0)
      out.knots.push_back(Words(line, 1));
    else if (line.rfind("points", 0) == 0)
      out.points.push_back(Words(line, 1));
    else
      out.lines.push_back(line);
  }
  return out;
}

std::string Join(char const* head, std::vector<double> const& values) {
  std::string s = head;
  for (double v : values) s += " " + OracleText(v);
  return s + "\n";
}

// The scipy case "p n knots m points t" of a curve.
Row CurveCase(int dim, std::vector<double> const& knots, std::vector<double> const& points, double t) {
  int const m = static_cast<int>(points.size()) / dim, n = static_cast<int>(knots.size());
  Row row{double(n - m - 1), double(n)};
  row.insert(row.end(), knots.begin(), knots.end());
  row.push_back(m);
  row.insert(row.end(), points.begin(), points.end());
  row.push_back(t);
  return row;
}

// A random clamped curve: knots from a to b, the ends repeated p + 1 times.
void RandomCurve(std::mt19937_64& rng, int dim, int p, std::vector<double>& knots, std::vector<double>& points) {
  std::uniform_real_distribution<double> coord(-50, 50), start(-5, 5), length(0.5, 20);
  int const m = p + 1 + static_cast<int>(rng() % 8);
  double const a = start(rng), b = a + length(rng);
  std::vector<double> inner;
  std::uniform_real_distribution<double> within(a, b);
  for (int i = 0; i < m - p - 1; ++i) inner.push_back(within(rng));
  std::sort(inner.begin(), inner.end());
  knots.assign(p + 1, a);
  knots.insert(knots.end(), inner.begin(), inner.end());
  knots.insert(knots.end(), p + 1, b);
  points.clear();
  for (int i = 0; i < m * dim; ++i) points.push_back(coord(rng));
}

// Equal within tol·(1 + |b|), both shown when not.
::testing::AssertionResult Near(double a, double b, double tol) {
  if (std::fabs(a - b) <= tol * (1 + std::fabs(b))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " differs from " << b;
}

TEST(KXGeomBSplineProbeTest, RandomCurvesAgreeWithScipy) {
  std::mt19937_64 rng(46);
  for (int dim : {2, 3}) {
    std::vector<Row> cases;
    std::vector<std::vector<double>> ours;
    std::vector<bool> tangentChecked;
    for (int curve = 0; curve < 20; ++curve) {
      int const p = 1 + curve % 5;
      std::vector<double> knots, points;
      RandomCurve(rng, dim, p, knots, points);
      std::string input = std::string("bspline\n") + Join("points", points) + Join("knots", knots);
      double const a = knots.front(), b = knots.back();
      std::vector<double> at = {0, 1};  // the ends, then random parameters
      std::uniform_real_distribution<double> v(dim == 2 ? a : 0, dim == 2 ? b : 1);
      for (int i = 0; i < 8; ++i) at.push_back(v(rng));
      for (double x : at) input += "at " + OracleText(dim == 2 && (x == 0 || x == 1) ? (x ? b : a) : x) + "\n";
      Output const out = RunProbe({"bspline-eval", std::to_string(dim)}, input);
      ASSERT_EQ(out.lines.size(), at.size()) << input;
      ASSERT_EQ(out.knots.at(0), knots);
      for (size_t i = 0; i < at.size(); ++i) {
        double x = dim == 2 && (at[i] == 0 || at[i] == 1) ? (at[i] ? b : a) : at[i];
        double const t = dim == 2 ? x : a + x * (b - a);  // the fraction in 3D, as the curve reads it
        cases.push_back(CurveCase(dim, knots, points, t));
        ours.push_back(Words(out.lines[i]));
        // The tangent is a difference over ±1e-5: compared away from knots.
        bool away = true;
        for (double k : knots) away = away && std::fabs(t - k) > 1e-4;
        tangentChecked.push_back(away);
      }
    }
    std::vector<Row> const expected = KXTest::RunOracle(kScript, "curve" + std::to_string(dim), cases, 2 * dim);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      ASSERT_EQ(ours[i].size(), static_cast<size_t>(2 * dim));
      for (int j = 0; j < dim; ++j) EXPECT_TRUE(Near(ours[i][j], expected[i][j], 1e-9)) << dim << "D case " << i;
      if (!tangentChecked[i]) continue;
      for (int j = dim; j < 2 * dim; ++j)
        EXPECT_NEAR(ours[i][j], expected[i][j], 1e-6) << dim << "D tangent, case " << i;
    }
  }
}

TEST(KXGeomBSplineProbeTest, CircleAndEllipseFormsAgreeWithScipy) {
  struct Form {
    int dim;
    char const* block;
    Row frame;  // centre, X axis, Y axis, radii, as the oracle takes them
  } const forms[] = {
      {2, "circle 1.5 -2 3\n", {1.5, -2, 1, 0, 0, 1, 3, 3}},
      {2, "ellipse 0 4 5 0.5\n", {0, 4, 1, 0, 0, 1, 5, 0.5}},
      {3, "circle 1 2 3 2\n", {1, 2, 3, 1, 0, 0, 0, 1, 0, 2, 2}},
      {3, "ellipse -1 0 7 4 1\n", {-1, 0, 7, 1, 0, 0, 0, 1, 0, 4, 1}},
  };
  // One scipy run per dimension.
  std::vector<Row> cases[2];
  std::vector<std::vector<double>> ours[2];
  std::vector<Form const*> of[2];
  for (Form const& f : forms) {
    std::string input = f.block;
    std::vector<Row> rows;
    for (int i = 0; i <= 40; ++i) {
      double const x = std::min(i / 40.0 + (i % 5 == 2 ? 0.003 : 0), 1.0);  // some samples off the knots
      input += "at " + OracleText(f.dim == 2 ? 2 * kPi * x : x) + "\n";
      Row row = f.frame;
      row.push_back(0 + x * (2 * kPi - 0));  // the knot value, as the curve reads a fraction
      rows.push_back(row);
    }
    Output const out = RunProbe({"bspline-eval", std::to_string(f.dim)}, input);
    ASSERT_EQ(out.lines.size(), rows.size()) << f.block;
    for (size_t i = 0; i < rows.size(); ++i) {
      cases[f.dim - 2].push_back(rows[i]);
      ours[f.dim - 2].push_back(Words(out.lines[i]));
      of[f.dim - 2].push_back(&f);
    }
  }
  for (int dim : {2, 3}) {
    std::vector<Row> const expected =
        KXTest::RunOracle(kScript, "ellipse" + std::to_string(dim), cases[dim - 2], 3 * dim);
    ASSERT_EQ(expected.size(), cases[dim - 2].size());
    for (size_t i = 0; i < expected.size(); ++i) {
      Form const& f = *of[dim - 2][i];
      std::vector<double> const& mine = ours[dim - 2][i];
      double const radius = f.frame[f.frame.size() - 2];
      for (int j = 0; j < dim; ++j) {
        EXPECT_NEAR(mine[j], expected[i][j], 1e-12 * radius) << f.block << " at " << i;
        // The quadratic form stays within 2% of the radius from the exact shape.
        EXPECT_NEAR(mine[j], expected[i][2 * dim + j], 0.02 * radius) << f.block << " at " << i;
      }
      double const t = cases[dim - 2][i].back(), offKnot = std::fmod(t, kPi / 4);
      if (offKnot < 1e-4 || offKnot > kPi / 4 - 1e-4) continue;  // the tangent is one-sided at a knot
      for (int j = dim; j < 2 * dim; ++j) EXPECT_NEAR(mine[j], expected[i][j], 1e-6) << f.block << " at " << i;
    }
  }
}

// Samplings through the probe, checked together: their parameters and the
// sag of every interior point at once, their points against one scipy run
// per dimension.
class Samplings {
 public:
  void Add(int dim, std::string const& block, double tol, double t0, double t1) {
    Output const out = RunProbe({"bspline-sample", std::to_string(dim), OracleText(tol), "1", OracleText(t0),
                                 OracleText(t1)},
                                block);
    ASSERT_EQ(out.knots.size(), 1u);
    std::vector<double> const& knots = out.knots[0];
    double const lo = std::max(std::min(t0, t1), knots.front()), hi = std::min(std::max(t0, t1), knots.back());
    ASSERT_GE(out.lines.size(), 5u) << block;
    std::vector<std::vector<double>> samples;
    for (std::string const& line : out.lines) {
      samples.push_back(Words(line));
      ASSERT_EQ(samples.back().size(), static_cast<size_t>(dim + 1)) << line;
      // Within 1e-10 of an end the curve gives its end point exactly.
      double t = samples.back()[0];
      if (t >= knots.back() - 1e-10) t = knots.back();
      if (t <= knots.front() + 1e-10) t = knots.front();
      _cases[dim - 2].push_back(CurveCase(dim, knots, out.points[0], t));
      _ours[dim - 2].push_back(std::vector<double>(samples.back().begin() + 1, samples.back().end()));
      _what[dim - 2].push_back(block);
    }
    EXPECT_EQ(samples.front()[0], lo) << block;
    EXPECT_NEAR(samples.back()[0], hi, 1e-10) << block;
    for (size_t i = 1; i < samples.size(); ++i) {
      EXPECT_GT(samples[i][0], samples[i - 1][0]) << block << " sample " << i;
      if (i + 1 == samples.size()) continue;
      // The distance from the sample to the chord of its neighbours.
      double length = 0, along = 0, across = 0;
      std::vector<double> chord(dim), offset(dim);
      for (int j = 0; j < dim; ++j) {
        chord[j] = samples[i + 1][1 + j] - samples[i - 1][1 + j];
        offset[j] = samples[i][1 + j] - samples[i - 1][1 + j];
        length += chord[j] * chord[j];
        along += chord[j] * offset[j];
      }
      for (int j = 0; j < dim; ++j) across += std::pow(offset[j] - chord[j] * along / length, 2);
      EXPECT_LE(std::sqrt(across), tol * (1 + 1e-9)) << block << " sample " << i;
    }
  }

  void CheckPoints() {
    for (int dim : {2, 3}) {
      auto const& cases = _cases[dim - 2];
      std::vector<Row> const expected = KXTest::RunOracle(kScript, "curve" + std::to_string(dim), cases, 2 * dim);
      ASSERT_EQ(expected.size(), cases.size());
      for (size_t i = 0; i < cases.size(); ++i)
        for (int j = 0; j < dim; ++j)
          EXPECT_TRUE(Near(_ours[dim - 2][i][j], expected[i][j], 1e-9)) << _what[dim - 2][i] << " sample " << i;
    }
  }

 private:
  std::vector<Row> _cases[2];
  std::vector<std::vector<double>> _ours[2];
  std::vector<std::string> _what[2];
};

TEST(KXGeomBSplineProbeTest, SagSamplingFollowsTheCurve) {
  Samplings samplings;
  samplings.Add(2, "circle 0 0 10\n", 0.1, -1e9, 1e9);
  samplings.Add(2, "circle-cw 3 1 2\n", 0.01, 1, 4);
  samplings.Add(3, "circle 1 1 1 5\n", 0.1, 1e9, -1e9);
  samplings.Add(3, "ellipse 0 0 0 8 2\n", 0.05, 0.5, 5.5);
  std::mt19937_64 rng(7);
  for (int dim : {2, 3}) {
    for (int p = 1; p <= 5; ++p) {
      std::vector<double> knots, points;
      RandomCurve(rng, dim, p, knots, points);
      samplings.Add(dim, std::string("bspline\n") + Join("points", points) + Join("knots", knots), 0.2, -1e9, 1e9);
    }
  }
  samplings.CheckPoints();
}

TEST(KXGeomBSplineProbeTest, IntersectionsMeetOnBothCurves) {
  struct Case {
    char const* first;
    char const* second;
    double x1, y1, r1, x2, y2, r2;  // the exact circles
  } const cases[] = {
      {"circle 0 0 1", "circle 1 0 1", 0, 0, 1, 1, 0, 1},
      {"circle 0 0 3", "circle-cw 2 2 2", 0, 0, 3, 2, 2, 2},
      {"circle-cw 1 1 2", "circle 0 -1 1.5", 1, 1, 2, 0, -1, 1.5},
      {"circle-cw -1 0 4", "circle-cw 2 3 3", -1, 0, 4, 2, 3, 3},
  };
  std::vector<Row> cases1, cases2;
  for (Case const& c : cases) {
    Output const out = RunProbe({"bspline2d-intersect", "0", OracleText(2 * kPi)},
                                std::string(c.first) + "\nwith\n" + c.second + "\n");
    ASSERT_EQ(out.knots.size(), 2u);
    ASSERT_EQ(out.lines.at(0), "2") << c.first << " / " << c.second;
    ASSERT_EQ(out.lines.size(), 3u);
    for (int i = 1; i <= 2; ++i) {
      std::vector<double> const entry = Words(out.lines[i]);
      cases1.push_back(CurveCase(2, out.knots[0], out.points[0], entry[0]));
      cases2.push_back(CurveCase(2, out.knots[1], out.points[1], entry[1]));
      EXPECT_EQ(entry[2], 0);
    }
  }
  std::vector<Row> both = cases1;
  both.insert(both.end(), cases2.begin(), cases2.end());
  std::vector<Row> const points = KXTest::RunOracle(kScript, "curve2", both, 4);
  ASSERT_EQ(points.size(), both.size());
  std::vector<Row> const p1(points.begin(), points.begin() + cases1.size()), p2(points.begin() + cases1.size(), points.end());
  for (size_t k = 0; k < p1.size(); ++k) {
    Case const& c = cases[k / 2];
    // The exact circles' crossings.
    double const dx = c.x2 - c.x1, dy = c.y2 - c.y1, d = std::hypot(dx, dy);
    double const a = (d * d + c.r1 * c.r1 - c.r2 * c.r2) / (2 * d), h = std::sqrt(c.r1 * c.r1 - a * a);
    double const mx = c.x1 + a * dx / d, my = c.y1 + a * dy / d;
    double const r = std::min(c.r1, c.r2);
    EXPECT_LT(std::hypot(p1[k][0] - p2[k][0], p1[k][1] - p2[k][1]), 1e-4 * r) << c.first << " / " << c.second;
    double const near = std::min(std::hypot(p1[k][0] - (mx - h * dy / d), p1[k][1] - (my + h * dx / d)),
                                 std::hypot(p1[k][0] - (mx + h * dy / d), p1[k][1] - (my - h * dx / d)));
    EXPECT_LT(near, 0.02 * r) << c.first << " / " << c.second;
  }

  // A line crossing a circle: only the crossings within [T0, T1] on the circle.
  struct Range {
    double t0, t1;
    int count;
  } const ranges[] = {{0, 2 * kPi, 2}, {0, kPi, 1}, {kPi, 2 * kPi, 1}, {2, 3, 0}};
  for (Range const& range : ranges) {
    Output const out = RunProbe({"bspline2d-intersect", OracleText(range.t0), OracleText(range.t1)},
                                "circle 0 0 2\nwith\nline 0.5 -5 0 1\n");
    ASSERT_FALSE(out.lines.empty());
    EXPECT_EQ(out.lines[0], std::to_string(range.count)) << range.t0 << " " << range.t1;
    for (size_t i = 1; i < out.lines.size(); ++i) {
      std::vector<double> const entry = Words(out.lines[i]);
      EXPECT_GE(entry[0], range.t0);
      EXPECT_LE(entry[0], range.t1);
    }
  }
}

// The value of attribute name in the element text.
std::string Attribute(std::string const& xml, std::string const& name) {
  size_t const at = xml.find(" " + name + "=");
  if (at == std::string::npos) return "(missing)";
  size_t const start = at + name.size() + 3;
  return xml.substr(start, xml.find(xml[start - 1], start) - start);
}

TEST(KXGeomBSplineProbeTest, XmlReadsBackAndIsWellFormed) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  KXTest::TempDir dir;
  // A free form: every knot and coordinate reads back as the double written.
  std::mt19937_64 rng(12);
  std::vector<double> knots, points;
  RandomCurve(rng, 2, 3, knots, points);
  points[0] = 1.0 / 3;
  points[1] = -1e-300;
  KXTest::RunResult r =
      KXTest::Probe({"bspline2d-xml"}, std::string("bspline\n") + Join("points", points) + Join("knots", knots));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("<BS_2D "), std::string::npos) << r.out;
  auto readBack = [](std::string const& text) {
    std::vector<double> values;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
      double v = NAN;
      std::from_chars(text.data() + start, text.data() + comma, v);
      values.push_back(v);
    }
    EXPECT_EQ(start, text.size()) << "each value ends with a comma: " << text;
    return values;
  };
  EXPECT_EQ(readBack(Attribute(r.out, "Knots")), knots);
  EXPECT_EQ(readBack(Attribute(r.out, "ContPts")), points);
  std::string const path = dir.File("curve.xml");
  KXTest::WriteFile(path, r.out);
  KXTest::RunResult lint = KXTest::Run({"xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << lint.err;

  // A circle: its values are the exact decimals of their float32 forms.
  r = KXTest::Probe({"bspline2d-xml"}, "circle 1.1 -2.7 0.3\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("<BS2D_C "), std::string::npos) << r.out;
  EXPECT_EQ(Attribute(r.out, "TypeBS"), "3");
  KXTest::RunResult exact = KXTest::Run({"/usr/bin/python3", kScript}, "exact32\n1.1\n-2.7\n0.3\n");
  ASSERT_EQ(exact.status, 0) << exact.err;
  std::istringstream words(exact.out);
  std::string x, y, radius;
  words >> x >> y >> radius;
  EXPECT_EQ(Attribute(r.out, "PtO"), x + "," + y);
  EXPECT_EQ(Attribute(r.out, "RadX"), radius);
  EXPECT_EQ(Attribute(r.out, "vY"), "0,1");
  KXTest::WriteFile(path, r.out);
  lint = KXTest::Run({"xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << lint.err;
}

TEST(KXGeomBSplineProbeTest, InvalidCurvesAndBadInput) {
  struct Case {
    std::vector<std::string> args;
    char const* input;
    char const* last;  // the last line printed
  } const cases[] = {
      {{"bspline-eval", "3"}, "bspline\nknots 0\npoints 1 2 3\nat 0.5\n", "invalid IsValid.InvalidKnotSize"},
      {{"bspline-eval", "2"}, "bspline\npoints 0 0 1 1\nknots 0 0.2 0.8 1 1\nat 0.5\n",
       "invalid IsValid.StartExtremityNotOnControlPoint"},
      {{"bspline-eval", "2"}, "circle 0 0 0\nat 1\n", "invalid IsValid.InvalidKnotSize"},
      {{"bspline-sample", "2", "0", "0", "0", "1"}, "segment 0 0 1 0\n", "points 0 0 1 0"},
      {{"bspline2d-project"}, "segment 0 0 1 0\npt 0.5 1\n", "0 0"},
  };
  for (Case const& c : cases) {
    KXTest::RunResult r = KXTest::Probe(c.args, c.input);
    EXPECT_EQ(r.status, 0) << c.input << r.err;
    std::string const out = r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(out.substr(out.rfind('\n') + 1), c.last) << c.input;
  }
  for (char const* bad : {"hexagon 1 2 3\n", "circle 1 2\n", "bspline\npoints 1 2 3\nknots 0 1\n"}) {
    KXTest::RunResult r = KXTest::Probe({"bspline-eval", "2"}, bad);
    EXPECT_NE(r.status, 0) << bad;
    EXPECT_NE(r.err.find("bspline-eval.BadCurve"), std::string::npos) << r.err;
  }
}

}  // namespace
