// The VRML reader: what each node makes (placement, faces and their
// winding, materials), what is left out (top-level shapes, switches, short
// faces, indices beyond the lists), sharing kept and leaves merged, the
// exporter that writes only triangles, nesting bounded, texture files
// confined to the model's folder, failures reported with their place, and
// the writer's text read back to the same triangles.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DImportedGraph.h"
#include "KX3DMaterial.h"
#include "KX3DScene.h"
#include "KXFilePath.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXVRMLParser.h"

namespace {

using Triangle = std::array<KXPoint3, 3>;

/// One geometry met in the graph: its triangles in world millimetres, its
/// material and the object itself (to see sharing).
struct Met {
  KX3DGeometry* geometry;
  KX3DMaterial* material;
  std::vector<Triangle> triangles;
};

void Walk(KX3DObject* object, KXTransform3 const& toWorld, std::vector<Met>& out) {
  if (auto* group = object->GetType().Is(KX3DGroup::GetClassType()) ? static_cast<KX3DGroup*>(object) : nullptr) {
    for (KX3DReference const& child : group->children) {
      KXTransform3 m = toWorld;
      child.AddTransfo(m);
      Walk(child.object.Get(), m, out);
    }
    return;
  }
  ASSERT_TRUE(object->GetType().Is(KX3DGeometry::GetClassType())) << "a leaf that is not a geometry";
  auto* geometry = static_cast<KX3DGeometry*>(object);
  KX3DGeometryVisu mesh;
  ASSERT_EQ(geometry->Get(mesh, KX3DGeometry::All), 0);
  Met met{geometry, geometry->material.Get(), {}};
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  for (int a, b, c; mesh.GetNextTriangle(it, a, b, c);)
    met.triangles.push_back(
        {toWorld * mesh.vertices[a].position, toWorld * mesh.vertices[b].position, toWorld * mesh.vertices[c].position});
  out.push_back(met);
}

/// A read file: the result, the geometries met depth first, the group.
struct Read {
  int result;
  std::vector<Met> met;
  KX3DGroup* group;
  Read() = default;
  Read(Read const&) = delete;
  ~Read() { KX3DDeleteImported(R<KX3DObject>(group)); }
};

void ReadText(std::string const& text, Read& out, std::string const& folder = "/nonexistent") {
  KXError::GetLastError().Clear();
  KXStreamBufferConst in(text.data(), static_cast<unsigned>(text.size()));
  out.group = new KX3DGroup;
  out.result = KXVRMLParser::Parse(in, *out.group, KXFilePath(KXString::ConvertCP(folder.c_str(), KXCP_UTF8)));
  if (out.result == 0) Walk(out.group, KXTransform3(), out.met);
}

/// The triangles' corners, rounded to 1/100 mm, each triangle turned to
/// start at its smallest corner (keeping its winding), in sorted order.
std::vector<std::array<long, 9>> Canonical(std::vector<Met> const& met) {
  std::vector<std::array<long, 9>> out;
  for (Met const& m : met)
    for (Triangle const& t : m.triangles) {
      std::array<std::array<long, 3>, 3> c;
      for (int k = 0; k < 3; ++k) c[k] = {std::lround(t[k].x * 100), std::lround(t[k].y * 100), std::lround(t[k].z * 100)};
      int const first = static_cast<int>(std::min_element(c.begin(), c.end()) - c.begin());
      std::array<long, 9> row;
      for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) row[3 * k + j] = c[(first + k) % 3][j];
      out.push_back(row);
    }
  std::sort(out.begin(), out.end());
  return out;
}

std::string const kSquare =
    "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }";

std::string Shape(std::string const& faceSetBody, std::string const& appearance = "") {
  return "Shape { " + appearance + " geometry IndexedFaceSet { " + faceSetBody + " } }\n";
}

