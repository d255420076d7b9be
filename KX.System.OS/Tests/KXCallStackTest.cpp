// Call stacks: capture depth, resolution of our own symbols (the executable
// links with -rdynamic), per-function call keys, the instrumented mode, and
// the stopwatch.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "KXCallStack.h"
#include "KXChrono.h"
#include "KXError.h"
#include "KXTDictionary.h"
#include "KXTestErrors.h"

// Outside any namespace and not static, so their names are exported.
__attribute__((noinline)) KXCallStack KXCallStackTestDeep(int depth) {
  if (depth == 0) return KXCallStack::Capture(0);
  KXCallStack s = KXCallStackTestDeep(depth - 1);
  asm volatile("" ::: "memory");  // keeps the recursion from becoming a loop
  return s;
}

__attribute__((noinline)) KXCallStack KXCallStackTestOther() {
  KXCallStack s = KXCallStack::Capture(0);
  asm volatile("" ::: "memory");
  return s;
}

namespace {

KXString SymbolOf(KXCallStack const& s, int i) {
  KXCallStack::Call call;
  void* address = s.GetAddress(i);
  if (KXCallStack::Format(address, call)) return KXString();
  return call.symbol;
}

TEST(KXCallStackTest, ADeepStackKeepsTheInnermost128CallerFirst) {
  KXCallStack s = KXCallStackTestDeep(200);
  EXPECT_EQ(s.GetLength(), KXCallStack::kDepth);
  for (int i : {0, 1, 127}) EXPECT_GE(SymbolOf(s, i).Find(KXString(u"KXCallStackTestDeep")), 0) << i;

  KXCallStack shallow = KXCallStackTestDeep(2);
  EXPECT_GT(shallow.GetLength(), 3);
  EXPECT_LT(shallow.GetLength(), KXCallStack::kDepth);
  EXPECT_EQ(shallow.GetAddress(shallow.GetLength()), nullptr);
}

TEST(KXCallStackTest, CallsResolveToTheirImageAndAreKeyedByFunction) {
  KXCallStack a = KXCallStackTestDeep(3);
  KXCallStack b = KXCallStackTestOther();
  KXTList<KXCallStack::Call> calls;
  ASSERT_EQ(a.Format(calls), 0);
  ASSERT_EQ(calls.count, a.GetLength());
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  // The loader names the executable as it was started; it is this file.
  char resolved[4096] = {};
  ASSERT_NE(realpath(KXString::UTF8(calls[0].module).Get(), resolved), nullptr);
  EXPECT_STREQ(resolved, exe);
  EXPECT_EQ(calls[0].line, 0);
  EXPECT_TRUE(calls[0].file.IsEmpty());

  // Different return addresses in one function: one key.
  EXPECT_NE(a.GetAddress(0), a.GetAddress(1));
  EXPECT_EQ(calls[0], calls[1]);
  // Two functions of the same image: two keys.
  KXCallStack::Call other;
  ASSERT_EQ(KXCallStack::Format(b.GetAddress(0), other), 0);
  EXPECT_GE(other.symbol.Find(KXString(u"KXCallStackTestOther")), 0);
  EXPECT_EQ(other.module, calls[0].module);
  EXPECT_FALSE(other == calls[0]);

  // As dictionary keys, the calls of one function count together.
  KXTDictionary<KXCallStack::Call, KXInteger> seen;
  int found;
  for (KXCallStack::Call const& c : calls) ++*seen.GetCreate(c, found);
  EXPECT_GE(*seen.Get(calls[0], found), 3);
}

TEST(KXCallStackTest, StacksAreValuesThatKeyDictionaries) {
  KXCallStack a = KXCallStackTestDeep(1);
  KXCallStack copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.GetHash(), a.GetHash());
  EXPECT_FALSE(KXCallStackTestOther() == a);
  KXTDictionary<KXCallStack, KXUInteger> counts;
  counts.Set(a, 1);
  int found = 0;
  counts.Get(copy, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(KXCallStack().GetLength(), 0);
}

TEST(KXCallStackTest, AnUnknownAddressFailsAndTheInstrumentedModeResolvesNothing) {
  KXCallStack::Call call;
  void* nowhere = reinterpret_cast<void*>(uintptr_t(16));
  EXPECT_EQ(KXCallStack::Format(nowhere, call), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("Format.dladdr"));
  EXPECT_TRUE(call.symbol.IsEmpty());

  KXCallStack s = KXCallStackTestDeep(1);
  KXTList<KXCallStack::Call> calls;
  KXCallStack::CurrentCaptureMode = 1;
  EXPECT_EQ(s.Format(calls), 0);
  KXCallStack::CurrentCaptureMode = 0;
  EXPECT_EQ(calls.count, 0);
}

TEST(KXChronoTest, CountsSecondsFromTheStart) {
  // Bounds come from a steady clock read around the chrono, so a loaded
  // machine that wakes the test late cannot fail it.
  float const tick = 1.0f / static_cast<float>(sysconf(_SC_CLK_TCK));
  auto seconds = [](std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - from).count();
  };
  auto before = std::chrono::steady_clock::now();
  KXChrono chrono;
  EXPECT_LE(chrono.Get(), seconds(before) + tick * 1.01f);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  float const got = chrono.Get();
  EXPECT_GE(got, 0.3f - tick * 1.01f);
  EXPECT_LE(got, seconds(before) + tick * 1.01f);
  before = std::chrono::steady_clock::now();
  chrono.Start();
  EXPECT_LE(chrono.Get(), seconds(before) + tick * 1.01f);
}

}  // namespace
