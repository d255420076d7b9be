// The COLLADA reader through its streamer, on small documents written here:
// primitives and their index layouts, the node tree and its instances,
// units and up axes, materials, and documents that must be refused.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "KX3DDocStreamerDAE.h"
#include "KX3DForeignTestKit.h"
#include "KX3DTexture.h"
#include "KXDAEParser.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::LoadAs;

/// Positions of a unit right triangle and a second one above it, and two
/// normals.
char const kSources[] =
    "<source id='p'><float_array count='12'>0 0 0 1 0 0 0 1 0 0 0 1</float_array>"
    "<technique_common><accessor stride='3'/></technique_common></source>"
    "<source id='n'><float_array count='12'>0 0 1 0 1 0 1 0 0 0 0 1</float_array>"
    "<technique_common><accessor stride='3'/></technique_common></source>"
    "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices>";

struct Doc {
  std::string asset = "<asset><up_axis>Z_UP</up_axis></asset>";
  std::string effect = "<effect id='e'><profile_COMMON><technique><phong><diffuse><color>1 0 0 1</color></diffuse>"
                       "</phong></technique></profile_COMMON></effect>";
  std::string sources = kSources;
  std::string primitive;
  std::string nodes = "<node id='a'><instance_geometry url='#g'><bind_material><technique_common>"
                      "<instance_material symbol='m' target='#mat'/></technique_common></bind_material>"
                      "</instance_geometry></node>";
  std::string libraryNodes;
  std::string prologue;
  std::string Text() const {
    return prologue + "<COLLADA>" + asset + "<library_effects>" + effect +
           "</library_effects><library_materials><material id='mat'><instance_effect url='#e'/></material>"
           "</library_materials><library_geometries><geometry id='g'><mesh>" +
           sources + primitive + "</mesh></geometry></library_geometries>" + libraryNodes +
           "<library_visual_scenes><visual_scene id='s'>" + nodes +
           "</visual_scene></library_visual_scenes></COLLADA>";
  }
};

std::string Triangles(std::string const& inputs, std::string const& p, int count) {
  return "<triangles material='m' count='" + std::to_string(count) + "'>" + inputs + "<p>" + p + "</p></triangles>";
}

char const kSeparate[] = "<input semantic='VERTEX' source='#v' offset='0'/><input semantic='NORMAL' source='#n' offset='1'/>";
char const kShared[] = "<input semantic='VERTEX' source='#v' offset='0'/><input semantic='NORMAL' source='#n' offset='0'/>";

void ExpectNear(KXPoint3 const& p, double x, double y, double z, double tolerance = 1e-3) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

TEST(KXDAEParserTest, PrimitivesAndIndexLayouts) {
  struct Case {
    char const* name;
    std::string primitive;
    size_t triangles;
  };
  Case const cases[] = {
      {"separate offsets", Triangles(kSeparate, "0 0 1 0 2 0", 1), 1},
      {"shared offset", Triangles(kShared, "0 1 2 0 1 3", 2), 2},
      {"polylist quad and triangle",
       "<polylist material='m' count='2'>" + std::string(kSeparate) +
           "<vcount>4 3</vcount><p>0 0 1 0 2 0 3 1 0 1 1 1 3 1</p></polylist>",
       3},
      {"polygons", "<polygons material='m' count='1'>" + std::string(kShared) + "<p>0 1 2 3</p></polygons>", 2},
      {"count larger than the indices", Triangles(kSeparate, "0 0 1 0 2 0", 5), 1},
      {"a count past any integer",
       "<triangles material='m' count='4444444444444444444444'>" + std::string(kSeparate) + "<p>0 0 1 0 2 0</p></triangles>",
       1},
  };
  for (Case const& c : cases) {
    Doc doc;
    doc.primitive = c.primitive;
    auto loaded = LoadAs(u"DAE", doc.Text());
    ASSERT_EQ(loaded->result, 0) << c.name << " " << KXTest::ErrorKeys();
    KXTest::SceneContent const content = loaded->Content();
    ASSERT_EQ(content.triangles.size(), c.triangles) << c.name;
    // One metre per unit: the first corner (1, 0, 0) lies at 1000 mm.
    ExpectNear(content.triangles[0].p[1], 1000, 0, 0, 0.1);
  }
}

