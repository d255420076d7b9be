// The event dispatcher: immediate step in the sender's thread, threaded and
// end steps on a worker queue.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "KXBoxing.h"
#include "KXEventDispatcher.h"
#include "KXMainThreadSection.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

class Button : public KXEventSource {
 public:
  static KXEvent const Click;
};
constexpr KXEvent const Button::Click{u"Button::Click"};

struct Controller : KXObject {
  std::string log;
  std::string threadedOn;
  KXInteger immediateArgument = -1;
  bool threadedArgumentNull = false;
  KXMutex* gate = nullptr;

  void Immediate(R<KXObject> const&, KXEvent const& event, R<KXObject> const& argument) {
    EXPECT_EQ(event, Button::Click);
    log += 'i';
    immediateArgument = KXBoxing<KXInteger>::Unbox(argument);
  }
  void Immediate2(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { log += 'I'; }
  void Threaded(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
    log += 't';
    threadedOn = Utf8(KXThread::GetCurrentThread()->GetName());
    threadedArgumentNull = argument == nullptr;
    if (gate) gate->Get();
  }
  void End(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { log += 'e'; }
  void DeleteSelf(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { delete this; }
};

class EventDispatcherTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  void Drain(R<KXThreadQueue> const& worker = KXEventDispatcher::GetDefaultWorker()) { (void)worker->Wait(); }
};

TEST_F(EventDispatcherTest, TheThreeStepsRunInTheirThreads) {
  Button b;
  Controller c;
  KXEventDispatcher d;
  ASSERT_EQ(d.SetTarget(R<KXObject>(&c)), 0);
  d.AddCallback(R<KXEventSource>(&b), Button::Click, KXEventSource::Fn(&Controller::Immediate),
                KXEventSource::Fn(&Controller::Threaded), KXEventSource::Fn(&Controller::End));
  KXObjectDeleteHandler<KXObject> box(KXBoxing<KXInteger>::Box(5).GetObject());
  b.SendEvent(Button::Click, box);
  EXPECT_EQ(c.log, "i");  // at once, in this thread
  EXPECT_EQ(c.immediateArgument, 5);
  Drain();
  EXPECT_EQ(c.log, "ite");
  EXPECT_EQ(c.threadedOn, "KXEventDispatcher0");
  EXPECT_TRUE(c.threadedArgumentNull);  // the argument reaches only the immediate step
  EXPECT_EQ(d.Wait(), 0);
}

TEST_F(EventDispatcherTest, AnImmediateOnlyEntryQueuesNothing) {
  Button b, other;
  Controller c;
  KXEventDispatcher d;
  ASSERT_EQ(d.SetTarget(R<KXObject>(&c)), 0);
  d.AddCallback(R<KXEventSource>(&b), Button::Click, KXEventSource::Fn(&Controller::Immediate), nullptr, nullptr);
  R<KXThreadQueue> worker = KXEventDispatcher::GetDefaultWorker();
  Drain();
  b.SendEvent(Button::Click);
  EXPECT_EQ(worker->GetPendingCount() + worker->GetRunningCount(), 0);
  other.SendEvent(Button::Click);  // not listened to
  EXPECT_EQ(c.log, "i");
}

TEST_F(EventDispatcherTest, ASecondAddCallbackReplacesTheFunctionsButListensTwice) {
  Button b;
  Controller c;
  KXEventDispatcher d;
  ASSERT_EQ(d.SetTarget(R<KXObject>(&c)), 0);
  d.AddCallback(R<KXEventSource>(&b), Button::Click, KXEventSource::Fn(&Controller::Immediate),
                KXEventSource::Fn(&Controller::Threaded), nullptr);
  d.AddCallback(R<KXEventSource>(&b), Button::Click, KXEventSource::Fn(&Controller::Immediate2), nullptr,
                KXEventSource::Fn(&Controller::End));
  d.RemoveCallback(0);  // does nothing
  b.SendEvent(Button::Click);
  Drain();
  EXPECT_EQ(c.log, "IIee");
}

TEST_F(EventDispatcherTest, ATargetGoneBeforeTheThreadedStepSkipsIt) {
  Button b;
  auto* c = new Controller;
  KXEventDispatcher d;
  ASSERT_EQ(d.SetTarget(R<KXObject>(c)), 0);
  d.AddCallback(R<KXEventSource>(&b), Button::Click, KXEventSource::Fn(&Controller::DeleteSelf),
                KXEventSource::Fn(&Controller::Threaded), KXEventSource::Fn(&Controller::End));
  b.SendEvent(Button::Click);  // deletes the target: nothing is queued
  Drain();
  EXPECT_EQ(d.GetTarget(), nullptr);

  // Gone while the task waits for the worker: the steps are skipped.
  Controller blocker;
  KXMutex gate(1);
  blocker.gate = &gate;
  KXEventDispatcher first;
  ASSERT_EQ(first.SetTarget(R<KXObject>(&blocker)), 0);
  first.AddCallback(R<KXEventSource>(&b), Button::Click, nullptr, KXEventSource::Fn(&Controller::Threaded), nullptr);
  auto* later = new Controller;
  KXEventDispatcher second;
  ASSERT_EQ(second.SetTarget(R<KXObject>(later)), 0);
  second.AddCallback(R<KXEventSource>(&b), Button::Click, nullptr, KXEventSource::Fn(&Controller::Threaded),
                     KXEventSource::Fn(&Controller::End));
  R<KXObject> laterRef(later);
  b.SendEvent(Button::Click);  // one task per dispatcher, the blocker's first
  delete later;
  gate.Release();
  Drain();
  EXPECT_EQ(blocker.log, "t");
  EXPECT_FALSE(laterRef);
}

TEST_F(EventDispatcherTest, SetTargetKeepsALiveTarget) {
  Controller a, b;
  KXEventDispatcher d;
  EXPECT_EQ(d.SetTarget(R<KXObject>(&a)), 0);
  EXPECT_EQ(d.SetTarget(R<KXObject>(&a)), 0);
  EXPECT_FAILS_WITH(d.SetTarget(R<KXObject>(&b)), "SetTarget.TargetChanged");
  EXPECT_EQ(d.GetTarget().GetObject(), &a);
  {
    auto* gone = new Controller;
    KXEventDispatcher e;
    ASSERT_EQ(e.SetTarget(R<KXObject>(gone)), 0);
    delete gone;
    EXPECT_EQ(e.SetTarget(R<KXObject>(&b)), 0);  // the old one is gone
    EXPECT_EQ(e.GetTarget().GetObject(), &b);
  }
}

TEST_F(EventDispatcherTest, AnOwnWorkerRunsTheThreadedSteps) {
  Button b;
  Controller c;
  KXThreadQueue queue(u"Own", 0);
  ASSERT_EQ(queue.Start(1), 0);
  KXEventDispatcher d;
  ASSERT_EQ(d.SetTarget(R<KXObject>(&c)), 0);
  d.SetWorker(&queue);
  d.AddCallback(R<KXEventSource>(&b), Button::Click, nullptr, KXEventSource::Fn(&Controller::Threaded), nullptr);
  b.SendEvent(Button::Click);
  Drain(&queue);
  EXPECT_EQ(c.threadedOn, "Own0");
}

TEST_F(EventDispatcherTest, WaitReturnsOnceNoThreadedStepRuns) {
  Button b;
  Controller c;
  KXMutex gate(1);
  c.gate = &gate;
  KXEventDispatcher d;
  ASSERT_EQ(d.SetTarget(R<KXObject>(&c)), 0);
  d.AddCallback(R<KXEventSource>(&b), Button::Click, nullptr, KXEventSource::Fn(&Controller::Threaded),
                KXEventSource::Fn(&Controller::End));
  b.SendEvent(Button::Click);
  while (c.log.empty()) KXThread::Sleep(1);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    gate.Release();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(d.Wait(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_EQ(c.log, "te");
  opener.join();
}

}  // namespace
