// The foreign-model streamers against outside readers and checkers, through
// kxprobe's "doc-import" (a document opened by its extension, written as
// world triangles and strips): COLLADA written by pycollada, OBJ exported
// by assimp to COLLADA and 3DS, STL against admesh, OBJ against assimp,
// DXF written by ezdxf, SVG accepted by rsvg-convert, and VRML saved by the
// streamer and accepted by view3dscene's converter.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "KXTestKit.h"

namespace {

std::string Data(std::string const& name) { return std::string(KX_TEST_DATA) + "/" + name; }

typedef std::array<double, 9> Triangle;

struct Imported {
  int kind = -1;
  std::vector<Triangle> triangles;
  std::vector<std::vector<double>> strips;
};

/// Reads doc-import's text.
Imported Parse(std::string const& text) {
  Imported out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "D") words >> out.kind;
    if (tag == "T") {
      Triangle t;
      for (double& v : t) words >> v;
      out.triangles.push_back(t);
    }
    if (tag == "S") {
      int n;
      words >> n;
      std::vector<double> strip(3 * n);
      for (double& v : strip) words >> v;
      out.strips.push_back(strip);
    }
  }
  return out;
}

Imported Import(std::string const& path) {
  KXTest::RunResult r = KXTest::Probe({"doc-import", path});
  EXPECT_EQ(r.status, 0) << path << ": " << r.err;
  return Parse(r.out);
}

/// The largest distance between a triangle of ours and the nearest unused
/// one of theirs (corners in order), or infinity when the counts differ.
double Mismatch(std::vector<Triangle> const& ours, std::vector<Triangle> const& theirs) {
  if (ours.size() != theirs.size()) return INFINITY;
  std::vector<bool> used(theirs.size());
  double worst = 0;
  for (Triangle const& t : ours) {
    double best = INFINITY;
    size_t at = 0;
    for (size_t i = 0; i < theirs.size(); ++i) {
      if (used[i]) continue;
      double d = 0;
      for (int k = 0; k < 9; ++k) d = std::max(d, std::fabs(t[k] - theirs[i][k]));
      if (d < best) best = d, at = i;
    }
    used[at] = true;
    worst = std::max(worst, best);
  }
  return worst;
}

double Extent(std::vector<Triangle> const& triangles) {
  double lo = INFINITY, hi = -INFINITY;
  for (Triangle const& t : triangles)
    for (double v : t) lo = std::min(lo, v), hi = std::max(hi, v);
  return hi - lo;
}

TEST(KXForeignOutsideChecksTest, ColladaWrittenByPycolladaGivesItsWorldTriangles) {
  KXTest::TempDir dir;
  // The texture the documents name, beside them.
  KXTest::WriteFile(dir.File("wood.png"), std::string("\x89PNG\r\n\x1a\n", 8));
  for (char const* kase : {"cm-separate", "inch-separate", "m-shared", "cm-shared"}) {
    SCOPED_TRACE(kase);
    std::string const path = dir.File(std::string(kase) + ".dae");
    KXTest::RunResult theirs = KXTest::Run({"/usr/bin/python3", Data("collada_oracle.py"), kase, path});
    ASSERT_EQ(theirs.status, 0) << "python3 with pycollada (python3-collada) is needed: " << theirs.err;
    Imported const expected = Parse(theirs.out);
    Imported const ours = Import(path);
    ASSERT_EQ(ours.triangles.size(), 20u);
    // Meshes are stored in 16-bit steps of the scene's sphere.
    EXPECT_LT(Mismatch(ours.triangles, expected.triangles), 1e-4 * Extent(expected.triangles));
  }
}

TEST(KXForeignOutsideChecksTest, AssimpExportsImportWithAssimpsFaceCounts) {
  KX_REQUIRE_PROGRAM("assimp", "assimp-utils");
  KXTest::TempDir dir;
  std::string obj = "vn 0 0 1\n";
  for (int i = 0; i < 6; ++i) obj += "v " + std::to_string(i) + " " + std::to_string(i % 2) + " " + std::to_string(i / 3) + "\n";
  obj += "f 1//1 2//1 3//1 4//1\nf 2//1 3//1 5//1\nf 3//1 4//1 5//1 6//1\nf 1//1 5//1 6//1\n";
  KXTest::WriteFile(dir.File("model.obj"), obj);
  KXTest::RunResult info = KXTest::Run({"assimp", "info", dir.File("model.obj")});
  ASSERT_EQ(info.status, 0) << info.err;
  std::smatch faces;
  ASSERT_TRUE(std::regex_search(info.out, faces, std::regex("Faces:\\s+(\\d+)"))) << info.out;
  size_t const count = std::stoul(faces[1]);
  EXPECT_EQ(count, 6u);
  for (char const* format : {"dae", "3ds"}) {
    std::string const out = dir.File(std::string("export.") + format);
    KXTest::RunResult exported = KXTest::Run({"assimp", "export", dir.File("model.obj"), out});
    ASSERT_EQ(exported.status, 0) << exported.err;
    if (std::string(format) == "dae") {
      EXPECT_NE(KXTest::ReadFile(out).find("<polylist"), std::string::npos);
    }
    EXPECT_EQ(Import(out).triangles.size(), count) << format;
  }
}

