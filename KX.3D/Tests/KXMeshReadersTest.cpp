// The OBJ and ASCII STL readers: what each statement adds, how corners are
// shared, relative and out-of-range indices, face lines with other text,
// runs split by "g", number text under a decimal-comma locale; STL layouts
// accepted and refused with their keys, binary files recognised, corners
// welded per facet normal (also when a normal is written "-0.000000"); and
// STL files written by numpy-stl read back to the same triangles.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DImportedGraph.h"
#include "KX3DMaterial.h"
#include "KXOBJParser.h"
#include "KXSTLParser.h"
#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace {

/// The meshes a reader made, expanded, and its result.
struct Imported {
  int result = 1;
  std::vector<KX3DGeometryVisu> meshes;
  /// diffusion, saturation and the first texture scale of each material.
  struct Look {
    KXFloat diffusion, saturation, scaleX;
  };
  std::vector<Look> materials;
  std::vector<KXUInteger> flags;
};

template <class Reader>
Imported Import(std::string const& text) {
  KXStreamBufferConst in(text.data(), static_cast<unsigned>(text.size()));
  auto* group = new KX3DGroup;
  Imported out;
  KXError::GetLastError().Clear();
  out.result = Reader::Parse(in, *group);
  for (KX3DReference const& child : group->children) {
    auto* geometry = static_cast<KX3DGeometry*>(child.object.Get());
    EXPECT_TRUE(geometry->GetType().Is(KX3DGeometry::GetClassType()));
    out.meshes.emplace_back();
    EXPECT_EQ(geometry->Get(out.meshes.back(), KX3DGeometry::All), 0);
    KX3DMaterial const& m = *geometry->material.Get();
    out.materials.push_back({m.diffusion, m.saturation, m.textureOperator.scaleX});
    out.flags.push_back(geometry->flags);
  }
  KX3DDeleteImported(R<KX3DObject>(group));
  return out;
}

/// The three positions of each triangle.
std::vector<std::vector<KXPoint3>> Triangles(KX3DGeometryVisu const& mesh) {
  std::vector<std::vector<KXPoint3>> out;
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  for (int a, b, c; mesh.GetNextTriangle(it, a, b, c);)
    out.push_back({mesh.vertices[a].position, mesh.vertices[b].position, mesh.vertices[c].position});
  return out;
}

