// The streamers of foreign models and drawings: what each offers in the
// registry, 3DS files from an independent chunk writer, the DXF streamer's
// polylines and scene kinds, the thin streamers over the mesh and drawing
// readers, and KMZ archives made by zip and by Python's zipfile.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "KX3DDocStreamerDXF.h"
#include "KX3DDocStreamerKMZ.h"
#include "KX3DForeignTestKit.h"
#include "KX3DTexture.h"
#include "KXTestErrors.h"
#include "KXStreamFile.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::LoadAs;

std::string Data(std::string const& name) { return std::string(KX_TEST_DATA) + "/" + name; }

void ExpectNear(KXPoint3 const& p, double x, double y, double z, double tolerance = 1e-2) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

TEST(KXForeignStreamersTest, WhatEachStreamerOffers) {
  struct Case {
    char16_t const* name;
    char const* saveKey;  // null: every document can be saved
  };
  Case const cases[] = {
      {u"KX3DDocStreamer3DS", "Save.NotSupported"}, {u"KX3DDocStreamerDXF", "Save.NotImplemented"},
      {u"KX3DDocStreamerSVG", "Save.NotImplemented"}, {u"KX3DDocStreamerSTL", "Save.NotImplemented"},
      {u"KX3DDocStreamerWRL", nullptr},               {u"KX3DDocStreamerOBJ", "Save.NotImplemented"},
      {u"KX3DDocStreamerDAE", "Save.NotSupported"},   {u"KX3DDocStreamerKMZ", "Save.NotSupported"},
  };
  KX3DDocVisu doc;
  for (Case const& c : cases) {
    std::unique_ptr<KX3DDocStreamer> streamer(KX3DDocStreamerFactory(KXString(c.name)));
    ASSERT_NE(streamer, nullptr) << KXTest::Utf8(KXString(c.name));
    EXPECT_EQ(streamer->TestOpen(), 0);
    EXPECT_EQ(streamer->IsDevStage(), 0);
    if (!c.saveKey) {
      EXPECT_EQ(streamer->TestSave(R<KX3DDoc>(&doc)), 0);
      continue;
    }
    EXPECT_FAILS_WITH(streamer->TestSave(R<KX3DDoc>(&doc)), c.saveKey);
    KXStreamBufferMemory out;
    EXPECT_FAILS_WITH(streamer->Save(R<KX3DDoc>(&doc), out), c.saveKey);
    EXPECT_EQ(out.GetSize64(), 0u);
  }
  // Of these, a plain document is offered only as VRML, after the native format.
  KXTList<KXString> supported;
  ASSERT_EQ(KX3DDocStreamer::GetSupportedExtensions(R<KX3DDoc>(&doc), supported), 0);
  std::string offered;
  for (KXString const& e : supported) offered += KXTest::Utf8(e) + " ";
  EXPECT_NE(offered.find("KX3 WRL "), std::string::npos) << offered;
  for (char const* refused : {"3DS ", "DXF ", "SVG ", "STL ", "OBJ ", "DAE ", "KMZ "})
    EXPECT_EQ(offered.find(refused), std::string::npos) << offered;
  KXError::GetLastError().Clear();
}

std::string Write3DS(KXTest::TempDir const& dir, char const* kase) {
  std::string const path = dir.File(std::string(kase) + ".3ds");
  KXTest::RunResult r = KXTest::Run({"/usr/bin/python3", Data("tds_writer.py"), kase, path});
  EXPECT_EQ(r.status, 0) << r.err;
  return KXTest::ReadFile(path);
}