TEST(KXForeignOutsideChecksTest, StlAgainstAdmesh) {
  KX_REQUIRE_PROGRAM("admesh", "admesh");
  KXTest::TempDir dir;
  // A name after "solid", indentation and runs of blanks, as writers make them.
  std::string stl = "solid tetra part\n";
  double const p[4][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
  int const f[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  for (auto const& face : f) {
    stl += "  facet normal 0 0 0\n    outer loop\n";
    for (int i : face)
      stl += "      vertex  " + std::to_string(p[i][0]) + "   " + std::to_string(p[i][1]) + " " + std::to_string(p[i][2]) + "\n";
    stl += "    endloop\n  endfacet\n";
  }
  stl += "endsolid tetra part\n";
  KXTest::WriteFile(dir.File("tetra.stl"), stl);
  KXTest::RunResult theirs = KXTest::Run({"admesh", dir.File("tetra.stl")});
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(theirs.out, m, std::regex("Number of facets\\s*:\\s*(\\d+)"))) << theirs.out;
  size_t const facets = std::stoul(m[1]);
  ASSERT_TRUE(std::regex_search(theirs.out, m, std::regex("Volume\\s*:\\s*([0-9.]+)"))) << theirs.out;
  double const volume = std::stod(m[1]);
  Imported const ours = Import(dir.File("tetra.stl"));
  ASSERT_EQ(ours.triangles.size(), facets);
  double v = 0;
  std::array<double, 3> lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  for (Triangle const& t : ours.triangles) {
    v += (t[0] * (t[4] * t[8] - t[5] * t[7]) - t[1] * (t[3] * t[8] - t[5] * t[6]) + t[2] * (t[3] * t[7] - t[4] * t[6])) / 6;
    for (int k = 0; k < 9; ++k) lo[k % 3] = std::min(lo[k % 3], t[k]), hi[k % 3] = std::max(hi[k % 3], t[k]);
  }
  EXPECT_NEAR(std::fabs(v), volume, 0.01 * volume);
  for (char axis : {'X', 'Y', 'Z'}) {
    ASSERT_TRUE(std::regex_search(theirs.out, m,
                                  std::regex(std::string("Min ") + axis + " =\\s*([-0-9.]+), Max " + axis + " =\\s*([-0-9.]+)")));
    EXPECT_NEAR(lo[axis - 'X'], std::stod(m[1]), 1e-2);
    EXPECT_NEAR(hi[axis - 'X'], std::stod(m[2]), 1e-2);
  }
}

TEST(KXForeignOutsideChecksTest, ObjAgainstAssimpInfo) {
  KX_REQUIRE_PROGRAM("assimp", "assimp-utils");
  KXTest::TempDir dir;
  // Exponents and negative (relative) indices.
  KXTest::WriteFile(dir.File("m.obj"), "v 0 0 0\nv 2.5e1 0 0\nv 0 2.5E+1 0\nv 0 0 -1e1\nf 1 2 3\nf -4 -2 -1\nf 2 3 4\n");
  KXTest::RunResult info = KXTest::Run({"assimp", "info", dir.File("m.obj")});
  ASSERT_EQ(info.status, 0) << info.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info.out, m, std::regex("Faces:\\s+(\\d+)")));
  Imported const ours = Import(dir.File("m.obj"));
  EXPECT_EQ(ours.triangles.size(), std::stoul(m[1]));
  ASSERT_TRUE(std::regex_search(info.out, m, std::regex("Minimum point\\s+\\(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\\)")));
  std::array<double, 3> lo{INFINITY, INFINITY, INFINITY};
  for (Triangle const& t : ours.triangles)
    for (int k = 0; k < 9; ++k) lo[k % 3] = std::min(lo[k % 3], t[k]);
  // The OBJ reader takes the file's numbers as centimetres.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(lo[k], 10 * std::stod(m[k + 1]), 1e-2);
}