TEST(KXDAEParserTest, WeldingKeepsCornersWithOtherNormalsApart) {
  Doc doc;
  // Corner 0 twice with the same normal, then with another normal.
  doc.primitive = Triangles(kSeparate, "0 0 1 0 2 0 0 0 2 0 3 0 0 1 3 1 1 1", 3);
  auto loaded = LoadAs(u"DAE", doc.Text());
  ASSERT_EQ(loaded->result, 0) << KXTest::ErrorKeys();
  KXTest::SceneContent const content = loaded->Content();
  ASSERT_EQ(content.meshes.size(), 1u);
  KX3DGeometry::Stats stats;
  ASSERT_EQ(content.meshes[0]->GetStats(stats), 0);
  // Seven distinct (position, normal) pairs among the nine corners.
  EXPECT_EQ(stats.vertices, 7);
  EXPECT_EQ(content.triangles.size(), 3u);
}

TEST(KXDAEParserTest, UnitsAxesAndTransforms) {
  struct Case {
    char const* name;
    std::string asset;
    std::string transform;
    double x, y, z;     // where the corner (0, 0, 1) ends
    double x1, y1, z1;  // and the corner (1, 0, 0)
  };
  Case const cases[] = {
      {"z up, metres", "<asset><up_axis>Z_UP</up_axis></asset>", "", 0, 0, 1000, 1000, 0, 0},
      {"y up turned to z up", "<asset><up_axis>Y_UP</up_axis></asset>", "", 0, -1000, 0, 1000, 0, 0},
      {"no asset is y up", "", "", 0, -1000, 0, 1000, 0, 0},
      {"x up turned to z up", "<asset><up_axis>X_UP</up_axis></asset>", "", 0, -1000, 0, 0, 0, 1000},
      {"centimetres and a translation", "<asset><unit meter='0.01'/><up_axis>Z_UP</up_axis></asset>",
       "<translate>10 0 0</translate>", 100, 0, 10, 110, 0, 0},
      {"inches", "<asset><unit meter='0.0254'/><up_axis>Z_UP</up_axis></asset>", "", 0, 0, 25.4, 25.4, 0, 0},
      {"a matrix replaces what came before", "<asset><up_axis>Z_UP</up_axis></asset>",
       "<translate>5 5 5</translate><matrix>1 0 0 2 0 1 0 0 0 0 1 0 0 0 0 1</matrix>", 2000, 0, 1000, 3000, 0, 0},
      {"rotate after matrix composes", "<asset><up_axis>Z_UP</up_axis></asset>",
       "<matrix>1 0 0 2 0 1 0 0 0 0 1 0 0 0 0 1</matrix><rotate>1 0 0 90</rotate>", 2000, -1000, 0, 3000, 0, 0},
      {"scale", "<asset><up_axis>Z_UP</up_axis></asset>", "<scale>1 1 3</scale>", 0, 0, 3000, 1000, 0, 0},
  };
  for (Case const& c : cases) {
    Doc doc;
    doc.asset = c.asset;
    doc.primitive = Triangles(kSeparate, "0 0 1 0 3 0", 1);
    doc.nodes = "<node id='a'>" + c.transform + doc.nodes.substr(doc.nodes.find("<instance_geometry"));
    auto loaded = LoadAs(u"DAE", doc.Text());
    ASSERT_EQ(loaded->result, 0) << c.name << " " << KXTest::ErrorKeys();
    KXTest::SceneContent const content = loaded->Content();
    ASSERT_EQ(content.triangles.size(), 1u) << c.name;
    SCOPED_TRACE(c.name);
    // Meshes are stored in 16-bit steps of their sphere.
    ExpectNear(content.triangles[0].p[2], c.x, c.y, c.z, 0.3);
    ExpectNear(content.triangles[0].p[1], c.x1, c.y1, c.z1, 0.3);
  }
}

TEST(KXDAEParserTest, NodeTreeInstancesAndDocumentOrder) {
  Doc doc;
  doc.primitive = Triangles(kSeparate, "0 0 1 0 2 0", 1);
  std::string const geometry =
      "<instance_geometry url='#g'><bind_material><technique_common><instance_material symbol='m' target='#mat'/>"
      "</technique_common></bind_material></instance_geometry>";
  doc.libraryNodes = "<library_nodes><node id='lib'><translate>0 0 5</translate>" + geometry + "</node></library_nodes>";
  // A's mesh follows its child node C; B instances the library node twice
  // over (itself and through its child).
  doc.nodes = "<node id='A'><node id='C'><translate>1 0 0</translate>" + geometry + "</node>" + geometry +
              "</node><node id='B'><instance_node url='#lib'/><node id='D'><instance_node url='#lib'/></node></node>";
  auto loaded = LoadAs(u"DAE", doc.Text());
  ASSERT_EQ(loaded->result, 0) << KXTest::ErrorKeys();
  KXTest::SceneContent const content = loaded->Content();
  // A's own mesh, C's, and the library node's twice.
  EXPECT_EQ(content.triangles.size(), 4u);
  auto* root = static_cast<KX3DGroup*>(loaded->Scene()->GetObject().Get());
  ASSERT_EQ(root->children.GetCount(), 2);  // the groups of A and B
  auto* b = static_cast<KX3DGroup*>(root->children[1].object.Get());
  ASSERT_EQ(b->children.GetCount(), 2);  // the instance and D
  auto* d = static_cast<KX3DGroup*>(b->children[1].object.Get());
  ASSERT_EQ(d->children.GetCount(), 1);
  // One group shared by both instances, both placed by the library node's matrix.
  EXPECT_EQ(b->children[0].object.Get(), d->children[0].object.Get());
  EXPECT_FLOAT_EQ(d->children[0].transform.m[14], 5000);
}

