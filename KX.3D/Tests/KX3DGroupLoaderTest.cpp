// Group loaders: the box cache, initialisation in both modes, the box
// representation and its progress bar, following a replaced scene root,
// unlinking, the XML element, configured variants, and loads that outlive
// their loader.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "KX3DDocStreamerKXTEST.h"
#include "KX3DDocVisu.h"
#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroupLoader.h"
#include "KX3DMaterial.h"
#include "KX3DSceneTestKit.h"
#include "KX3DTestKit.h"
#include "KX3Format.h"
#include "KXCMDerivedData.h"
#include "KXFactories.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestGeometry.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXThreadQueue.h"
#include "KXXmlDom.h"

namespace {

using KXTest::FromUtf8;

/// The 24 bytes of a "KX3_BB" datum: six floats, little-endian.
std::string BoxBytes(KXFloat const (&f)[6]) {
  std::string bytes;
  for (KXFloat v : f) {
    uint32_t const bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xff);
  }
  return bytes;
}

/// Meshes store their positions quantised to a fraction of their size.
void ExpectNear(KXPoint3 const& actual, KXPoint3 const& expected) { KXTest::ExpectNear(actual, expected, 1e-3); }

class KX3DGroupLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    KXTest::Register3DTestStreamer();
    KXTest::GetTestStreamerHooks() = KXTest::TestStreamerHooks();
    KXCMDerivedData::Get()->RemoveAll();
    KX3DGroupLoader::_GetBoxCache().RemoveAll();
    KXEventSource::SendEvents();
  }
  void TearDown() override {
    KX3DGroupLoader::_Mode = 0;
    KX3DGroupLoader::WaitAllIO();
    delete KX3DGroupLoader::_threads.Get();
    KXEventSource::SendEvents();
    EXPECT_EQ(KX3DDoc::_GetDocuments().GetCount(), 0) << "documents left open";
  }

  KXString Write(std::string const& name, std::string const& content) {
    std::ofstream(dir.File(name), std::ios::binary) << content;
    return FromUtf8(dir.File(name));
  }
  static void CacheBox(KXString const& url, KXFloat const (&f)[6]) {
    std::string const bytes = BoxBytes(f);
    (void)KXCMDerivedData::Get()->SetData(url, u"KX3_BB", bytes.data(), static_cast<unsigned>(bytes.size()));
  }

  KXMainThreadUnsafeScope section;  // the workers of background loads need it
  KXTest::TempDir dir;
};

TEST_F(KX3DGroupLoaderTest, TheBoxCacheReadsTheRepositoryDatum) {
  KXString const url = u"kxcm://doc/name/Models/chair.kx3";
  KXBox box;
  EXPECT_FAILS_WITH(KX3DGroupLoader::GetCacheBB(url, box), "GetStream.NotFound");
  EXPECT_TRUE(box.IsEmpty());

  // Short data and NaNs are refused, and asked for again each time.
  (void)KXCMDerivedData::Get()->SetData(url, u"KX3_BB", "0123456789", 10);
  EXPECT_EQ(KX3DGroupLoader::GetCacheBB(url, box), 1);
  CacheBox(url, {0, 0, 0, std::numeric_limits<KXFloat>::quiet_NaN(), 1, 1});
  EXPECT_FAILS_WITH(KX3DGroupLoader::GetCacheBB(url, box), "GetCacheBB.BadBox");
  EXPECT_EQ(KX3DGroupLoader::_GetBoxCache().GetCount(), 0);

  // Parameters do not name another document; the box found stays cached.
  CacheBox(url, {-1, -2, -3, 1.5f, 2.5f, 3.25f});
  ASSERT_EQ(KX3DGroupLoader::GetCacheBB(url + u"?Seat=Oak", box), 0);
  EXPECT_EQ(box.min, KXPoint3(-1, -2, -3));
  EXPECT_EQ(box.max, KXPoint3(1.5f, 2.5f, 3.25f));
  (void)KXCMDerivedData::Get()->RemoveAll();
  ASSERT_EQ(KX3DGroupLoader::GetCacheBB(url + u"?Seat=Oak", box), 0);
  EXPECT_EQ(box.max, KXPoint3(1.5f, 2.5f, 3.25f));
}

