// Events, posting, the main loop and calls run on the main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "KXBoxing.h"
#include "KXEventSource.h"
#include "KXMainThreadSection.h"
#include "KXMutex.h"
#include "KXPlatLoop.h"
#include "KXThread.h"
#include "KXThreadQueue.h"
#include "KXTimerEvent.h"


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
  std::string key;
  KXInteger errorCount = 0;
  void CallMain(R<KXObject> const& argument) {
    result = target->RunInMainThread(KXEventSource::MainFn(&Counter::Twice), argument);
    if (char const* k = KXError::GetLastError().GetFirstKey()) key = k;
    errorCount = KXError::GetLastError().GetCount();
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
  R<KXThread> t = KXThread::Start(u"Caller", R<KXObject>(&p), KXThread::BodyFn(&Poster::CallMain),
                                  KXBoxing<KXInteger>::Box(1), KXThread::Normal, 0, 0);
  ASSERT_TRUE(t);
  KXThread::Sleep(200);  // the main thread neither loops nor waits for the caller
  EXPECT_EQ(t->Wait(), 0);
  EXPECT_EQ(p.result, 1u);
  EXPECT_EQ(p.key, "RunInMainThread.NoLoop");
  delete t.Get();
}

// A main thread that waits for a worker queue, outside the loop or inside it
// (from a delivered event), runs the calls its tasks make to the main thread
// instead of waiting for them forever.
struct QueueCaller : KXObject {
  R<Counter> target;
  KXThreadQueue* queue = nullptr;
  unsigned int result = 0;
  void Task(R<KXObject> const& argument) {
    result = target->RunInMainThread(KXEventSource::MainFn(&Counter::Twice), argument);
  }
  void OnPing(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    queue->AddTask(R<KXObject>(this), KXThread::BodyFn(&QueueCaller::Task), KXBoxing<KXInteger>::Box(21));
    queue->Wait();
    KXEventSource_ExitCode = 0;
  }
};

TEST_F(LoopTest, AMainThreadWaitingForAQueueRunsTheCallsOfItsTasks) {
  Counter c;
  KXThreadQueue queue(KXString(u"Calls"), 0);
  ASSERT_EQ(queue.Start(1), 0);
  QueueCaller q;
  q.target = &c;
  q.queue = &queue;
  queue.AddTask(R<KXObject>(&q), KXThread::BodyFn(&QueueCaller::Task), KXBoxing<KXInteger>::Box(5));
  EXPECT_EQ(queue.Wait(), 0);
  EXPECT_EQ(q.result, 10u);

  c.AddCallback(R<KXObject>(&q), Counter::Ping, KXEventSource::Fn(&QueueCaller::OnPing));
  c.PostEvent(Counter::Ping, R<KXObject>());
  EXPECT_EQ(KXEventSource::MessageLoop(), 0);
  EXPECT_EQ(q.result, 42u);
}

// A thread of the system (not started through KXThread) is not the main
// thread although it has no thread object of its own: its call too runs on
// the main thread.
struct Where : KXEventSource {
  std::thread::id id;
  unsigned int Note(R<KXObject> const&) {
    id = std::this_thread::get_id();
    return 0;
  }
};

TEST_F(LoopTest, ACallFromAThreadOfTheSystemRunsOnTheMainThread) {
  Where where;
  KXMutex done(1);
  unsigned int result = 1;
  std::thread foreign([&] {
    {
      KXMainThreadUnsafeScope inside;
      result = where.RunInMainThread(KXEventSource::MainFn(&Where::Note), R<KXObject>());
      done.Release();
    }
    KXMainThreadSectionThreadEnd();
  });
  done.Get();  // this wait of the main thread runs the call
  foreign.join();
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(where.id, std::this_thread::get_id());
}

// A call run on the main thread by the loop hands its failure back.
struct Failing : KXObject {
  R<Counter> target;
  Poster poster;
  void Body(R<KXObject> const&) {
    poster.target = target;
    poster.CallMain(KXBoxing<KXInteger>::Box(-4));
    target->PostEvent(Counter::Ping, KXBoxing<KXInteger>::Box(0));
  }
};

