// The data-volume listeners: the file stream tells every live listener of
// the files it opens; a listener that is gone is skipped.

#include <gtest/gtest.h>

#include "KXIOListener.h"
#include "KXStreamFile.h"
#include "KXTestKit.h"

namespace {

class Recorder : public KXIOListener {
 public:
  Recorder() { _Listeners.Insert(R<KXIOListener>(this)); }
  ~Recorder() override { _Listeners.Remove(R<KXIOListener>(this)); }
  int OnRead(KXString const& name, int size) override {
    reads.Add(name);
    sizes.Add(size);
    return 0;
  }
  KXTList<KXString> reads;
  KXTList<KXInteger> sizes;
};

// Overrides nothing: every notice is the base's.
class Quiet : public KXIOListener {};

TEST(KXIOListenerTest, TheFileStreamTellsEveryListenerOfTheFilesItOpens) {
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("a.txt"), "12345");
  KXFilePath path = KXString::ConvertCP(dir.File("a.txt").c_str(), KXCP_UTF8);

  Recorder first;
  Quiet* quiet = new Quiet;
  KXIOListener::_Listeners.Insert(R<KXIOListener>(quiet));
  R<KXIOListener> gone(new Recorder);
  delete gone.Get();  // removes itself
  {
    Recorder second;
    KXStreamFile file;
    ASSERT_EQ(file.OpenRead(path), 0);
    ASSERT_EQ(second.reads.count, 1);
    EXPECT_EQ(second.reads[0], path);
    EXPECT_EQ(second.sizes[0], 5);
  }
  // A listener deleted without leaving the set is skipped.
  delete quiet;
  KXStreamFile file;
  ASSERT_EQ(file.OpenRead(path), 0);
  ASSERT_EQ(first.reads.count, 2);
  EXPECT_EQ(first.sizes[1], 5);
  KXIOListener::_Listeners.RemoveAll();
}

TEST(KXIOListenerTest, TheClassTypeIsKXIOListener) {
  Quiet quiet;
  EXPECT_EQ(quiet.GetType().GetName(), u"KXIOListener");
  EXPECT_EQ(&quiet.GetType(), &KXIOListener::GetClassType());
  EXPECT_TRUE(KXIOListener::GetClassType().Is(KXObject::GetClassType()));
  EXPECT_EQ(quiet.OnRead(u"x", 1), 0);
  EXPECT_EQ(quiet.OnWrite(u"x", 1), 0);
}

}  // namespace
