// The hand-over lock: hand-over order, free turns, time-outs, destruction.

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "KXMainThreadSection.h"
#include "KXMutex.h"
#include "KXThread.h"

namespace {

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits (really, not in a loop of the lock) until the counter reads n.
void AwaitCounter(KXMutex& m, int n) {
  for (int i = 0; i < 5000 && m.GetCounter() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(m.GetCounter(), n);
}

TEST(MutexTest, HandsOverToTheOldestWaiterFirst) {
  KXMutex m(1);
  std::mutex orderLock;
  std::vector<int> order;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&, i] {
      m.Get();
      std::lock_guard<std::mutex> g(orderLock);
      order.push_back(i);
    });
    AwaitCounter(m, 2 + i);  // queued before the next one comes
  }
  for (int i = 0; i < 4; ++i) {
    m.Release();
    for (int k = 0; k < 5000; ++k) {
      {
        std::lock_guard<std::mutex> g(orderLock);
        if (static_cast<int>(order.size()) == i + 1) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(m.GetCounter(), 1);  // the last one still holds it
}

TEST(MutexTest, AReleaseBeforeAnyWaitLeavesOneFreeTurn) {
  KXMutex m(1);
  std::thread([&] { m.Release(); }).join();
  EXPECT_EQ(m.GetCounter(), 0);
  auto start = Clock::now();
  m.Get();  // at once
  EXPECT_LT(ElapsedMs(start), 500);
  m.Release();
  m.Release();  // a second release in a row gives no second turn
  EXPECT_EQ(m.Get(0), 0);
  EXPECT_EQ(m.Get(30), 1);
  EXPECT_EQ(m.GetCounter(), 1);  // the waiter that timed out is not counted
}

TEST(MutexTest, StartedFreeItIsALock) {
  KXMutex m(0);
  EXPECT_EQ(m.GetCounter(), 0);
  EXPECT_EQ(m.Get(10), 0);
  EXPECT_EQ(m.GetCounter(), 1);
  int got = -1;
  std::thread other([&] { got = m.Get(2000); });
  AwaitCounter(m, 2);
  m.Release();
  other.join();
  EXPECT_EQ(got, 0);
  EXPECT_EQ(m.GetCounter(), 1);
}

TEST(MutexTest, ATimedWaitNearASecondBoundaryWaitsItsFullTime) {
  KXMutex m(1);
  // Start when the wall clock's sub-second part is close to one second.
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_nsec > 995000000L) break;
    timespec nap{0, 200000};
    nanosleep(&nap, nullptr);
  }
  auto start = Clock::now();
  EXPECT_EQ(m.Get(999), 1);
  int waited = ElapsedMs(start);
  EXPECT_GE(waited, 990);
  EXPECT_LT(waited, 1600);
}

// The middle waiter's time-out must run out while the last one waits behind
// it. On a loaded machine the last one may queue only after that time-out
// ran out; the run is then repeated with a longer time-out.
TEST(MutexTest, ATimedOutWaiterIsSkippedByTheHandOver) {
  bool queuedBehind = false;
  for (int timeoutMs : {50, 200, 800, 3200}) {
    KXMutex m(1);
    std::atomic<int> first{-1}, last{-1}, timed{-1};
    std::thread a([&] { first = m.Get(20000); });
    AwaitCounter(m, 2);
    // Until the counter reads n: 1, or 0 when the timed waiter gave up first.
    auto untilCounterWhileTimedWaits = [&](int n) {
      while (m.GetCounter() != n && timed.load() == -1) std::this_thread::sleep_for(std::chrono::microseconds(100));
      return timed.load() == -1 ? 1 : 0;
    };
    std::thread b([&] { timed = m.Get(timeoutMs); });
    int const timedQueued = untilCounterWhileTimedWaits(3);
    std::thread c([&] { last = m.Get(20000); });
    queuedBehind = timedQueued && untilCounterWhileTimedWaits(4);
    b.join();
    EXPECT_EQ(timed.load(), 1);
    if (queuedBehind) {
      EXPECT_EQ(m.GetCounter(), 3);
    }
    m.Release();
    a.join();
    EXPECT_EQ(first.load(), 0);
    m.Release();
    c.join();
    EXPECT_EQ(last.load(), 0);
    EXPECT_EQ(m.GetCounter(), 1);
    if (queuedBehind) break;
  }
  EXPECT_TRUE(queuedBehind) << "the last waiter never queued behind the timed one";
}

TEST(MutexTest, DestroyingItWakesEveryWaiter) {
  auto* m = new KXMutex(1);
  std::atomic<int> woken{0};
  std::thread a([&] {
    m->Get();
    ++woken;
  });
  std::thread b([&] {
    m->Get();
    ++woken;
  });
  AwaitCounter(*m, 3);
  delete m;
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
}

TEST(MutexTest, WaitsHappenOutsideTheSection) {
  KXMainThreadUnsafeScope section;
  KXMutex m(1);
  std::atomic<bool> ran{false};
  std::thread holder([&] {
    KXMainThreadUnsafeScope unsafe;  // needs the section the waiter had
    ran = true;
    m.Release();
  });
  m.Get();
  holder.join();
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(KXMainThreadSectionIsHeld());
}

// A thread that deletes itself when it ends destroys its end signal while
// the main thread may still be counted inside that signal's wait.
struct Busy : KXObject {
  void Body(R<KXObject> const&) {
    // Holds the section for a while, so the waiting main thread's serving
    // turns find it taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
};

TEST(MutexTest, TheMainThreadWaitingOnASelfDeletingThreadGetsThrough) {
  KXMainThreadUnsafeScope section;
  Busy busy;
  for (int i = 0; i < 3; ++i) {
    R<KXThread> t = KXThread::Start(u"SelfDeleting", R<KXObject>(&busy), KXThread::BodyFn(&Busy::Body),
                                    R<KXObject>(), KXThread::Normal, 1, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Wait(), 0);
    EXPECT_FALSE(t);  // deleted itself
  }
}

}  // namespace
