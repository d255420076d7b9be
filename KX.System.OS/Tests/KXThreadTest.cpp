// Threads: current and main thread, waiting, held-back postings, the end
// event, self-deletion, processor count and sleeping.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <string>

#include "KXBoxing.h"
#include "KXMainThreadSection.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXThread.h"

namespace {

using KXTest::Utf8;

class ThreadTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  void SetUp() override { KXEventSource_ExitCode = -1; }
};

struct Body : KXObject {
  std::string name;
  bool currentIsSelf = false;
  int selfWait = -1;
  std::string selfWaitKey;
  int mainWait = -1;
  KXMutex gate{1};
  std::atomic<bool> started{false};
  R<KXThread> toStop;

  void Identify(R<KXObject> const&) {
    R<KXThread> current = KXThread::GetCurrentThread();
    name = Utf8(current->GetName());
    currentIsSelf = current != KXThread::GetMainThread();
    selfWait = current->Wait();
    if (char const* key = KXError::GetLastError().GetFirstKey()) selfWaitKey = key;
    mainWait = KXThread::GetMainThread()->Wait();
  }
  void WaitForGate(R<KXObject> const&) {
    started = true;
    gate.Get();
  }
  void UntilStopped(R<KXObject> const&) {
    started = true;
    while (!KXThread::GetCurrentThread()->IsStopping()) KXThread::Sleep(2);
    KXThread::Sleep(100);  // long enough for a second waiter to come
  }
  void StopOther(R<KXObject> const&) { (void)toStop->Stop(); }
};

TEST_F(ThreadTest, CurrentAndMainThread) {
  R<KXThread> main = KXThread::GetMainThread();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->GetName(), u"Main");
  EXPECT_EQ(KXThread::GetCurrentThread(), main);
  EXPECT_FAILS_WITH(main->Wait(), "Wait.Self");

  Body body;
  R<KXThread> t = KXThread::Start(u"Identify", R<KXObject>(&body), KXThread::BodyFn(&Body::Identify), R<KXObject>(),
                                  KXThread::Normal, 0, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Wait(), 0);
  EXPECT_EQ(body.name, "Identify");
  EXPECT_TRUE(body.currentIsSelf);
  EXPECT_EQ(body.selfWait, 1);
  EXPECT_EQ(body.selfWaitKey, "Wait.Self");
  EXPECT_EQ(body.mainWait, 0);  // the main thread object never runs
  EXPECT_EQ(t->Wait(), 0);      // ended: at once
  delete t.Get();
}

TEST_F(ThreadTest, StartingARunningThreadFails) {
  Body body;
  auto* t = new KXThread(u"Gated", R<KXObject>(&body), KXThread::BodyFn(&Body::WaitForGate), R<KXObject>(), 0, 0);
  EXPECT_EQ(t->Wait(), 0);  // never started: at once
  ASSERT_EQ(t->Start(KXThread::Low), 0);
  EXPECT_EQ(t->GetPriority(), KXThread::Low);
  EXPECT_EQ(t->Start(KXThread::High), 1);
  KXError const& errors = KXError::GetLastError();
  EXPECT_STREQ(errors.GetFirstKey(), "Start.AlreadStarted");
  ASSERT_EQ(errors[0].arguments.GetCount(), 1);
  EXPECT_EQ(errors[0].arguments[0], u"Gated");
  body.gate.Release();
  delete t;  // waits for the body
}

TEST_F(ThreadTest, ADeleteWhenEndedThreadIsGoneAfterItsEnd) {
  Body body;
  R<KXThread> t = KXThread::Start(u"Once", R<KXObject>(&body), KXThread::BodyFn(&Body::WaitForGate), R<KXObject>(),
                                  KXThread::Normal, 1, 0);
  ASSERT_TRUE(t);
  body.gate.Release();
  EXPECT_EQ(t->Wait(), 0);
  EXPECT_FALSE(t);
}