TEST(KXDAEParserTest, AVisualSceneWithoutIdIsAssembled) {
  Doc doc;
  doc.primitive = Triangles(kSeparate, "0 0 1 0 2 0", 1);
  std::string text = doc.Text();
  text.replace(text.find("<visual_scene id='s'>"), 21, "<visual_scene>");
  auto loaded = LoadAs(u"DAE", text);
  ASSERT_EQ(loaded->result, 0) << KXTest::ErrorKeys();
  EXPECT_EQ(loaded->Content().triangles.size(), 1u);
}

TEST(KXDAEParserTest, NumbersCutBetweenTextsAreJoined) {
  // The handlers as the XML reader calls them, with numbers cut in two.
  KXDAEParser parser;
  auto start = [&](char16_t const* name) { parser._OnStartSAXElement(KXXmlString(name)); };
  auto end = [&](char16_t const* name) { parser._OnEndSAXElement(KXXmlString(name)); };
  start(u"library_geometries");
  start(u"geometry");
  parser._OnSAXAttribute(KXXmlString(u"geometry"), KXXmlString(u"id"), KXXmlString(u"g"));
  start(u"mesh");
  start(u"source");
  start(u"float_array");
  parser._OnSAXAttribute(KXXmlString(u"float_array"), KXXmlString(u"count"), KXXmlString(u"4"));
  for (char16_t const* text : {u" 1.2", u"5 -3", u"e2 ", u"7", u"5"}) parser._OnSAXText(KXXmlString(text));
  end(u"float_array");
  end(u"source");
  end(u"mesh");
  end(u"geometry");
  int found;
  KXDAEParser::Geometry const* g = parser.geometries.Get(KXString(u"g"), found);
  ASSERT_TRUE(found);
  ASSERT_EQ(g->sources.GetCount(), 1);
  KXTList<double> const& v = g->sources[0].values;
  ASSERT_EQ(v.GetCount(), 3);
  EXPECT_DOUBLE_EQ(v[0], static_cast<float>(1.25));
  EXPECT_DOUBLE_EQ(v[1], -300);
  EXPECT_DOUBLE_EQ(v[2], 75);
}

TEST(KXDAEParserTest, InstancesOfInstancesAreCapped) {
  // Each library node instances the next one twice: 2^26 placements.
  Doc doc;
  doc.primitive = Triangles(kSeparate, "0 0 1 0 2 0", 1);
  doc.libraryNodes = "<library_nodes>";
  for (int i = 0; i < 26; ++i) {
    std::string const next = "<instance_node url='#L" + std::to_string(i + 1) + "'/>";
    doc.libraryNodes += "<node id='L" + std::to_string(i) + "'><node>" + next + "</node><node>" + next + "</node></node>";
  }
  doc.libraryNodes += "<node id='L26'/></library_nodes>";
  doc.nodes += "<node><instance_node url='#L0'/></node>";
  auto loaded = LoadAs(u"DAE", doc.Text());
  EXPECT_EQ(loaded->result, 1);
  EXPECT_TRUE(KXTest::HasErrorKey("MakeGroup.TooManyInstances")) << KXTest::ErrorKeys();
}

TEST(KXDAEParserTest, LongListsOfSiblingsAndLongNumberTexts) {
  Doc doc;
  doc.primitive = Triangles(kSeparate, "0 0 1 0 2 0", 1);
  std::string nodes;
  for (int i = 0; i < 50000; ++i) nodes += "<node/>";
  std::string positions;
  for (int i = 0; i < 30000; ++i) positions += "0.25 0.5 0.75 ";
  doc.sources = "<source id='p'><float_array count='90000'>" + positions +
                "</float_array><technique_common><accessor stride='3'/></technique_common></source>" +
                doc.sources.substr(doc.sources.find("<source id='n'>"));
  doc.nodes += nodes;
  auto loaded = LoadAs(u"DAE", doc.Text());
  ASSERT_EQ(loaded->result, 0) << KXTest::ErrorKeys();
  KXTest::SceneContent const content = loaded->Content();
  EXPECT_EQ(content.groups, 50002);
  ASSERT_EQ(content.triangles.size(), 1u);
  ExpectNear(content.triangles[0].p[0], 250, 500, 750, 0.05);
}