TEST_F(KX3DGroupLoaderTest, TheBoxMeshFacesOutwards) {
  KX3DGeometry geometry;
  ASSERT_EQ(KX3DGroupLoader::CreateBoxRep(KXBox(KXPoint3(1, 2, 3), KXPoint3(4, 6, 8)), geometry), 0);
  KX3DGeometryVisu mesh;
  ASSERT_EQ(geometry.Get(mesh, KX3DGeometry::All), 0);
  ASSERT_EQ(mesh.vertices.count, 24);
  ASSERT_EQ(mesh.indices.count, 36);
  // Every triangle winds about its vertices' normal, and the normal points
  // away from the box's centre: each face is seen from outside.
  KXPoint3 const centre(2.5f, 4, 5.5f);
  for (int t = 0; t < 12; ++t) {
    auto const& a = mesh.vertices[mesh.indices[3 * t]];
    auto const& b = mesh.vertices[mesh.indices[3 * t + 1]];
    auto const& c = mesh.vertices[mesh.indices[3 * t + 2]];
    KXVector3 const winding = (b.position - a.position).Cross(c.position - a.position);
    EXPECT_GT(winding.Dot(a.normal), 0) << "triangle " << t;
    EXPECT_GT((a.position - centre).Dot(a.normal), 0) << "triangle " << t;
    EXPECT_EQ(a.normal, b.normal);
    EXPECT_EQ(a.normal, c.normal);
  }
  ExpectNear(mesh.vertices[0].position, KXPoint3(1, 2, 3));
  ExpectNear(mesh.vertices[6].position, KXPoint3(4, 6, 8));
}

TEST_F(KX3DGroupLoaderTest, ImmediateLoadingSharesOneDocument) {
  KXString const url = Write("m.kxtest", "box 0 0 0 2 4 6\n");
  KXTestListener loaded;
  KXEventSource::CallbackID const id = KX3DEvents::AddCallback(
      R<KXObject>(&loaded), KX3DEvents::Kind(&KX3DEvents::LoadedGroup), KXEventSource::Fn(&KXTestListener::OnModified));
  {
    // Not cached: the box comes from the content.
    KX3DGroupLoader first(url);
    EXPECT_EQ(first.GetState(), KX3DGroupLoader::Loaded);
    ExpectNear(first.box.max, KXPoint3(2, 4, 6));
    EXPECT_NEAR(first.sphere.radius, std::sqrt(4.0f + 16 + 36) / 2, 1e-3);
    // Open already: linked, not read again; the box is not cached, so it is
    // the content's again.
    KX3DGroupLoader second(url);
    ASSERT_EQ(first.children.count, 1);
    EXPECT_EQ(first.children[0].object.Get(), second.children[0].object.Get());
    EXPECT_EQ(first.GetDoc()->GetLinkCount(), 2);
    EXPECT_EQ(KXTest::GetTestStreamerHooks().loads, 1);
    EXPECT_EQ(loaded.seen, (std::vector<KXObject*>{&first, &second}));
  }
  EXPECT_FALSE(KX3DDoc::GetDocument(url)) << "the last loader's unlink deletes the document";

  // Cached and not open: loads at once, keeping the cached box.
  CacheBox(url, {0, 0, 0, 10, 10, 10});
  KX3DGroupLoader cached(url);
  EXPECT_EQ(cached.GetState(), KX3DGroupLoader::Loaded);
  EXPECT_EQ(cached.box.max, KXPoint3(10, 10, 10));

  // A document that cannot be opened leaves the loader Loading, without
  // children, and its sphere from the cached box (none here).
  KX3DGroupLoader missing(FromUtf8(dir.File("missing.kxtest")));
  EXPECT_EQ(missing.GetState(), KX3DGroupLoader::Loading);
  EXPECT_EQ(missing.children.count, 0);
  EXPECT_LT(missing.sphere.radius, 0);
  EXPECT_EQ(missing.Fill(), 0);
  EXPECT_FALSE(KX3DGroupLoader::_threads) << "immediate loading never makes the queue";
  KX3DEvents::_GetEventSources().Get(KX3DEvents::Kind(&KX3DEvents::LoadedGroup))->RemoveCallback(id);
}

