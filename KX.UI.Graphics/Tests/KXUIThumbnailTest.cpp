// Thumbnails: ready-made names, accesses chosen by prefix with the
// "file://" fallback, the picture factory's fit, and the loader (at once
// for ready accesses, newest first on its thread otherwise, failures
// remembered, the event posted to the listener, its end).

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "KXEventSource.h"
#include "KXFactories.h"
#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCompressor.h"
#include "KXStreamFile.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXThread.h"
#include "KXThreadQueue.h"
#include "KXUIGraphicsTestFiles.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"
#include "KXUIImageFilter.h"
#include "KXUIThumbnailAccess.h"
#include "KXUIThumbnailFactory.h"
#include "KXUIThumbnailImages.h"
#include "KXUIThumbnailLoader.h"

namespace {

// What the test access was asked, in order.
std::mutex gMutex;
std::vector<std::string> gAsked;
std::atomic<bool> gHold{false};
std::atomic<bool> gHolding{false};

// Serves "file://" (ready at once) and "test://" (made in the background;
// held while gHold is set; "test://fail..." fails). Makes 2 x 2 pictures.
class KXTestThumbnailAccess : public KXUIThumbnailAccess {
 public:
  int _GetProtocols(KXTList<KXString>& protocols) override {
    protocols.Add(KXString(u"test://"));
    protocols.Add(KXString(u"file://"));
    return 0;
  }
  int _GetThumbnail(KXString const& protocol, KXString const& rest, KXString const&, KXUIImageData& out) override {
    {
      std::lock_guard<std::mutex> lock(gMutex);
      gAsked.push_back(KXTest::Utf8(protocol + rest));
    }
    if (gHold) {
      KXMainThreadSafeScope released;
      gHolding = true;
      while (gHold) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      gHolding = false;
    }
    if (rest.BeginWith(KXString(u"fail"))) {
      KXError::SetNonSystemError("test", __LINE__, "Test.Failed");
      return 1;
    }
    if (out.Create(2, 2)) return 1;
    out.Fill(KXUIColor(0xFF112233));
    return 0;
  }
  int _IsThumbnailReady(KXString const& protocol, KXString const&, KXString const&, Status& status) override {
    status = protocol == u"file://" ? 1 : 0;
    return 0;
  }
};
// Serves nothing: its protocols can't be had.
class KXTestBrokenAccess : public KXTestThumbnailAccess {
 public:
  int _GetProtocols(KXTList<KXString>&) override {
    KXError::SetNonSystemError("test", __LINE__, "Test.Broken");
    return 1;
  }
};
int const kAccess = KXRegisterUIThumbnailAccess(KXString(u"KXTestThumbnailAccess"),
                                                []() -> KXUIThumbnailAccess* { return new KXTestThumbnailAccess; });
int const kBroken = KXRegisterUIThumbnailAccess(KXString(u"KXTestBrokenAccess"),
                                                []() -> KXUIThumbnailAccess* { return new KXTestBrokenAccess; });

std::vector<std::string> Asked() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<std::string> asked = gAsked;
  gAsked.clear();
  return asked;
}

TEST(KXUIThumbnailTest, RegistriesListTheirClassesInOrder) {
  KXTList<KXString> factories, accesses;
  KXUIThumbnailFactoryFactoryEnum(factories);
  ASSERT_GE(factories.GetCount(), 1);
  EXPECT_EQ(factories[0], KXString(u"KXUIThumbnailImages"));
  KXUIThumbnailAccessFactoryEnum(accesses);
  EXPECT_EQ(accesses.GetCount(), 2);
  KXUIImageFilter* grey = KXUIImageFilterFactory(KXString(u"KXUIImageFilterGray"));
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->GetType().GetName(), KXString(u"KXUIImageFilterGray"));
  delete grey;
  EXPECT_EQ(KXUIImageFilterFactory(KXString(u"Gray")), nullptr);
  EXPECT_EQ(KXUIThumbnailFactory::IsSupported(KXString(u"jpg")), 1);
  EXPECT_EQ(KXUIThumbnailFactory::IsSupported(KXString(u"KX3")), 0);
}

