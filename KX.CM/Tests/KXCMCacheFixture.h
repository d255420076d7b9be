#pragma once
// The fixture of the local cache's tests: a loopback repository service in a
// temporary folder, made the process's server; the test body holds the
// main-thread section, as program code does; events of the cache are
// recorded by name.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KXCMRepositoryCache.h"
#include "KXCMTestHelpers.h"
#include "KXCMTestService.h"
#include "KXEventSource.h"
#include "KXMainThreadSection.h"
#include "KXProcessConfig.h"
#include "KXStreamCallback.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace KXCMTest {

/// Records the names of the events a source sends.
class EventLog : public KXObject {
 public:
  void On(R<KXObject> const&, KXEvent const& event, R<KXObject> const&) {
    std::string name = Utf8(KXString(event.GetName()));
    names.push_back(name.substr(name.find("::") + 2));
  }
  void Listen(KXCMRepositoryCache& cache) {
    for (KXEvent const& e : {KXCMRepositoryCache::GetUploadCompleteEvent(), KXCMRepositoryCache::GetAsyncErrorEvent(),
                             KXCMRepositoryCache::GetAsyncNetworkErrorEvent()})
      cache.AddCallback(R<KXObject>(this), e, KXEventSource::Fn(&EventLog::On));
  }
  int Count(std::string const& name) const {
    int n = 0;
    for (std::string const& s : names) n += s == name;
    return n;
  }
  std::vector<std::string> names;
};

/// A progress callback that records the calls and may ask to stop.
class Progress : public KXStreamCallback {
 public:
  void OnProgress(unsigned position, unsigned size) override {
    ++calls;
    last = position;
    total = size;
  }
  int Continue() override { return stop; }
  int calls = 0;
  unsigned last = 0, total = 0;
  int stop = 0;
};

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KXEventSource::SendEvents();
    service = std::make_unique<KXCMTestService>(dir.File("service"));
    ASSERT_EQ(service->Start(), 0);
    KXProcessConfig::_SetServerURL(service->URL());
    KXProcessConfig::_SetCDNURL(u"null");
    KXStreamHttp::SetMode(KXStreamHttp::Online);
  }
  void TearDown() override {
    cache.reset();
    service.reset();
    KXEventSource::SendEvents();
    KXProcessConfig::_ForgetAddresses();
    KXStreamHttp::_statusData.RemoveAll();
  }

  /// Opens the cache on the fixture's base folder.
  int Open(KXCMRepositoryCache::OperationMode mode, KXString const& parent = u"Parent",
           KXCMRepositoryCache::EncryptionLevel level = KXCMRepositoryCache::Level0) {
    cache = std::make_unique<KXCMRepositoryCache>(mode, level);
    return cache->Open(service->URL(), Base(), KXString(u"_Local_") + parent, parent);
  }
  KXFilePath Base() const { return KXFilePath(FromUtf8(dir.File("base"))); }
  std::string Local(std::string const& relative) const { return Utf8(cache->GetLocalFolder()) + "/" + relative; }
  std::string Cached(std::string const& relative) const { return Utf8(cache->GetCacheFolder()) + "/" + relative; }
  static bool Exists(std::string const& path) { return access(path.c_str(), F_OK) == 0; }

  /// Reads folder/name through the cache: its bytes, or "fail KEY".
  std::string Read(KXString const& folder, KXString const& name, R<KXStreamCallback> const& callback = {}) {
    R<KXStream> stream;
    if (cache->OpenStreamRead(folder, name, stream, callback)) return "fail " + KXTest::ErrorKeys();
    KXStreamBufferMemory bytes;
    EXPECT_EQ(stream->CopyTo(bytes), 0);
    EXPECT_EQ(cache->CloseStream(stream), 0);
    return Bytes(bytes);
  }
  /// Stores bytes as an iteration through the cache.
  KXCMIteration Store(std::string const& content) {
    KXStreamBufferMemory bytes;
    Fill(bytes, content);
    KXCMIteration iteration;
    EXPECT_EQ(cache->SetIteration(bytes, u"", KXTime::GetNow(), iteration, 0), 0) << KXTest::ErrorKeys();
    return iteration;
  }
  /// Runs the posted events until done answers true or seconds pass.
  bool Pump(std::function<bool()> const& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
      KXEventSource::SendEvents();
      if (done()) return true;
      KXMainThreadPollSleep(20);
    }
    KXEventSource::SendEvents();
    return done();
  }

  KXTest::TempDir dir;
  KXMainThreadUnsafeScope section;
  std::unique_ptr<KXCMTestService> service;
  std::unique_ptr<KXCMRepositoryCache> cache;
};

}  // namespace KXCMTest
