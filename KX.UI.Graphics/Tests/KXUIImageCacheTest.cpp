// The image cache: one image per address, remembered failures, filters in
// addresses, the size and age cleans, the low-memory clean, and a second
// request for an address whose first load is still decoding.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "KXFactories.h"
#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXStreamFile.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIGraphicsTestFiles.h"
#include "KXUIImage.h"
#include "KXUIImageCache.h"
#include "KXUIImageData.h"
#include "KXUIImageFilter.h"

namespace {

KXString Address(std::string const& path) { return KXTest::FromUtf8(path); }

// A filter that holds its caller until the test lets it go, with the
// main-thread section released as decoding has it.
std::atomic<int> gSlowRuns{0};
std::atomic<bool> gSlowStarted{false};
std::atomic<bool> gSlowRelease{false};

class KXUIImageFilterSlowTest : public KXUIImageFilter {
 public:
  KXType const& GetType() const override { return KXUIImageFilter::GetClassType(); }
  int Filter(KXUIImageData&) override {
    ++gSlowRuns;
    KXMainThreadSafeScope released;
    gSlowStarted = true;
    while (!gSlowRelease) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 0;
  }
};
int const kSlow = KXRegisterUIImageFilter(KXString(u"KXUIImageFilterSlowTest"),
                                          []() -> KXUIImageFilter* { return new KXUIImageFilterSlowTest; });

class KXUIImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { KXUIImageCache::Instance().LowMemoryClean(); }
  void TearDown() override { KXUIImageCache::Instance().LowMemoryClean(); }
  KXUIImageCache& cache = KXUIImageCache::Instance();
  KXTest::TempDir folder;
};

TEST_F(KXUIImageCacheTest, OneImagePerAddressAndRememberedFailures) {
  std::string path = folder.File("a.png");
  KXTest::WritePng(path, 3, 2, KXUIColor(0xFFFFFFFF));
  R<KXUIImage> first, second;
  ASSERT_EQ(cache.GetImage(Address(path), first), 0);
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_EQ(cache.GetImage(Address(path), second), 0);  // the file is not read again
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(KXUIImage::GetImage(Address(path)).Get(), first.Get());

  // A failure is answered with its errors, without new attempts.
  std::string missing = folder.File("missing.png");
  R<KXUIImage> none;
  ASSERT_FAILS_WITH(cache.GetImage(Address(missing), none), "OpenRead.open");
  KXTest::WritePng(missing, 2, 2, KXUIColor(0xFF000000));
  EXPECT_FAILS_WITH(cache.GetImage(Address(missing), none), "OpenRead.open");
  EXPECT_EQ(none.Get(), nullptr);
  EXPECT_EQ(cache.GetImageSize(Address(missing)), KXVector2(0, 0));
  EXPECT_FAILS_WITH(cache.GetImage(KXString(), none), "GetImage.RequestForNullURL");

  // The low-memory event empties it: references read null, failures are
  // forgotten and sizes asked again.
  KXProcess::GetEventSource()->SendEvent(KXProcess::GetLowMemoryEvent());
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_EQ(cache.GetEntryCount(), 0);
  EXPECT_EQ(cache.GetImageSize(Address(missing)), KXVector2(2, 2));
  EXPECT_EQ(cache.GetImage(Address(missing), none), 0);
  // An image deleted elsewhere is loaded again.
  delete none.Get();
  EXPECT_EQ(cache.GetImage(Address(missing), none), 0);
  EXPECT_NE(none.Get(), nullptr);
}

TEST_F(KXUIImageCacheTest, FiltersNamedInTheAddress) {
  std::string path = folder.File("b.png");
  KXTest::WritePng(path, 2, 2, KXUIColor(0x80FFFFFF));
  R<KXUIImage> plain, grey;
  ASSERT_EQ(cache.GetImage(Address(path), plain), 0);
  ASSERT_EQ(cache.GetImage(Address(path + "#Gray"), grey), 0);
  EXPECT_NE(plain.Get(), grey.Get());
  KXUIImageData data;
  ASSERT_EQ(grey->GetImageData(data), 0);
  EXPECT_EQ(data.At(1, 1), KXUIColor(0x80FEFEFE));
  EXPECT_FAILS_WITH(cache.GetImage(Address(path + "#Nope"), grey), "FilterImage.UnknownFilter");
  // A leading "#" names a resource, not a filter.
  EXPECT_FAILS_WITH(cache.GetImage(KXString(u"#NoSuchPicture.png"), grey), "Open.NotFound");
}

