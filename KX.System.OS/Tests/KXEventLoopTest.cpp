// Events, posting, the main loop and calls run on the main thread.

#include <gtest/gtest.h>

#include <atomic>

#include "KXBoxing.h"
#include "KXEventSource.h"
#include "KXMainThreadSection.h"
#include "KXThread.h"


namespace {

class Counter : public KXEventSource {
 public:
  static KXEvent const Ping;
  KXTList<KXInteger> got;
  void OnPing(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
    got.Add(KXBoxing<KXInteger>::Unbox(argument));
    delete argument.GetObject();
  }
  void OnStop(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { KXEventSource_ExitCode = 0; }
  unsigned int Twice(R<KXObject> const& argument) {
    KXInteger v = KXBoxing<KXInteger>::Unbox(argument);
    if (v < 0) {
      KXError::SetNonSystemError("KX.System.OS/Tests/Counter", __LINE__, "Twice.Negative") << static_cast<int>(v);
      return 1;
    }
    return static_cast<unsigned int>(2 * v);
  }
};
constexpr KXEvent const Counter::Ping{u"Counter::Ping"};

struct Poster : KXObject {
  R<Counter> target;
  int count = 0;
  void Body(R<KXObject> const&) {
    for (int i = 0; i < count; ++i) target->PostEvent(Counter::Ping, KXBoxing<KXInteger>::Box(i));
  }
  unsigned int result = 0;
  void CallMain(R<KXObject> const& argument) {
    result = target->RunInMainThread(KXEventSource::MainFn(&Counter::Twice), argument);
  }
};

class LoopTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  void SetUp() override { KXEventSource_ExitCode = -1; }
};

TEST_F(LoopTest, PostingsFromAThreadArriveInOrderOnTheMainThread) {
  Counter c;
  c.AddCallback(R<KXObject>(&c), Counter::Ping, KXEventSource::Fn(&Counter::OnPing));
  Poster p;
  p.target = &c;
  p.count = 200;
  R<KXThread> t = KXThread::Start(u"Poster", R<KXObject>(&p), KXThread::BodyFn(&Poster::Body), R<KXObject>(),
                                  KXThread::Normal, 0, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Wait(), 0);
  delete t.Get();
  c.AddCallback(R<KXObject>(&c), Counter::Ping, KXEventSource::Fn(&Counter::OnStop));
  EXPECT_EQ(KXEventSource::MessageLoop(), 0);
  ASSERT_EQ(c.got.count, 200);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(c.got[i], i);
}

TEST_F(LoopTest, RunInMainThreadWhileTheMainThreadWaits) {
  Counter c;
  Poster p;
  p.target = &c;
  R<KXThread> t = KXThread::Start(u"Caller", R<KXObject>(&p), KXThread::BodyFn(&Poster::CallMain),
                                  KXBoxing<KXInteger>::Box(21), KXThread::Normal, 0, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Wait(), 0);
  EXPECT_EQ(p.result, 42u);
  delete t.Get();
}

TEST_F(LoopTest, RunInMainThreadWithoutLoopOrWaitFails) {
  Counter c;
  Poster p;
  p.target = &c;
  std::atomic<bool> done{false};
  R<KXThread> t = KXThread::Start(u"Caller", R<KXObject>(&p), KXThread::BodyFn(&Poster::CallMain),
                                  KXBoxing<KXInteger>::Box(1), KXThread::Normal, 0, 0);
  ASSERT_TRUE(t);
  KXThread::Sleep(200);  // the main thread neither loops nor waits for the caller
  EXPECT_EQ(t->Wait(), 0);
  EXPECT_EQ(p.result, 1u);
  delete t.Get();
}

}  // namespace
