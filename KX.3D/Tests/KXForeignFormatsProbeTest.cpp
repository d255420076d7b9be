// kxprobe's verbs on the foreign-format readers: a drawing written by ezdxf
// (Tests/Data/dxf_oracle.py) dumps to ezdxf's own values in millimetres;
// "import" walks a scene to world triangles; "dxf-draw" lists what is
// painted; failures print their key and exit 1.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "KXTestKit.h"

namespace {

std::vector<std::string> Words(std::string const& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

/// Whether two lines hold the same words, numbers equal within the
/// tolerance relative to their size (at least 1).
bool SameLine(std::string const& ours, std::string const& theirs, double tolerance = 1e-9) {
  std::vector<std::string> const a = Words(ours), b = Words(theirs);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    char* endA;
    char* endB;
    double const x = std::strtod(a[i].c_str(), &endA), y = std::strtod(b[i].c_str(), &endB);
    if (*endA || *endB || endA == a[i].c_str()) return false;
    if (std::fabs(x - y) > tolerance * std::fmax(1, std::fabs(y))) return false;
  }
  return true;
}

TEST(KXForeignFormatsProbeTest, DrawingsWrittenByEzdxfReadAsEzdxfSeesThem) {
  KXTest::TempDir dir;
  std::string const path = dir.File("drawing.dxf");
  KXTest::RunResult theirs = KXTest::Run({"/usr/bin/python3", std::string(KX_TEST_DATA) + "/dxf_oracle.py", path});
  ASSERT_EQ(theirs.status, 0) << "python3 with ezdxf (python3-ezdxf) is needed: " << theirs.err;
  KXTest::RunResult ours = KXTest::Probe({"dxf", path});
  ASSERT_EQ(ours.status, 0) << ours.err;
  // The dump also lists ezdxf's layouts, viewports and empty blocks; keep
  // the lines of the kinds the drawing holds.
  std::vector<std::string> kept;
  std::istringstream lines(ours.out);
  for (std::string line; std::getline(lines, line);) {
    std::string const kind = line.substr(0, line.find(' '));
    if (line == "layer A" || line.rfind("block B ", 0) == 0 ||
        (kind != "layer" && kind != "block" && kind != "viewport" && kind != "layout" && kind != "text"))
      kept.push_back(line);
  }
  std::vector<std::string> expected;
  std::istringstream want(theirs.out);
  for (std::string line; std::getline(want, line);) expected.push_back(line);
  ASSERT_EQ(kept.size(), expected.size()) << ours.out;
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(SameLine(kept[i], expected[i])) << kept[i] << "\n" << expected[i];
}

TEST(KXForeignFormatsProbeTest, ImportWritesWorldTrianglesAndFailuresTheirKey) {
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("t.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  KXTest::RunResult obj = KXTest::Probe({"import", "obj", dir.File("t.obj")});
  ASSERT_EQ(obj.status, 0) << obj.err;
  // Positions come back through the geometry's 16-bit quantisation.
  EXPECT_TRUE(SameLine(obj.out.substr(0, obj.out.find('\n')), "G 1 1 0 0 1")) << obj.out;
  EXPECT_TRUE(SameLine(obj.out.substr(obj.out.find('\n') + 1), "T 0 0 0 10 0 0 0 10 0", 1e-3)) << obj.out;

  KXTest::WriteFile(dir.File("t.stl"),
                    "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 2 0 0\nvertex 0 2 0\nendloop\n"
                    "endfacet\nendsolid\n");
  KXTest::RunResult stl = KXTest::Probe({"import", "stl", dir.File("t.stl")});
  ASSERT_EQ(stl.status, 0) << stl.err;
  EXPECT_EQ(stl.out.substr(0, 10), "G 1 1 0 0 ");
  EXPECT_TRUE(SameLine(stl.out.substr(stl.out.find('\n') + 1), "T 0 0 0 2 0 0 0 2 0", 1e-3)) << stl.out;

  KXTest::WriteFile(dir.File("t.svg"), "<svg><path d=\"M1 2 L3 4\"/></svg>");
  KXTest::RunResult svg = KXTest::Probe({"import", "svg", dir.File("t.svg")});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_EQ(svg.out, "P 1 0 0 0\nS 2 -1 2 0 -3 4 0\n");

  KXTest::WriteFile(dir.File("bad.stl"), "solid\nfacet\n");
  KXTest::RunResult bad = KXTest::Probe({"import", "stl", dir.File("bad.stl")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.rfind("Parse.SyntaxError", 0), 0u) << bad.err;
  EXPECT_EQ(KXTest::Probe({"import", "3ds", dir.File("t.obj")}).status, 1);
}

TEST(KXForeignFormatsProbeTest, DxfDrawListsColoursAndPrimitives) {
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("d.dxf"),
                    "9\n$INSUNITS\n70\n4\n0\nLINE\n8\nA\n62\n1\n10\n1\n20\n2\n11\n3\n21\n4\n0\nLWPOLYLINE\n8\nA\n70\n1\n"
                    "10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n0\nEOF\n");
  KXTest::RunResult drawn = KXTest::Probe({"dxf-draw", dir.File("d.dxf")});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(drawn.out,
            "color FF000000\ncolor FF000000\npolyline 0.01 4 0 0 1 0 1 1 0 0\ncolor FFFF0000\nline 1 2 3 4 0.01\n");
  KXTest::WriteFile(dir.File("cut.dxf"), "0\nLINE\n8\n");
  EXPECT_EQ(KXTest::Probe({"dxf", dir.File("cut.dxf")}).status, 1);
}

}  // namespace
