// The native 3D format: record order and sharing as written, the reading
// loop's version rules and refusals, each record's layout read back, and
// every written file walked by an independent reader (Python struct and
// hashlib) that checks tags, backward references, self-delimiting compact
// meshes, texture digests and the end of the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KX3DCamera.h"
#include "KX3DCellManager.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DLightSource.h"
#include "KX3DMaterial.h"
#include "KX3DRTRadiosity.h"
#include "KX3DScene.h"
#include "KX3DSceneLocation.h"
#include "KX3DSceneTestKit.h"
#include "KX3DTestKit.h"
#include "KX3DTexture.h"
#include "KX3Format.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestPrinters.h"
#include "KXTestText.h"

namespace {

/// A 1 x 1 PNG picture.
std::string const kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
    "\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
    "\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

R<KX3DTexture> PngTexture(std::string const& bytes = kPng) {
  auto* data = new KXStreamBufferMemory;
  EXPECT_EQ(data->Write(bytes.data(), static_cast<unsigned>(bytes.size())), 0);
  EXPECT_EQ(data->SetPos64(0), 0);
  return R<KX3DTexture>(new KX3DTexture(R<KXStreamCursor>(data)));
}

/// Owns whatever a test builds or reads.
struct Owned {
  std::vector<R<KXObject>> objects;
  template <class T>
  T* Add(T* object) {
    objects.push_back(R<KXObject>(object));
    return object;
  }
  ~Owned() {
    for (R<KXObject> const& o : objects) delete o.Get();
  }
};

std::string Bytes(KXStreamBufferMemory& memory) {
  return std::string(reinterpret_cast<char const*>(memory.GetBuffer()), memory.GetSize64());
}

std::string Write(R<KXObject> const& root, KXTDictionary<R<KX3DMaterial>, KXString>* names = nullptr,
                  KXTDictionary<KXString, R<KX3DMaterial>>* library = nullptr) {
  KXStreamBufferMemory out;
  KX3Format format;
  EXPECT_EQ(format.StreamAll(out, root, names, library), 0);
  return Bytes(out);
}

struct ReadBack {
  int result = 1;
  R<KXObject> root;
  KXTDictionary<KXString, R<KX3DMaterial>> named, library;
  KXTList<R<KXObject>> created;
  ~ReadBack() {
    for (R<KXObject> const& o : created) delete o.Get();
  }
};

void Read(std::string const& bytes, ReadBack& back) {
  KXError::GetLastError().Clear();
  KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
  KX3Format format;
  back.result = format.UnstreamAll(in, back.root, &back.named, &back.library, &back.created);
}

/// The independent reader's lines for the file, or a failed test.
std::vector<std::string> Walk(std::string const& bytes) {
  EXPECT_TRUE(KXTest::HasProgram("/usr/bin/python3")) << "install the Debian package python3 (tools/packages.txt)";
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("f.kx3"), bytes);
  KXTest::RunResult r = KXTest::Run({"/usr/bin/python3", std::string(KX_TEST_DATA) + "/kx3_walk.py", dir.File("f.kx3")});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(r.out.substr(start, end - start));
  return lines;
}

std::vector<std::string> Tags(std::vector<std::string> const& lines) {
  std::vector<std::string> tags;
  for (std::string const& l : lines) tags.push_back(l.substr(0, l.find(' ', 3)));
  return tags;
}

/// Little-endian bytes of a hand-made file.
struct Builder {
  std::string b;
  Builder& U8(int v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  Builder& I32(int32_t v) {
    b.append(reinterpret_cast<char const*>(&v), 4);
    return *this;
  }
  Builder& F(float v) {
    b.append(reinterpret_cast<char const*>(&v), 4);
    return *this;
  }
  Builder& Floats(int n, float v = 0) {
    for (int i = 0; i < n; ++i) F(v);
    return *this;
  }
  Builder& Raw(std::string const& s) {
    b += s;
    return *this;
  }
  Builder& Counted(std::u16string const& s) {
    uint16_t n = static_cast<uint16_t>(s.size());
    b.append(reinterpret_cast<char const*>(&n), 2);
    b.append(reinterpret_cast<char const*>(s.data()), 2 * s.size());
    return *this;
  }
  Builder& Header(int version) { return U8(40).I32(version); }
  Builder& End(int root, int library = 0) { return U8(50).I32(root).I32(library); }
};

TEST(KX3FormatTest, MinimalSceneIsWrittenInReferenceOrder) {
  Owned own;
  auto* material = own.Add(new KX3DMaterial);
  R<KX3DGeometry> mesh = NewTriangle(KXPoint3(0, 0, 0), KXPoint3(10, 0, 0), KXPoint3(0, 10, 0));
  own.Add(mesh.Get())->material = material;
  auto* group = own.Add(new KX3DGroup);
  group->children.Add(KX3DReference(R<KX3DObject>(mesh)));
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(group));
  // Reading sets the sight through SetSight, which makes it unit length.
  scene.viewpoint.SetSight(scene.viewpoint.sight);
  std::string const bytes = Write(R<KXObject>(&scene));
  EXPECT_EQ(Tags(Walk(bytes)),
            (std::vector<std::string>{"40 21", "60 0", "53 3", "52 2", "51 1", "55 0", "50 0"}));

