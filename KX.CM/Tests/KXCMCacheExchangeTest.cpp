// The local cache's exchange with the service: downloads and their checks,
// the content-delivery storage, uploads at once and by the upload thread,
// answers that cannot be trusted, and thumbnails.

#include "KXCMCacheFixture.h"
#include "KXCryptoSHA256.h"
#include "KXHttpClient.h"

namespace {

using namespace KXCMTest;

std::string Compressed(std::string const& content, uint32_t announce) {
  KXStreamBufferMemory in, out;
  Fill(in, content);
  EXPECT_EQ(in.CompressTo(out, KXStream::CompressionDefault), 0);
  std::string bytes = Bytes(out);
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(announce >> (8 * i));
  return bytes;
}

std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

class KXCMCacheExchangeTest : public CacheTest {
 protected:
  // Hardly compressible, so that its compressed form is long too.
  std::string content = Noise(70000);
  std::string name;
  void SetUp() override {
    CacheTest::SetUp();
    name = Utf8(service->PutContent(content).ToString());
  }
};

TEST_F(KXCMCacheExchangeTest, DownloadsFromTheServiceOrTheContentDeliveryStorage) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  Progress progress;
  R<KXStreamCallback> callback(&progress);
  EXPECT_EQ(Read(u"Iterations", FromUtf8(name), callback), content);
  EXPECT_EQ(service->Count("GET /Download/Iterations/" + name), 1);
  EXPECT_GT(progress.calls, 0);
  EXPECT_EQ(KXTest::ReadFile(Cached("Iterations/" + name)), content);
  // Cached now: iteration contents are never asked again.
  EXPECT_EQ(Read(u"Iterations", FromUtf8(name)), content);
  EXPECT_EQ(service->Count("GET /"), 1);

  // With a content-delivery storage, the service is not asked for iteration contents.
  cache.reset();
  KXFilePath(FromUtf8(dir.File("base/Cache"))).DeleteDirectory();
  KXProcessConfig::_SetCDNURL(service->URL() + u"/cdn");
  service->ResetCounts();
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  EXPECT_EQ(Read(u"Iterations", FromUtf8(name)), content);
  EXPECT_EQ(service->Count("GET /cdn/" + name), 1);
  EXPECT_EQ(service->Count("GET /Download/"), 0);
  // An object whose name is not a content hash always comes from the service.
  service->PutObject("Iterations", name + ".xml", "<Iteration/>");
  EXPECT_EQ(Read(u"Iterations", FromUtf8(name + ".xml")), "<Iteration/>");
  EXPECT_EQ(service->Count("GET /Download/Iterations/" + name + ".xml"), 1);
}

// What the content-delivery storage gives is checked; a wrong content is
// asked of the service instead.
TEST_F(KXCMCacheExchangeTest, ContentDeliveryMismatchFallsBackToTheService) {
  KXCMTestService cdn(dir.File("cdn"));
  ASSERT_EQ(cdn.Start(), 0);
  cdn.PutObject("Iterations", name, "not the content");
  KXProcessConfig::_SetCDNURL(cdn.URL() + u"/cdn");
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  EXPECT_EQ(Read(u"Iterations", FromUtf8(name)), content);
  EXPECT_EQ(cdn.Count("GET /cdn/"), 1);
  EXPECT_EQ(service->Count("GET /Download/Iterations/" + name), 1);
}

TEST_F(KXCMCacheExchangeTest, ACutTransferLeavesNoFileAndTheNextReadTakesItWhole) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  service->AddFault("/Download/", KXCMTestService::Fault::Cut, 100);
  EXPECT_EQ(Read(u"Iterations", FromUtf8(name)).rfind("fail ", 0), 0u);
  EXPECT_FALSE(Exists(Cached("Iterations/" + name)));
  EXPECT_EQ(Read(u"Iterations", FromUtf8(name)), content);
  EXPECT_EQ(service->Count("GET /Download/"), 2);

  // Stopped by the caller: after the content-delivery attempt, before the service.
  cache.reset();
  KXFilePath(FromUtf8(dir.File("base/Cache"))).DeleteDirectory();
  KXProcessConfig::_SetCDNURL(service->URL() + u"/cdn");
  service->AddFault("/cdn/", KXCMTestService::Fault::Status, 404);
  service->ResetCounts();
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  Progress stop;
  stop.stop = 1;
  R<KXStreamCallback> callback(&stop);
  EXPECT_EQ(Read(u"Iterations", FromUtf8(name), callback), "fail Download.Cancelled");
  EXPECT_EQ(service->Count("GET /cdn/"), 1);
  EXPECT_EQ(service->Count("GET /Download/"), 0);
  EXPECT_FALSE(Exists(Cached("Iterations/" + name)));
}

