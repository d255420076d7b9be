// The local cache's workspaces: folders, configuration and packets files,
// documents, commits and streams.

#include "KXCMCacheFixture.h"
#include "KXHttpClient.h"

namespace {

using namespace KXCMTest;

std::string ConfigurationBytes(KXCMFormats::Configuration const& table) {
  KXStreamBufferMemory bytes;
  EXPECT_EQ(KXCMFormats::WriteConfiguration(bytes, table), 0);
  return Bytes(bytes);
}

std::string DocumentBytes(KXCMDocument const& d) {
  KXStreamBufferMemory bytes;
  EXPECT_EQ(d.Stream(bytes), 0);
  return Bytes(bytes);
}

std::string IterationBytes(KXCMIteration const& it) {
  KXStreamBufferMemory bytes;
  EXPECT_EQ(it.Stream(bytes), 0);
  return Bytes(bytes);
}

std::string FastString(std::string const& ascii) {
  std::string s;
  s += static_cast<char>(ascii.size());
  s += '\0';
  for (char c : ascii) {
    s += c;
    s += '\0';
  }
  return s;
}

class KXCMRepositoryCacheTest : public CacheTest {};

TEST_F(KXCMRepositoryCacheTest, FolderNames) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous, u"Parent", KXCMRepositoryCache::Level1), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(Utf8(cache->GetLocalFolder()), dir.File("base") + "/Local");
  EXPECT_EQ(Utf8(cache->GetCacheFolder()), dir.File("base") + "/Cache2");
  EXPECT_TRUE(Exists(dir.File("base/Local")));

  std::string other = "http://localhost:" + std::to_string(service->Port()) + "/a.b";
  cache = std::make_unique<KXCMRepositoryCache>(KXCMRepositoryCache::Synchronous, KXCMRepositoryCache::Level1);
  ASSERT_EQ(cache->Open(FromUtf8(other), Base(), u"L", u"P"), 0);
  std::string suffix = "http___localhost_" + std::to_string(service->Port()) + "_a_b";
  EXPECT_EQ(Utf8(cache->GetLocalFolder()), dir.File("base") + "/Local_" + suffix);
  EXPECT_EQ(Utf8(cache->GetCacheFolder()), dir.File("base") + "/Cache2_" + suffix);

  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous, u"Parent", KXCMRepositoryCache::Level0), 0);
  EXPECT_EQ(Utf8(cache->GetCacheFolder()), dir.File("base") + "/Cache");
}

// Workspace names become file names, and the parent's can come from outside.
TEST_F(KXCMRepositoryCacheTest, WorkspaceNamesStayInTheirFolder) {
  for (char const* bad : {"", "/etc/passwd", "a//b", "./a", "a/./b", "..", "../x", "x/..", "a\\..\\b"}) {
    cache = std::make_unique<KXCMRepositoryCache>(KXCMRepositoryCache::Synchronous, KXCMRepositoryCache::Level0);
    {
      SCOPED_TRACE(bad);
      EXPECT_FAILS_WITH(cache->Open(service->URL(), Base(), u"Local", FromUtf8(bad)), "Open.BadWorkspaceName");
    }
    {
      SCOPED_TRACE(bad);
      EXPECT_FAILS_WITH(cache->Open(service->URL(), Base(), FromUtf8(bad), u"Parent"), "Open.BadWorkspaceName");
    }
  }
  // Base64 holds "/": the configuration goes into a sub-folder.
  cache = std::make_unique<KXCMRepositoryCache>(KXCMRepositoryCache::Synchronous, KXCMRepositoryCache::Level0);
  ASSERT_EQ(cache->Open(service->URL(), Base(), u"ab/c_Local_Parent", u"Parent"), 0);
  KXCMTransaction transaction;
  int found;
  transaction.iterations.GetCreate(u"ab/c_Local_Parent", found)->Set(File(1), Iteration("x", 1));
  ASSERT_EQ(cache->Commit(transaction), 0) << KXTest::ErrorKeys();
  EXPECT_TRUE(Exists(Local("Workspaces/ab/c_Local_Parent")));
}