  ReadBack back;
  Read(bytes, back);
  ASSERT_EQ(back.result, 0);
  ASSERT_TRUE(back.root && back.root->GetType().Is(KX3DScene::GetClassType()));
  auto* read = static_cast<KX3DScene*>(back.root.Get());
  R<KX3DGroup> root;
  root.SafeSet(read->GetObject());
  ASSERT_TRUE(root);
  ASSERT_EQ(root->children.GetCount(), 1);
  R<KX3DGeometry> readMesh;
  readMesh.SafeSet(root->children[0].object);
  ASSERT_TRUE(readMesh && readMesh->material);
  EXPECT_EQ(readMesh->buffer.GetSize64(), mesh->buffer.GetSize64());
  EXPECT_EQ(0, std::memcmp(readMesh->buffer.GetBuffer(), mesh->buffer.GetBuffer(), mesh->buffer.GetSize64()));
  // Written again, the file is the same.
  EXPECT_EQ(Write(back.root), bytes);
}

TEST(KX3FormatTest, SharedObjectsAreWrittenOnce) {
  Owned own;
  auto* material = own.Add(new KX3DMaterial);
  material->hue = 120;
  auto* group = own.Add(new KX3DGroup);
  for (int i = 0; i < 1000; ++i) {
    R<KX3DGeometry> mesh = NewTriangle(KXPoint3(0, 0, 0), KXPoint3(1, 0, 0), KXPoint3(0, 1, 0));
    own.Add(mesh.Get())->material = material;
    group->children.Add(KX3DReference(R<KX3DObject>(mesh), Translation(static_cast<float>(i), 0, 0)));
  }
  std::string const bytes = Write(R<KXObject>(group));
  std::vector<std::string> const tags = Tags(Walk(bytes));
  EXPECT_EQ(std::count(tags.begin(), tags.end(), "53 2"), 1);
  EXPECT_EQ(tags.size(), 1u + 1 + 1000 + 1 + 1);
  ReadBack back;
  Read(bytes, back);
  ASSERT_EQ(back.result, 0);
  R<KX3DGroup> root;
  root.SafeSet(back.root);
  ASSERT_TRUE(root);
  ASSERT_EQ(root->children.GetCount(), 1000);
  R<KX3DMaterial> const first = root->children[0].object->material;
  for (KX3DReference const& child : root->children) EXPECT_EQ(child.object->material.Get(), first.Get());
  EXPECT_EQ(first->hue, 120);
  EXPECT_EQ(root->children[999].transform(3, 0), 999);
  EXPECT_GT(root->sphere.radius, 0) << "the root group's sphere is computed after reading";
}

TEST(KX3FormatTest, HiddenChildIsWrittenButNotListed) {
  Owned own;
  auto* group = own.Add(new KX3DGroup);
  for (int i = 0; i < 3; ++i) {
    R<KX3DGeometry> mesh = NewTriangle(KXPoint3(0, 0, 0), KXPoint3(1, 0, 0), KXPoint3(0, 1, 0));
    own.Add(mesh.Get());
    if (i == 1) mesh->flags &= ~KX3DObject::Visible;
    group->children.Add(KX3DReference(R<KX3DObject>(mesh)));
  }
  std::string const bytes = Write(R<KXObject>(group));
  EXPECT_EQ(Tags(Walk(bytes)), (std::vector<std::string>{"40 21", "52 1", "52 2", "52 3", "51 0", "50 0"}));
  ReadBack back;
  Read(bytes, back);
  ASSERT_EQ(back.result, 0);
  R<KX3DGroup> root;
  root.SafeSet(back.root);
  ASSERT_EQ(root->children.GetCount(), 2);
  EXPECT_EQ(back.created.GetCount(), 4) << "the hidden mesh is read too";
  // Re-saving what was read is stable after that first round.
  std::string const again = Write(back.root);
  ReadBack third;
  Read(again, third);
  EXPECT_EQ(Write(third.root), again);
}