// A content from outside is checked before anything is written.
TEST_F(KXCMCacheExchangeTest, DamagedDownloadsAreRefused) {
  std::string path = "/Download/Iterations/" + name;
  struct Case {
    char const* what;
    std::string answer;  // empty: the folder's object, replaced below
    char const* key;
  } const cases[] = {
      {"another content under the name", "", "Download.HashMismatch"},
      {"size over 1 GiB", Compressed(content, 0x40000001u), "Download.TooLarge"},
      {"inflates to less than announced", Compressed(content, static_cast<uint32_t>(content.size() + 1)),
       "Download.BadData"},
      {"inflates to more than announced", Compressed(content, static_cast<uint32_t>(content.size() - 1)),
       "Download.BadData"},
      {"not compressed",
       std::string("\x03\x00\x00\x00"
                   "abc",
                   7),
       "Download.BadData"},
      {"shorter than a size", "\x01", "Download.BadData"},
  };
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  for (Case const& c : cases) {
    service->ClearFaults();
    if (c.answer.empty())
      service->PutObject("Iterations", name, "tampered");
    else
      service->SetAnswer(path, c.answer);
    EXPECT_EQ(Read(u"Iterations", FromUtf8(name)), std::string("fail ") + c.key) << c.what;
    EXPECT_FALSE(Exists(Cached("Iterations/" + name))) << c.what;
    service->PutObject("Iterations", name, content);
  }
  service->ClearFaults();
  EXPECT_EQ(Read(u"Iterations", FromUtf8(name)), content);
}

// Objects other than iteration contents can change: their hash is asked.
TEST_F(KXCMCacheExchangeTest, ChangedObjectsAreDownloadedAgain) {
  service->PutObject("IterationGraphs", "g.xml", "<one/>");
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  EXPECT_EQ(Read(u"IterationGraphs", u"g.xml"), "<one/>");
  EXPECT_EQ(Read(u"IterationGraphs", u"g.xml"), "<one/>");
  EXPECT_EQ(service->Count("GET /Hash/IterationGraphs/g.xml"), 1);
  EXPECT_EQ(service->Count("GET /Download/"), 1);
  service->PutObject("IterationGraphs", "g.xml", "<two/>");
  EXPECT_EQ(Read(u"IterationGraphs", u"g.xml"), "<two/>");
  EXPECT_EQ(service->Count("GET /Download/"), 2);
  // Unreachable: the copy is used unchecked. A short hash answer fails.
  KXStreamHttp::SetMode(KXStreamHttp::Offline);
  EXPECT_EQ(Read(u"IterationGraphs", u"g.xml"), "<two/>");
  KXStreamHttp::SetMode(KXStreamHttp::Online);
  service->SetAnswer("/Hash/IterationGraphs/g.xml", "short");
  EXPECT_EQ(Read(u"IterationGraphs", u"g.xml"), "fail Read.OutOfBound");
}

TEST_F(KXCMCacheExchangeTest, SynchronousUploadSendsTheCompressedFormWithTheCacheKey) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  R<KXStream> stream;
  ASSERT_EQ(cache->OpenStreamWrite(u"IterationGraphs", u"k.xml", stream), 0);
  ASSERT_EQ(stream->Write("<graph/>", 8), 0);
  ASSERT_EQ(cache->CloseStream(stream), 0) << KXTest::ErrorKeys();
  std::string line = "POST /Upload/IterationGraphs/k.xml/" + Utf8(cache->GetUID().ToString());
  EXPECT_EQ(service->Count(line), 1);
  EXPECT_EQ(service->LastBody(line), Compressed("<graph/>", 8));
  EXPECT_EQ(KXTest::ReadFile(Cached("IterationGraphs/k.xml")), "<graph/>");
  EXPECT_EQ(service->Rejected(), 0);
}