TEST(KXForeignOutsideChecksTest, DxfWrittenByEzdxf) {
  KXTest::TempDir dir;
  std::string const drawing = dir.File("drawing.dxf"), model = dir.File("faces.dxf");
  KXTest::RunResult theirs = KXTest::Run({"/usr/bin/python3", Data("dxf_streamer_oracle.py"), drawing, model});
  ASSERT_EQ(theirs.status, 0) << "python3 with ezdxf (python3-ezdxf) is needed: " << theirs.err;
  // ezdxf's own points: "arc FIRST LAST COUNT" and "line X1 Y1 X2 Y2" per line.
  Imported const ours = Import(drawing);
  EXPECT_EQ(ours.kind, 0);
  std::istringstream lines(theirs.out);
  size_t matched = 0, expected = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind != "arc" && kind != "line") continue;
    ++expected;
    double x1, y1, x2, y2;
    words >> x1 >> y1 >> x2 >> y2;
    size_t count = 0;
    if (kind == "arc") words >> count;
    for (std::vector<double> const& s : ours.strips) {
      size_t const n = s.size() / 3;
      if (kind == "arc" && n != count) continue;
      if (kind == "line" && n != 2) continue;
      if (std::fabs(s[0] - x1) < 1e-2 && std::fabs(s[1] - y1) < 1e-2 && std::fabs(s[3 * n - 3] - x2) < 1e-2 &&
          std::fabs(s[3 * n - 2] - y2) < 1e-2) {
        ++matched;
        break;
      }
    }
    EXPECT_EQ(matched, expected) << line;
  }
  EXPECT_GE(expected, 3u);
  Imported const faces = Import(model);
  EXPECT_EQ(faces.kind, 2);
  EXPECT_TRUE(faces.strips.empty()) << "a drawing with 3D faces shows only its faces";
  // A face of three corners repeats its third; what has an area is the
  // triangle and the quadrilateral's two halves.
  size_t withArea = 0;
  for (Triangle const& t : faces.triangles) {
    double const u[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]}, v[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
    double const c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] > 1e-6) ++withArea;
  }
  EXPECT_EQ(withArea, 3u);
}

TEST(KXForeignOutsideChecksTest, SvgAcceptedByRsvgConvert) {
  KX_REQUIRE_PROGRAM("rsvg-convert", "librsvg2-bin");
  KXTest::TempDir dir;
  struct Case {
    char const* text;
    size_t strips;
  };
  Case const cases[] = {
      {"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><path d='M1 1 L9 1 L9 9' stroke='black'/></svg>", 2},
      {"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect x='1' y='1' width='5' height='5'"
       " stroke='red' fill='none'/></svg>", 1},
      {"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><line x1='0' y1='0' x2='5' y2='5'"
       " stroke='blue'/><path d='M0 0 L1 1' fill='green'/></svg>", 1},
  };
  for (Case const& c : cases) {
    KXTest::WriteFile(dir.File("d.svg"), c.text);
    KXTest::RunResult valid = KXTest::Run({"rsvg-convert", "-o", dir.File("d.png"), dir.File("d.svg")});
    ASSERT_EQ(valid.status, 0) << c.text << valid.err;
    Imported const ours = Import(dir.File("d.svg"));
    EXPECT_EQ(ours.kind, 0) << c.text;
    EXPECT_EQ(ours.strips.size(), c.strips) << c.text;
  }
}

TEST(KXForeignOutsideChecksTest, SavedVrmlIsAcceptedByView3dsceneInAnyLocale) {
  KX_REQUIRE_PROGRAM("tovrmlx3d", "view3dscene");
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("in.obj"), "v 0 0 0\nv 1.5 0 0\nv 0 1.25 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n");
  KXTest::RunResult c = KXTest::Probe({"doc-convert", dir.File("in.obj"), dir.File("c.wrl")});
  ASSERT_EQ(c.status, 0) << c.err;
  KXTest::RunResult checked = KXTest::Run({"tovrmlx3d", dir.File("c.wrl")});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.err, "");
  KXTest::RunResult french =
      KXTest::Run({"/usr/bin/env", "LC_ALL=fr_FR.UTF-8", KXTest::ProbePath(), "doc-convert", dir.File("in.obj"), dir.File("f.wrl")});
  ASSERT_EQ(french.status, 0) << french.err;
  EXPECT_EQ(KXTest::ReadFile(dir.File("c.wrl")), KXTest::ReadFile(dir.File("f.wrl")));
  EXPECT_EQ(Import(dir.File("c.wrl")).triangles.size(), 2u);
}

}  // namespace