TEST(KX3FormatTest, TexturesShareDataAndRepositoryAddressesStandForIt) {
  Owned own;
  auto* group = own.Add(new KX3DGroup);
  KXTDictionary<R<KX3DMaterial>, KXString> names;
  for (int i = 0; i < 4; ++i) {
    auto* material = own.Add(new KX3DMaterial);
    if (i < 2) material->texture = PngTexture();
    if (i == 2) material->texture = new KX3DTexture(KXString(u"kxcm://sample/texture.png"));
    if (i == 0) names.Set(material, KXString(u"Oak"));
    R<KX3DGeometry> mesh = NewTriangle(KXPoint3(0, 0, 0), KXPoint3(1, 0, 0), KXPoint3(0, 1, 0));
    own.Add(mesh.Get())->material = material;
    group->children.Add(KX3DReference(R<KX3DObject>(mesh)));
  }
  std::string const bytes = Write(R<KXObject>(group), &names);
  std::vector<std::string> const lines = Walk(bytes);
  std::vector<std::string> textures;
  for (std::string const& l : lines)
    if (l.rfind("54 ", 0) == 0) textures.push_back(l.substr(l.find(' ', 3) + 1));
  ASSERT_EQ(textures.size(), 3u);
  EXPECT_EQ(textures[0].substr(0, 3), "69 ");
  EXPECT_EQ(textures[1].substr(0, 2), "0 ") << "the same picture is stored once";
  EXPECT_EQ(textures[0].substr(3), textures[1].substr(2));
  EXPECT_EQ(textures[2], "url kxcm://sample/texture.png");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "53 2 Oak"), lines.end());

  ReadBack back;
  Read(bytes, back);
  ASSERT_EQ(back.result, 0);
  R<KX3DGroup> root;
  root.SafeSet(back.root);
  ASSERT_EQ(root->children.GetCount(), 4);
  R<KX3DMaterial> m[4];
  for (int i = 0; i < 4; ++i) m[i] = root->children[i].object->material;
  ASSERT_TRUE(m[0]->texture && m[1]->texture);
  EXPECT_NE(m[0]->texture.Get(), m[1]->texture.Get());
  EXPECT_EQ(m[0]->texture->stream.Get(), m[1]->texture->stream.Get()) << "one data stream for both";
  EXPECT_EQ(m[0]->texture->stream->GetSize64(), 69u);
  EXPECT_EQ(m[2]->texture->url, KXString(u"kxcm://sample/texture.png"));
  EXPECT_FALSE(m[2]->texture->stream);
  EXPECT_FALSE(m[3]->texture || m[3]->normalMap || m[3]->reflectionMap || m[3]->lightMap);
  int found = 0;
  EXPECT_EQ(back.named.Get(KXString(u"Oak"), found)->Get(), m[0].Get());
}

TEST(KX3FormatTest, TextureAddressesOtherThanTheRepositoryAreRefused) {
  // A current file whose texture names a local path or a web address: the
  // texture is absent, the rest of the file reads.
  for (std::u16string const url : {u"/etc/passwd", u"https://example.org/a.png", u"file:///tmp/a.png"}) {
    Builder f;
    f.Header(21).U8(54).I32(1).Raw(std::string(32, '\0')).I32(0).Counted(url);
    f.U8(53).I32(2).Floats(7).U8(1).Floats(5).U8(1).Floats(5).F(1).I32(0).I32(1).I32(0).I32(0).I32(0).Counted(u"");
    f.End(2);
    ReadBack back;
    Read(f.b, back);
    ASSERT_EQ(back.result, 0);
    EXPECT_TRUE(KXTest::HasErrorKey("Unstream.AddressNotAllowed"));
    R<KX3DMaterial> material;
    material.SafeSet(back.root);
    ASSERT_TRUE(material);
    EXPECT_FALSE(material->texture);
  }
}

