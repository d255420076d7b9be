// kxprobe's geometry verbs against an encoder and decoder of the record
// written apart from the program (Tests/Data/geometry_oracle.py, numpy in
// single precision): random meshes with both texture sets or one, narrow and
// wide indices and lengths, byte for byte and digit for digit; then the
// restream, the counts and a refused record.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "KXTestKit.h"

namespace {

std::string const kOracle = std::string(KX_TEST_DATA) + "/geometry_oracle.py";

/// Mesh text of n random vertices (a fifth with axis normals), uv sets as
/// asked, and random separate triangles, fans and strips.
std::string RandomMesh(int n, bool first, bool second, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coordinate(-50, 50), unit(0, 1);
  std::normal_distribution<double> gauss;
  std::uniform_int_distribution<int> vertex(0, n - 1), length(3, 9);
  auto text = [](double v) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
  };
  double const axes[][3] = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}};
  std::string mesh;
  for (int i = 0; i < n; ++i) {
    double nx = gauss(rng), ny = gauss(rng), nz = gauss(rng);
    double const l = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= l, ny /= l, nz /= l;
    if (i % 5 == 0) nx = axes[i / 5 % 5][0], ny = axes[i / 5 % 5][1], nz = axes[i / 5 % 5][2];
    mesh += "v " + text(coordinate(rng)) + " " + text(coordinate(rng)) + " " + text(coordinate(rng)) + " " + text(nx) +
            " " + text(ny) + " " + text(nz) + "\n";
  }
  for (int set = 0; set < 2; ++set)
    if (set == 0 ? first : second)
      for (int i = 0; i < n; ++i) mesh += (set ? "w " : "t ") + text(unit(rng)) + " " + text(-unit(rng)) + "\n";
  for (int i = 0; i < 50; ++i)
    mesh += "tri " + std::to_string(vertex(rng)) + " " + std::to_string(vertex(rng)) + " " + std::to_string(vertex(rng)) + "\n";
  for (char const* kind : {"fan", "strip"})
    for (int i = 0; i < 10; ++i) {
      mesh += kind;
      for (int k = length(rng); k > 0; --k) mesh += " " + std::to_string(vertex(rng));
      mesh += "\n";
    }
  return mesh;
}

TEST(KX3DGeometryProbeTest, RecordsAgreeWithAnIndependentCoder) {
  struct Case {
    int vertices;
    bool first, second;
  } const cases[] = {{40, true, true}, {300, true, false}, {257, false, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.vertices);
    KXTest::TempDir dir;
    std::string const mesh = RandomMesh(c.vertices, c.first, c.second, static_cast<unsigned>(c.vertices));
    KXTest::WriteFile(dir.File("mesh.txt"), mesh);

    KXTest::RunResult ours = KXTest::Probe({"geom-encode", dir.File("ours.bin")}, mesh);
    ASSERT_EQ(ours.status, 0) << ours.err;
    KXTest::RunResult theirs =
        KXTest::Run({"/usr/bin/python3", kOracle, "encode", dir.File("mesh.txt"), dir.File("theirs.bin")});
    ASSERT_EQ(theirs.status, 0) << "python3 with numpy (python3-numpy) is needed: " << theirs.err;
    EXPECT_EQ(ours.out, theirs.out);  // the sphere
    std::string const record = KXTest::ReadFile(dir.File("ours.bin"));
    EXPECT_EQ(record, KXTest::ReadFile(dir.File("theirs.bin")));

    std::vector<std::string> sphere = {"", "", "", ""};  // "R CX CY CZ"
    size_t at = 0;
    for (std::string& word : sphere) {
      size_t const end = ours.out.find_first_of(" \n", at);
      word = ours.out.substr(at, end - at);
      at = end + 1;
    }
    KXTest::RunResult decoded =
        KXTest::Probe({"geom-decode", dir.File("ours.bin"), sphere[0], sphere[1], sphere[2], sphere[3]});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    KXTest::RunResult expected = KXTest::Run(
        {"/usr/bin/python3", kOracle, "decode", dir.File("ours.bin"), sphere[0], sphere[1], sphere[2], sphere[3]});
    ASSERT_EQ(expected.status, 0) << expected.err;
    EXPECT_EQ(decoded.out, expected.out);

    ASSERT_EQ(KXTest::Probe({"geom-restream", dir.File("ours.bin"), dir.File("again.bin")}).status, 0);
    EXPECT_EQ(KXTest::ReadFile(dir.File("again.bin")), record);
  }
}

TEST(KX3DGeometryProbeTest, StatsCountThePrimitivesAndBadRecordsAreRefused) {
  KXTest::TempDir dir;
  std::string const mesh =
      "v 0 0 0 0 0 1\nv 1 0 0 0 0 1\nv 1 1 0 0 0 1\nv 0 1 0 0 0 1\nv 2 2 0 0 0 1\n"
      "tri 0 1 2\ntri 0 2 3\nstrip 0 1 2 3 4\nfan 4 3 2 1\n";
  ASSERT_EQ(KXTest::Probe({"geom-encode", dir.File("g.bin")}, mesh).status, 0);
  KXTest::RunResult stats = KXTest::Probe({"geom-stats", dir.File("g.bin")});
  ASSERT_EQ(stats.status, 0) << stats.err;
  EXPECT_EQ(stats.out, "vertices 5 triangles 2 strips 1 stripTriangles 3 fans 1 fanTriangles 2\n");

  std::string record = KXTest::ReadFile(dir.File("g.bin"));
  record[4 + 5 * 8 + 4 + 2] = 5;  // the third index names a sixth vertex
  KXTest::WriteFile(dir.File("bad.bin"), record);
  KXTest::RunResult refused = KXTest::Probe({"geom-stats", dir.File("bad.bin")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Unstream.InvalidIndex\n");
  KXTest::RunResult badMesh = KXTest::Probe({"geom-encode", dir.File("x.bin")}, "v 1 2\n");
  EXPECT_EQ(badMesh.status, 1);
  EXPECT_EQ(badMesh.err, "geom-encode.BadLine\n");
}

}  // namespace