TEST_F(KXCMRepositoryCacheTest, OpensEmptyOnlineAndOffline) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  EXPECT_EQ(cache->GetParentConfiguration().GetCount(), 0);
  EXPECT_EQ(cache->GetLocalConfiguration().GetCount(), 0);
  EXPECT_EQ(service->Count("POST /ConfHash"), 0);
  KXStreamHttp::SetMode(KXStreamHttp::Offline);
  ASSERT_EQ(Open(KXCMRepositoryCache::Asynchronous), 0);
  KXStreamHttp::SetMode(KXStreamHttp::Online);
  EXPECT_FALSE(cache->GetUID().IsEmpty());
  EXPECT_EQ(cache->IsLockedBy(u"Parent", cache->GetUID()), 1);
  EXPECT_EQ(cache->IsLockedBy(u"anything", Key(1)), 0);
}

TEST_F(KXCMRepositoryCacheTest, ConfigurationFiles) {
  KXCMFormats::Configuration table;
  table.Set(File(1), Iteration("one", 1));
  std::string good = ConfigurationBytes(table);
  std::string version0 = good;
  version0[4] = 0;
  std::string version2 = good;
  version2[4] = 2;
  std::string badMagic = good;
  badMagic[0] ^= 1;
  std::string longCount = good;
  longCount[8] = 2;
  struct Case {
    char const* what;
    std::string bytes;
    char const* key;  // null: read
  } const cases[] = {
      {"version 1", good, nullptr},
      {"version 0", version0, nullptr},
      {"version 2", version2, "LoadConfig.BadVersion"},
      {"bad magic", badMagic, "LoadConfig.BadMagic"},
      {"count past the end", longCount, "LoadConfig.BadCount"},
  };
  for (Case const& c : cases) {
    // In the parent's file the defect stops the opening; in the local one it does not.
    Put(dir.File("base/Cache/Workspaces/Parent"), c.bytes);
    if (c.key) {
      {
        SCOPED_TRACE(c.what);
        EXPECT_FAILS_WITH(Open(KXCMRepositoryCache::Synchronous), c.key);
      }
    } else {
      KXStreamHttp::SetMode(KXStreamHttp::Offline);
      EXPECT_EQ(Open(KXCMRepositoryCache::Synchronous), 0) << c.what;
      KXStreamHttp::SetMode(KXStreamHttp::Online);
      EXPECT_EQ(cache->GetParentConfiguration().GetCount(), 1) << c.what;
    }
    cache.reset();
    std::remove(dir.File("base/Cache/Workspaces/Parent").c_str());
    Put(dir.File("base/Local/Workspaces/_Local_Parent"), c.bytes);
    EXPECT_EQ(Open(KXCMRepositoryCache::Synchronous), 0) << c.what;
    EXPECT_EQ(cache->GetLocalConfiguration().GetCount(), c.key ? 0 : 1) << c.what;
    cache.reset();
    std::remove(dir.File("base/Local/Workspaces/_Local_Parent").c_str());
  }
  KXStreamBufferMemory bytes;
  Fill(bytes, version2);
  KXCMFormats::Configuration read;
  ASSERT_EQ(KXCMFormats::ReadConfiguration(bytes, u"path", read), 1);
  EXPECT_EQ(Argument(0), "path");
  EXPECT_EQ(Argument(1), "2");
  EXPECT_EQ(Argument(2), "1");
}

