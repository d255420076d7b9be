// The main-thread section: one thread at a time runs program code; safe and
// unsafe scopes nest; thread values belong to their thread.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "KXMainThreadSection.h"
#include "KXTThreadValue.h"
#include "KXThread.h"

namespace {

// Whether another thread could take the section right now.
bool SectionFree() {
  bool free = false;
  std::thread probe([&] {
    free = KXMainThreadUnsafeTryEnter();
    if (free) KXMainThreadUnsafeLeave();
  });
  probe.join();
  return free;
}

TEST(MainThreadSectionTest, ScopesTakeAndGiveUpTheSectionAsTheyNest) {
  EXPECT_TRUE(SectionFree());
  {
    KXMainThreadSafeScope safeAlone;  // depth 0: neither unlocks nor locks
    EXPECT_TRUE(SectionFree());
    EXPECT_FALSE(KXMainThreadSectionIsHeld());
  }
  EXPECT_TRUE(SectionFree());
  {
    KXMainThreadUnsafeScope outer;
    EXPECT_FALSE(SectionFree());
    EXPECT_TRUE(KXMainThreadSectionIsHeld());
    {
      KXMainThreadUnsafeScope again;  // records itself only
      EXPECT_FALSE(SectionFree());
    }
    EXPECT_FALSE(SectionFree());
    {
      KXMainThreadSafeScope safe;
      EXPECT_TRUE(SectionFree());
      EXPECT_FALSE(KXMainThreadSectionIsHeld());
      {
        KXMainThreadSafeScope safeInSafe;
        EXPECT_TRUE(SectionFree());
      }
      EXPECT_TRUE(SectionFree());
      {
        KXMainThreadUnsafeScope inner;
        EXPECT_FALSE(SectionFree());
      }
      EXPECT_TRUE(SectionFree());
    }
    EXPECT_FALSE(SectionFree());
  }
  EXPECT_TRUE(SectionFree());
}

TEST(MainThreadSectionTest, TryEnterFailsWhileAnotherThreadHoldsTheSection) {
  KXMainThreadUnsafeScope held;
  bool entered = true;
  std::thread other([&] {
    entered = KXMainThreadUnsafeTryEnter();
    if (entered) KXMainThreadUnsafeLeave();
  });
  other.join();
  EXPECT_FALSE(entered);
  // Inside its own unsafe scope a thread always enters.
  ASSERT_TRUE(KXMainThreadUnsafeTryEnter());
  KXMainThreadUnsafeLeave();
  EXPECT_TRUE(KXMainThreadSectionIsHeld());
}

// Several threads run "program code" that checks nobody else is inside, and
// give the section up now and then, also from nested scopes.
TEST(MainThreadSectionTest, NeverTwoThreadsInProgramCodeAtOnce) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  int shared = 0;  // a plain counter, as program state is
  auto enter = [&] {
    if (inside.fetch_add(1) != 0) ++overlaps;
  };
  auto leave = [&] { inside.fetch_sub(1); };
  int const kThreads = 6, kTurns = 3000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      KXMainThreadUnsafeScope unsafe;
      for (int i = 0; i < kTurns; ++i) {
        enter();
        int seen = shared;
        if ((i + t) % 7 == 0) std::this_thread::yield();
        shared = seen + 1;
        leave();
        if (i % 5 == 0) {
          KXMainThreadSafeScope safe;
          std::this_thread::yield();
          if (i % 10 == 0) {
            KXMainThreadUnsafeScope nested;
            enter();
            ++shared;
            leave();
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(shared, kThreads * (kTurns + kTurns / 10));
  EXPECT_TRUE(SectionFree());
}

struct Tracked {
  static inline std::atomic<int> live{0};
  Tracked() { ++live; }
  ~Tracked() { --live; }
  int value = 0;
};

struct ValueUser : KXObject {
  KXTThreadValue<Tracked>* values = nullptr;
  Tracked* seen = nullptr;
  void Body(R<KXObject> const&) {
    seen = values->Value();
    seen->value = 5;
  }
};

TEST(ThreadValueTest, EachThreadHasItsOwnValue) {
  KXTThreadValue<Tracked> values;
  Tracked* mine = values.Value();
  EXPECT_EQ(mine, values.Value());
  mine->value = 1;
  Tracked* theirs = nullptr;
  std::thread other([&] {
    theirs = values.Value();
    EXPECT_EQ(theirs->value, 0);  // fresh
  });
  other.join();
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(mine->value, 1);
}

TEST(ThreadValueTest, ValuesOfStartedThreadsGoAtTheirEndOthersWithTheThreadValue) {
  int const before = Tracked::live;
  auto* values = new KXTThreadValue<Tracked>;
  {
    KXMainThreadUnsafeScope section;
    ValueUser user;
    user.values = values;
    R<KXThread> t = KXThread::Start(u"ValueUser", R<KXObject>(&user), KXThread::BodyFn(&ValueUser::Body),
                                    R<KXObject>(), KXThread::Normal, 0, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Wait(), 0);
    EXPECT_NE(user.seen, nullptr);
    EXPECT_EQ(Tracked::live, before);  // freed by the thread's End event
    delete t.Get();
  }
  std::thread plain([&] { values->Value(); });  // not a KXThread: no End event
  plain.join();
  values->Value();  // the main thread's
  EXPECT_EQ(Tracked::live, before + 2);
  delete values;
  EXPECT_EQ(Tracked::live, before);
}

TEST(ThreadValueTest, CleanupFreesOnlyTheCallersValue) {
  KXTThreadValue<Tracked> values;
  int const before = Tracked::live;
  values.Value()->value = 3;
  values.Cleanup();
  EXPECT_EQ(Tracked::live, before);
  EXPECT_EQ(values.Value()->value, 0);  // a fresh one
  values.Cleanup();
  values.Cleanup();  // nothing left: no effect
  EXPECT_EQ(Tracked::live, before);
}

}  // namespace