TEST(KXForeignStreamersTest, ThreeDSMeshesAndHierarchy) {
  KXTest::TempDir dir;
  {
    // No keyframer: every mesh as stored, no scaling; the vertex at 200000
    // is moved to the origin; faces of different smoothing groups share no
    // vertex.
    auto plain = LoadAs(u"3DS", Write3DS(dir, "plain"));
    ASSERT_EQ(plain->result, 0) << KXTest::ErrorKeys();
    KXTest::SceneContent const c = plain->Content();
    ASSERT_EQ(c.meshes.size(), 2u);
    ASSERT_EQ(c.triangles.size(), 4u);
    ExpectNear(c.triangles[1].p[0], 0, 0, 0);
    ExpectNear(c.triangles[3].p[2], 0, 0, 0);
    KX3DGeometry::Stats stats;
    ASSERT_EQ(c.meshes[1]->GetStats(stats), 0);
    EXPECT_EQ(stats.vertices, 7) << "vertices 0 and 2 are copied for the face of group 2";
    EXPECT_EQ(c.meshes[1]->flags & KX3DObject::Solid, 0u);
    EXPECT_NEAR(c.meshes[1]->material->diffusion, 0.5, 1e-6);
  }
  for (char const* kase : {"keyed", "mirrored"}) {
    // Pivot (1, 0, 0), scale 2, a quarter turn taken back about z (x goes
    // to -y), position (1, 2, 3), all in inches; the child node is moved 5
    // along its parent's x. A mirrored mesh matrix is mirrored back.
    auto keyed = LoadAs(u"3DS", Write3DS(dir, kase));
    ASSERT_EQ(keyed->result, 0) << kase << KXTest::ErrorKeys();
    KXTest::SceneContent const c = keyed->Content();
    ASSERT_EQ(c.triangles.size(), 2u) << kase;
    SCOPED_TRACE(kase);
    double const inch = 25.4;
    ExpectNear(c.triangles[0].p[0], 1 * inch, 4 * inch, 3 * inch);    // (0, 0, 0)
    ExpectNear(c.triangles[0].p[1], 1 * inch, -16 * inch, 3 * inch);  // (10, 0, 0)
    ExpectNear(c.triangles[0].p[2], 21 * inch, 4 * inch, 3 * inch);   // (0, 10, 0)
    ExpectNear(c.triangles[1].p[0], 1 * inch, -6 * inch, 3 * inch);   // the child's (0, 0, 0)
    EXPECT_EQ(c.meshes[0], c.meshes[1]) << "both nodes share the mesh";
  }
  struct Refused {
    char const* kase;
    char const* key;
  };
  Refused const refused[] = {{"badlength", "Parse.BadChunkLength"},
                             {"badface", "Parse.FaceIndexOutOfRange"},
                             {"lateshort", "Parse.FaceIndexOutOfRange"},
                             {"badparent", "Parse.BadParentIndex"},
                             {"keyonly", "Parse.NoScene"}};
  for (Refused const& r : refused) {
    auto loaded = LoadAs(u"3DS", Write3DS(dir, r.kase));
    EXPECT_EQ(loaded->result, 1) << r.kase;
    EXPECT_EQ(loaded->doc.Get(), nullptr) << r.kase;
    EXPECT_TRUE(KXTest::HasErrorKey(r.key)) << r.kase << ": " << KXTest::ErrorKeys();
  }
  auto empty = LoadAs(u"3DS", std::string("MM\x06\0\0\0", 6));
  EXPECT_TRUE(KXTest::HasErrorKey("Parse.NoScene")) << KXTest::ErrorKeys();
}

/// The points of an arc of radius 10; an end of exactly 360 degrees is the
/// reader's full turn.
std::vector<KXPoint3> ArcPoints(double startDegrees, double endDegrees, KXDXFParser::Insert const* insert = nullptr) {
  KXDXFParser::Arc arc;
  arc.radius = 10;
  arc.startAngle = startDegrees * M_PI / 180;
  arc.endAngle = endDegrees == 360 ? 6.2831854820251465 : endDegrees * M_PI / 180;
  std::unique_ptr<KX3DPolyline> line(KX3DDocStreamerDXF::Create(arc, insert));
  std::vector<KXPoint3> points(line->points.begin(), line->points.end());
  EXPECT_EQ(line->strips.GetCount(), 1);
  EXPECT_EQ(line->strips[0], static_cast<KXInteger>(points.size()));
  delete line->material.Get();
  return points;
}