TEST_F(KXCMCacheExchangeTest, AsynchronousUploadsWaitForTheService) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Asynchronous), 0);
  EventLog events;
  events.Listen(*cache);
  service->Refuse(true);
  KXCMIteration stored = Store("written while away");
  std::string hash = Utf8(stored.hash.ToString());
  EXPECT_TRUE(Exists(Local("Iterations/" + hash)));
  // Read back from the local copy meanwhile.
  EXPECT_EQ(Read(u"Iterations", stored.hash.ToString()), "written while away");
  ASSERT_TRUE(Pump([&] { return events.Count("AsyncNetworkError") >= 2; }));
  EXPECT_EQ(events.Count("UploadComplete"), 0);
  EXPECT_TRUE(Exists(Local("Iterations/" + hash)));
  EXPECT_FALSE(cache->GetAsyncNetworkError().GetCount() == 0);

  service->Refuse(false);
  ASSERT_TRUE(Pump([&] { return events.Count("UploadComplete") >= 1; }));
  KXMainThreadPollSleep(700);
  KXEventSource::SendEvents();
  EXPECT_EQ(events.Count("UploadComplete"), 1);
  EXPECT_EQ(service->GetObject("Iterations", hash), "written while away");
  EXPECT_TRUE(service->HasObject("Iterations", hash + ".xml"));
  EXPECT_FALSE(Exists(Local("Iterations/" + hash)));
  EXPECT_EQ(Read(u"Iterations", stored.hash.ToString()), "written while away");
  // Close waits for the thread, which sends nothing after.
  EXPECT_EQ(cache->Close(), 0);
  int requests = static_cast<int>(service->Lines().size());
  KXMainThreadPollSleep(600);
  EXPECT_EQ(static_cast<int>(service->Lines().size()), requests);
}

TEST_F(KXCMCacheExchangeTest, FatalUploadErrorsEndTheThreadAndKeepTheFile) {
  ASSERT_EQ(Open(KXCMRepositoryCache::Asynchronous), 0);
  EventLog events;
  events.Listen(*cache);
  service->AddFault("/Upload/", KXCMTestService::Fault::ServerError, 0, -1);
  KXStreamBufferMemory bytes;
  Fill(bytes, "refused");
  KXCMIteration stored;
  ASSERT_EQ(cache->SetIteration(bytes, u"", KXTime(), stored, 1), 0);
  R<KXStream> stream;
  ASSERT_EQ(cache->OpenStreamWrite(u"Iterations", stored.hash.ToString(), stream), 0);
  ASSERT_EQ(stream->Write("refused", 7), 0);
  ASSERT_EQ(cache->CloseStream(stream), 0);
  ASSERT_TRUE(Pump([&] { return events.Count("AsyncError") >= 1; }));
  KXTList<KXError::Error> errors = cache->GetAsyncError();
  ASSERT_GT(errors.GetCount(), 0);
  EXPECT_STREQ(errors[0].key, "UploadThread.UploadStream");
  std::string hash = Utf8(stored.hash.ToString());
  EXPECT_TRUE(Exists(Local("Iterations/" + hash)));

  // Queued again at the next opening.
  service->ClearFaults();
  ASSERT_EQ(Open(KXCMRepositoryCache::Asynchronous), 0);
  events.Listen(*cache);
  ASSERT_TRUE(Pump([&] { return events.Count("UploadComplete") >= 1; }));
  EXPECT_EQ(service->GetObject("Iterations", hash), "refused");
}

// What the local folder holds at opening: temporaries are never sent, a
// content that does not match its name is set aside, a file gone is skipped.
TEST_F(KXCMCacheExchangeTest, LeftoversInTheLocalFolder) {
  std::string good = "a good object", goodHash = Utf8(HashOf(good).ToString());
  std::string forged = Utf8(HashOf("what the name says").ToString());
  Put(dir.File("base/Local/Iterations/" + goodHash), good);
  Put(dir.File("base/Local/Iterations/" + forged), "torn bytes");
  std::string temporary = "." + goodHash + ".kxtmp.999999999.abcd1234";
  Put(dir.File("base/Local/Iterations/" + temporary), "half");
  KXStreamHttp::SetMode(KXStreamHttp::Offline);
  ASSERT_EQ(Open(KXCMRepositoryCache::Asynchronous), 0);
  EventLog events;
  events.Listen(*cache);
  KXStreamHttp::SetMode(KXStreamHttp::Online);
  ASSERT_TRUE(Pump([&] { return events.Count("UploadComplete") >= 1; }));
  EXPECT_EQ(events.Count("AsyncError"), 1);
  KXTList<KXError::Error> errors = cache->GetAsyncError();
  ASSERT_GT(errors.GetCount(), 0);
  EXPECT_STREQ(errors[0].key, "UploadThread.HashMismatch");
  EXPECT_EQ(service->GetObject("Iterations", goodHash), good);
  EXPECT_FALSE(service->HasObject("Iterations", forged));
  EXPECT_EQ(service->Rejected(), 0);
  EXPECT_EQ(service->Count("POST /Upload/"), 1);
  EXPECT_FALSE(Exists(Local("Iterations/" + temporary)));
  EXPECT_TRUE(Exists(Local("Rejected/Iterations/" + forged)));
}

