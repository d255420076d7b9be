// The document streamers of the native format and of the debug dump, and the
// registry's lists of formats: documents open from groups and scenes, save
// with their names and library and nothing on failure; the dump's element
// shapes; the suffixes in registry order.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KX3DCamera.h"
#include "KX3DCellManager.h"
#include "KX3DDoc.h"
#include "KX3DDocStreamerDEBUGKX3.h"
#include "KX3DDocStreamerKX3.h"
#include "KX3DDocVisu.h"
#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPolyline.h"
#include "KX3DRTRadiosity.h"
#include "KX3DSceneLocation.h"
#include "KX3DSceneTestKit.h"
#include "KX3DTestKit.h"
#include "KX3DTexture.h"
#include "KX3Format.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestGeometry.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

std::string Bytes(KXStreamBufferMemory& m) { return std::string(reinterpret_cast<char const*>(m.GetBuffer()), m.GetSize64()); }

/// A group holding one triangle mesh of about the given size.
R<KX3DGroup> NewGroup(float size) {
  R<KX3DGroup> group(new KX3DGroup);
  R<KX3DGeometry> mesh = NewTriangle(KXPoint3(-size, 0, 0), KXPoint3(size, 0, 0), KXPoint3(0, size, 0));
  group->children.Add(KX3DReference(R<KX3DObject>(mesh)));
  return group;
}

std::string WriteRoot(R<KXObject> const& root) {
  KXStreamBufferMemory out;
  KX3Format format;
  EXPECT_EQ(format.StreamAll(out, root, nullptr, nullptr), 0);
  return Bytes(out);
}

/// Loads bytes as a document; the caller unlinks it.
R<KX3DDocVisu> Load(std::string const& bytes) {
  KX3DDocStreamerKX3 streamer;
  KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
  R<KX3DDoc> doc;
  KXError::GetLastError().Clear();
  EXPECT_EQ(streamer.Load(u"memory.kx3", in, doc), 0) << KXTest::Utf8(KXError::GetLastError().GetShortMessage());
  R<KX3DDocVisu> visu;
  visu.SafeSet(doc);
  if (visu) visu->LinkDoc();
  return visu;
}

TEST(KX3DDocStreamerKX3Test, AGroupRootGetsTheDefaultViewAndItsSceneKind) {
  struct Case {
    float size;
    int kind;
  } const cases[] = {{5000, 1}, {500, 2}};
  for (Case const& c : cases) {
    R<KX3DGroup> group = NewGroup(c.size);
    std::string const bytes = WriteRoot(R<KXObject>(group));
    KX3DGroup::DeleteAll(R<KX3DObject>(group), 1);
    R<KX3DDocVisu> doc = Load(bytes);
    ASSERT_TRUE(doc);
    R<KX3DGroup> root;
    root.SafeSet(doc->scene.GetObject());
    ASSERT_TRUE(root);
    EXPECT_NEAR(root->sphere.radius, c.size, c.size * 0.2f);
    EXPECT_EQ(doc->scene.sceneKind, c.kind) << c.size;
    KXTest::ExpectNear(doc->scene.viewpoint.sight, KXVector3(0.89442719f, 0, -0.44721359f), 1e-6);
    EXPECT_EQ(doc->scene.viewpoint.up, KXVector3(0, 0, 1));
    EXPECT_NE(doc->scene.viewpoint.eye, KX3DDocStreamerKX3::DefaultEye()) << "reframed on the group";
    doc->UnlinkDoc();
  }
  // A file without root.
  KX3DDocStreamerKX3 streamer;
  std::string const empty("\x28\x15\0\0\0\x32\x05\0\0\0\0\0\0\0", 14);
  KXStreamBufferConst in(empty.data(), static_cast<unsigned>(empty.size()));
  R<KX3DDoc> doc;
  EXPECT_FAILS_WITH(streamer.Load(u"x.kx3", in, doc), "OpenKX3.Empty");
  delete doc.Get();
}