// A document missing from the parent configuration comes with its packet.
TEST_F(KXCMRepositoryCacheTest, DocumentsComeInPackets) {
  KXCMFormats::Configuration parent;
  parent.Set(File(1), Iteration("one", 1));
  parent.Set(File(2), Iteration("two", 2));
  parent.Set(File(3), Iteration("three", 3));
  service->SetConfiguration(u"Parent", parent);
  KXCMFormats::Packets packets;
  KXTList<KXCMDocument> members;
  members.Add(File(2));
  members.Add(File(1));
  packets.Set(File(1), members);
  service->SetPackets(u"Parent", packets);
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);

  KXCMIteration iteration;
  ASSERT_EQ(cache->GetDocument(u"_Local_Parent", File(2), iteration), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(Text(iteration), Text(Iteration("two", 2)));
  EXPECT_EQ(service->LastBody("POST /ConfGet"), Le32(0x16022009) + Le32(1) + FastString("Parent") + Le32(1) +
                                                    DocumentBytes(File(2)) + std::string(32, '\0'));
  // Its packet came with it.
  ASSERT_EQ(cache->GetDocument(u"Parent", File(1), iteration), 0);
  EXPECT_EQ(service->Count("POST /ConfGet"), 1);
  EXPECT_EQ(cache->GetPackets().Get(File(2)).GetCount(), 2);
  // A document the service does not list has the null iteration.
  ASSERT_EQ(cache->GetDocument(u"Parent", File(9), iteration), 0);
  EXPECT_TRUE(!iteration);
  KXError::GetLastError().Clear();
  EXPECT_EQ(cache->GetDocument(u"Elsewhere", File(1), iteration), 1);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);

  // Saved at Close, and checked at the next Open.
  cache.reset();
  service->ResetCounts();
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  EXPECT_EQ(service->Count("POST /ConfHash"), 1);
  EXPECT_EQ(cache->GetParentConfiguration().GetCount(), 2);
  ASSERT_EQ(cache->GetDocument(u"Parent", File(1), iteration), 0);
  EXPECT_EQ(service->Count("POST /ConfGet"), 0);
}

TEST_F(KXCMRepositoryCacheTest, PacketCheck) {
  KXCMFormats::Configuration parent;
  for (int i = 1; i <= 4; ++i) parent.Set(File(i), Iteration(std::to_string(i), i));
  service->SetConfiguration(u"Parent", parent);
  KXCMFormats::Packets packets;
  KXTList<KXCMDocument> a, b;
  a.Add(File(1));
  a.Add(File(2));
  b.Add(File(3));
  b.Add(File(4));
  packets.Set(File(1), a);
  packets.Set(File(3), b);
  service->SetPackets(u"Parent", packets);
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  KXCMIteration iteration;
  ASSERT_EQ(cache->GetDocument(u"Parent", File(1), iteration), 0);
  ASSERT_EQ(cache->GetDocument(u"Parent", File(3), iteration), 0);
  cache.reset();

  // One member of the second packet changed on the service: the whole packet is dropped.
  parent.Set(File(4), Iteration("4 changed", 40));
  service->SetConfiguration(u"Parent", parent);
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  KXCMFormats::Configuration const& kept = cache->GetParentConfiguration();
  EXPECT_EQ(kept.GetCount(), 2);
  EXPECT_TRUE(kept.Contains(File(1)) && kept.Contains(File(2)));
  ASSERT_EQ(cache->GetDocument(u"Parent", File(4), iteration), 0);
  EXPECT_EQ(Text(iteration), Text(Iteration("4 changed", 40)));

  // The service does not answer: synchronous opening fails, asynchronous goes on.
  cache.reset();
  service->AddFault("/ConfHash", KXCMTestService::Fault::Status, 503, -1);
  EXPECT_EQ(Open(KXCMRepositoryCache::Synchronous), 1);
  EXPECT_EQ(Open(KXCMRepositoryCache::Asynchronous), 0);
  cache.reset();
  service->ClearFaults();

  // With no packet in the packets file nothing is sent and the parent is emptied.
  Put(Utf8(Base()) + "/Cache/Workspaces/Parent.packets", std::string(4, '\0'));
  service->ResetCounts();
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  EXPECT_EQ(service->Count("POST /ConfHash"), 0);
  EXPECT_EQ(cache->GetParentConfiguration().GetCount(), 0);
}

