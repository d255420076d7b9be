// Worker queues driven from a thread that does not hold the main-thread
// section while the workers, which hold it, take tasks from the same list.
// Run under ThreadSanitizer by tools/test: a queue that touched its list or
// the tasks' reference counts outside the section fails it.

#include <gtest/gtest.h>

#include "KXMainThreadSection.h"
#include "KXThreadQueue.h"

namespace {

struct Counter : KXObject {
  int count = 0;
  void Count(R<KXObject> const&) { ++count; }
  void Slow(R<KXObject> const&) {
    ++count;
    KXThread::Sleep(1);
  }
};

TEST(KXThreadQueueThreadTest, CallersOutsideTheMainThreadSection) {
  ASSERT_FALSE(KXMainThreadSectionIsHeld());
  Counter counter;
  // References are made before any worker runs and the tasks take no
  // argument, so that only the queue's own state is shared.
  R<KXObject> const target(&counter);
  {
    KXThreadQueue queue(KXString(u"Outside"), 0);
    ASSERT_EQ(queue.Start(4), 0);
    // Tasks added while the workers already take them.
    for (int i = 0; i < 2000; ++i)
      (void)queue.AddTask(target, KXThread::BodyFn(&Counter::Count), R<KXObject>());
    (void)queue.Wait();
    {
      KXMainThreadUnsafeScope section;
      EXPECT_EQ(counter.count, 2000);
    }
    // Slow tasks dropped while workers run some of them, then stopped.
    for (int i = 0; i < 200; ++i)
      (void)queue.AddTask(target, KXThread::BodyFn(&Counter::Slow), R<KXObject>());
    (void)queue.Reset();
    (void)queue.Stop();
    KXMainThreadUnsafeScope section;
    EXPECT_EQ(queue.GetPendingCount(), 0);
    EXPECT_LE(counter.count, 2200);
  }
  KXMainThreadUnsafeScope section;
  EXPECT_GE(counter.count, 2000);
}

}  // namespace
