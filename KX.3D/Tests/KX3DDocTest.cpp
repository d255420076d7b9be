// 3D documents: the shared table by key, reading once, links, saving through
// memory, the modified flag, levels and rooms, the bill of materials, and
// opens that would wait for themselves.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "KX3DDocStreamerKXTEST.h"
#include "KX3DDocVisu.h"
#include "KX3DGeometry.h"
#include "KX3DGroupLoader.h"
#include "KX3DTestKit.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::FromUtf8;
using KXTest::Utf8;

class KX3DDocTest : public testing::Test {
 protected:
  void SetUp() override {
    KXTest::Register3DTestStreamer();
    KXTest::GetTestStreamerHooks() = KXTest::TestStreamerHooks();
    KXEventSource::SendEvents();  // what earlier tests left posted
  }
  void TearDown() override { EXPECT_EQ(KX3DDoc::_GetDocuments().GetCount(), 0) << "documents left open"; }

  /// Writes a file of the temporary folder and gives its path.
  std::string Write(std::string const& name, std::string const& content) {
    std::string const path = dir.File(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string Read(std::string const& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
  }
  static R<KX3DDoc> Open(std::string const& uri) {
    R<KX3DDoc> doc;
    EXPECT_EQ(KX3DDoc::OpenDocument(FromUtf8(uri), doc, R<KXStreamCallback>()), 0) << KXTest::ErrorKeys();
    return doc;
  }

  KXTest::TempDir dir;
};

TEST_F(KX3DDocTest, OneKeyIsReadOnceAndLinkedPerOpen) {
  std::string const a = Write("a.kxtest", "box 0 0 0 1 1 1\n");
  R<KX3DDoc> first = Open(a);
  R<KX3DDoc> second = Open(a);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(first->GetLinkCount(), 2);
  EXPECT_EQ(KXTest::GetTestStreamerHooks().loads, 1);
  EXPECT_EQ(first->GetDisplayName(), u"a.kxtest");
  EXPECT_EQ(first->IsModified(), 0);
  EXPECT_EQ(KX3DDoc::GetDocument(FromUtf8(a)).Get(), first.Get());

  // Parameters key their own document, read from the same file; an empty
  // parameter text is no parameter.
  R<KX3DDoc> x1 = Open(a + "?x=1");
  R<KX3DDoc> x2 = Open(a + "?x=2");
  R<KX3DDoc> bare = Open(a + "?");
  EXPECT_NE(x1.Get(), x2.Get());
  EXPECT_NE(x1.Get(), first.Get());
  EXPECT_EQ(bare.Get(), first.Get());
  EXPECT_EQ(KXTest::GetTestStreamerHooks().loads, 3);
  EXPECT_TRUE(Utf8(x1->GetURI()).ends_with("a.kxtest?x=1"));

  R<KX3DDoc> const watch = first;
  for (R<KX3DDoc> const& d : {first, second, bare, x1, x2}) d->UnlinkDoc();
  EXPECT_FALSE(watch) << "the last unlink deletes the document";
  EXPECT_FALSE(KX3DDoc::GetDocument(FromUtf8(a)));
}

TEST_F(KX3DDocTest, FailedOpensRegisterNothing) {
  std::string const unknown = Write("a.nothing", "box 0 0 0 1 1 1\n");
  R<KX3DDoc> doc;
  EXPECT_FAILS_WITH(KX3DDoc::OpenDocument(FromUtf8(unknown), doc, R<KXStreamCallback>()), "Open.ExtensionUnknown");
  EXPECT_EQ(KXError::GetLastError()[0].arguments[0], u"NOTHING");

  std::string const bad = Write("bad.kxtest", "# a comment\n\nbox 0 0 0 1 1 1\nsphere 1\n");
  EXPECT_FAILS_WITH(KX3DDoc::OpenDocument(FromUtf8(bad), doc, R<KXStreamCallback>()), "Load.BadLine");
  EXPECT_EQ(KXError::GetLastError()[0].arguments[0], u"4");
  EXPECT_FALSE(doc);
  // The failed key is not left marked as being opened: it opens once mended.
  Write("bad.kxtest", "box 0 0 0 1 1 1\n");
  R<KX3DDoc> mended = Open(bad);
  ASSERT_TRUE(mended);
  mended->UnlinkDoc();
}

TEST_F(KX3DDocTest, SaveWritesThroughMemoryAndKeepsTheFileOnFailure) {
  std::string const path = Write("s.kxtest", "box 0 0 0 1 2 3\n");
  R<KX3DDoc> doc = Open(path);
  ASSERT_TRUE(doc);
  doc->SetModified(1);
  KXTest::GetTestStreamerHooks().failSave = true;
  EXPECT_FAILS_WITH(doc->Save(), "Save.Refused");
  EXPECT_EQ(Read(path), "box 0 0 0 1 2 3\n");
  EXPECT_EQ(doc->IsModified(), 1);

  KXTest::GetTestStreamerHooks().failSave = false;
  ASSERT_EQ(doc->Save(), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(Read(path), "box 0 0 0 1 2 3\n");
  EXPECT_EQ(doc->IsModified(), 0);

  doc->SetURI(FromUtf8(dir.File("s.nothing")));
  EXPECT_FAILS_WITH(doc->Save(), "Start.UnknownExtension");
  doc->UnlinkDoc();
}

TEST_F(KX3DDocTest, ModifiedLevelAndRoomEvents) {
  KX3DDocVisu doc;
  KXTestListener modified, level, room;
  doc.AddCallback(R<KXObject>(&modified), KX3DDoc::Modified, KXEventSource::Fn(&KXTestListener::OnModified));
  doc.AddCallback(R<KXObject>(&level), KX3DDoc::ActiveLevelChanged, KXEventSource::Fn(&KXTestListener::OnModified));
  doc.AddCallback(R<KXObject>(&room), KX3DDoc::ActiveRoomChanged, KXEventSource::Fn(&KXTestListener::OnModified));

  doc.SetModified(1);
  doc.SetModified(1);
  EXPECT_EQ(modified.events.size(), 1u);
  doc.SetModified(0);
  EXPECT_EQ(modified.events.size(), 2u);

  doc.SetActiveRoom(u"r1");
  doc.SetActiveRoom(u"r1");
  KXEventSource::SendEvents();
  EXPECT_EQ(room.events.size(), 1u);

  // A new level clears the room without a room event; notify 0 posts nothing.
  doc.SetActiveLevel(u"L1", 1);
  EXPECT_EQ(doc.GetActiveRoom(), u"");
  doc.SetActiveLevel(u"L1", 1);
  doc.SetActiveLevel(u"L2", 0);
  KXEventSource::SendEvents();
  EXPECT_EQ(level.events.size(), 1u);
  EXPECT_EQ(room.events.size(), 1u);
  EXPECT_EQ(doc.GetActiveLevel(), u"L2");

  // A plain document has no levels, no 2D scene and, without cells, no rooms.
  KXTList<KX3DDoc::Level> levels;
  EXPECT_EQ(doc.GetLevels(levels), 1);
  KXFloat altitude = 5;
  EXPECT_EQ(doc.GetLevelAltitude(u"L2", altitude), 1);
  EXPECT_FALSE(doc.Get2DScene());
  KXTList<KX3DDoc::Room> rooms;
  EXPECT_EQ(doc.GetRooms(u"", rooms), 0);
  EXPECT_EQ(rooms.count, 0);
}

TEST_F(KX3DDocTest, BillOfMaterialsCountsLoadersByAddress) {
  // b holds a loader of a: loaded content is not searched.
  std::string const a = Write("a.kxtest", "box 0 0 0 1 1 1\n");
  std::string const b = Write("b.kxtest", "loader " + a + "\n");
  std::string const c = Write("Z.kxtest", "box 0 0 0 1 1 1\n");
  std::string const scene = Write("scene.kxtest", "loader " + b + "\nloader " + c + "\nloader " + b + "\nbox 0 0 0 1 1 1\nloader " + b + "\n");
  R<KX3DDoc> doc = Open(scene);
  ASSERT_TRUE(doc);
  KXTList<KXBOMItem> items;
  items.Add()->description = u"kept";
  ASSERT_EQ(doc->GetBOM(items), 0);
  ASSERT_EQ(items.count, 3);
  EXPECT_EQ(items[0].description, u"kept");
  // "Z" sorts before "b" by code units.
  EXPECT_EQ(items[1].description, FromUtf8(c));
  EXPECT_EQ(items[1].quantity, 1);
  EXPECT_EQ(items[2].description, FromUtf8(b));
  EXPECT_EQ(items[2].quantity, 3);
  EXPECT_EQ(items[2].thumbnailURL, FromUtf8(b));
  EXPECT_EQ(items[2].ean, u"9782020361736");
  EXPECT_EQ(items[2].unitPrice, 0);

  KXTList<KXBOMItem> none;
  R<KX3DDoc> plain = Open(a);
  ASSERT_EQ(plain->GetBOM(none), 0);
  EXPECT_EQ(none.count, 0);
  plain->UnlinkDoc();
  doc->UnlinkDoc();
}

TEST_F(KX3DDocTest, ADocumentDeletesWhatItReadOnce) {
  auto* doc = new KX3DDocVisu;
  auto* root = new KX3DGroup;
  auto* shared = new KX3DGeometry;
  root->children.Add(KX3DReference(R<KX3DObject>(shared)));
  doc->scene.SetObject(R<KX3DObject>(root));
  doc->scene.cameras.Add(R<KX3DCamera>(new KX3DCamera));
  doc->objects.Add(R<KXObject>(shared));  // in the graph and in the list
  doc->objects.Add(R<KXObject>(new KX3DMaterial));
  R<KX3DObject> const watch(shared);
  doc->LinkDoc();
  doc->UnlinkDoc();  // ASan tells a second deletion or a leak
  EXPECT_FALSE(watch);
}

TEST_F(KX3DDocTest, OpensThatWouldWaitForThemselvesFail) {
  // A document holding a loader of itself, and a cycle a -> b -> a.
  std::string const self = dir.File("self.kxtest");
  Write("self.kxtest", "box 0 0 0 1 1 1\nloader " + self + "\n");
  R<KX3DDoc> doc = Open(self);
  ASSERT_TRUE(doc);
  KXTList<R<KX3DGroupLoader>> loaders;
  ASSERT_EQ(KX3DDoc::SearchLoaders(doc->Get3DScene()->GetObject(), loaders), 0);
  ASSERT_EQ(loaders.count, 1);
  EXPECT_EQ(loaders[0]->GetState(), KX3DGroupLoader::Loading);
  EXPECT_EQ(doc->GetLinkCount(), 1);
  doc->UnlinkDoc();

  std::string const a = dir.File("ca.kxtest"), b = dir.File("cb.kxtest");
  Write("ca.kxtest", "loader " + b + "\n");
  Write("cb.kxtest", "loader " + a + "\n");
  KXError::GetLastError().Clear();
  R<KX3DDoc> cycle = Open(a);
  ASSERT_TRUE(cycle);
  EXPECT_TRUE(KXTest::HasErrorKey("Open.Recursive"));
  cycle->UnlinkDoc();

  // A chain of 40 documents stops at the nesting limit.
  for (int i = 0; i < 40; ++i)
    Write("n" + std::to_string(i) + ".kxtest", i == 39 ? "box 0 0 0 1 1 1\n" : "loader " + dir.File("n" + std::to_string(i + 1) + ".kxtest") + "\n");
  KXError::GetLastError().Clear();
  R<KX3DDoc> chain = Open(dir.File("n0.kxtest"));
  ASSERT_TRUE(chain);
  EXPECT_TRUE(KXTest::HasErrorKey("Open.TooDeep"));
  EXPECT_EQ(KXTest::GetTestStreamerHooks().loads, 1 + 2 + KX3DDoc::kMaxOpenDepth);
  chain->UnlinkDoc();
}

}  // namespace