TEST_F(ThreadTest, StopAndTheDestructorBothGetThrough) {
  Body body;
  auto* runner = new KXThread(u"Runner", R<KXObject>(&body), KXThread::BodyFn(&Body::UntilStopped), R<KXObject>(),
                              0, 0);
  ASSERT_EQ(runner->Start(KXThread::Normal), 0);
  Body stopper;
  stopper.toStop = runner;
  R<KXThread> s = KXThread::Start(u"Stopper", R<KXObject>(&stopper), KXThread::BodyFn(&Body::StopOther),
                                  R<KXObject>(), KXThread::Normal, 0, 0);
  ASSERT_TRUE(s);
  KXThread::Sleep(30);  // the stopper now waits for the runner
  delete runner;        // and so does the destructor
  EXPECT_EQ(s->Wait(), 0);
  delete s.Get();
}

// Postings of a collecting thread wait for the end of its body.
class Recorder : public KXEventSource {
 public:
  static KXEvent const Note;
  KXTList<KXInteger> delivered;
  bool pendingDuringBody = true;
  bool pendingAtEnd = false;
  KXInteger deliveredAtEnd = -1;
  void Body(R<KXObject> const&) {
    for (KXInteger i = 1; i <= 3; ++i) PostEvent(Note, KXBoxing<KXInteger>::Box(i));
    pendingDuringBody = KXEventSource::HasPendingEvents();
  }
  void OnEnd(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    pendingAtEnd = KXEventSource::HasPendingEvents();
    deliveredAtEnd = delivered.count;
  }
  void OnNote(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
    delivered.Add(KXBoxing<KXInteger>::Unbox(argument));
    delete argument.GetObject();
  }
};
constexpr KXEvent const Recorder::Note{u"Recorder::Note"};

TEST_F(ThreadTest, ACollectingThreadPostsAfterItsBodyBeforeItsEnd) {
  KXEventSource::SendEvents();  // nothing left from earlier tests
  Recorder r;
  r.AddCallback(R<KXObject>(&r), Recorder::Note, KXEventSource::Fn(&Recorder::OnNote));
  auto* t = new KXThread(u"Collector", R<KXObject>(&r), KXThread::BodyFn(&Recorder::Body), R<KXObject>(), 0, 1);
  t->AddCallback(R<KXObject>(&r), KXThread::End, KXEventSource::Fn(&Recorder::OnEnd));
  ASSERT_EQ(t->Start(KXThread::Normal), 0);
  EXPECT_EQ(t->Wait(), 0);
  EXPECT_FALSE(r.pendingDuringBody);
  EXPECT_TRUE(r.pendingAtEnd);
  EXPECT_EQ(r.deliveredAtEnd, 0);
  KXEventSource::SendEvents();
  ASSERT_EQ(r.delivered.count, 3);
  for (KXInteger i = 0; i < 3; ++i) EXPECT_EQ(r.delivered[i], i + 1);
  delete t;
}

TEST_F(ThreadTest, ProcessorCountHonoursMonoThreadAndTheAffinityMask) {
  int count = KXThread::GetProcessorCount();
  KXTest::RunResult nproc = KXTest::Run({"nproc"});
  ASSERT_EQ(nproc.status, 0);
  EXPECT_EQ(count, std::stoi(nproc.out));
  setenv("MonoThread", "", 1);  // set, even empty
  EXPECT_EQ(KXThread::GetProcessorCount(), 1);
  unsetenv("MonoThread");
  EXPECT_EQ(KXThread::GetProcessorCount(), count);

  KX_REQUIRE_PROGRAM("taskset", "util-linux");
  KXTest::RunResult pinned = KXTest::Run({"taskset", "-c", "0", KXTest::ProbePath(), "processor-count"});
  ASSERT_EQ(pinned.status, 0) << pinned.err;
  EXPECT_EQ(pinned.out, "1\n");
}

struct Other : KXObject {
  std::atomic<int> ran{0};
  void Body(R<KXObject> const&) { ++ran; }
};

TEST_F(ThreadTest, SleepLetsOtherThreadsRun) {
  Other other;
  R<KXThread> t = KXThread::Start(u"Other", R<KXObject>(&other), KXThread::BodyFn(&Other::Body), R<KXObject>(),
                                  KXThread::Normal, 0, 0);
  ASSERT_TRUE(t);
  for (int i = 0; i < 500 && !other.ran; ++i) KXThread::Sleep(2);
  EXPECT_EQ(other.ran.load(), 1);
  EXPECT_TRUE(KXMainThreadSectionIsHeld());
  delete t.Get();
}

}  // namespace