TEST_F(KXUIImageCacheTest, SizeCleanDropsTheLeastRecentlyUsed) {
  // Four pictures of 2,048 x 2,080 make 68,157,440 bytes, one more than the
  // limit; 2,048 x 2,079 four times stay below it.
  for (int rows : {2079, 2080}) {
    SCOPED_TRACE(rows);
    cache.LowMemoryClean();
    std::string path = folder.File("big" + std::to_string(rows) + ".png");
    KXTest::WritePng(path, 2048, rows, KXUIColor(0xFF336699));
    R<KXUIImage> images[4];
    for (int i = 0; i < 4; ++i) {
      // The same file under four addresses.
      std::string address =
          folder.Path() + std::string(static_cast<size_t>(i), '/') + "/big" + std::to_string(rows) + ".png";
      ASSERT_EQ(cache.GetImage(Address(address), images[i]), 0);
    }
    EXPECT_EQ(images[0].Get() == nullptr, rows == 2080);
    EXPECT_NE(images[1].Get(), nullptr);
    EXPECT_NE(images[3].Get(), nullptr);
    EXPECT_LE(cache.GetTotal(), KXUIImageCache::kSizeLimit);
  }
}

TEST_F(KXUIImageCacheTest, AgeCleanDropsEntriesUnusedForThirtyTimesTheirCount) {
  R<KXUIImage> images[10];
  for (int i = 0; i < 10; ++i) {
    std::string path = folder.File("c" + std::to_string(i) + ".png");
    KXTest::WritePng(path, 1, 1, KXUIColor(0xFF000000u | static_cast<KXUInteger>(i)));
    ASSERT_EQ(cache.GetImage(Address(path), images[i]), 0);
  }
  // The first entry was used 9 requests before the last; it goes once
  // more than 300 requests separate it from the current one.
  R<KXUIImage> last;
  KXString lastAddress = Address(folder.File("c9.png"));
  for (int i = 0; i < 291; ++i) ASSERT_EQ(cache.GetImage(lastAddress, last), 0);
  EXPECT_NE(images[0].Get(), nullptr);
  ASSERT_EQ(cache.GetImage(lastAddress, last), 0);
  EXPECT_EQ(images[0].Get(), nullptr);
  EXPECT_NE(images[9].Get(), nullptr);
}

TEST_F(KXUIImageCacheTest, ASecondRequestWaitsForTheLoadInProgress) {
  std::string path = folder.File("slow.png");
  KXTest::WritePng(path, 2, 2, KXUIColor(0xFF00FF00));
  KXString address = Address(path + "#SlowTest");
  gSlowRuns = 0;
  gSlowStarted = false;
  gSlowRelease = false;
  R<KXUIImage> firstImage, secondImage;
  std::atomic<int> firstResult{-1}, secondResult{-1};
  std::thread first([&] {
    KXMainThreadUnsafeScope section;
    firstResult = cache.GetImage(address, firstImage);
  });
  while (!gSlowStarted) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::thread second([&] {
    KXMainThreadUnsafeScope section;
    secondResult = cache.GetImage(address, secondImage);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(secondResult, -1);  // still waiting
  {
    // A low-memory clean meanwhile keeps the entry being decoded.
    KXMainThreadUnsafeScope section;
    cache.LowMemoryClean();
    EXPECT_EQ(cache.GetEntryCount(), 1);
  }
  gSlowRelease = true;
  first.join();
  second.join();
  EXPECT_EQ(firstResult, 0);
  EXPECT_EQ(secondResult, 0);
  EXPECT_EQ(gSlowRuns, 1);
  EXPECT_NE(firstImage.Get(), nullptr);
  EXPECT_EQ(firstImage.Get(), secondImage.Get());
}

}  // namespace
