// The platform loop: waking it from another thread, timers, the wait hooks
// around blocking polls, and calls run on the loop's thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "KXPlatError.h"
#include "KXPlatLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

void Count(void* counter) { ++*static_cast<int*>(counter); }
void Raise(void* flag) { *static_cast<bool*>(flag) = true; }

// Turns the loop until the flag is raised; a guard timer ends a test that
// would otherwise hang.
bool TurnUntil(bool const& flag, double guardSeconds = 5.0) {
  bool guard = false;
  KXPlatTimer guardTimer;
  EXPECT_EQ(guardTimer.Start(guardSeconds, &Raise, &guard), 0);
  while (!flag && !guard) KXPlatLoop::RunOnce();
  return flag;
}

TEST(PlatLoopTest, WakeEndsABlockedTurnFromAnotherThread) {
  ASSERT_EQ(KXPlatLoop::Init(), 0);
  EXPECT_EQ(KXPlatLoop::Init(), 0);
  std::atomic<bool> woken{false};
  Clock::time_point wokenAt;
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wokenAt = Clock::now();
    woken = true;
    KXPlatLoop::Wake();
  });
  int turns = 0;
  while (!woken) {
    KXPlatLoop::RunOnce();
    ++turns;
  }
  Clock::time_point back = Clock::now();
  waker.join();
  EXPECT_LE(turns, 2);  // blocked, not spinning
  EXPECT_LT(back - wokenAt, std::chrono::milliseconds(500));
}

TEST(PlatLoopTest, TimersRepeatAfterOnePeriodUntilStopped) {
  int ticks = 0;
  KXPlatTimer timer;
  EXPECT_FALSE(timer.IsRunning());
  Clock::time_point start = Clock::now();
  ASSERT_EQ(timer.Start(0.02, &Count, &ticks), 0);
  EXPECT_TRUE(timer.IsRunning());
  bool end = false;
  KXPlatTimer endTimer;
  ASSERT_EQ(endTimer.Start(0.11, &Raise, &end), 0);
  ASSERT_TRUE(TurnUntil(end));
  EXPECT_GE(ticks, 3);
  EXPECT_LE(ticks, 6);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  int const stopped = ticks;
  end = false;
  ASSERT_EQ(endTimer.Start(0.06, &Raise, &end), 0);
  ASSERT_TRUE(TurnUntil(end));
  EXPECT_EQ(ticks, stopped);
}

TEST(PlatLoopTest, StartingAgainReplacesTheTimer) {
  int first = 0, second = 0;
  KXPlatTimer timer;
  ASSERT_EQ(timer.Start(0.005, &Count, &first), 0);
  ASSERT_EQ(timer.Start(0.03, &Count, &second), 0);
  bool end = false;
  KXPlatTimer endTimer;
  ASSERT_EQ(endTimer.Start(0.1, &Raise, &end), 0);
  ASSERT_TRUE(TurnUntil(end));
  EXPECT_EQ(first, 0);
  EXPECT_GE(second, 2);
  EXPECT_LE(second, 4);
}

TEST(PlatLoopTest, APeriodThatIsNotPositiveIsRefused) {
  int ticks = 0;
  KXPlatTimer timer;
  ASSERT_EQ(timer.Start(0.05, &Count, &ticks), 0);
  EXPECT_EQ(timer.Start(0, &Count, &ticks), 1);
  EXPECT_NE(KXPlatError::Last().code, 0);
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(timer.Start(-2, &Count, &ticks), 1);
  EXPECT_EQ(timer.Start(1e12, &Count, &ticks), 0);  // far away, but valid
  timer.Stop();
}

int gBefore = 0, gAfter = 0;
void Before() { ++gBefore; }
void After() { ++gAfter; }

struct HookSeen {
  int before = -1, after = -1;
  bool fired = false;
};
void RecordHooks(void* data) {
  auto* seen = static_cast<HookSeen*>(data);
  seen->before = gBefore;
  seen->after = gAfter;
  seen->fired = true;
}

TEST(PlatLoopTest, WaitHooksRunOnlyAroundPollsThatCanBlock) {
  KXPlatLoop::SetWaitHooks(&Before, &After);
  gBefore = gAfter = 0;

  EXPECT_FALSE(KXPlatLoop::NativePending());
  EXPECT_EQ(gBefore, 0);  // a look without waiting

  // Nothing is ready: the turn sleeps, between the two hooks, and the timer
  // runs after the thread has come back.
  HookSeen seen;
  KXPlatTimer timer;
  ASSERT_EQ(timer.Start(0.02, &RecordHooks, &seen), 0);
  while (!seen.fired) KXPlatLoop::RunOnce();
  timer.Stop();
  EXPECT_GE(seen.before, 1);
  EXPECT_EQ(seen.after, seen.before);

  // A source already due: the turn does not wait, so no hook runs.
  int ticks = 0;
  ASSERT_EQ(timer.Start(0.001, &Count, &ticks), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(KXPlatLoop::NativePending());
  int const before = gBefore;
  KXPlatLoop::RunOnce();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(gBefore, before);
  EXPECT_EQ(gAfter, gBefore);
  timer.Stop();
  KXPlatLoop::SetWaitHooks(nullptr, nullptr);
}

struct MainCall {
  std::atomic<bool> ran{false};
  bool onMain = false;
};
void NoteThread(void* data) {
  auto* call = static_cast<MainCall*>(data);
  call->onMain = KXPlatLoop::IsMainThread();
  call->ran = true;
}

TEST(PlatLoopTest, CallsRunOnTheLoopsThread) {
  EXPECT_TRUE(KXPlatLoop::IsMainThread());
  bool otherIsMain = true;
  std::thread([&] { otherIsMain = KXPlatLoop::IsMainThread(); }).join();
  EXPECT_FALSE(otherIsMain);

  MainCall direct;
  EXPECT_EQ(KXPlatLoop::RunOnMainAndWait(&NoteThread, &direct), 0);  // at once
  EXPECT_TRUE(direct.ran);
  EXPECT_TRUE(direct.onMain);

  MainCall fromWorker;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    EXPECT_EQ(KXPlatLoop::RunOnMainAndWait(&NoteThread, &fromWorker), 0);
    EXPECT_TRUE(fromWorker.ran);  // done before the call returns
    returned = true;
    KXPlatLoop::Wake();
  });
  Clock::time_point limit = Clock::now() + std::chrono::seconds(5);
  while (!returned && Clock::now() < limit) KXPlatLoop::RunOnce();
  worker.join();
  EXPECT_TRUE(fromWorker.onMain);
}

}  // namespace