TEST_F(KXCMRepositoryCacheTest, Commits) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  KXCMTransaction transaction;
  int found;
  KXCMIterationGraph graph;
  ASSERT_EQ(graph.AddRoot(Iteration("l", 1)), 0);
  transaction.graphs.Set(File(1), graph);
  transaction.iterations.GetCreate(u"_Local_Parent", found)->Set(File(1), Iteration("l", 1));
  ASSERT_EQ(cache->Commit(transaction), 0) << KXTest::ErrorKeys();
  // The graph went to the service, the local entry to the local configuration.
  EXPECT_TRUE(service->HasObject("IterationGraphs", Utf8(Key(1).ToString()) + ".xml"));
  KXCMFormats::Configuration local;
  local.Set(File(1), Iteration("l", 1));
  EXPECT_EQ(KXTest::ReadFile(Local("Workspaces/_Local_Parent")), ConfigurationBytes(local));
  KXTHashtable<KXCMDocument> delta;
  ASSERT_EQ(cache->GetWorkspaceDelta(u"Parent", u"_Local_Parent", delta), 0);
  EXPECT_EQ(delta.GetCount(), 1);
  EXPECT_EQ(cache->GetWorkspaceDelta(u"Parent", u"Other", delta), 1);

  // Parent entries go to the service; that commit does not rewrite the local file.
  std::string before = KXTest::ReadFile(Local("Workspaces/_Local_Parent"));
  KXCMTransaction promote;
  promote.iterations.GetCreate(u"Parent", found)->Set(File(1), Iteration("l", 1));
  promote.iterations.GetCreate(u"_Local_Parent", found)->Set(File(2), Iteration("m", 2));
  ASSERT_EQ(cache->Commit(promote), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(service->LastBody("POST /ConfSet"), Le32(0x16022009) + Le32(1) + FastString("Parent") + Le32(1) +
                                                    DocumentBytes(File(1)) + IterationBytes(Iteration("l", 1)));
  EXPECT_TRUE(service->GetConfiguration(u"Parent").Contains(File(1)));
  EXPECT_EQ(KXTest::ReadFile(Local("Workspaces/_Local_Parent")), before);

  // The next commit drops the local entries that reached the parent.
  ASSERT_EQ(cache->Commit(KXCMTransaction()), 0);
  local.RemoveAll();
  local.Set(File(2), Iteration("m", 2));
  EXPECT_EQ(KXTest::ReadFile(Local("Workspaces/_Local_Parent")), ConfigurationBytes(local));
  delta.RemoveAll();
  ASSERT_EQ(cache->GetWorkspaceDelta(u"_Local_Parent", u"Parent", delta), 0);
  EXPECT_EQ(delta.GetCount(), 1);

  // A dry run commits nothing; a refused "/ConfSet" fails the commit.
  KXCMTransaction dry(KXCMTransaction::DryRun);
  dry.iterations.GetCreate(u"Parent", found)->Set(File(3), Iteration("n", 3));
  ASSERT_EQ(cache->Commit(dry), 0);
  EXPECT_EQ(service->Count("POST /ConfSet"), 1);
  service->AddFault("/ConfSet", KXCMTestService::Fault::Status, 500);
  dry.mode = KXCMTransaction::Normal;
  EXPECT_EQ(cache->Commit(dry), 1);
  EXPECT_FALSE(cache->GetParentConfiguration().Contains(File(3)));
}

TEST_F(KXCMRepositoryCacheTest, CloseMergesTheParentConfigurationIntoTheFile) {
  KXCMFormats::Configuration file;
  file.Set(File(5), Iteration("five", 5));
  Put(dir.File("base/Cache/Workspaces/Parent"), ConfigurationBytes(file));
  KXStreamHttp::SetMode(KXStreamHttp::Offline);
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  KXStreamHttp::SetMode(KXStreamHttp::Online);
  // Written meanwhile by another opening.
  file.Set(File(6), Iteration("six", 6));
  Put(dir.File("base/Cache/Workspaces/Parent"), ConfigurationBytes(file));
  KXCMIteration iteration;
  service->SetConfiguration(u"Parent", file);
  ASSERT_EQ(cache->GetDocument(u"Parent", File(7), iteration), 0);
  EXPECT_EQ(cache->Close(), 0);
  KXStreamFile read;
  ASSERT_EQ(read.OpenRead(KXFilePath(FromUtf8(dir.File("base/Cache/Workspaces/Parent")))), 0);
  KXCMFormats::Configuration merged;
  ASSERT_EQ(KXCMFormats::ReadConfiguration(read, u"", merged), 0);
  EXPECT_EQ(merged.GetCount(), 2);
  EXPECT_TRUE(Exists(dir.File("base/Cache/Workspaces/Parent.packets")));
}