TEST(KX3FormatTest, DrawableMeshKeepsStripsAndFans) {
  // Two separate triangles, a fan of 5 and a strip of 4: the record holds
  // triangles, strip, fan and the strip lengths before the fan lengths.
  Owned own;
  auto* mesh = own.Add(new KX3DGeometryVisu);
  for (int i = 0; i < 9; ++i)
    mesh->vertices.Add(KX3DGeometryVisu::Vertex{KXPoint3(static_cast<float>(i), 1, 2), KXVector3(0, 0, 1)});
  mesh->uv1.Add(KXPoint2(0.5f, 0.25f));
  for (int i : {0, 1, 2, 2, 3, 4, /*fan*/ 0, 5, 6, 7, 8, /*strip*/ 1, 2, 3, 4}) mesh->indices.Add(i);
  mesh->triangleCount = 2;
  mesh->fanLengths.Add(5);
  mesh->stripLengths.Add(4);
  std::string const bytes = Write(R<KXObject>(mesh));
  EXPECT_EQ(Walk(bytes)[1], "58 0 2 4 5");
  std::string const indices = bytes.substr(1 + 4 + 1 + 4 + 4 + 9 * 24 + 4 + 8 + 4, 15 * 4);
  std::vector<int32_t> stored(15);
  std::memcpy(stored.data(), indices.data(), 60);
  EXPECT_EQ(stored, (std::vector<int32_t>{0, 1, 2, 2, 3, 4, 1, 2, 3, 4, 0, 5, 6, 7, 8}));

  ReadBack back;
  Read(bytes, back);
  ASSERT_EQ(back.result, 0);
  R<KX3DGeometryVisu> read;
  read.SafeSet(back.root);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->indices, mesh->indices);
  EXPECT_EQ(read->vertices, mesh->vertices);
  EXPECT_EQ(read->uv1, mesh->uv1);
  EXPECT_EQ(read->triangleCount, 2);
  EXPECT_EQ(read->fanLengths, mesh->fanLengths);
  EXPECT_EQ(read->stripLengths, mesh->stripLengths);
}