TEST(KX3DDocStreamerKX3Test, ASceneRootMovesIntoTheDocument) {
  KX3DScene scene;
  R<KX3DGroup> group = NewGroup(100);
  scene.SetObject(R<KX3DObject>(group));
  scene.viewpoint.eye = KXPoint3(7, 8, 9);
  KX3DCamera camera;
  camera.name = u"Door";
  scene.cameras.Add(&camera);
  KX3DSceneLocation location;
  location.latitude = 12;
  scene.location = &location;
  KX3DRTRadiosity radiosity;
  scene.radiosity = &radiosity;
  KX3DCellManager cells;
  scene.cellManager = &cells;
  std::string const bytes = WriteRoot(R<KXObject>(&scene));
  KX3DGroup::DeleteAll(R<KX3DObject>(group), 1);

  R<KX3DDocVisu> doc = Load(bytes);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->scene.viewpoint.eye, KXPoint3(7, 8, 9));
  ASSERT_EQ(doc->scene.cameras.GetCount(), 1);
  EXPECT_EQ(doc->scene.cameras[0]->name, KXString(u"Door"));
  ASSERT_TRUE(doc->scene.location && doc->scene.radiosity && doc->scene.cellManager);
  EXPECT_EQ(doc->scene.location->latitude, 12);
  EXPECT_EQ(doc->scene.sceneKind, 2);
  int scenes = 0, gone = 0;
  for (R<KXObject> const& o : doc->objects) {
    if (!o) ++gone;
    if (o && o->GetType().Is(KX3DScene::GetClassType())) ++scenes;
  }
  EXPECT_EQ(scenes, 0) << "the scene read was deleted";
  EXPECT_EQ(gone, 1);
  doc->UnlinkDoc();
}

TEST(KX3DDocStreamerKX3Test, SaveKeepsNamesAndLibraryAndWritesNothingOnFailure) {
  std::unique_ptr<KX3DDocVisu> doc(new KX3DDocVisu);
  R<KX3DGroup> group = NewGroup(100);
  auto* oak = new KX3DMaterial;
  auto* spare = new KX3DMaterial;
  spare->hue = 42;
  group->children[0].object->material = oak;
  doc->objects.Add(R<KXObject>(oak));
  doc->objects.Add(R<KXObject>(spare));
  doc->scene.SetObject(R<KX3DObject>(group));
  doc->materials.Set(u"Oak", oak);
  doc->materialNames.Set(u"Spare", spare);
  // An object without a record kind is skipped with a recorded error.
  auto* polyline = new KX3DPolyline;
  group->children.Add(KX3DReference(R<KX3DObject>(polyline)));
  doc->objects.Add(R<KXObject>(polyline));

  KX3DDocStreamerKX3 streamer;
  KXStreamBufferMemory out;
  KXError::GetLastError().Clear();
  ASSERT_EQ(streamer.Save(R<KX3DDoc>(doc.get()), out), 0);
  EXPECT_TRUE(KXTest::HasErrorKey("Stream.UnknownType"));
  R<KX3DDocVisu> back = Load(Bytes(out));
  ASSERT_TRUE(back);
  int found = 0;
  ASSERT_EQ(back->materials.GetCount(), 1);
  R<KX3DMaterial> const readOak = *back->materials.Get(u"Oak", found);
  R<KX3DGroup> root;
  root.SafeSet(back->scene.GetObject());
  EXPECT_EQ(root->children[0].object->material.Get(), readOak.Get());
  ASSERT_EQ(back->materialNames.GetCount(), 1);
  EXPECT_EQ((*back->materialNames.Get(u"Spare", found))->hue, 42);
  EXPECT_FALSE(root->children[1].object) << "the polyline has no record";
  back->UnlinkDoc();

  // A texture without data fails the save: the errors are shown, the stream
  // keeps what it held.
  oak->texture = new KX3DTexture(KXString());
  static int shown = 0;
  KXError::SetDisplay([](KXError const&) { ++shown; });
  KXStreamBufferMemory untouched;
  ASSERT_EQ(untouched.Write("keep", 4), 0);
  EXPECT_FAILS_WITH(streamer.Save(R<KX3DDoc>(doc.get()), untouched), "Stream.NoData");
  KXError::SetDisplay(&KXError::DefaultDisplay);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Bytes(untouched), "keep");
  EXPECT_EQ(streamer.TestSave(R<KX3DDoc>(doc.get())), 0);
  EXPECT_EQ(streamer.TestOpen(), 0);
}