TEST(KXForeignStreamersTest, DxfArcsLinesAndPolylines) {
  struct Case {
    double start, end;
    size_t points;
  };
  Case const cases[] = {{0, 90, 12}, {350, 10, 3}, {0, 5, 2}, {0, 360, 46}, {-10, 10, 3}, {1e15, 1e15 + 1, 2},
                        // 2π in single precision is a little more than a turn.
                        {730, 10, 2}};
  for (Case const& c : cases) EXPECT_EQ(ArcPoints(c.start, c.end).size(), c.points) << c.start << " " << c.end;
  std::vector<KXPoint3> const wrap = ArcPoints(350, 10);
  ExpectNear(wrap[1], 10, 0, 0, 1e-4);
  std::vector<KXPoint3> const circle = ArcPoints(0, 360);
  ExpectNear(circle.back(), circle.front().x, circle.front().y, 0, 1e-4);

  KXDXFParser::Arc bad;
  bad.endAngle = NAN;
  KXError::GetLastError().Clear();
  EXPECT_EQ(KX3DDocStreamerDXF::Create(bad, nullptr), nullptr);
  EXPECT_TRUE(KXTest::HasErrorKey("Load.InvalidArc"));
  bad.endAngle = 1;
  bad.startAngle = INFINITY;
  EXPECT_EQ(KX3DDocStreamerDXF::Create(bad, nullptr), nullptr);

  KXDXFParser::Insert insert;
  insert.position = KXDPoint3(500, 500, 0);
  insert.angle = M_PI / 2;
  insert.scaleX = insert.scaleY = 2;
  KXDXFParser::Line line;
  line.end = KXDPoint3(1000, 0, 0);
  line.color = 1;
  std::unique_ptr<KX3DPolyline> placed(KX3DDocStreamerDXF::Create(line, &insert));
  ASSERT_EQ(placed->points.GetCount(), 2);
  ExpectNear(placed->points[0], 500, 500, 0);
  ExpectNear(placed->points[1], 500, 2500, 0);
  EXPECT_NEAR(placed->material->hue, 0, 1e-6);
  EXPECT_NEAR(placed->material->saturation, 1, 1e-6);
  EXPECT_NEAR(placed->material->diffusion, 0.5, 1e-6);
  EXPECT_EQ(placed->material->opacity, 1);
  delete placed->material.Get();

  for (int closed : {0, 1}) {
    KXDXFParser::Polyline rectangle;
    rectangle.closed = closed;
    rectangle.color = 256;  // by layer: read as 7, white
    for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {4, 2}, {0, 2}}) rectangle.points.Add(KXDPoint3(x, y, 0));
    std::unique_ptr<KX3DPolyline> made(KX3DDocStreamerDXF::Create(rectangle));
    EXPECT_EQ(made->points.GetCount(), 4 + closed);
    EXPECT_EQ(made->strips[0], 4 + closed);
    EXPECT_NEAR(made->material->diffusion, 1, 1e-6);
    EXPECT_NEAR(made->sphere.radius, std::sqrt(5.0f), 1e-4);
    delete made->material.Get();
  }
}

std::string Face(double size, int colour) {
  std::string const s = std::to_string(size);
  return "0\n3DFACE\n8\n0\n62\n" + std::to_string(colour) + "\n10\n0\n20\n0\n30\n0\n11\n" + s + "\n21\n0\n31\n0\n12\n" +
         s + "\n22\n" + s + "\n32\n0\n13\n0\n23\n" + s + "\n33\n0\n";
}

TEST(KXForeignStreamersTest, DxfDrawingsAndModels) {
  std::string const header = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  std::string const end = "0\nENDSEC\n0\nEOF\n";
  std::string const line = "0\nLINE\n8\nwalls\n62\n3\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n";
  struct Case {
    char const* name;
    std::string body;
    KXInteger kind;
    size_t meshes, polylines;
  };
  Case const cases[] = {
      {"a line drawing", line, 0, 0, 1},
      {"faces of two colours and a line: only the faces", Face(1000, 1) + Face(1000, 5) + line, 2, 2, 0},
      {"a model larger than 3 m", Face(8000, 1), 1, 1, 0},
  };
  for (Case const& c : cases) {
    auto loaded = LoadAs(u"DXF", header + c.body + end);
    ASSERT_EQ(loaded->result, 0) << c.name << KXTest::ErrorKeys();
    KXTest::SceneContent const content = loaded->Content();
    EXPECT_EQ(loaded->Scene()->sceneKind, c.kind) << c.name;
    EXPECT_EQ(content.meshes.size(), c.meshes) << c.name;
    EXPECT_EQ(content.polylines.size(), c.polylines) << c.name;
    for (KX3DGeometry* mesh : content.meshes) EXPECT_EQ(mesh->flags & KX3DObject::Solid, 0u);
  }
  // A huge mesh is scaled down by 1000 until its radius fits.
  auto huge = LoadAs(u"DXF", "9\n$INSUNITS\n70\n4\n" + Face(3.5e8, 1) + end);
  ASSERT_EQ(huge->result, 0) << KXTest::ErrorKeys();
  auto* root = static_cast<KX3DGroup*>(huge->Scene()->GetObject().Get());
  ASSERT_EQ(root->children.GetCount(), 1);
  EXPECT_FLOAT_EQ(root->children[0].transform.m[0], 1e-6f);

  // Angles far beyond a turn are reduced first, not raised turn by turn.
  auto far = LoadAs(u"DXF", header + "0\nARC\n8\n0\n10\n0\n20\n0\n40\n5\n50\n1e300\n51\n10\n" + end);
  ASSERT_EQ(far->result, 0) << KXTest::ErrorKeys();
  EXPECT_EQ(far->Content().polylines.size(), 1u);
  auto cut = LoadAs(u"DXF", "0\nLINE\n8\n");
  EXPECT_EQ(cut->result, 1);
  EXPECT_EQ(cut->doc.Get(), nullptr);
}