TEST(KX3FormatTest, SceneWithCamerasCellsLocationAndRadiosity) {
  Owned own;
  auto* group = own.Add(new KX3DGroup);
  R<KX3DGeometry> floor = NewTriangle(KXPoint3(0, 0, 0), KXPoint3(100, 0, 0), KXPoint3(0, 100, 0));
  own.Add(floor.Get());
  group->children.Add(KX3DReference(R<KX3DObject>(floor)));
  group->children.Add(KX3DReference(R<KX3DObject>(own.Add(new KX3DLightSourcePoint))));
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(group));
  scene.viewpoint.eye = KXPoint3(1, 2, 3);
  scene.viewpoint.SetSight(KXVector3(0, 1, 0));
  for (char16_t const* name : {u"Front", u"Back"}) {
    auto* camera = own.Add(new KX3DCamera);
    camera->name = name;
    camera->viewpoint.fov = 0.5f;
    camera->viewpoint.SetSight(KXVector3(1, 0, 0));
    scene.cameras.Add(camera);
  }
  auto* location = own.Add(new KX3DSceneLocation);
  location->latitude = 45.5f;
  location->north = 0.25f;
  location->time = KXTime(123, 456);
  scene.location = location;
  auto* radiosity = own.Add(new KX3DRTRadiosity);
  KXTransform3 rectangle;
  ASSERT_EQ(KX3DRTRadiosity::GetRectangle(KX3DOccurence::Get(R<KX3DObject>(floor)), rectangle), 0);
  radiosity->AddRadiosity(PngTexture(), rectangle, 2.5f);
  radiosity->AddRadiosity(PngTexture(), Translation(5, 5, 5), 1);  // a face that is not in the scene
  scene.radiosity = radiosity;
  auto* cells = own.Add(new KX3DCellManager);
  R<KX3DGeometryVisu> cell(BoxMesh(KXPoint3(0, 0, 0), KXPoint3(10, 10, 10)));
  R<KX3DGeometryVisu> gate(RectMesh(KXPoint3(10, 2, 0), KXVector3(0, 2, 0), KXVector3(0, 0, 2)));
  KX3DCellManager::Cell c;
  c.gateKeys.Add(gate);
  c.floorPlane = KXPlane{0, 0, 1, 0};
  cells->cells.Set(cell, c);
  KX3DCellManager::Gate g;
  g.cell1 = R<KXObject>(cell);
  g.closed = 1;
  cells->gates.Set(gate, g);
  scene.cellManager = cells;

  std::string const bytes = Write(R<KXObject>(&scene));
  std::vector<std::string> const lines = Walk(bytes);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "59 3 KX3DLightSourcePoint"), lines.end());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](std::string const& l) { return l.rfind("56 ", 0) == 0 && l.substr(l.size() - 2) == " 1"; }),
            1)
      << "the unused map was dropped";
  EXPECT_EQ(radiosity->maps.GetCount(), 1);

  ReadBack back;
  Read(bytes, back);
  ASSERT_EQ(back.result, 0) << KXTest::Utf8(KXError::GetLastError().GetShortMessage());
  auto* read = static_cast<KX3DScene*>(back.root.Get());
  EXPECT_EQ(read->viewpoint.eye, KXPoint3(1, 2, 3));
  ASSERT_EQ(read->cameras.GetCount(), 2);
  EXPECT_EQ(read->cameras[1]->name, KXString(u"Back"));
  EXPECT_EQ(read->cameras[1]->viewpoint.fov, 0.5f);
  ASSERT_TRUE(read->location);
  EXPECT_EQ(read->location->latitude, 45.5f);
  EXPECT_EQ(read->location->north, 0.25f);
  EXPECT_EQ(read->location->time, KXTime(123, 456));
  ASSERT_TRUE(read->radiosity);
  ASSERT_EQ(read->radiosity->maps.GetCount(), 1);
  EXPECT_EQ(read->radiosity->maps[0].scale, 2.5f);
  EXPECT_EQ(read->radiosity->maps[0].transform, radiosity->maps[0].transform);
  ASSERT_TRUE(read->cellManager);
  ASSERT_EQ(read->cellManager->cells.GetCount(), 1);
  ASSERT_EQ(read->cellManager->gates.GetCount(), 1);
  EXPECT_EQ(read->cellManager->cells.ValueAt(0).gateKeys.GetCount(), 1);
  EXPECT_EQ(read->cellManager->gates.ValueAt(0).closed, 1);
  EXPECT_EQ(read->cellManager->gates.ValueAt(0).cell1.Get(), read->cellManager->cells.KeyAt(0).Get());
  R<KX3DGroup> root;
  root.SafeSet(read->GetObject());
  ASSERT_TRUE(root);
  ASSERT_EQ(root->children.GetCount(), 2);
  EXPECT_TRUE(root->children[1].object->GetType().Is(KX3DLightSourcePoint::GetClassType()));
  EXPECT_EQ(Write(back.root), bytes);
  // The read scene holds no references into the test's objects.
  scene.radiosity = nullptr;
  scene.cellManager = nullptr;
}