TEST(KX3DDocStreamerKX3Test, DocumentsOpenByExtensionInAnyCase) {
  KXTest::TempDir dir;
  R<KX3DGroup> group = NewGroup(100);
  std::string const bytes = WriteRoot(R<KXObject>(group));
  KX3DGroup::DeleteAll(R<KX3DObject>(group), 1);
  for (char const* name : {"lower.kx3", "upper.KX3"}) {
    KXTest::WriteFile(dir.File(name), bytes);
    R<KX3DDoc> doc;
    ASSERT_EQ(KX3DDoc::OpenDocument(KXTest::FromUtf8(dir.File(name)), doc, R<KXStreamCallback>()), 0) << name;
    EXPECT_TRUE(doc->GetType().Is(KX3DDocVisu::GetClassType()));
    EXPECT_TRUE(doc->Get3DScene()->GetObject());
    doc->UnlinkDoc();
  }
}

TEST(KX3DDocStreamerKX3Test, RegistryLists) {
  // The streamers of this build keep the table's order, whatever the link
  // order; formats of later modules slot in as they land.
  KXTList<KXString> extensions;
  EXPECT_EQ(KX3DDocStreamer::GetExtensions(extensions), 0);
  std::vector<std::string> names;
  for (KXString const& e : extensions) names.push_back(KXTest::Utf8(e));
  auto at = [&](char const* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  ASSERT_LT(at("KX3"), static_cast<long>(names.size()));
  EXPECT_LT(at("KX3"), at("DEBUGKX3"));
  EXPECT_LT(at("DEBUGKX3"), at("KXAPP"));
  for (std::string const& n : names)
    for (char c : n) EXPECT_FALSE(c >= 'a' && c <= 'z') << n;

  KX3DDocVisu doc;
  KXTList<KXString> supported;
  KXError::GetLastError().Clear();
  ASSERT_EQ(KX3DDocStreamer::GetSupportedExtensions(R<KX3DDoc>(&doc), supported), 0);
  std::vector<std::string> saving;
  for (KXString const& e : supported) saving.push_back(KXTest::Utf8(e));
  EXPECT_NE(std::find(saving.begin(), saving.end(), "KX3"), saving.end());
  EXPECT_EQ(std::find(saving.begin(), saving.end(), "DEBUGKX3"), saving.end());
  EXPECT_EQ(std::find(saving.begin(), saving.end(), "KXAPP"), saving.end());
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0) << "refusals are answers, not errors";
  KXTList<KXString> unchanged;
  EXPECT_FAILS_WITH(KX3DDocStreamer::GetSupportedExtensions(R<KX3DDoc>(), unchanged),
                    "GetSupportedExtensions.NoDocument");
  EXPECT_EQ(unchanged.GetCount(), 0);

  KX3DDocStreamer::Extension all, kx3;
  EXPECT_EQ(KX3DDocStreamer::GetExtension(KXString(), all), 0);
  EXPECT_EQ(all.name, KXString(u"AllFiles"));
  EXPECT_EQ(all.description, KXString(u"AllFiles"));
  EXPECT_EQ(all.extension, KXString(u"*"));
  EXPECT_EQ(KX3DDocStreamer::GetExtension(KXString(u"KX3"), kx3), 0);
  EXPECT_EQ(kx3.name, KXString(u"KX3"));
  EXPECT_EQ(kx3.description, KXString(u"KX3"));
  EXPECT_EQ(kx3.extension, KXString(u"KX3"));
}

/// The dump of a document's scene as a parsed tree.
struct Dump {
  KXTest::TempDir dir;
  KXXmlDom root;
  int result = 1;
  explicit Dump(R<KX3DObject> const& object) {
    KX3DDocVisu doc;
    doc.SetURI(KXTest::FromUtf8(dir.File("scene.debugkx3")));
    doc.scene.SetObject(object);
    KX3DDocStreamerDEBUGKX3 streamer;
    KXStreamBufferMemory out;
    result = streamer.Save(R<KX3DDoc>(&doc), out);
    if (result == 0) {
      EXPECT_EQ(out.SetPos64(0), 0);
      EXPECT_EQ(KXXmlParser::Parse(out, root), 0);
    }
    doc.scene.SetObject(R<KX3DObject>());
  }
};