TEST_F(KX3DGroupLoaderTest, BackgroundLoadingShowsABoxUntilTheContentComes) {
  KX3DGroupLoader::_Mode = 1;
  KXString const url = Write("bg.kxtest", "box 0 0 0 1 1 1\n");
  KXString const uncached = Write("bg2.kxtest", "box 0 0 0 1 1 1\n");
  CacheBox(url, {0, 0, 0, 10, 20, 30});
  KX3DGroupLoader loader(url);
  EXPECT_EQ(loader.GetState(), KX3DGroupLoader::Idle);
  EXPECT_EQ(loader.children.count, 0);
  EXPECT_FLOAT_EQ(loader.sphere.radius, std::sqrt(100.0f + 400 + 900) / 2);
  // Not cached: loaded at once even in background mode.
  KX3DGroupLoader direct(uncached);
  EXPECT_EQ(direct.GetState(), KX3DGroupLoader::Loaded);

  // The box and the bar, from the bottom up to half of the inner height.
  ASSERT_EQ(loader.CreateBoxRep(), 0);
  ASSERT_EQ(loader.children.count, 2);
  EXPECT_EQ(loader.boxMaterial.opacity, 0.25f);
  loader.SetProgress(0.5f);
  KXTransform3 const& bar = loader.children[1].transform;
  EXPECT_EQ(bar * KXPoint3(0, 0, 0), KXPoint3(1, 1, 1));
  EXPECT_EQ(bar * KXPoint3(1, 1, 1), KXPoint3(9, 19, 15));

  // Drawing fills it: the load runs on the queue; what it announces there
  // is posted to the main loop.
  KXTestListener loaded;
  KXEventSource::CallbackID const id = KX3DEvents::AddCallback(
      R<KXObject>(&loaded), KX3DEvents::Kind(&KX3DEvents::LoadedGroup), KXEventSource::Fn(&KXTestListener::OnModified));
  ASSERT_EQ(loader.FillSynchro(), 0);
  ASSERT_TRUE(KX3DGroupLoader::_threads);
  EXPECT_EQ(KX3DGroupLoader::_threads->GetName(), u"GroupLoader");
  EXPECT_EQ(loader.GetState(), KX3DGroupLoader::Loaded);
  EXPECT_EQ(loader.OwnsChildren(), 0);
  ASSERT_EQ(loader.children.count, 1);
  EXPECT_EQ(loader.children[0].object.Get(), loader.GetDoc()->Get3DScene()->GetObject().Get());
  EXPECT_TRUE(loaded.seen.empty());
  KXEventSource::SendEvents();
  EXPECT_EQ(loaded.seen, std::vector<KXObject*>{&loader});
  EXPECT_EQ(loader.Fill(), 0);  // loads once per URL
  // Its document open, a new loader of the URL shows it at once.
  KX3DGroupLoader again(url);
  EXPECT_EQ(again.GetState(), KX3DGroupLoader::Loaded);
  EXPECT_EQ(again.GetDoc().Get(), loader.GetDoc().Get());
  KX3DEvents::_GetEventSources().Get(KX3DEvents::Kind(&KX3DEvents::LoadedGroup))->RemoveCallback(id);
}