TEST(KX3FormatTest, FramingRules) {
  struct Case {
    char const* what;
    std::string bytes;
    int result;
    char const* key;
  } const cases[] = {
      {"header and end only", Builder().Header(21).End(5).b, 0, nullptr},
      {"end without library count", Builder().Header(21).U8(50).I32(5).b, 1, "Read.OutOfBound"},
      {"version 16 ends after the root id", Builder().Header(16).U8(50).I32(5).b, 0, nullptr},
      {"version 0", Builder().Header(0).U8(50).I32(0).b, 0, nullptr},
      {"no header is version 0", Builder().U8(50).I32(0).b, 0, nullptr},
      {"version 22", Builder().Header(22).End(0).b, 1, "UnstreamAll.VersionMismatch"},
      {"negative version", Builder().Header(-1).End(0).b, 1, "UnstreamAll.VersionMismatch"},
      {"no end record",
       Builder().Header(21).U8(61).I32(0).Floats(4).I32(0).I32(0).b, 1, "Read.OutOfBound"},
      {"unknown tag", Builder().Header(21).U8(62).I32(0).End(0).b, 1, "Unstream.UnknownType"},
      {"unknown self-describing class",
       Builder().Header(21).U8(59).I32(0).Raw(std::string("X\0\0\0", 4)).I32(0).End(0).b, 1,
       "UnstreamAll.UnknownClass"},
      {"counted text of 4096 units",
       Builder().Header(21).U8(53).I32(0).Floats(7).U8(1).Floats(5).U8(1).Floats(5).F(1).I32(0).I32(0).I32(0).I32(0).I32(
           0).Raw(std::string("\x00\x10", 2)).Raw(std::string(8192, 'a')).End(0).b,
       1, "Unstream.TextTooLong"},
      {"library larger than the file", Builder().Header(21).U8(50).I32(0).I32(100000).b, 1, "Unstream.BadCount"},
      {"negative child count", Builder().Header(21).U8(51).I32(0).I32(-1).I32(7).I32(-5).End(0).b, 1,
       "Unstream.BadCount"},
      {"vertex count beyond the file",
       Builder().Header(21).U8(58).I32(0).I32(0x7fffffff).End(0).b, 1, "Unstream.BadCount"},
      {"texture size beyond the file",
       Builder().Header(21).U8(54).I32(1).Raw(std::string(32, '\x11')).I32(0x7ffffff0).End(0).b, 1,
       "Unstream.BadCount"},
      {"new digest without data", Builder().Header(21).U8(54).I32(1).Raw(std::string(32, '\x11')).I32(0).End(0).b,
       1, "Unstream.EmptyTexture"},
      {"drawable index outside the vertices",
       Builder().Header(21).U8(58).I32(0).I32(1).Floats(6).I32(0).I32(3).I32(0).I32(0).I32(1).I32(1).I32(0).I32(0).End(
           0).b,
       1, "Unstream.InvalidIndex"},
      {"drawable primitives beyond the indices",
       Builder().Header(21).U8(58).I32(0).I32(1).Floats(6).I32(0).I32(3).I32(0).I32(0).I32(0).I32(2).I32(0).I32(0).End(
           0).b,
       1, "Unstream.InvalidLength"},
      {"camera count beyond the file", Builder().Header(21).U8(55).I32(0).Floats(10).I32(1000000).b, 1,
       "Unstream.BadCount"},
  };
  for (Case const& c : cases) {
    ReadBack back;
    Read(c.bytes, back);
    EXPECT_EQ(back.result, c.result) << c.what;
    if (c.key) {
      EXPECT_TRUE(KXTest::HasErrorKey(c.key)) << c.what;
    }
    if (c.result == 0) {
      EXPECT_FALSE(back.root) << c.what;
    }
  }
  // The writer refuses a counted text that the reader would refuse.
  Owned own;
  auto* material = own.Add(new KX3DMaterial);
  KXTDictionary<R<KX3DMaterial>, KXString> names;
  names.Set(material, KXString(std::u16string(4096, u'a').c_str()));
  KXStreamBufferMemory out;
  KX3Format format;
  EXPECT_FAILS_WITH(format.StreamAll(out, R<KXObject>(material), &names, nullptr), "Stream.TextTooLong");
}

TEST(KX3FormatTest, ReferencesOfTheWrongClassAreAbsent) {
  // A mesh whose material id names a group, a group whose child names a
  // material: both references read as empty.
  Builder f;
  f.Header(21).U8(51).I32(0).I32(-1).I32(7).I32(0);
  f.U8(53).I32(1).Floats(7).U8(1).Floats(5).U8(1).Floats(5).F(1).I32(0).I32(0).I32(0).I32(0).I32(0).Counted(u"");
  f.U8(52).I32(2).I32(0).F(0).F(0).F(0).F(1).Raw(std::string(20, '\0')).I32(7);
  f.U8(51).I32(3).I32(-1).I32(7).I32(2).Floats(12).I32(2).Floats(12).I32(1).End(3);
  ReadBack back;
  Read(f.b, back);
  ASSERT_EQ(back.result, 0);
  R<KX3DGroup> root;
  root.SafeSet(back.root);
  ASSERT_TRUE(root);
  ASSERT_EQ(root->children.GetCount(), 2);
  ASSERT_TRUE(root->children[0].object);
  EXPECT_FALSE(root->children[0].object->material);
  EXPECT_FALSE(root->children[1].object);
}

TEST(KX3FormatTest, GroupNestingIsCapped) {
  auto chain = [](int depth) {
    Builder f;
    f.Header(21);
    for (int i = 0; i < depth; ++i) {
      f.U8(51).I32(i).I32(-1).I32(7);
      if (i == 0)
        f.I32(0);
      else
        f.I32(1).Floats(12).I32(i - 1);
    }
    return f.End(depth - 1).b;
  };
  ReadBack deepest;
  Read(chain(KX3Format::kMaxGroupDepth), deepest);
  EXPECT_EQ(deepest.result, 0);
  ReadBack tooDeep;
  Read(chain(KX3Format::kMaxGroupDepth + 1), tooDeep);
  EXPECT_EQ(tooDeep.result, 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Unstream.TooDeep"));
}

}  // namespace