TEST(KXForeignStreamersTest, ThinStreamersBuildTheDocumentAndItsView) {
  struct Case {
    char16_t const* extension;
    std::string text;
    KXInteger kind;
    size_t triangles, strips;
  };
  Case const cases[] = {
      {u"OBJ", "v 0 0 0\nv 1e3 0 0\nv 0 1E3 0\nv 0 0 1000\nf 1 2 3\nf -4 -3 -1\n", 1, 2, 0},
      {u"STL", "solid named part\n  facet normal 0 0 1\n    outer loop\n vertex 0 0 0\n vertex  1 0 0\n"
               "vertex 0 1 0\n endloop\n endfacet\nendsolid named part\n", 1, 1, 0},
      {u"SVG", "<svg><path d='M0 0 L10 0 L10 10' stroke='black'/></svg>", 0, 0, 2},
      {u"WRL", "#VRML V2.0 utf8\nGroup { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0,"
               " 1 0 0, 0 1 0] } coordIndex [0 1 2 -1] } } ] }\n", 1, 1, 0},
  };
  for (Case const& c : cases) {
    auto loaded = LoadAs(c.extension, c.text);
    std::string const name = KXTest::Utf8(KXString(c.extension));
    ASSERT_EQ(loaded->result, 0) << name << KXTest::ErrorKeys();
    KX3DScene* scene = loaded->Scene();
    EXPECT_EQ(scene->sceneKind, c.kind) << name;
    KXTest::SceneContent const content = loaded->Content();
    EXPECT_EQ(content.triangles.size(), c.triangles) << name;
    EXPECT_EQ(content.strips.size(), c.strips) << name;
    EXPECT_EQ(scene->viewpoint.up, KXVector3(0, 0, 1)) << name;
    KXVector3 sight = scene->viewpoint.sight;
    EXPECT_NEAR(sight.y, 0, 1e-6) << name;
    EXPECT_NEAR(sight.z / sight.x, -0.5, 1e-5) << name;
    EXPECT_GT(scene->GetObject()->sphere.radius, 0) << name;
  }
  // A file its reader refuses leaves no document.
  for (auto [extension, text] : {std::pair{u"STL", "solid\nfacet\n"}, {u"SVG", "<svg><path d='M0 0 L1 1'"},
                                 {u"OBJ", ""}, {u"WRL", "not vrml"}}) {
    auto loaded = LoadAs(extension, text);
    if (loaded->result == 0) continue;  // the OBJ reader takes an empty file as an empty model
    EXPECT_EQ(loaded->doc.Get(), nullptr) << KXTest::Utf8(KXString(extension));
    EXPECT_GT(KXError::GetLastError().GetCount(), 0);
  }
  // A binary STL file (80-byte header, then a count) is refused as unsupported.
  std::string binary(80, ' ');
  binary += std::string("\x01\0\0\0", 4) + std::string(50, '\0');
  auto stl = LoadAs(u"STL", binary);
  EXPECT_EQ(stl->result, 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Parse.Unsupported")) << KXTest::ErrorKeys();

  // Saving as VRML writes the scene; reading it back gives the same triangles.
  auto obj = LoadAs(u"OBJ", cases[0].text);
  std::unique_ptr<KX3DDocStreamer> wrl(KX3DDocStreamerFactory(KXString(u"KX3DDocStreamerWRL")));
  KXStreamBufferMemory written;
  ASSERT_EQ(wrl->Save(obj->doc, written), 0) << KXTest::ErrorKeys();
  auto again = LoadAs(u"WRL", std::string(reinterpret_cast<char const*>(written.GetBuffer()), written.GetSize64()));
  ASSERT_EQ(again->result, 0) << KXTest::ErrorKeys();
  EXPECT_EQ(again->Content().triangles.size(), 2u);
}

/// A COLLADA model with one diffuse texture, whose file is named file.
std::string TexturedModel(std::string const& file, char const* transparency = "1") {
  return "<COLLADA><asset><up_axis>Z_UP</up_axis></asset><library_images><image id='img'><init_from>" + file +
         "</init_from></image></library_images><library_effects><effect id='e'><profile_COMMON>"
         "<newparam sid='s'><surface><init_from>img</init_from></surface></newparam><newparam sid='t'><sampler2D>"
         "<source>s</source></sampler2D></newparam><technique><phong><diffuse><texture texture='t' texcoord='UV'/>"
         "</diffuse><transparency><float>" + transparency + "</float></transparency></phong></technique>"
         "</profile_COMMON></effect></library_effects><library_materials><material id='mat'><instance_effect url='#e'/>"
         "</material></library_materials><library_geometries><geometry id='g'><mesh><source id='p'><float_array "
         "count='9'>0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor stride='3'/></technique_common></source>"
         "<source id='n'><float_array count='3'>0 0 1</float_array><technique_common><accessor stride='3'/>"
         "</technique_common></source><source id='uv'><float_array count='2'>0.25 0.75</float_array><technique_common>"
         "<accessor stride='2'/></technique_common></source><vertices id='v'><input semantic='POSITION' source='#p'/>"
         "</vertices><triangles material='m' count='1'><input semantic='VERTEX' source='#v' offset='0'/><input "
         "semantic='NORMAL' source='#n' offset='1'/><input semantic='TEXCOORD' source='#uv' offset='1' set='0'/>"
         "<p>0 0 1 0 2 0</p></triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene "
         "id='s'><node><instance_geometry url='#g'><bind_material><technique_common><instance_material symbol='m' "
         "target='#mat'/></technique_common></bind_material></instance_geometry></node></visual_scene>"
         "</library_visual_scenes></COLLADA>";
}

std::string TextureBytes(KX3DGeometry* mesh) {
  KX3DTexture* texture = mesh->material->texture.Get();
  if (!texture) return "none";
  KXStreamBufferMemory bytes;
  if (texture->Stream(bytes)) return "unreadable";
  return std::string(reinterpret_cast<char const*>(bytes.GetBuffer()), bytes.GetSize64());
}

TEST(KXForeignStreamersTest, KmzArchivesMadeByZip) {
  KX_REQUIRE_PROGRAM("zip", "zip");
  KXTest::TempDir dir;
  std::string const root = dir.Path();
  KXTest::WriteFile(root + "/doc.kml", "<kml/>");
  ASSERT_EQ(KXTest::Run({"/bin/mkdir", "-p", root + "/models", root + "/images", root + "/other"}).status, 0);
  KXTest::WriteFile(root + "/models/house.DAE", TexturedModel("../images/roof.png", "0"));
  KXTest::WriteFile(root + "/images/roof.png", "roof picture bytes");
  KXTest::WriteFile(root + "/other/second.dae", "<COLLADA/>");
  ASSERT_EQ(KXTest::Run({"/bin/sh", "-c", "cd '" + root + "' && zip -q -X a.kmz doc.kml models/house.DAE images/roof.png"
                         " other/second.dae && zip -q -X b.kmz doc.kml models/house.DAE && zip -q -X c.kmz doc.kml"}).status, 0);
  {
    auto loaded = LoadAs(u"KMZ", KXTest::ReadFile(root + "/a.kmz"));
    ASSERT_EQ(loaded->result, 0) << KXTest::ErrorKeys();
    KXTest::SceneContent const content = loaded->Content();
    ASSERT_EQ(content.meshes.size(), 1u);
    EXPECT_EQ(TextureBytes(content.meshes[0]), "roof picture bytes");
    EXPECT_EQ(content.meshes[0]->material->opacity, 1) << "a transparency of 0 in a KMZ is opaque";
  }
  auto noTexture = LoadAs(u"KMZ", KXTest::ReadFile(root + "/b.kmz"));
  EXPECT_EQ(noTexture->result, 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Load.TextureNotFound")) << KXTest::ErrorKeys();
  for (std::string const& bytes : {KXTest::ReadFile(root + "/c.kmz"), std::string("not a zip archive"), std::string()}) {
    auto loaded = LoadAs(u"KMZ", bytes);
    EXPECT_EQ(loaded->result, 1);
    EXPECT_EQ(loaded->doc.Get(), nullptr);
    EXPECT_TRUE(KXTest::HasErrorKey("Load.Empty")) << KXTest::ErrorKeys();
  }
  // The same model as a .dae file keeps its transparency of 0.
  KXTest::WriteFile(root + "/images/house.dae", TexturedModel("roof.png", "0"));
  R<KX3DDoc> doc;
  ASSERT_EQ(KX3DDoc::OpenDocument(KXString::ConvertCP(("file://" + root + "/images/house.dae").c_str(), KXCP_UTF8), doc,
                                  R<KXStreamCallback>()), 0)
      << KXTest::ErrorKeys();
  KXTest::SceneContent content;
  KXTest::Walk(doc->Get3DScene()->GetObject().Get(), KXTransform3(), content);
  ASSERT_EQ(content.meshes.size(), 1u);
  EXPECT_EQ(content.meshes[0]->material->opacity, 0);
  EXPECT_EQ(TextureBytes(content.meshes[0]), "roof picture bytes");
  doc->UnlinkDoc();
}

// The process's peak resident size (VmHWM) since the last ResetPeakRss, which
// sets it to the present size: the peak of the whole process would count
// the tests run before in it, and so would its present size (the sanitizer
// build keeps freed memory in quarantine), so the tests bound the growth.
bool ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  return static_cast<bool>(clear << "5" << std::flush);
}
long PeakRssMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return -1;
}