TEST_F(KXCMCacheExchangeTest, AnswersThatCannotBeTrusted) {
  KXCMDocument document = File(1);
  KXCMIteration iteration = Iteration("x", 1);
  auto entry = [&](uint32_t pairs) {
    KXStreamBufferMemory bytes;
    (void)document.Stream(bytes);
    (void)iteration.Stream(bytes);
    return Bytes(bytes) + Le32(pairs);
  };
  std::string head = Le32(0x16022009) + Le32(1);
  struct Case {
    char const* what;
    std::string answer;
    char const* key;
  } const cases[] = {
      {"wrong magic", Le32(0x16022008) + Le32(1) + Le32(0), "GetDocument.BadServerAnswer"},
      {"empty", "", "GetDocument.BadServerAnswer"},
      {"version 2", Le32(0x16022009) + Le32(2) + Le32(0), "GetDocument.BadServerVersion"},
      {"count past the body", head + Le32(2) + entry(0), "GetDocument.BadServerAnswer"},
      {"count past the bound", head + Le32(1000001), "GetDocument.BadServerAnswer"},
      {"negative count", head + Le32(0xFFFFFFFFu), "GetDocument.BadServerAnswer"},
      {"access list past its bound", head + Le32(1) + entry(10001), "GetDocument.BadServerAnswer"},
      {"access list cut", head + Le32(1) + entry(3), "Read.OutOfBound"},
  };
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  for (Case const& c : cases) {
    service->SetAnswer("/ConfGet", c.answer);
    KXCMIteration read;
    {
      SCOPED_TRACE(c.what);
      EXPECT_FAILS_WITH(cache->GetDocument(u"Parent", document, read), c.key);
    }
  }
  service->SetAnswer("/ConfGet", Le32(0x16022009) + Le32(2) + Le32(0));
  KXCMIteration read;
  ASSERT_EQ(cache->GetDocument(u"Parent", document, read), 1);
  EXPECT_EQ(Argument(0), "2");
  EXPECT_EQ(Argument(1), "1");
  service->SetAnswer("/ConfGet", head + Le32(1) + entry(0));
  ASSERT_EQ(cache->GetDocument(u"Parent", document, read), 0);
  EXPECT_EQ(Text(read), Text(iteration));

  // "/ConfHash" answers alike.
  cache.reset();
  service->ClearFaults();
  Put(dir.File("base/Cache/Workspaces/Parent.packets"), Le32(1) + Le32(0) + std::string(20, '\1'));
  service->SetAnswer("/ConfHash", Le32(0x17072009) + Le32(1) + Le32(5));
  EXPECT_FAILS_WITH(Open(KXCMRepositoryCache::Synchronous), "GetDocument.BadServerAnswer");
  service->SetAnswer("/ConfHash", Le32(0x16022009) + Le32(1) + Le32(0));
  EXPECT_FAILS_WITH(Open(KXCMRepositoryCache::Synchronous), "GetDocument.BadServerAnswer");
  // A packets file whose count does not fit is refused before it is read.
  Put(dir.File("base/Cache/Workspaces/Parent.packets"), Le32(3) + Le32(0) + std::string(20, '\1'));
  EXPECT_FAILS_WITH(Open(KXCMRepositoryCache::Synchronous), "LoadPackets.BadCount");
}