TEST(KXUIThumbnailTest, ReadyMadeThumbnailsAndTheFileFallback) {
  EXPECT_EQ(KXUIThumbnailAccess::GetReadyMadeName(KXString(u"kxcm://doc/name/a?b=1&c=2"), KXString(u"KX3")),
            KXString(u"kxcm://doc/name/a_b_1_c_2_th_KX3.png"));
  EXPECT_EQ(KXUIThumbnailAccess::GetReadyMadeName(KXString(u"/x/a&b=c.xkx"), KXString(u"XKX")),
            KXString(u"/x/a&b=c.xkx_th_XKX.png"));

  KXTest::TempDir folder;
  std::string document = folder.File("plan.xkx");
  KXTest::WritePng(document + "_th_XKX.png", 3, 5, KXUIColor(0xFFABCDEF));
  KXUIImageData out;
  Asked();
  ASSERT_EQ(KXUIThumbnailAccess::GetThumbnail(KXTest::FromUtf8(document), KXString(u"XKX"), out), 0);
  EXPECT_EQ(out.GetSize(), KXVector2(3, 5));  // used as it is
  EXPECT_EQ(out.At(2, 4), KXUIColor(0xFFABCDEF));
  EXPECT_TRUE(Asked().empty());  // no access was asked

  // Without a ready-made one, a plain path is served as "file://" + path.
  std::string other = folder.File("other.xkx");
  ASSERT_EQ(KXUIThumbnailAccess::GetThumbnail(KXTest::FromUtf8(other), KXString(u"XKX"), out), 0);
  EXPECT_EQ(Asked(), std::vector<std::string>{"file://" + other});
  KXUIThumbnailAccess::Status status = -1;
  ASSERT_EQ(KXUIThumbnailAccess::IsThumbnailReady(KXTest::FromUtf8(other), KXString(u"XKX"), status), 0);
  EXPECT_EQ(status, 1);
  KXString protocol, rest;
  EXPECT_EQ(KXUIThumbnailAccess::GetFactory(KXString(u"none://x"), protocol, rest), nullptr);
  EXPECT_NE(KXUIThumbnailAccess::GetFactory(KXString(u"test://x/y"), protocol, rest), nullptr);
  EXPECT_EQ(protocol, KXString(u"test://"));
  EXPECT_EQ(rest, KXString(u"x/y"));
}

TEST(KXUIThumbnailTest, PicturesAreFittedCentred) {
  KXUIImageData wide;
  ASSERT_EQ(wide.Create(400, 100), 0);
  wide.Fill(KXUIColor(0xFF0000FF));
  KXStreamBufferMemory png;
  ASSERT_EQ(wide.SavePNG(png), 0);
  ASSERT_EQ(png.SetPos64(0), 0);
  KXUIImageData out;
  ASSERT_EQ(out.Create(100, 100), 0);
  out.Fill(KXUIColor(0x12345678));
  ASSERT_EQ(KXUIThumbnailFactory::Create(KXString(u"a.png"), KXString(u"png"), png, out), 0);
  for (KXInteger y = 0; y < 100; ++y) {
    KXUIColor expected = y >= 37 && y <= 61 ? KXUIColor(0xFF0000FF) : KXUIColor(0x12345678);
    EXPECT_EQ(out.At(0, y), expected) << y;
    EXPECT_EQ(out.At(99, y), expected) << y;
  }

  // BMP and GIF kinds are accepted, but only PNG and JPEG content decodes.
  ASSERT_EQ(png.SetPos64(0), 0);
  EXPECT_EQ(KXUIThumbnailFactory::Create(KXString(u"a.bmp"), KXString(u"BMP"), png, out), 0);
  KXStreamBufferConst gif("GIF89a....", 10);
  EXPECT_FAILS_WITH(KXUIThumbnailFactory::Create(KXString(u"a.gif"), KXString(u"GIF"), gif, out), "Load.UnknownFormat");
  EXPECT_FAILS_WITH(KXUIThumbnailFactory::Create(KXString(u"a.kx3"), KXString(u"Kx3"), png, out), "Create.UnknownType");
  EXPECT_EQ(KXError::GetLastError()[0].arguments[0], KXString(u"Kx3"));
  KXStreamCompressor notPositioned;
  EXPECT_FAILS_WITH(KXUIThumbnailFactory::Create(KXString(u"a.png"), KXString(u"PNG"), notPositioned, out),
                    "CreateThumbnail.NotAStreamCursor");
}