TEST_F(LoopTest, RunInMainThreadBringsTheErrorListBack) {
  Counter c;
  c.AddCallback(R<KXObject>(&c), Counter::Ping, KXEventSource::Fn(&Counter::OnStop));
  Failing f;
  f.target = &c;
  R<KXThread> t = KXThread::Start(u"Failing", R<KXObject>(&f), KXThread::BodyFn(&Failing::Body),
                                  R<KXObject>(), KXThread::Normal, 0, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(KXEventSource::MessageLoop(), 0);
  EXPECT_EQ(t->Wait(), 0);
  EXPECT_EQ(f.poster.result, 1u);
  EXPECT_EQ(f.poster.key, "Twice.Negative");
  EXPECT_EQ(f.poster.errorCount, 1);
  delete t.Get();
}

// A native source that is always ready cannot starve posted events.
struct Busy {
  int fires = 0;
  int firesAtPost = -1;
  int firesAtDelivery = -1;
  R<Counter> target;
};

void BusyFire(void* data) {
  auto* busy = static_cast<Busy*>(data);
  ++busy->fires;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // longer than the period
  if (busy->fires == 3) {
    busy->firesAtPost = busy->fires;
    busy->target->PostEvent(Counter::Ping, R<KXObject>());
  }
  if (busy->fires > 5000) KXEventSource_ExitCode = 2;
}

struct Deliver : KXObject {
  Busy* busy = nullptr;
  void On(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    busy->firesAtDelivery = busy->fires;
    KXEventSource_ExitCode = 0;
  }
};

TEST_F(LoopTest, PostedEventsAreDeliveredWhileANativeSourceStaysBusy) {
  Counter c;
  Busy busy;
  busy.target = &c;
  Deliver d;
  d.busy = &busy;
  c.AddCallback(R<KXObject>(&d), Counter::Ping, KXEventSource::Fn(&Deliver::On));
  KXPlatTimer timer;
  ASSERT_EQ(timer.Start(0.001, &BusyFire, &busy), 0);
  EXPECT_EQ(KXEventSource::MessageLoop(), 0);
  timer.Stop();
  ASSERT_GE(busy.firesAtDelivery, 0);
  EXPECT_GE(busy.firesAtDelivery - busy.firesAtPost, 1);  // held back behind the busy source
  EXPECT_LE(busy.firesAtDelivery - busy.firesAtPost, 9);  // but never more than 8 busy turns
}

// Several threads post for a while as timers tick: every posting arrives
// once, each thread's in order.
class Sink : public KXEventSource {
 public:
  static KXEvent const Item;
  std::vector<std::vector<int>> got;
  std::atomic<int> running{0};
  int ticks[2] = {0, 0};
  KXTimerEvent* timers[2] = {nullptr, nullptr};
  void OnItem(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
    KXInteger v = KXBoxing<KXInteger>::Unbox(argument);
    delete argument.GetObject();
    got[static_cast<size_t>(v >> 20)].push_back(v & 0xFFFFF);
  }
  void OnTick(R<KXObject> const& sender, KXEvent const&, R<KXObject> const&) {
    ++ticks[sender.GetObject() == timers[0] ? 0 : 1];
    if (running == 0 && !HasPendingEvents()) KXEventSource_ExitCode = 0;
  }
};
constexpr KXEvent const Sink::Item{u"Sink::Item"};

struct Flood : KXObject {
  R<Sink> sink;
  int index = 0;
  int posted = 0;
  void Body(R<KXObject> const&) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (std::chrono::steady_clock::now() < end) {
      for (int i = 0; i < 20; ++i) sink->PostEvent(Sink::Item, KXBoxing<KXInteger>::Box((index << 20) | posted++));
      KXThread::Sleep(1);  // gives the section up
    }
    --sink->running;
  }
};

TEST_F(LoopTest, StressPostingFromSeveralThreadsWhileTimersRun) {
  int const kThreads = 4;
  Sink sink;
  sink.got.resize(kThreads);
  sink.AddCallback(R<KXObject>(&sink), Sink::Item, KXEventSource::Fn(&Sink::OnItem));
  KXTimerEvent fast, slow;
  sink.timers[0] = &fast;
  sink.timers[1] = &slow;
  fast.AddCallback(R<KXObject>(&sink), KXTimerEvent::Timeout, KXEventSource::Fn(&Sink::OnTick));
  slow.AddCallback(R<KXObject>(&sink), KXTimerEvent::Timeout, KXEventSource::Fn(&Sink::OnTick));
  ASSERT_EQ(fast.Start(0.003f), 0);
  ASSERT_EQ(slow.Start(0.011f), 0);
  std::vector<Flood> floods(kThreads);
  std::vector<R<KXThread>> threads;
  sink.running = kThreads;
  for (int i = 0; i < kThreads; ++i) {
    floods[static_cast<size_t>(i)].sink = &sink;
    floods[static_cast<size_t>(i)].index = i;
    threads.push_back(KXThread::Start(u"Flood", R<KXObject>(&floods[static_cast<size_t>(i)]),
                                      KXThread::BodyFn(&Flood::Body), R<KXObject>(), KXThread::Normal, 0, i % 2));
    ASSERT_TRUE(threads.back());
  }
  EXPECT_EQ(KXEventSource::MessageLoop(), 0);
  for (R<KXThread>& t : threads) {
    EXPECT_EQ(t->Wait(), 0);
    delete t.Get();
  }
  EXPECT_GT(sink.ticks[0], 10);
  EXPECT_GT(sink.ticks[1], 10);
  for (int i = 0; i < kThreads; ++i) {
    std::vector<int> const& got = sink.got[static_cast<size_t>(i)];
    int posted = floods[static_cast<size_t>(i)].posted;
    EXPECT_GT(posted, 100);
    ASSERT_EQ(static_cast<int>(got.size()), posted) << "thread " << i;
    for (int k = 0; k < posted; ++k)
      if (got[static_cast<size_t>(k)] != k) {
        ADD_FAILURE() << "thread " << i << ": posting " << k << " arrived as " << got[static_cast<size_t>(k)];
        break;
      }
  }
}

}  // namespace