TEST(KXVRMLParserTest, NodesBecomeTrianglesInMillimetres) {
  struct Case {
    char const* name;
    std::string text;
    std::vector<std::array<double, 9>> triangles;  // world millimetres, in order
  } const cases[] = {
      {"a translation of 1 along x moves by 1000",
       "#VRML V2.0 utf8\nTransform { translation 1 0 0 children [ " +
           Shape("coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ]") + "] }",
       {{1000, 0, 0, 2000, 0, 0, 1000, 1000, 0}}},
      {"the VRML 1.0 header passes",
       "#VRML V1.0 ascii\nGroup { children " + Shape("coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ]") +
           "}",
       {{0, 0, 0, 1000, 0, 0, 0, 1000, 0}}},
      {"a quadrilateral gives two triangles",
       "#VRML V2.0 utf8\nGroup { children [ " + Shape(kSquare + " coordIndex [ 0 1 2 3 -1 ]") + "] }",
       {{0, 0, 0, 1000, 0, 0, 1000, 1000, 0}, {0, 0, 0, 1000, 1000, 0, 0, 1000, 0}}},
      {"ccw FALSE turns them round",
       "#VRML V2.0 utf8\nGroup { children [ " + Shape(kSquare + " ccw FALSE coordIndex [ 0 1 2 3 -1 ]") + "] }",
       {{0, 0, 0, 1000, 1000, 0, 1000, 0, 0}, {0, 0, 0, 0, 1000, 0, 1000, 1000, 0}}},
      {"corners after the fourth are not used, faces of two corners and indices beyond the points are left out",
       "#VRML V2.0 utf8\nGroup { children [ " + Shape(kSquare + " coordIndex [ 0 1 -1 0 1 2 3 0 -1 0 1 9 -1 0 2 -7 -1 ]") +
           "] }",
       {{0, 0, 0, 1000, 0, 0, 1000, 1000, 0}, {0, 0, 0, 1000, 1000, 0, 0, 1000, 0}}},
      {"rotation, scale and scale orientation compose",
       "#VRML V2.0 utf8\nTransform { rotation 0 0 1 1.5707963 scale 2 1 1 scaleOrientation 0 0 1 0 children [ " +
           Shape("coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ]") + "] }",
       {{0, 0, 0, 0, 2000, 0, -1000, 0, 0}}},
      {"a top-level Shape and a Switch add nothing",
       "#VRML V2.0 utf8\n" + Shape(kSquare + " coordIndex [ 0 1 2 -1 ]") + "Switch { choice [ Group { children [ " +
           Shape(kSquare + " coordIndex [ 0 1 2 -1 ]") + "] } " + Shape(kSquare + " coordIndex [ 0 1 2 -1 ]") + "] }",
       {}},
      {"other nodes and fields are skipped",
       "#VRML V2.0 utf8\nNavigationInfo { type [ \"EXAMINE\" \"ANY\" ] }\nGroup { bboxSize 1 1 1 children [ "
       "DirectionalLight { direction 0 0 -1 } Shape { geometry Box { size 1 1 1 } } " +
           Shape(kSquare + " creaseAngle 0.5 coordIndex [ 0 1 2 -1 ]") + "] }",
       {{0, 0, 0, 1000, 0, 0, 1000, 1000, 0}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Read read;
    ReadText(c.text, read);
    ASSERT_EQ(read.result, 0) << KXTest::ErrorKeys();
    std::vector<std::array<double, 9>> got;
    for (Met const& m : read.met)
      for (Triangle const& t : m.triangles)
        got.push_back({t[0].x, t[0].y, t[0].z, t[1].x, t[1].y, t[1].z, t[2].x, t[2].y, t[2].z});
    ASSERT_EQ(got.size(), c.triangles.size());
    for (size_t i = 0; i < got.size(); ++i)
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(got[i][k], c.triangles[i][k], 0.05) << "triangle " << i;
  }
}

TEST(KXVRMLParserTest, SharingStaysAndLeavesOfOneMaterialMerge) {
  Read shared;
  ReadText("#VRML V2.0 utf8\nGroup { children [\n"
           " Transform { translation 1 0 0 children Shape { geometry DEF F IndexedFaceSet { " +
               kSquare + " coordIndex [ 0 1 2 -1 ] } } }\n"
               " Transform { translation 3 0 0 children Shape { geometry USE F } } ] }",
           shared);
  ASSERT_EQ(shared.result, 0) << KXTest::ErrorKeys();
  ASSERT_EQ(shared.met.size(), 2u);
  EXPECT_EQ(shared.met[0].geometry, shared.met[1].geometry);
  EXPECT_NEAR(shared.met[1].triangles[0][0].x, 3000, 0.05);

  Read merged;
  ReadText("#VRML V2.0 utf8\nTransform { children [\n" +
               Shape(kSquare + " coordIndex [ 0 1 2 -1 ]", "appearance Appearance { material USE M }") +
               Shape("coord Coordinate { point [ 0 0 1, 1 0 1, 0 1 1 ] } coordIndex [ 0 1 2 -1 ]",
                     "appearance Appearance { material DEF M Material { diffuseColor 1 0 0 } }") +
               "] }",
           merged);
  // The first shape's USE comes before the DEF: it falls back to the
  // default material, so only shapes of one material merge.
  ASSERT_EQ(merged.result, 0);
  EXPECT_EQ(merged.met.size(), 2u);

  Read one;
  ReadText("#VRML V2.0 utf8\nTransform { children [\n" +
               Shape("coord Coordinate { point [ 0 0 1, 1 0 1, 0 1 1 ] } coordIndex [ 0 1 2 -1 ]",
                     "appearance Appearance { material DEF M Material { diffuseColor 1 0 0 } }") +
               Shape(kSquare + " coordIndex [ 0 1 2 -1 ]", "appearance Appearance { material USE M }") + "] }",
           one);
  ASSERT_EQ(one.result, 0);
  ASSERT_EQ(one.met.size(), 1u);
  EXPECT_EQ(one.met[0].triangles.size(), 2u);
  ASSERT_NE(one.met[0].material, nullptr);
  EXPECT_NEAR(one.met[0].material->saturation, 1, 1e-6);
  EXPECT_NEAR(one.met[0].material->diffusion, 0.5, 1e-6);
  EXPECT_EQ(one.met[0].geometry->flags & KX3DObject::Solid, 0u);
}

TEST(KXVRMLParserTest, MaterialsTakeColourTransparencyAndNamedShininess) {
  Read read;
  ReadText("#VRML V2.0 utf8\nGroup { children [\n" +
               Shape(kSquare + " coordIndex [ 0 1 2 -1 ]",
                     "appearance Appearance { material DEF A Material { diffuseColor 0 0 1 transparency 0.25 "
                     "shininess 0.5 emissiveColor 1 1 1 } }") +
               Shape("coord Coordinate { point [ 0 0 1, 1 0 1, 0 1 1 ] } coordIndex [ 0 1 2 -1 ]",
                     "appearance Appearance { material Material { shininess 0.5 } }") +
               Shape("coord Coordinate { point [ 0 0 2, 1 0 2, 0 1 2 ] } coordIndex [ 0 1 2 -1 ]") + "] }",
           read);
  ASSERT_EQ(read.result, 0) << KXTest::ErrorKeys();
  ASSERT_EQ(read.met.size(), 3u);
  KX3DMaterial const& named = *read.met[0].material;
  EXPECT_NEAR(named.opacity, 0.75, 1e-6);
  EXPECT_NEAR(named.reflection, 0.5, 1e-6);
  EXPECT_NEAR(named.diffusion, 0.5, 1e-6);
  EXPECT_EQ(read.met[1].material->reflection, 0);
  EXPECT_EQ(read.met[1].material->diffusion, 1);
  EXPECT_NEAR(read.met[2].material->diffusion, 0.7, 1e-6);
}

TEST(KXVRMLParserTest, TrianglesOnlyExporterRejectsOtherFaces) {
  std::string const head = "#VRML V2.0 utf8\n# Produced by 3D Studio MAX VRML97 exporter\n";
  Read triangle;
  ReadText(head + "Group { children [ " +
               Shape("coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ]") + "] }",
           triangle);
  ASSERT_EQ(triangle.result, 0) << KXTest::ErrorKeys();
  // Turned upright and scaled from millimetres: y becomes z.
  ASSERT_EQ(triangle.met.size(), 1u);
  EXPECT_NEAR(triangle.met[0].triangles[0][2].z, 1, 1e-3);
  Read quad;
  ReadText(head + "Group { children [ " + Shape(kSquare + " coordIndex [ 0 1 2 3 -1 ]") + "] }", quad);
  EXPECT_EQ(quad.result, 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Parse.SyntaxError"));
}

TEST(KXVRMLParserTest, FailuresAndDeepNestingEndWithTheirPlace) {
  std::string const deepBrackets = "#VRML V2.0 utf8\n" + std::string(100000, '[');
  std::string deepGroups = "#VRML V2.0 utf8\n";
  for (int i = 0; i < 300; ++i) deepGroups += "Group { children [ ";
  // Groups defined one inside the next by USE: shallow text, deep graph.
  std::string deepUses = "#VRML V2.0 utf8\nGroup { children [ DEF G0 Group { children [ " +
                         Shape(kSquare + " coordIndex [ 0 1 2 -1 ]") + "] }\n";
  for (int i = 1; i < 300; ++i)
    deepUses += "DEF G" + std::to_string(i) + " Group { children [ USE G" + std::to_string(i - 1) + " ] }\n";
  deepUses += "] }";
  // Groups each using the one before twice: 2^40 paths in a few lines.
  std::string doubling = "#VRML V2.0 utf8\nGroup { children [ DEF G0 Group { children [ " +
                         Shape(kSquare + " coordIndex [ 0 1 2 -1 ]") + "] }\n";
  for (int i = 1; i <= 40; ++i)
    doubling += "DEF G" + std::to_string(i) + " Group { children [ USE G" + std::to_string(i - 1) + " USE G" +
                std::to_string(i - 1) + " ] }\n";
  doubling += "] }";
  struct Case {
    char const* name;
    std::string text;
  } const cases[] = {
      {"no header", "VRML V2.0 utf8\nGroup { }"},
      {"a missing brace", "#VRML V2.0 utf8\nGroup children [ ]"},
      {"the end inside a node", "#VRML V2.0 utf8\nGroup { children [ Shape { geometry IndexedFaceSet {"},
      {"an unknown shared geometry", "#VRML V2.0 utf8\nGroup { children [ Shape { geometry USE Nothing } ] }"},
      {"an unknown shared coordinate list",
       "#VRML V2.0 utf8\nGroup { children [ " + Shape("coord USE Nothing coordIndex [ 0 1 2 ]") + "] }"},
      {"a wrong node after DEF",
       "#VRML V2.0 utf8\nGroup { children [ " + Shape("coord DEF C Normal { vector [ 0 0 1 ] }") + "] }"},
      {"100,000 nested brackets", deepBrackets},
      {"300 nested groups", deepGroups},
      {"300 groups nested by USE", deepUses},
      {"groups shared into 2^40 paths", doubling},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Read read;
    ReadText(c.text, read);
    EXPECT_EQ(read.result, 1);
    EXPECT_TRUE(KXTest::HasErrorKey("Parse.SyntaxError"));
  }
}

TEST(KXVRMLParserTest, AFailureNamesTheLineAndColumnWhereReadingStopped) {
  Read read;
  ReadText("#VRML V2.0 utf8\nGroup {\n  children [ Shape { geometry USE Nothing } ]\n}\n", read);
  ASSERT_EQ(read.result, 1);
  KXError const& list = KXError::GetLastError();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_STREQ(list._errors[0].key, "Parse.SyntaxError");
  KXTList<KXString> const& arguments = list._errors[0].arguments.GetList();
  ASSERT_EQ(arguments.count, 2);
  EXPECT_EQ(arguments[0], u"3");
  EXPECT_EQ(arguments[1], u"42");
}

TEST(KXVRMLParserTest, TexturesAreReadOnlyFromInsideTheModelFolder) {
  KXTest::TempDir outside;
  KXTest::WriteFile(outside.File("secret.png"), "outside bytes");
  KXTest::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("maps").c_str(), 0700), 0);
  KXTest::WriteFile(dir.File("maps/wood.png"), "texture bytes");
  ASSERT_EQ(symlink(outside.File("secret.png").c_str(), dir.File("link.png").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path().c_str(), dir.File("linked").c_str()), 0);
  struct Case {
    std::string url;
    bool textured;
  } const cases[] = {
      {"\"maps/wood.png\"", true},
      {"[ \"./maps/wood.png\" ]", true},
      {"\"" + outside.File("secret.png") + "\"", false},
      {"\"../" + outside.Path().substr(outside.Path().rfind('/') + 1) + "/secret.png\"", false},
      {"\"maps/../maps/wood.png\"", false},
      {"\"link.png\"", false},
      {"\"linked/secret.png\"", false},
      {"\"file:maps/wood.png\"", false},
      {"\"maps\"", false},
      {"\"missing.png\"", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.url);
    for (std::string const form : {"ImageTexture", "DEF T ImageTexture"}) {
      Read read;
      ReadText("#VRML V2.0 utf8\nGroup { children [ " +
                   Shape(kSquare + " coordIndex [ 0 1 2 -1 ]",
                         "appearance Appearance { material Material { } texture " + form + " { url " + c.url + " } }") +
                   "] }",
               read, dir.Path());
      ASSERT_EQ(read.result, 0) << KXTest::ErrorKeys();
      ASSERT_EQ(read.met.size(), 1u);
      KX3DTexture* texture = read.met[0].material->texture.Get();
      EXPECT_EQ(texture != nullptr, c.textured);
    }
  }
}

TEST(KXVRMLParserTest, WrittenScenesReadBackToTheSameTriangles) {
  // A scene with a shared mesh under a rotation and a mesh of its own.
  Read source;
  ReadText("#VRML V2.0 utf8\nGroup { children [\n"
           " Transform { translation 0.5 0.25 0 rotation 0 1 0 0.7 children Shape { geometry DEF F IndexedFaceSet { " +
               kSquare + " coordIndex [ 0 1 2 3 -1 ] } } }\n"
               " Transform { scale 2 2 2 children Shape { geometry USE F } }\n" +
               Shape("coord Coordinate { point [ 0 0 1.5, 1 0 1.5, 0 1 1.5 ] } coordIndex [ 0 1 2 -1 ]") + "] }",
           source);
  ASSERT_EQ(source.result, 0) << KXTest::ErrorKeys();
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(source.group));
  KXStreamBufferMemory written;
  ASSERT_EQ(KXVRMLParser::Stream(written, R<KX3DScene>(&scene)), 0);
  scene.SetObject(R<KX3DObject>());
  Read back;
  ReadText(std::string(reinterpret_cast<char const*>(written.GetBuffer()), static_cast<size_t>(written.GetSize64())),
           back);
  ASSERT_EQ(back.result, 0) << KXTest::ErrorKeys();
  // Both sides pass through the compact geometry record, whose grid for a
  // scene two metres wide is some hundredths of a millimetre: the text
  // itself keeps a thousandth.
  auto const a = Canonical(source.met), b = Canonical(back.met);
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 9; ++k) EXPECT_LE(std::labs(a[i][k] - b[i][k]), 10) << "triangle " << i;
}

}  // namespace