TEST_F(KXCMCacheExchangeTest, Thumbnails) {
  KXCryptoSHA256 hash = HashOf("model");
  KXString address = u"kxcm://doc/name/Catalogs/Chair.kx3";
  KXString b = address.EncodeBase64();
  std::string png = "\x89PNG fake image";
  service->PutObject("Thumbnails/Large", Utf8(hash.ToString()) + ".png", png);
  ASSERT_EQ(Open(KXCMRepositoryCache::Synchronous), 0);
  EXPECT_EQ(cache->IsThumbnailAvailable(address, u"Large", hash), 0);
  KXStreamBufferMemory image;
  ASSERT_EQ(cache->GetThumbnail(address, u"Large", hash, image), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(Bytes(image), png);
  EXPECT_EQ(service->Count("GET /Rendering/Thumbnail/" + Utf8(b) + "/Large/" + Utf8(hash.ToString())), 1);
  EXPECT_EQ(cache->IsThumbnailAvailable(address, u"Large", hash), 1);
  image.Reset();
  ASSERT_EQ(cache->GetThumbnail(address, u"Large", hash, image), 0);
  EXPECT_EQ(service->Count("GET /Rendering/"), 1);

  // The file name: the kind and the standard SHA-256 of kind, hash and address.
  std::string named = "Large_" + Utf8(hash.ToString()) + "_" + Utf8(b);
  std::string expected = "Large_" + Utf8(KXCryptoSHA256::HashStd(named.data(), named.size()).ToString()) + ".png";
  EXPECT_EQ(Utf8(KXCMRepositoryCache::GetThumbnailName(address, u"Large", hash)), expected);
  EXPECT_TRUE(Exists(Cached("Thumbnails/" + expected)));
  EXPECT_NE(KXCMRepositoryCache::GetThumbnailName(address, u"Small", hash),
            KXCMRepositoryCache::GetThumbnailName(address, u"Large", hash));
  EXPECT_NE(KXCMRepositoryCache::GetThumbnailName(address, u"Large", HashOf("other")),
            KXCMRepositoryCache::GetThumbnailName(address, u"Large", hash));

  // An image larger than a thumbnail can be is refused and not kept.
  service->PutObject("Thumbnails/Huge", Utf8(hash.ToString()) + ".png", std::string(16 * 1024 * 1024 + 1, 'p'));
  EXPECT_FAILS_WITH(cache->GetThumbnail(address, u"Huge", hash, image), "GetThumbnail.TooLarge");
  EXPECT_EQ(cache->IsThumbnailAvailable(address, u"Huge", hash), 0);
}

}  // namespace

namespace {

using namespace KXCMTest;

// What the loopback service itself answers and refuses, besides the cache's
// requests: derived data, content packages, and uploads it cannot trust.
class KXCMTestServiceTest : public CacheTest {
 protected:
  std::string Get(std::string const& path) {
    KXStreamBufferMemory body;
    if (KXHttpClient::GetURL(service->URL() + FromUtf8(path), body, R<KXStreamCallback>())) return "fail";
    return Bytes(body);
  }
  int Post(std::string const& path, std::string const& bytes) {
    KXStreamBufferMemory body, answer;
    Fill(body, bytes);
    return KXHttpClient::PostURL(service->URL() + FromUtf8(path), body, answer);
  }
};

TEST_F(KXCMTestServiceTest, AnswersAndRefusals) {
  std::string iteration = Text(Iteration("model", 1));
  service->PutObject("Build/KX3_BB", iteration, std::string(24, '\1'));
  EXPECT_EQ(Get("/Rendering/Build/KX3_BB/" + iteration), std::string(24, '\1'));
  EXPECT_EQ(Get("/Rendering/Build/KX3_BB/not-an-iteration"), "fail");
  service->PutObject("Provision", "Kitchen.KXP", "package");
  EXPECT_EQ(Get("/Provision/Kitchen.KXP"), "package");
  EXPECT_EQ(service->Rejected(), 1);

  // Uploads: a content under another content's name, and no cache key.
  std::string named = Utf8(HashOf("the named content").ToString()), uid = Utf8(Key(3).ToString());
  EXPECT_EQ(Post("/Upload/Iterations/" + named + "/" + uid, Compressed("something else", 14)), 1);
  EXPECT_EQ(Post("/Upload/Iterations/" + named + "/not-a-key", Compressed("the named content", 17)), 1);
  EXPECT_EQ(Post("/Upload/Iterations/" + named + "/" + uid, Compressed("the named content", 17)), 0);
  EXPECT_EQ(service->GetObject("Iterations", named), "the named content");
  EXPECT_EQ(service->Rejected(), 3);
  EXPECT_EQ(Post("/ConfGet", Le32(0x16022009) + Le32(2)), 1);
  EXPECT_EQ(service->Rejected(), 4);
}

}  // namespace