TEST_F(KXCMRepositoryCacheTest, WorkspaceRecordsAndFixedAnswers) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  KXCMWorkspace local, parent;
  ASSERT_EQ(cache->GetWorkspaceMetadata(u"_Local_Parent", local), 0);
  ASSERT_EQ(cache->GetWorkspaceMetadata(u"Parent", parent), 0);
  EXPECT_EQ(local.shared, 0);
  EXPECT_TRUE(local.ownerKey == cache->GetUID());
  EXPECT_EQ(Utf8(local.name), "_Local_Parent");
  EXPECT_EQ(parent.shared, 1);
  EXPECT_EQ(Utf8(parent.root.key.ToString()), "ea4ceb62-9df7-4f1f-b381-e88f325fa97a");
  EXPECT_TRUE(parent.root.IsDirectory());
  KXError::GetLastError().Clear();
  EXPECT_EQ(cache->GetWorkspaceMetadata(u"Other", parent), 1);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
  EXPECT_FAILS_WITH(cache->SetWorkspaceMetadata(u"Parent", parent), "SetWorkspaceMetadata.NotSupported");
  KXTList<KXString> names;
  EXPECT_FAILS_WITH(cache->GetWorkspaceSnapshots(u"Parent", KXTime(), KXTime(), names),
                    "GetWorkspaceSnapshots.NotImplemented");
  KXString snapshot;
  EXPECT_FAILS_WITH(cache->GetLastWorkspaceSnapshot(u"Parent", KXTime(), snapshot),
                    "GetWorkspaceSnapshots.NotImplemented");
  EXPECT_FAILS_WITH(cache->SetLocker(u"Parent", Key(1)), "SetLocker.NotImplemented");
  ASSERT_EQ(cache->GetWorkspaces(names), 0);
  ASSERT_EQ(cache->GetFileSets(names), 0);
  ASSERT_EQ(names.GetCount(), 3);
  EXPECT_EQ(Utf8(names[0]) + " " + Utf8(names[1]) + " " + Utf8(names[2]), "_Local_Parent Parent Models");
  int visible = 0;
  ASSERT_EQ(cache->GetVisible(u"x", visible), 0);
  EXPECT_EQ(visible, 1);
}

TEST_F(KXCMRepositoryCacheTest, WrittenStreams) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  KXCMIteration stored = Store("through the service");
  EXPECT_EQ(service->GetObject("Iterations", Utf8(stored.hash.ToString())), "through the service");
  EXPECT_EQ(KXTest::ReadFile(Cached("Iterations/" + Utf8(stored.hash.ToString()))), "through the service");
  EXPECT_EQ(Read(u"Iterations", stored.hash.ToString()), "through the service");

  // A store that fails keeps its stream, which can be closed again later.
  R<KXStream> stream;
  ASSERT_EQ(cache->OpenStreamWrite(u"IterationGraphs", u"retry.xml", stream), 0);
  ASSERT_EQ(stream->Write("<g/>", 4), 0);
  service->AddFault("/Upload/", KXCMTestService::Fault::Status, 500);
  EXPECT_EQ(cache->CloseStream(stream), 1);
  ASSERT_NE(stream.Get(), nullptr);
  EXPECT_EQ(cache->CloseStream(stream), 0);
  EXPECT_EQ(stream.Get(), nullptr);
  EXPECT_EQ(service->GetObject("IterationGraphs", "retry.xml"), "<g/>");
}

}  // namespace
