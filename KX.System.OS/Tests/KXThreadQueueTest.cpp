// Worker queues: order of the tasks, worker names, dropping, waiting, stopping.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "KXBoxing.h"
#include "KXMainThreadSection.h"
#include "KXTestText.h"
#include "KXThreadQueue.h"

namespace {

using KXTest::Utf8;

// An argument that counts its deletions.
struct Arg : KXObject {
  static inline int deleted = 0;
  explicit Arg(char n) : name(n) {}
  ~Arg() override { ++deleted; }
  char name;
};

struct Worker : KXObject {
  std::string order;
  std::vector<std::string> threads;
  KXMutex gate{1};
  int arrived = 0;
  void Record(R<KXObject> const& argument) {
    R<Arg> a;
    a = static_cast<Arg*>(argument.GetObject());
    order += a ? a->name : '?';
  }
  void Slow(R<KXObject> const& argument) {
    Record(argument);
    KXThread::Sleep(50);
  }
  void Blocked(R<KXObject> const& argument) {
    Record(argument);
    gate.Get();
  }
  // Each of three tasks holds its worker until all three have arrived.
  void Meet(R<KXObject> const&) {
    threads.push_back(Utf8(KXThread::GetCurrentThread()->GetName()));
    ++arrived;
    while (arrived < 3) KXThread::Sleep(1);
  }
};

class ThreadQueueTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  void SetUp() override { Arg::deleted = 0; }

  // Runs "first" on a single busy worker, then A, B and C queued behind it.
  std::string RunOrder(KXThreadQueue::Type type) {
    Worker w;
    KXThreadQueue q(u"Order", type);
    EXPECT_EQ(q.Start(1), 0);
    q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Blocked), R<KXObject>(new Arg('f')));
    while (q.GetRunningCount() == 0) KXThread::Sleep(1);
    for (char c : {'A', 'B', 'C'}) q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Record), R<KXObject>(new Arg(c)));
    EXPECT_EQ(q.GetPendingCount(), 3);
    w.gate.Release();
    EXPECT_EQ(q.Wait(), 0);
    EXPECT_EQ(q.GetPendingCount(), 0);
    EXPECT_EQ(q.GetRunningCount(), 0);
    return w.order;
  }
};

TEST_F(ThreadQueueTest, TypeZeroRunsOldestFirstOtherTypesNewestFirst) {
  EXPECT_EQ(RunOrder(0), "fABC");
  EXPECT_EQ(RunOrder(1), "fCBA");
  EXPECT_EQ(Arg::deleted, 8);  // every task deleted its argument
}

TEST_F(ThreadQueueTest, WorkersAreNamedAfterTheQueue) {
  Worker w;
  KXThreadQueue q(u"GroupLoader", 1);
  EXPECT_EQ(q.GetType().GetName(), u"KXThreadQueue");
  ASSERT_EQ(q.Start(3, KXThread::Low), 0);
  for (int i = 0; i < 3; ++i) q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Meet), R<KXObject>());
  EXPECT_EQ(q.Wait(), 0);
  std::sort(w.threads.begin(), w.threads.end());
  EXPECT_EQ(w.threads, (std::vector<std::string>{"GroupLoader0", "GroupLoader1", "GroupLoader2"}));
}

TEST_F(ThreadQueueTest, ResetDropsOnlyPendingTasks) {
  Worker w;
  KXThreadQueue q(u"Reset", 0);
  ASSERT_EQ(q.Start(1), 0);
  q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Blocked), R<KXObject>(new Arg('r')));
  while (q.GetRunningCount() == 0) KXThread::Sleep(1);
  q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Record), R<KXObject>(new Arg('x')));
  q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Record), R<KXObject>(new Arg('y')));
  EXPECT_EQ(q.Reset(), 0);
  EXPECT_EQ(q.GetPendingCount(), 0);
  EXPECT_EQ(Arg::deleted, 2);
  EXPECT_EQ(q.GetRunningCount(), 1);
  w.gate.Release();
  EXPECT_EQ(q.Wait(), 0);
  EXPECT_EQ(w.order, "r");
  EXPECT_EQ(Arg::deleted, 3);
}

TEST_F(ThreadQueueTest, ATaskWhoseTargetIsGoneIsDroppedWithItsArgument) {
  KXThreadQueue q(u"Gone", 0);
  Worker kept;
  auto* gone = new Worker;
  q.AddTask(R<KXObject>(gone), KXThread::BodyFn(&Worker::Record), R<KXObject>(new Arg('g')));
  q.AddTask(R<KXObject>(&kept), KXThread::BodyFn(&Worker::Record), R<KXObject>(new Arg('k')));
  delete gone;
  ASSERT_EQ(q.Start(1), 0);
  EXPECT_EQ(q.Wait(), 0);
  EXPECT_EQ(kept.order, "k");
  EXPECT_EQ(Arg::deleted, 2);
}

TEST_F(ThreadQueueTest, WaitReturnsAtOnceWhenIdle) {
  KXThreadQueue q(u"Idle", 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(q.Wait(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
}

TEST_F(ThreadQueueTest, AStoppedWorkerInTheMiddleOfATaskDrainsTheListFirst) {
  Worker w;
  KXThreadQueue q(u"Stop", 0);
  ASSERT_EQ(q.Start(1), 0);
  q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Slow), R<KXObject>(new Arg('s')));
  while (q.GetRunningCount() == 0) KXThread::Sleep(1);
  for (char c : {'1', '2', '3'}) q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Record), R<KXObject>(new Arg(c)));
  EXPECT_EQ(q.Stop(), 0);
  EXPECT_EQ(w.order, "s123");
  EXPECT_EQ(q.GetPendingCount(), 0);
  // Stopped: a task added now is never run, and the queue's end deletes it.
  q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Record), R<KXObject>(new Arg('5')));
  KXThread::Sleep(20);
  EXPECT_EQ(w.order.size(), 4u);
  EXPECT_EQ(Arg::deleted, 4);
}

TEST_F(ThreadQueueTest, DeletingAQueueDeletesTheArgumentsOfTasksNeverRun) {
  {
    Worker w;
    KXThreadQueue q(u"Never", 0);  // no worker
    q.AddTask(R<KXObject>(&w), KXThread::BodyFn(&Worker::Record), R<KXObject>(new Arg('n')));
  }
  EXPECT_EQ(Arg::deleted, 1);
}

TEST_F(ThreadQueueTest, TheTaskTypeIsNamedTask) {
  KXThreadQueue::Task task(R<KXObject>(), nullptr, R<KXObject>());
  EXPECT_EQ(task.GetType().GetName(), u"Task");
  EXPECT_TRUE(task.GetType().Is(KXObject::GetClassType()));
}

}  // namespace