TEST(KXUIThumbnailTest, ProbeVerbFitsAPictureIntoSixtyFourPixels) {
  KXTest::TempDir folder;
  std::string path = folder.File("wide.png");
  KXTest::WritePng(path, 400, 100, KXUIColor(0xFF00FF00));
  KXTest::RunResult r = KXTest::Probe({"thumb", "kxprobe://" + path, "PNG"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "64 64");
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line.substr(0, 8));
  ASSERT_EQ(rows.size(), 64u);
  EXPECT_EQ(rows[23], "00000000");  // 64 x 16, centred: rows 24 to 39
  EXPECT_EQ(rows[24], "ff00ff00");
  EXPECT_EQ(rows[39], "ff00ff00");
  EXPECT_EQ(rows[40], "00000000");
  KXTest::RunResult missing = KXTest::Probe({"thumb", "kxprobe://" + folder.File("none.png"), "PNG"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "OpenRead.open\n");
}

// Counts the "ThumbnailLoaded" events it receives.
class Listener : public KXEventSource {
 public:
  Listener() {
    AddCallback(R<KXObject>(this), KXUIThumbnailLoader::GetThumbnailLoadedEvent(), Fn(&Listener::OnLoaded));
  }
  void OnLoaded(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { ++loaded; }
  int loaded = 0;
};

// Waits, with the section released, until the loader's thread is idle.
void WaitIdle(KXUIThumbnailLoader& loader) {
  while (loader._GetQueue().GetPendingCount() || loader._GetQueue().GetRunningCount()) KXThread::Sleep(5);
}

TEST(KXUIThumbnailTest, LoaderMakesNewestFirstAndRemembers) {
  KXMainThreadUnsafeScope section;
  KXUIThumbnailLoader& loader = KXUIThumbnailLoader::Get();
  Listener listener;
  R<KXUIImage> image;
  KXUIThumbnailLoader::Status status;
  Asked();
  KXError::GetLastError().Clear();

  // Ready at once: made on this thread.
  ASSERT_EQ(loader.GetThumbnail(R<KXEventSource>(&listener), KXString(u"/tmp/now.png"), KXString(u"PNG"),
                                KXVector2(64, 64), image, status),
            0);
  EXPECT_EQ(status, KXUIThumbnailLoader::Available);
  ASSERT_NE(image.Get(), nullptr);
  EXPECT_EQ(image->GetSize(), KXVector2(2, 2));

  // A kind without factory: none, at once and after.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(loader.GetThumbnail(R<KXEventSource>(&listener), KXString(u"test://model"), KXString(u"KX3"),
                                  KXVector2(64, 64), image, status),
              0);
    EXPECT_EQ(status, KXUIThumbnailLoader::None);
  }

  // With the thread held on the first request, the others wait and are
  // made newest first.
  gHold = true;
  Asked();
  char16_t const* const addresses[] = {u"test://0", u"test://1", u"test://2", u"test://fail3"};
  for (char16_t const* address : addresses) {
    ASSERT_EQ(loader.GetThumbnail(R<KXEventSource>(&listener), KXString(address), KXString(u"PNG"), KXVector2(64, 64),
                                  image, status),
              0);
    EXPECT_EQ(status, KXUIThumbnailLoader::Pending);
    while (address == addresses[0] && !gHolding) KXThread::Sleep(2);
  }
  ASSERT_EQ(loader.GetThumbnail(R<KXEventSource>(&listener), KXString(u"test://1"), KXString(u"PNG"), KXVector2(64, 64),
                                image, status),
            0);
  EXPECT_EQ(status, KXUIThumbnailLoader::Pending);
  gHold = false;
  WaitIdle(loader);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"test://0", "test://fail3", "test://2", "test://1"}));

  // The events were posted, for the thumbnail made at once too: they
  // arrive through the main loop.
  KXEventSource::SendEvents();
  EXPECT_EQ(listener.loaded, 5);
  ASSERT_EQ(loader.GetThumbnail(R<KXEventSource>(&listener), KXString(u"test://2"), KXString(u"PNG"), KXVector2(64, 64),
                                image, status),
            0);
  EXPECT_EQ(status, KXUIThumbnailLoader::Available);
  ASSERT_EQ(loader.GetThumbnail(R<KXEventSource>(&listener), KXString(u"test://fail3"), KXString(u"PNG"),
                                KXVector2(64, 64), image, status),
            0);
  EXPECT_EQ(status, KXUIThumbnailLoader::None);
  EXPECT_TRUE(Asked().empty());                      // nothing asked again
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);  // refusals are statuses, not errors
}

TEST(KXUIThumbnailTest, LoaderEndsWithTheProgram) {
  KXMainThreadUnsafeScope section;
  KXUIThumbnailLoader* loader = &KXUIThumbnailLoader::Get();
  Listener listener;
  R<KXUIImage> image;
  KXUIThumbnailLoader::Status status;
  gHold = true;
  ASSERT_EQ(loader->GetThumbnail(R<KXEventSource>(&listener), KXString(u"test://late"), KXString(u"PNG"),
                                 KXVector2(64, 64), image, status),
            0);
  while (!gHolding) KXThread::Sleep(2);
  ASSERT_EQ(loader->GetThumbnail(R<KXEventSource>(&listener), KXString(u"test://dropped"), KXString(u"PNG"),
                                 KXVector2(64, 64), image, status),
            0);
  // The request being made finishes without effect, the waiting one is dropped.
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gHold = false;
  });
  KXProcess::GetEventSource()->SendEvent(KXProcess::GetEndEvent());
  release.join();
  KXEventSource::SendEvents();
  EXPECT_EQ(listener.loaded, 0);
  Asked();
  KXUIThumbnailLoader& again = KXUIThumbnailLoader::Get();
  ASSERT_EQ(again.GetThumbnail(R<KXEventSource>(&listener), KXString(u"/tmp/x.png"), KXString(u"PNG"),
                               KXVector2(64, 64), image, status),
            0);
  EXPECT_EQ(status, KXUIThumbnailLoader::Available);
}

}  // namespace