TEST(KXDAEParserTest, MaterialsFromEffects) {
  Doc doc;
  doc.primitive = Triangles(kSeparate, "0 0 1 0 2 0", 1);
  doc.effect = "<effect id='e'><profile_COMMON><technique><phong><emission><color>0 0 0 1</color></emission>"
               "<diffuse><color>0 0 1 1</color></diffuse><transparency><float>0.3</float></transparency>"
               "</phong></technique><extra><technique><double_sided>1</double_sided></technique></extra>"
               "</profile_COMMON></effect>";
  auto loaded = LoadAs(u"DAE", doc.Text());
  ASSERT_EQ(loaded->result, 0) << KXTest::ErrorKeys();
  KXTest::SceneContent const content = loaded->Content();
  ASSERT_EQ(content.meshes.size(), 1u);
  KX3DMaterial const* m = content.meshes[0]->material.Get();
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->hue, 240, 1e-3);
  EXPECT_NEAR(m->saturation, 1, 1e-6);
  EXPECT_NEAR(m->diffusion, 0.5, 1e-6);
  EXPECT_NEAR(m->opacity, 0.3, 1e-6);
  EXPECT_EQ(content.meshes[0]->flags & KX3DObject::Solid, 0u) << "double sided";
}

TEST(KXDAEParserTest, RefusedDocuments) {
  struct Case {
    char const* name;
    std::string text;
    char const* key;
  };
  Doc noNormal, outside, offsets, stride, cycle, empty, offsetless;
  noNormal.primitive = Triangles("<input semantic='VERTEX' source='#v' offset='0'/>", "0 1 2", 1);
  outside.primitive = Triangles(kSeparate, "0 0 1 0 9 0", 1);
  std::string many;
  for (int i = 0; i < 11; ++i)
    many += "<input semantic='" + std::string(i ? "TEXCOORD" : "VERTEX") + "' source='#v' offset='" +
            std::to_string(i) + "'/>";
  std::string zeros;
  for (int i = 0; i < 33; ++i) zeros += "0 ";
  offsets.primitive = Triangles(many, zeros, 1);
  stride.sources = "<source id='p'><float_array count='9'>0 0 0 1 0 0 0 1 0</float_array></source>" +
                   std::string(kSources).substr(std::string(kSources).find("<source id='n'>"));
  stride.primitive = Triangles(kSeparate, "0 0 1 0 2 0", 1);
  cycle.primitive = Triangles(kSeparate, "0 0 1 0 2 0", 1);
  cycle.libraryNodes = "<library_nodes><node id='L'><node id='M'><instance_node url='#L'/></node></node></library_nodes>";
  cycle.nodes = "<node id='a'><instance_node url='#L'/></node>";
  empty.primitive = Triangles(kSeparate, "", 1);
  offsetless.primitive = Triangles("<input semantic='VERTEX' source='#v'/>", "0 1 2", 1);
  std::string const laughs =
      "<?xml version='1.0'?><!DOCTYPE COLLADA [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
      "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
      "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'><!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'>]>"
      "<COLLADA><asset><unit name='&h;'/></asset></COLLADA>";
  std::string const external =
      "<?xml version='1.0'?><!DOCTYPE COLLADA [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><COLLADA>"
      "<library_images><image id='i'><init_from>&x;</init_from></image></library_images></COLLADA>";
  Case const cases[] = {
      {"no normals", noNormal.Text(), "MakeGeometry.NormalInputNotFound"},
      {"index past its source", outside.Text(), "MakeGeometry.IndexOutOfRange"},
      {"eleven offsets", offsets.Text(), "MakeGeometry.TooManyOffsets"},
      {"no stride", stride.Text(), "MakeGeometry.InvalidStride"},
      {"instance of an ancestor", cycle.Text(), "MakeGroup.InstanceCycle"},
      {"no triangles", empty.Text(), "Load.NoGeometryFound"},
      {"an input without offset", offsetless.Text(), "KXDAEParser.AddGeometry.Failed"},
      {"no visual scene", "<COLLADA/>", "Load.NoGeometryFound"},
      {"billion laughs", laughs, "ParseSAX.EntityExpansion"},
      {"external entity", external, "ParseSAX.ExternalEntity"},
      {"not XML", "COLLADA", "ParseSAX.Malformed"},
  };
  for (Case const& c : cases) {
    auto loaded = LoadAs(u"DAE", c.text);
    EXPECT_EQ(loaded->result, 1) << c.name;
    EXPECT_TRUE(KXTest::HasErrorKey(c.key)) << c.name << ": " << KXTest::ErrorKeys();
  }
}