std::string Attr(KXXmlDom const& e, char16_t const* name) { return KXTest::Utf8(e.GetAttribute(KXString(name))); }

TEST(KX3DDocStreamerKX3Test, DebugDumpShapes) {
  KX3DGroup group;
  KX3DMaterial plain, textured;
  group.material = &plain;
  R<KX3DGeometry> mesh = NewTriangle(KXPoint3(0, 0, 0), KXPoint3(1, 0, 0), KXPoint3(0, 1, 0));
  mesh->material = &textured;
  textured.texture = new KX3DTexture(KXString(u"kxcm://lib/wood.png"));
  group.children.Add(KX3DReference(R<KX3DObject>(mesh)));
  group.children.Add(KX3DReference(R<KX3DObject>(mesh), Translation(10, 0, 0)));
  group.children.Add(KX3DReference(R<KX3DObject>(mesh), Scaling(2, 2, 2)));
  Dump dump{R<KX3DObject>(&group)};
  ASSERT_EQ(dump.result, 0);
  KXXmlDom const& root = dump.root;
  EXPECT_EQ(KXTest::Utf8(root.name), "KX3DGroup");
  EXPECT_EQ(Attr(root, u"id"), "KX3DGroup1");
  EXPECT_EQ(Attr(root, u"sphere"), "Null") << "no sphere computed";
  EXPECT_EQ(Attr(root, u"sphere-radius"), "");
  ASSERT_EQ(root.children.GetCount(), 4);
  KXXmlDom const& material = root.children[0];
  EXPECT_EQ(Attr(material, u"id"), "KX3DMaterial2");
  EXPECT_EQ(material.attributes.GetCount(), 9) << "id and eight numbers";
  EXPECT_EQ(material.children.GetCount(), 0);
  KXXmlDom const& first = root.children[1];
  EXPECT_EQ(first.attributes.GetCount(), 1) << "the identity has only target";
  EXPECT_EQ(Attr(first, u"target"), "KX3DGeometry3");
  ASSERT_EQ(first.children.GetCount(), 1);
  EXPECT_EQ(Attr(first.children[0], u"visible"), "true");
  EXPECT_NE(Attr(first.children[0], u"sphere-radius"), "");
  KXXmlDom const& meshMaterial = first.children[0].children[0];
  ASSERT_EQ(meshMaterial.children.GetCount(), 1);
  EXPECT_EQ(Attr(meshMaterial.children[0], u"usage"), "texture");
  EXPECT_EQ(Attr(meshMaterial.children[0], u"url"), "kxcm://lib/wood.png");
  KXXmlDom const& second = root.children[2];
  EXPECT_EQ(second.attributes.GetCount(), 2);
  EXPECT_EQ(Attr(second, u"t"), KXTest::Utf8(KXString::Format(10.0f) + u" 0 0"));
  EXPECT_EQ(Attr(second, u"target"), "KX3DGeometry3");
  EXPECT_EQ(second.children.GetCount(), 0) << "met before: only its id";
  EXPECT_EQ(Attr(root.children[3], u"u"), KXTest::Utf8(KXString::Format(2.0f) + u" 0 0"));

  // A picture that is neither PNG nor JPEG fails the dump.
  auto* data = new KXStreamBufferMemory;
  ASSERT_EQ(data->Write("not a picture", 13), 0);
  delete textured.texture.Get();
  textured.texture = new KX3DTexture(R<KXStreamCursor>(data));
  KXError::GetLastError().Clear();
  Dump bad{R<KX3DObject>(&group)};
  EXPECT_EQ(bad.result, 1);
  EXPECT_TRUE(KXTest::HasErrorKey("GetCodec.UnknownFormat"));
  delete mesh.Get();

  KX3DDocStreamerDEBUGKX3 streamer;
  EXPECT_FAILS_WITH(streamer.TestOpen(), "TestOpen.NotSupported");
  KX3DDocVisu empty;
  KXStreamBufferMemory out;
  EXPECT_FAILS_WITH(streamer.Save(R<KX3DDoc>(&empty), out), "Save.NoScene");
}

}  // namespace