void ExpectNear(KXPoint3 const& a, KXPoint3 const& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

std::string const kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n";

TEST(KXOBJParserTest, FacesMakeSharedVerticesAndTriangles) {
  struct Case {
    char const* name;
    std::string text;
    KXInteger geometries, vertices, triangles;
  } const cases[] = {
      {"a triangle given twice", kSquare + "vt 0.5 0.5\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nf 1/1/1 2/1/1 3/1/1\n", 1, 3, 2},
      {"corner 1 with and without its texture", kSquare + "vt 0.5 0.5\nf 1 2 3\nf 1/1 2 3\n", 1, 4, 2},
      {"a pentagon uses its first four corners", kSquare + "f 1 2 3 4 5\n", 1, 4, 2},
      {"bare g lines split runs", kSquare + "g\nf 1 2 3\ng\nf 1 3 4\ng \n", 2, 3, 1},
      {"a named g separates nothing", kSquare + "f 1 2 3\ng walls\nf 1 3 4\n", 1, 4, 2},
      {"positions only", kSquare, 0, 0, 0},
      {"two corners make no triangle", kSquare + "f 1 2\n", 0, 0, 0},
      {"a comment ends the face", kSquare + "f 1 2 3 # 4\n", 1, 3, 1},
      {"a letter in a corner ends the face there", kSquare + "f 1 2 x3 4\n", 0, 0, 0},
      {"CR LF lines", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", 1, 3, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Imported const r = Import<KXOBJParser>(c.text);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(static_cast<KXInteger>(r.meshes.size()), c.geometries);
    if (!c.geometries) continue;
    EXPECT_EQ(r.meshes[0].vertices.count, c.vertices);
    EXPECT_EQ(r.meshes[0].triangleCount, c.triangles);
    EXPECT_EQ(r.materials[0].diffusion, 1.0f);
    EXPECT_EQ(r.materials[0].saturation, 0.0f);
    EXPECT_EQ(r.materials[0].scaleX, 1.0f);
    EXPECT_TRUE(r.flags[0] & KX3DObject::Solid);
  }
}

TEST(KXOBJParserTest, IndicesAndNumbersResolveAsWritten) {
  struct Case {
    char const* name;
    std::string text;
    std::vector<KXPoint3> triangle;  // millimetres
  } const cases[] = {
      {"centimetres to millimetres", "v 1 2 3\nv 4 5 6\nv 7 8 10\nf 1 2 3\n", {{10, 20, 30}, {40, 50, 60}, {70, 80, 100}}},
      {"exponents", "v 1e1 2.5E-1 -3e+0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", {{100, 2.5f, -30}, {10, 0, 0}, {0, 10, 0}}},
      {"relative indices count back", "v 9 9 9\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf -3 -2 -1\n",
       {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}},
      {"an index beyond the lists is zero", "v 1 0 0\nv 0 1 0\nf 1 2 7\n", {{10, 0, 0}, {0, 10, 0}, {0, 0, 0}}},
      {"empty texture field", "v 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 1\nf 1//1 2//1 3//1\n",
       {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Imported const r = Import<KXOBJParser>(c.text);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.meshes.size(), 1u);
    auto const triangles = Triangles(r.meshes[0]);
    ASSERT_EQ(triangles.size(), 1u);
    // The record quantises positions to 1/32767 of the sphere's radius.
    for (int k = 0; k < 3; ++k) ExpectNear(triangles[0][k], c.triangle[k], 5e-3);
  }
}

TEST(KXOBJParserTest, NormalsComeFromTheFileOrTheFirstFaceAndNegativeZeroShares) {
  // The corners appear with the zero normal written -0 and +0, and without
  // one: the same three vertices. A degenerate triangle first gives them no
  // normal; the next triangle does.
  std::string const text =
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn -0 -0 -0\nvn 0 0 0\n"
      "f 1 1 2\nf 1//1 2//1 3//1\nf 1//2 2//2 3//2\nf 2 3 1\n";
  Imported const r = Import<KXOBJParser>(text);
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.meshes.size(), 1u);
  KX3DGeometryVisu const& mesh = r.meshes[0];
  EXPECT_EQ(mesh.vertices.count, 3);
  EXPECT_EQ(mesh.triangleCount, 4);
  for (KXInteger i = 0; i < mesh.vertices.count; ++i) EXPECT_NEAR(mesh.vertices[i].normal.z, 1, 0.05) << i;
}

TEST(KXOBJParserTest, NumberTextIgnoresTheLocale) {
  KXTest::ScopedLocale french("fr_FR.UTF-8");
  Imported const r = Import<KXOBJParser>("v 0.5 0 0\nv 1.5 0 0\nv 0 1.5 0\nf 1 2 3\n");
  ASSERT_EQ(r.meshes.size(), 1u);
  ExpectNear(Triangles(r.meshes[0])[0][0], KXPoint3(5, 0, 0), 1e-3);
}

std::string Facet(char const* normal, char const* a, char const* b, char const* c) {
  return std::string("facet normal ") + normal + "\nouter loop\nvertex " + a + "\nvertex " + b + "\nvertex " + c +
         "\nendloop\nendfacet\n";
}

TEST(KXSTLParserTest, FacetsWeldPerNormalInTheLayoutsWritersUse) {
  struct Case {
    char const* name;
    std::string text;
    KXInteger vertices, triangles;
  } const cases[] = {
      {"one facet", "solid\n" + Facet("0 0 1", "0 0 0", "1 0 0", "0 1 0") + "endsolid\n", 3, 1},
      {"an edge shared under one normal",
       "solid\n" + Facet("0 0 1", "0 0 0", "1 0 0", "0 1 0") + Facet("0 0 1", "1 0 0", "1 1 0", "0 1 0") + "endsolid\n",
       4, 2},
      {"an edge under two normals",
       "solid\n" + Facet("0 0 1", "0 0 0", "1 0 0", "0 1 0") + Facet("0 0 -1", "1 0 0", "0 1 0", "1 1 0") +
           "endsolid\n",
       6, 2},
      {"-0 and 0 normals are one",
       "solid\n" + Facet("-0.000000 -0.000000 1", "0 0 0", "1 0 0", "0 1 0") +
           Facet("0.000000 0.000000 1", "1 0 0", "1 1 0", "0 1 0") + "endsolid\n",
       4, 2},
      {"names, indentation, runs of blanks and trailing blanks",
       "solid cube  \n  facet normal  0 0 1\n    outer loop \n\tvertex 0  0 0\n      vertex 1 0 0\n      vertex 0 1 "
       "0\n    endloop\n  endfacet  \n\nendsolid cube\n",
       3, 1},
      {"CR LF lines", "solid x\r\nfacet normal 0 0 1\r\nouter loop\r\nvertex 0 0 0\r\nvertex 1 0 0\r\nvertex 0 1 0\r\n"
                      "endloop\r\nendfacet\r\nendsolid x\r\n",
       3, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Imported const r = Import<KXSTLParser>(c.text);
    ASSERT_EQ(r.result, 0) << KXTest::ErrorKeys();
    ASSERT_EQ(r.meshes.size(), 1u);
    EXPECT_EQ(r.meshes[0].vertices.count, c.vertices);
    EXPECT_EQ(r.meshes[0].triangleCount, c.triangles);
    EXPECT_FLOAT_EQ(r.materials[0].diffusion, 0.7f);
    EXPECT_EQ(r.flags[0], 7u);
  }
}

TEST(KXSTLParserTest, MalformedFilesFailWithTheirKeyAndAddNothing) {
  std::string const one = Facet("0 0 1", "0 0 0", "1 0 0", "0 1 0");
  // "solid" and a name in the header, then one triangle.
  std::string binary = "solid x\n" + std::string(72, ' ') + std::string("\x01\0\0\0", 4) + std::string(50, 'a');
  std::string zeroByte = "solid\0x\n" + one + "endsolid\n";
  zeroByte[5] = '\0';
  struct Case {
    char const* name;
    std::string text;
    char const* key;
  } const cases[] = {
      {"no solid line", "facet normal 0 0 1\n", "Parse.SyntaxError"},
      {"a facet line without normal", "solid\nfacet 0 0 1\n", "Parse.SyntaxError"},
      {"no outer loop", "solid\nfacet normal 0 0 1\nvertex 0 0 0\n", "Parse.SyntaxError"},
      {"a fourth vertex", "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                          "vertex 1 1 0\n", "Parse.SyntaxError"},
      {"a missing endfacet", "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                             "endloop\nendsolid\n", "Parse.SyntaxError"},
      {"two numbers", "solid\nfacet normal 0 0\n", "SplitLine.SyntaxError"},
      {"no endsolid", "solid\n" + one, "ReadLine.EndOfFile"},
      {"an empty file", "", "ReadLine.EndOfFile"},
      {"binary by its size", binary, "Parse.Unsupported"},
      {"binary by a zero byte in its first line", zeroByte, "Parse.Unsupported"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Imported const r = Import<KXSTLParser>(c.text);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(KXTest::HasErrorKey(c.key));
    EXPECT_TRUE(r.meshes.empty());
  }
}

TEST(KXSTLParserTest, FilesWrittenByNumpyStlReadBackToTheirTriangles) {
  KXTest::TempDir dir;
  std::string const path = dir.File("written.stl");
  std::string const script = std::string(KX_TEST_DATA) + "/stl_oracle.py";
  KXTest::RunResult written = KXTest::Run({"/usr/bin/python3", script, path});
  ASSERT_EQ(written.status, 0) << "python3 with numpy-stl (python3-stl) is needed: " << written.err;
  Imported const r = Import<KXSTLParser>(KXTest::ReadFile(path));
  ASSERT_EQ(r.result, 0) << KXTest::ErrorKeys();
  ASSERT_EQ(r.meshes.size(), 1u);
  // The first two facets are coplanar with a "-0.000000" normal component
  // and share an edge: four vertices between them.
  std::vector<std::vector<KXPoint3>> expected;
  for (size_t at = 0; at < written.out.size();) {
    size_t const end = written.out.find('\n', at);
    std::vector<double> v;
    char const* p = written.out.c_str() + at;
    for (int i = 0; i < 9; ++i) v.push_back(std::strtod(p, const_cast<char**>(&p)));
    expected.push_back({KXPoint3(v[0], v[1], v[2]), KXPoint3(v[3], v[4], v[5]), KXPoint3(v[6], v[7], v[8])});
    at = end + 1;
  }
  auto const triangles = Triangles(r.meshes[0]);
  ASSERT_EQ(triangles.size(), expected.size());
  for (size_t t = 0; t < triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) ExpectNear(triangles[t][k], expected[t][k], 1e-2);
  KX3DGeometryVisu const& mesh = r.meshes[0];
  int const a[3] = {mesh.indices[0], mesh.indices[1], mesh.indices[2]};
  int const b[3] = {mesh.indices[3], mesh.indices[4], mesh.indices[5]};
  int shared = 0;
  for (int i : a)
    for (int j : b) shared += i == j;
  EXPECT_EQ(shared, 2);
}

}  // namespace