namespace {

TEST(KX3FormatTest, EveryVersionGateOfTheReferenceTables) {
  // Files of versions 0 to 20, written by an outside script from the
  // format's reference tables; a field that a version lacks keeps the value
  // of a new object.
  EXPECT_TRUE(KXTest::HasProgram("/usr/bin/python3")) << "install the Debian package python3 (tools/packages.txt)";
  KXTest::TempDir dir;
  for (int v = 0; v <= 20; ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    std::string const path = dir.File("v" + std::to_string(v) + ".kx3");
    KXTest::RunResult made = KXTest::Run(
        {"/usr/bin/python3", std::string(KX_TEST_DATA) + "/kx3_legacy.py", std::to_string(v), path});
    ASSERT_EQ(made.status, 0) << made.err;
    ReadBack back;
    Read(KXTest::ReadFile(path), back);
    ASSERT_EQ(back.result, 0) << KXTest::Utf8(KXError::GetLastError().GetShortMessage());
    R<KX3DScene> scene;
    scene.SafeSet(back.root);
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->cameras.GetCount(), 1);
    EXPECT_EQ(scene->cameras[0]->name, KXString(u"Cam"));
    EXPECT_EQ(scene->cameras[0]->viewpoint.fov, 0.5f);
    EXPECT_EQ(scene->viewpoint.eye, KXPoint3(1, 2, 3));

    R<KX3DGroup> group;
    group.SafeSet(scene->GetObject());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->flags, v > 10 ? 3u : 7u);
    ASSERT_EQ(group->children.GetCount(), v <= 10 ? 2 : 1) << "up to version 10 a second list of children";
    EXPECT_EQ(group->children[0].transform(3, 1), 2);
    R<KX3DGeometry> mesh;
    mesh.SafeSet(group->children[0].object);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->flags, v >= 10 ? 5u : 7u);
    EXPECT_EQ(mesh->sphere.radius, 100);

    R<KX3DMaterial> m = mesh->material;
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hue, 10);
    EXPECT_EQ(m->roughness, 0.125f);
    EXPECT_EQ(m->emissive, 2);
    EXPECT_EQ(m->reflection, 0) << "an infinite value reads 0";
    EXPECT_EQ(m->opacity, 0.75f);
    EXPECT_EQ(m->textureOperator.mode, 0);
    EXPECT_EQ(m->textureOperator.scaleX, 100);
    EXPECT_EQ(m->textureOperator.offsetY, 4);
    EXPECT_EQ(m->textureOperator.angle, v >= 9 ? 0.5f : 0);
    EXPECT_EQ(m->lightMapOperator.scaleX, v >= 18 ? 10 : 1000);
    EXPECT_EQ(m->lightMapOperator.angle, v >= 18 ? 0.25f : 0);
    EXPECT_EQ(m->bumpIntensity, v >= 2 ? 0.5f : 1);
    EXPECT_EQ(m->flags, v >= 20 ? 1u : 0u);
    ASSERT_TRUE(m->texture);
    ASSERT_TRUE(m->texture->stream);
    EXPECT_EQ(m->texture->stream->GetSize64(), 69u);
    EXPECT_FALSE(m->normalMap || m->reflectionMap || m->lightMap);
    EXPECT_EQ(back.named.GetCount(), v >= 13 ? 1 : 0) << "names from version 13";
    EXPECT_EQ(back.library.GetCount(), v > 16 ? 1 : 0) << "the library from version 17";

    EXPECT_EQ(!!scene->radiosity, v >= 4);
    if (scene->radiosity) {
      ASSERT_EQ(scene->radiosity->maps.GetCount(), v >= 6 ? 1 : 0) << "older maps are read and dropped";
      if (v >= 6) {
        EXPECT_EQ(scene->radiosity->maps[0].scale, 2);
      }
    }
    EXPECT_EQ(!!scene->cellManager, v >= 5);
    if (scene->cellManager) {
      ASSERT_EQ(scene->cellManager->cells.GetCount(), 1);
      ASSERT_EQ(scene->cellManager->gates.GetCount(), 1);
      R<KX3DGeometryVisu> key = scene->cellManager->cells.KeyAt(0);
      EXPECT_EQ(key->vertices.GetCount(), 3);
      EXPECT_EQ(key->triangleCount, 1);
      EXPECT_EQ(scene->cellManager->cells.ValueAt(0).gateKeys.GetCount(), 1);
      EXPECT_EQ(scene->cellManager->gates.ValueAt(0).closed, v >= 14 ? 1 : 0) << "the flag byte from version 14";
    }
    EXPECT_EQ(!!scene->location, v >= 11);
    if (scene->location) {
      EXPECT_EQ(scene->location->latitude, 45.5f);
      EXPECT_EQ(scene->location->time.GetTicks(), 123456789u);
    }
  }
}

}  // namespace

