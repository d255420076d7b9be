// The tick clock, the progress curves and the main loop's repeating timers.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "KXMainThreadSection.h"
#include "KXPlatLoop.h"
#include "KXTestErrors.h"
#include "KXTimer.h"
#include "KXTimerEvent.h"

namespace {

float Bits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST(TimerTest, ProgressCurves) {
  struct Case {
    float (*curve)(float);
    float x, y;
  } const cases[] = {
      {&KXTimer::Linear, 0.0f, 0.0f},        {&KXTimer::Linear, 0.3f, 0.3f},
      {&KXTimer::TwoSpeeds, 0.0f, 0.0f},     {&KXTimer::TwoSpeeds, 0.25f, 0.4f},
      {&KXTimer::TwoSpeeds, 0.5f, 0.8f},     {&KXTimer::TwoSpeeds, 0.75f, 0.8f + 0.5f * Bits(0x3E4CCCCC)},
      {&KXTimer::TwoSpeeds, 1.0f, 1.0f},     {&KXTimer::Exponential, 0.0f, 0.0f},
      {&KXTimer::Exponential, 1.0f, 1.0f},   {&KXTimer::Exponential, 0.125f, 0.5f / Bits(0x3F638E39)},
  };
  for (Case const& c : cases) {
    float y = c.curve(c.x);
    EXPECT_LE(std::fabs(y - c.y), std::nextafter(c.y, 2.0f) - c.y) << "x = " << c.x;
  }
  // The curves rise.
  for (float (*curve)(float) : {&KXTimer::Linear, &KXTimer::TwoSpeeds, &KXTimer::Exponential})
    for (int i = 1; i <= 100; ++i) EXPECT_GT(curve(i / 100.0f), curve((i - 1) / 100.0f));
}

TEST(TimerTest, TheTickClockCountsMillisecondsFromProcessStart) {
  KXUInteger first = GetTickCount();
  EXPECT_LT(first, 10u * 60u * 1000u);  // this test program runs for minutes at most
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  KXUInteger second = GetTickCount();
  // Differences, not comparisons, survive a wrap-around.
  EXPECT_GE(second - first, 115u);
  EXPECT_LT(second - first, 1000u);
  for (int i = 0; i < 1000; ++i) {
    KXUInteger next = GetTickCount();
    EXPECT_LT(next - second, 0x80000000u);  // never goes back
    second = next;
  }
}

class TimerEventTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  void SetUp() override { KXEventSource_ExitCode = -1; }
};

class Ticks : public KXObject {
 public:
  std::vector<std::chrono::steady_clock::time_point> at;
  bool onMainThread = true;
  bool heldSection = true;
  int stopAfter = 0;
  R<KXTimerEvent> timer;
  void OnTimeout(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const&) {
    EXPECT_EQ(event, KXTimerEvent::GetTimeoutEvent());
    EXPECT_EQ(sender.GetObject(), timer.Get());
    at.push_back(std::chrono::steady_clock::now());
    onMainThread = onMainThread && KXPlatLoop::IsMainThread();
    heldSection = heldSection && KXMainThreadSectionIsHeld();
    if (static_cast<int>(at.size()) == stopAfter) (void)timer->Stop();
  }
  void OnEnd(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { KXEventSource_ExitCode = 0; }
  void OnDelete(R<KXObject> const& sender, KXEvent const&, R<KXObject> const&) {
    at.push_back(std::chrono::steady_clock::now());
    delete sender.GetObject();
  }
};

// Runs the main loop until a one-shot timer of ms milliseconds ends it.
void RunLoopFor(int ms) {
  Ticks end;
  KXTimerEvent stop;
  end.timer = &stop;
  stop.AddCallback(R<KXObject>(&end), KXTimerEvent::Timeout, KXEventSource::Fn(&Ticks::OnEnd));
  ASSERT_EQ(stop.Start(ms / 1000.0f), 0);
  KXEventSource_ExitCode = -1;
  EXPECT_EQ(KXEventSource::MessageLoop(), 0);
}

TEST_F(TimerEventTest, ATimerTicksOnTheMainThreadUntilStopped) {
  Ticks ticks;
  KXTimerEvent timer;
  ticks.timer = &timer;
  ticks.stopAfter = 4;
  timer.AddCallback(R<KXObject>(&ticks), KXTimerEvent::Timeout, KXEventSource::Fn(&Ticks::OnTimeout));
  EXPECT_FALSE(timer.IsRunning());
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(timer.Start(0.02f), 0);
  EXPECT_TRUE(timer.IsRunning());
  RunLoopFor(250);
  ASSERT_EQ(ticks.at.size(), 4u);
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_TRUE(ticks.onMainThread);
  EXPECT_TRUE(ticks.heldSection);
  EXPECT_GE(ticks.at[0] - start, std::chrono::milliseconds(19));  // first tick after one period
}

TEST_F(TimerEventTest, RestartingReplacesTheRunningTimer) {
  Ticks ticks;
  KXTimerEvent timer;
  ticks.timer = &timer;
  timer.AddCallback(R<KXObject>(&ticks), KXTimerEvent::Timeout, KXEventSource::Fn(&Ticks::OnTimeout));
  ASSERT_EQ(timer.Start(0.01f), 0);
  ASSERT_EQ(timer.Start(0.5f), 0);
  ASSERT_EQ(timer.Start(0.04f), 0);
  RunLoopFor(230);
  (void)timer.Stop();
  // One timer of 40 ms: five ticks at most, never two close together.
  EXPECT_GE(ticks.at.size(), 3u);
  EXPECT_LE(ticks.at.size(), 6u);
  for (size_t i = 1; i < ticks.at.size(); ++i) EXPECT_GE(ticks.at[i] - ticks.at[i - 1], std::chrono::milliseconds(25));
}

TEST_F(TimerEventTest, APeriodThatIsNotPositiveIsRefused) {
  KXTimerEvent timer;
  ASSERT_EQ(timer.Start(0.05f), 0);
  for (float period : {0.0f, -1.0f, std::nanf("")}) {
    EXPECT_FAILS_WITH(timer.Start(period), "Start.InvalidPeriod");
    EXPECT_FALSE(timer.IsRunning());
  }
}

TEST_F(TimerEventTest, ATimerMayBeDeletedByItsOwnListener) {
  Ticks ticks;
  auto* timer = new KXTimerEvent;
  R<KXTimerEvent> ref(timer);
  timer->AddCallback(R<KXObject>(&ticks), KXTimerEvent::Timeout, KXEventSource::Fn(&Ticks::OnDelete));
  timer->AddCallback(R<KXObject>(&ticks), KXTimerEvent::Timeout, KXEventSource::Fn(&Ticks::OnDelete));
  ASSERT_EQ(timer->Start(0.01f), 0);
  RunLoopFor(80);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ticks.at.size(), 1u);  // the second listener is skipped, no later tick
}

}  // namespace