TEST(KXForeignStreamersTest, HostileKmzArchives) {
  ASSERT_TRUE(ResetPeakRss()) << "cannot reset the peak resident size through /proc/self/clear_refs";
  long const before = PeakRssMegabytes();
  ASSERT_GT(before, 0);
  KXTest::TempDir dir;
  std::string const script = Data("kmz_writer.py");
  struct Case {
    char const* kase;
    int result;
    char const* key;
  };
  Case const cases[] = {
      {"declares2g", 1, "Load.EntryTooLarge"},   {"big", 1, "Load.EntryTooLarge"},
      {"bigtexture", 1, "Load.EntryTooLarge"}, {"evil", 0, nullptr},
      {"twomodels", 0, nullptr},                 {"badcrc", 1, "Load.Empty"},
      {"faroffset", 1, "Load.Empty"},          {"longname", 0, nullptr},
  };
  for (Case const& c : cases) {
    std::string const path = dir.File(std::string(c.kase) + ".kmz");
    KXTest::RunResult made = KXTest::Run({"/usr/bin/python3", script, c.kase, path});
    ASSERT_EQ(made.status, 0) << made.err;
    std::unique_ptr<KX3DDocStreamer> streamer(KX3DDocStreamerFactory(KXString(u"KX3DDocStreamerKMZ")));
    KXStreamFile file;
    ASSERT_EQ(file.OpenRead(KXFilePath(KXString::ConvertCP(path.c_str(), KXCP_UTF8))), 0);
    KXError::GetLastError().Clear();
    KXTest::Loaded loaded;
    loaded.result = streamer->Load(KXString(u"archive.kmz"), file, loaded.doc);
    EXPECT_EQ(loaded.result, c.result) << c.kase << " " << KXTest::ErrorKeys();
    if (c.key) {
      EXPECT_TRUE(KXTest::HasErrorKey(c.key)) << c.kase << ": " << KXTest::ErrorKeys();
    }
    if (!c.result) {
      KXTest::SceneContent const content = loaded.Content();
      ASSERT_EQ(content.meshes.size(), 1u) << c.kase;
      // The first model in archive order; the texture found by its base name.
      EXPECT_EQ(content.triangles.size(), 1u) << c.kase;
      EXPECT_EQ(TextureBytes(content.meshes[0]), "the picture") << c.kase;
    }
  }
  EXPECT_LT(PeakRssMegabytes() - before, 512);

  // From memory too: an entry placed past the end is refused, not reached by
  // growing the buffer.
  auto far = LoadAs(u"KMZ", KXTest::ReadFile(dir.File("faroffset.kmz")));
  EXPECT_EQ(far->result, 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Load.Empty")) << KXTest::ErrorKeys();
  EXPECT_LT(PeakRssMegabytes() - before, 512);
}

}  // namespace