namespace {

TEST(KX3FormatTest, SceneWithoutRoot) {
  KX3DScene scene;
  scene.viewpoint.SetSight(scene.viewpoint.sight);
  std::string const bytes = Write(R<KXObject>(&scene));
  // The proxy holds the empty box and a sphere of radius -1.
  Builder proxy;
  proxy.U8(60).I32(0).F(1).F(1).F(1).F(-1).F(-1).F(-1).F(0).F(0).F(0).F(-1);
  EXPECT_EQ(bytes.substr(5, proxy.b.size()), proxy.b);
  Builder ids;
  ids.I32(-1).I32(-1).I32(-1).I32(-1).U8(50).I32(0).I32(0);
  EXPECT_EQ(bytes.substr(bytes.size() - ids.b.size()), ids.b);
  ReadBack back;
  Read(bytes, back);
  ASSERT_EQ(back.result, 0);
  R<KX3DScene> read;
  read.SafeSet(back.root);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->GetObject());
}

}  // namespace

namespace {

/// A file whose root is a self-describing group of that class and XML.
std::string XmlGroupFile(std::u16string const& className, std::string const& xml) {
  Builder f;
  f.Header(21).U8(59).I32(0);
  f.b.append(reinterpret_cast<char const*>(className.data()), 2 * className.size());
  f.U8(0).U8(0).I32(static_cast<int32_t>(xml.size())).Raw(xml).End(0);
  return f.b;
}

TEST(KX3FormatTest, SelfDescribingGroupsAreReadSafely) {
  // External entities are never loaded; a group loader in a model may name
  // only repository, resource and relative addresses.
  struct Case {
    char const* what;
    std::u16string className;
    std::string xml;
    char16_t const* address;
    int result;
    char const* key;
  } const cases[] = {
      {"light", u"KX3DLightSourcePoint", "<?xml version='1.0'?><Light R='1' G='2' B='3'><x>5</x></Light>", u"", 0,
       nullptr},
      {"external entity", u"KX3DLightSourcePoint",
       "<?xml version='1.0'?><!DOCTYPE Light [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><Light R='&e;'/>", u"", 1,
       "ParseSAX.ExternalEntity"},
      {"malformed", u"KX3DLightSourcePoint", "<Light", u"", 1, "ParseSAX.Malformed"},
      {"loader naming a local file from the repository", u"KX3DGroupLoader",
       "<GroupLoader URL='/etc/model.kx3'/>", u"kxcm://doc/name/room.kx3", 1, "Unstream.URLNotAllowed"},
      {"loader naming a web address from the repository", u"KX3DGroupLoader",
       "<GroupLoader URL='https://example.org/a.kx3'/>", u"kxcm://doc/name/room.kx3", 1, "Unstream.URLNotAllowed"},
      {"loader naming a local file from a local model", u"KX3DGroupLoader", "<GroupLoader URL='/etc/model.kx3'/>",
       u"/home/user/room.kx3", 1, "Unstream.URLNotAllowed"},
  };
  for (Case const& c : cases) {
    std::string const bytes = XmlGroupFile(c.className, c.xml);
    KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
    KX3Format format;
    format.address = c.address;
    R<KXObject> root;
    KXTList<R<KXObject>> created;
    KXError::GetLastError().Clear();
    EXPECT_EQ(format.UnstreamAll(in, root, nullptr, nullptr, &created), c.result) << c.what;
    if (c.key) {
      EXPECT_TRUE(KXTest::HasErrorKey(c.key)) << c.what;
    } else {
      R<KX3DLightSourcePoint> light;
      light.SafeSet(root);
      ASSERT_TRUE(light) << c.what;
      EXPECT_EQ(light->position.x, 5);
    }
    EXPECT_EQ(created.GetCount(), 1) << c.what;
    for (R<KXObject> const& o : created) delete o.Get();
  }
}

}  // namespace