TEST_F(KX3DGroupLoaderTest, ForceLoadFillsEveryLoaderBelow) {
  KX3DGroupLoader::_Mode = 1;
  KXString const inner = Write("inner.kxtest", "box 0 0 0 1 1 1\n");
  KXString const outer = Write("outer.kxtest", "loader " + KXTest::Utf8(inner) + "\n");
  CacheBox(inner, {0, 0, 0, 1, 1, 1});
  CacheBox(outer, {0, 0, 0, 1, 1, 1});
  KX3DGroup root;
  root.children.Add(KX3DReference(KX3DGroupLoader::Get(outer)));
  auto* loader = static_cast<KX3DGroupLoader*>(root.children[0].object.Get());
  EXPECT_EQ(loader->GetState(), KX3DGroupLoader::Idle);
  ASSERT_EQ(KX3DGroupLoader::ForceLoad(R<KX3DObject>(&root)), 0);
  EXPECT_EQ(loader->GetState(), KX3DGroupLoader::Loaded);
  KXTList<R<KX3DGroupLoader>> nested;
  (void)KX3DDoc::SearchLoaders(loader->GetDoc()->Get3DScene()->GetObject(), nested);
  ASSERT_EQ(nested.count, 1);
  EXPECT_EQ(nested[0]->GetState(), KX3DGroupLoader::Loaded);
  delete loader;
}

TEST_F(KX3DGroupLoaderTest, ALoaderDeletedDuringItsLoadLeavesNoLink) {
  KX3DGroupLoader::_Mode = 1;
  KXString const url = Write("gone.kxtest", "box 0 0 0 1 1 1\n");
  CacheBox(url, {0, 0, 0, 1, 1, 1});
  auto* loader = new KX3DGroupLoader(url);
  R<KX3DGroupLoader> const watch(loader);
  KXTest::GetTestStreamerHooks().onLoad = [&](KXString const&) { delete loader; };
  ASSERT_EQ(loader->Fill(), 0);
  ASSERT_EQ(KX3DGroupLoader::WaitAllIO(), 0);
  EXPECT_FALSE(watch);
  EXPECT_FALSE(KX3DDoc::GetDocument(url)) << "the open's link was released";
}

TEST_F(KX3DGroupLoaderTest, UnlinkReleasesAnyKindOfDocument) {
  // A document of another kind than the visual one (as the design model's).
  struct ModelDoc : KX3DDoc {
    R<KX3DScene> Get3DScene() override { return R<KX3DScene>(&scene); }
    R<KX3DScene> Get2DScene() override { return R<KX3DScene>(); }
    KX3DScene scene;
    KX3DGroup root;
  };
  static int const registered = KXRegister3DDocStreamer(u"KX3DDocStreamerKXMODEL", []() -> KX3DDocStreamer* {
    struct Streamer : KX3DDocStreamer {
      int Load(KXString const&, KXStream&, R<KX3DDoc>& doc) override {
        auto* model = new ModelDoc;
        model->scene.SetObject(R<KX3DObject>(&model->root));
        doc = model;
        return 0;
      }
      int Save(R<KX3DDoc> const&, KXStream&) override { return 0; }
      int TestSave(R<KX3DDoc> const&) override { return 0; }
      int TestOpen() override { return 0; }
    };
    return new Streamer;
  });
  (void)registered;
  KXString const url = Write("design.kxmodel", "");
  auto* loader = new KX3DGroupLoader(url);
  R<KX3DDoc> const doc = loader->GetDoc();
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->GetLinkCount(), 1);

  // A replaced scene root is followed.
  auto* model = static_cast<ModelDoc*>(doc.Get());
  KX3DGroup rebuilt;
  model->scene.SetObject(R<KX3DObject>(&rebuilt));
  KX3DEvents::ModifiedScene(R<KX3DScene>(&model->scene));
  EXPECT_EQ(loader->children[0].object.Get(), &rebuilt);

  delete loader;
  EXPECT_FALSE(doc) << "the loader's link was the last";
}