TEST(KXDAEParserTest, TextureNamesStayInsideTheModelsFolder) {
  struct Case {
    char const* file;
    char const* address;  // empty: refused
  };
  Case const cases[] = {
      {"wood.png", "file:///m/wood.png"},
      {"textures/brick%20red.jpg", "file:///m/textures/brick red.jpg"},
      {"./a/../b.png", "file:///m/b.png"},
      {"file:///m/sub/c.png", "file:///m/sub/c.png"},
      {"../secret.png", ""},
      {"a/../../secret.png", ""},
      {"%2e%2e/secret.png", ""},
      {"/etc/passwd", ""},
      {"file:///etc/passwd", ""},
      {"file:///m/../etc/passwd", ""},
      {"file:///mother/x.png", ""},
      {"http://example.com/x.png", ""},
      {"C:\\x.png", ""},
      {"", ""},
  };
  for (Case const& c : cases) {
    KXError::GetLastError().Clear();
    KXString const address = KX3DDocStreamerDAE::TextureAddress(KXString(u"file:///m"), KXString::ConvertCP(c.file, KXCP_UTF8));
    EXPECT_EQ(KXTest::Utf8(address), c.address) << c.file;
    if (!*c.address) {
      EXPECT_TRUE(KXTest::HasErrorKey("Load.TextureRefused")) << c.file;
    }
  }
  // A document read from a stream without a folder reads no texture.
  EXPECT_EQ(KXTest::Utf8(KX3DDocStreamerDAE::TextureAddress(KXString(), KXString(u"wood.png"))), "");
}

TEST(KXDAEParserTest, TexturesAreReadFromTheFolderOrLeftOut) {
  KXTest::TempDir dir;
  std::string const png = "\x89PNG\r\n\x1a\n-not-a-real-picture";
  KXTest::WriteFile(dir.File("wood.png"), png);
  auto text = [](char const* file) {
    Doc doc;
    doc.effect = "<effect id='e'><profile_COMMON><newparam sid='s'><surface><init_from>img</init_from></surface>"
                 "</newparam><newparam sid='t'><sampler2D><source>s</source></sampler2D></newparam><technique><phong>"
                 "<diffuse><texture texture='t' texcoord='CHANNEL1'/></diffuse></phong></technique></profile_COMMON>"
                 "</effect>";
    doc.sources += "<source id='uv'><float_array count='8'>0.25 0.75 1 0 0 1 1 1</float_array><technique_common>"
                   "<accessor stride='2'/></technique_common></source>";
    doc.primitive = Triangles(std::string(kSeparate) + "<input semantic='TEXCOORD' source='#uv' offset='2' set='1'/>",
                              "0 0 0 1 0 1 2 0 2", 1);
    return "<COLLADA><library_images><image id='img'><init_from>" + std::string(file) +
           "</init_from></image></library_images>" + doc.Text().substr(9);
  };
  struct Case {
    char const* file;
    int result;
    bool textured;
  };
  Case const cases[] = {{"wood.png", 0, true}, {"../wood.png", 0, false}, {"missing.png", 1, true}};
  for (Case const& c : cases) {
    KXTest::WriteFile(dir.File("model.dae"), text(c.file));
    R<KX3DDoc> doc;
    KXError::GetLastError().Clear();
    int const result = KX3DDoc::OpenDocument(KXString::ConvertCP(("file://" + dir.File("model.dae")).c_str(), KXCP_UTF8), doc,
                                             R<KXStreamCallback>());
    EXPECT_EQ(result, c.result) << c.file << " " << KXTest::ErrorKeys();
    if (result) continue;
    KXTest::SceneContent content;
    KXTest::Walk(doc->Get3DScene()->GetObject().Get(), KXTransform3(), content);
    ASSERT_EQ(content.meshes.size(), 1u);
    KX3DTexture* texture = content.meshes[0]->material->texture.Get();
    EXPECT_EQ(texture != nullptr, c.textured) << c.file;
    if (texture) {
      KXStreamBufferMemory bytes;
      ASSERT_EQ(texture->Stream(bytes), 0);
      EXPECT_EQ(std::string(reinterpret_cast<char const*>(bytes.GetBuffer()), bytes.GetSize64()), png);
    }
    doc->UnlinkDoc();
  }
}

}  // namespace