TEST_F(KX3DGroupLoaderTest, SetURLAndTheXmlElement) {
  KXString const a = Write("xa.kxtest", "box 0 0 0 1 1 1\n");
  KXString const b = Write("xb.kxtest", "box 0 0 0 2 2 2\n");
  KX3DGroupLoader loader(a);
  R<KX3DDoc> const docA = loader.GetDoc();
  EXPECT_EQ(loader.SetURL(a), 0);
  EXPECT_EQ(loader.GetDoc().Get(), docA.Get());
  EXPECT_EQ(loader.SetURL(b), 0);
  EXPECT_FALSE(docA);
  EXPECT_EQ(loader.children.count, 1);
  ExpectNear(loader.box.max, KXPoint3(2, 2, 2));

  // The coordinates are stored exactly.
  loader.box = KXBox(KXPoint3(0.1f, -1234.5678f, 1e-7f), KXPoint3(3.14159274f, 2, 1e20f));
  KXXmlDom element;
  ASSERT_EQ(loader.Stream(element), 0);
  EXPECT_EQ(element.name, u"GroupLoader");
  EXPECT_EQ(element.GetAttribute(u"URL"), b);
  EXPECT_EQ(element.GetAttribute(u"min._y").ToFloat(), -1234.5678f);
  EXPECT_EQ(element.GetAttribute(u"max._x").ToFloat(), 3.14159274f);
  EXPECT_EQ(element.GetAttribute(u"min._z").ToFloat(), 1e-7f);
  EXPECT_EQ(loader.XMLStreaming(), 1);
  // The native format makes loaders by class name.
  KXObjectDeleteHandler<KX3DGroup> made(KX3DGroupFactory(u"KX3DGroupLoader"));
  ASSERT_TRUE(made.Get());
  EXPECT_TRUE(made->GetType().Is(KX3DGroupLoader::GetClassType()));

  // A model may name only repository, relative and resource addresses,
  // wherever it was found.
  element.attributes.Set(u"min._x", u"-5");
  element.attributes.Remove(u"max._x");
  KX3Format remote;
  remote.address = u"kxcm://doc/name/Models/room.kx3";
  KX3DGroupLoader refused;
  EXPECT_FAILS_WITH(refused.Unstream(remote, element), "Unstream.URLNotAllowed");
  EXPECT_EQ(refused.GetState(), KX3DGroupLoader::Idle);
  EXPECT_EQ(refused.GetURL(), u"");
  EXPECT_EQ(refused.box.min.x, -5);
  EXPECT_EQ(refused.box.max.x, 0) << "a missing coordinate reads 0";
  EXPECT_GT(refused.sphere.radius, 0);
  struct Case {
    char16_t const* document;
    char16_t const* url;
    bool allowed;
  } const cases[] = {
      {u"kxcm://doc/name/a.kx3", u"kxcm://doc/name/b.kx3", true},
      {u"kxcm://doc/name/a.kx3", u"#Models/b.kx3", true},
      {u"https://example.org/a.kx3", u"parts/b.kx3", true},
      {u"https://example.org/a.kx3", u"/etc/b.kx3", false},
      {u"http://example.org/a.kx3", u"file:///etc/b.kx3", false},
      {u"kxcm://doc/name/a.kx3", u"https://example.org/b.kx3", false},
      {u"/home/user/a.kx3", u"/home/user/b.kx3", false},
      {u"/home/user/a.kx3", u"~/b.kx3", false},
      {u"/home/user/a.kx3", u"parts/b.kx3", true},
      {u"", u"#Models/b.kx3", true},
  };
  for (Case const& c : cases) {
    KX3DGroupLoader probe;
    KXXmlDom e;
    e.attributes.Set(u"URL", c.url);
    KX3Format format;
    format.address = c.document;
    KXError::GetLastError().Clear();
    (void)probe.Unstream(format, e);
    EXPECT_EQ(!KXError::GetLastError().HasKey("Unstream.URLNotAllowed"), c.allowed) << KXTest::Utf8(c.url);
  }
  KXError::GetLastError().Clear();
}

TEST_F(KX3DGroupLoaderTest, ConfiguredVariantsAreReadPerFullURL) {
  // A configured variant is read by the native reader: a file that is not
  // in the native format fails, and the loader shows nothing but is Loaded;
  // the next loader of the same URL reads again.
  KXString const base = Write("chair.kxtest", "box 0 0 0 1 1 1\n");
  KXString const url = base + u"?Seat=Oak&Frame";
  KXError::GetLastError().Clear();
  KX3DGroupLoader first(url);
  EXPECT_TRUE(KXTest::HasErrorKey("Unstream.UnknownType"));
  EXPECT_EQ(first.GetState(), KX3DGroupLoader::Loaded);
  ASSERT_EQ(first.children.count, 1);
  EXPECT_FALSE(first.children[0].object);
  KXError::GetLastError().Clear();
  KX3DGroupLoader second(url);
  EXPECT_TRUE(KXTest::HasErrorKey("Unstream.UnknownType"));
  int found;
  EXPECT_EQ(KX3DGroupLoader::_GetConfigurations().Get(url, found)->users, 2);

  // A native file's named materials take the look of the library's entries
  // that the address names.
  {
    KX3DGroup model;
    KX3DMaterial seatLook, oakLook;
    oakLook.hue = 0.5f;
    R<KX3DGeometry> chair = NewTriangle(KXPoint3(0, 0, 0), KXPoint3(1, 0, 0), KXPoint3(0, 1, 0));
    chair->material = &seatLook;
    model.children.Add(KX3DReference(R<KX3DObject>(chair)));
    KXTDictionary<R<KX3DMaterial>, KXString> names;
    names.Set(&seatLook, u"Seat");
    KXTDictionary<KXString, R<KX3DMaterial>> lib;
    lib.Set(u"Oak", &oakLook);
    KXStreamBufferMemory bytes;
    KX3Format writer;
    ASSERT_EQ(writer.StreamAll(bytes, R<KXObject>(&model), &names, &lib), 0);
    delete chair.Get();
    KXString const native = Write("chair.kx3", std::string(reinterpret_cast<char const*>(bytes.GetBuffer()),
                                                           bytes.GetSize64()));
    KX3DGroupLoader variant(native + u"?Seat=Oak");
    ASSERT_EQ(variant.children.count, 1);
    R<KX3DGroup> content;
    content.SafeSet(variant.children[0].object);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->children.count, 1);
    EXPECT_EQ(content->children[0].object->material->hue, 0.5f);
  }

  // A document address splits at its first "?", a loader's at its last: the
  // loader reads the file "chair.kxtest?x=1", the document the file chair.kxtest.
  KX3DGroupLoader twice(base + u"?x=1?y=2");
  EXPECT_TRUE(KX3DGroupLoader::_GetConfigurations().Get(base + u"?x=1?y=2", found) && found);
  R<KX3DDoc> doc;
  ASSERT_EQ(KX3DDoc::OpenDocument(base + u"?x=1?y=2", doc, R<KXStreamCallback>()), 0);
  EXPECT_TRUE(KXTest::Utf8(doc->GetURI()).ends_with("chair.kxtest?x=1?y=2"));
  doc->UnlinkDoc();

  // The pairs name a material of the file and the variant whose look it takes.
  KX3DMaterial seat, frame, oak, pine;
  oak.hue = 0.25f;
  pine.hue = 0.75f;
  KXTDictionary<KXString, R<KX3DMaterial>> named, library;
  named.Set(u"Seat", R<KX3DMaterial>(&seat));
  named.Set(u"Frame", R<KX3DMaterial>(&frame));
  library.Set(u"Oak", R<KX3DMaterial>(&oak));
  library.Set(u"Pine", R<KX3DMaterial>(&pine));
  ASSERT_EQ(KX3DGroupLoader::ApplyVariants(u"Seat=Oak&Frame&Frame=Pine=Oak&Leg=Pine&Seat=Teak", named, library), 0);
  EXPECT_EQ(seat.hue, 0.25f);
  EXPECT_EQ(frame.hue, 0) << "a pair with two '=' is ignored";
}

}  // namespace
