// The growable list: growth, insertion and removal, copies, raw moves of
// elements, reordering and the quick sort.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"

namespace {

// Counts live instances, to see every element destroyed exactly once.
struct Counted {
  static inline int live = 0;
  int value;
  Counted(int v = -1) : value(v) { ++live; }
  Counted(Counted const& o) : value(o.value) { ++live; }
  Counted& operator=(Counted const& o) = default;
  ~Counted() { --live; }
  bool operator==(Counted const& o) const { return value == o.value; }
};

std::vector<int> Values(KXTList<int> const& list) { return std::vector<int>(list.begin(), list.end()); }

TEST(KXTListTest, AnExactFirstBlockGrowsByDoublingLikeAnyOther) {
  KXTList<int> list;
  list._ResizeExact(4);
  EXPECT_EQ(list.capacity, 4);
  for (int i = 0; i < 5; ++i) list.Add(i);
  EXPECT_EQ(list.capacity, 8);
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4}));
  list._ResizeExact(6);
  EXPECT_EQ(list.capacity, 8) << "an existing block is never cut";
  list._ResizeExact(9);
  EXPECT_EQ(list.capacity, 16) << "an existing block grows as _Resize grows it";
}

TEST(KXTListTest, GrowthStartsAt32AndDoubles) {
  KXTList<int> list;
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(list.items, nullptr);
  *list.Add(0) = 0;
  EXPECT_EQ(list.capacity, 32);
  for (int i = 1; i < 32; ++i) list.Add(i);
  EXPECT_EQ(list.capacity, 32);
  list.Add(32);
  EXPECT_EQ(list.capacity, 64);
  EXPECT_EQ(list.count, 33);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(list[i], i);

  KXTList<int> hundred;
  for (int i = 0; i < 100; ++i) hundred.Add(i);
  EXPECT_EQ(hundred.capacity, 128);
  KXTList<int> copy(hundred);
  EXPECT_EQ(copy.capacity, 100);
  EXPECT_EQ(copy, hundred);
  copy.Add(100);
  EXPECT_EQ(copy.capacity, 200);

  KXTList<int> big;
  big._Resize(40);
  EXPECT_EQ(big.capacity, 40);
  big._Resize(10);
  EXPECT_EQ(big.capacity, 40) << "never shrinks";
  int* first = big.AddSet(3);
  EXPECT_EQ(first, big.items);
  EXPECT_EQ(Values(big), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(*big.Add(), 0);
}

TEST(KXTListTest, InsertRemoveAndAppendLists) {
  KXTList<int> list;
  for (int v : {1, 2, 4}) list.Add(v);
  EXPECT_EQ(*list.Insert(2, 3), 3);
  list.Insert(0, 0);
  list.Insert(5, 5);
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  list.Remove(0);
  list.Remove(2);
  list.Remove(3);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4}));
  int capacity = list.capacity;
  list.Add(list);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4, 1, 2, 4})) << "appending a list to itself";
  KXTList<int> other;
  other.Add(9);
  list.Add(other);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4, 1, 2, 4, 9}));
  list.RemoveAll();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, capacity) << "the block stays";
  EXPECT_NE(list.items, nullptr);
}

TEST(KXTListTest, ElementsAreDestroyedOnceAndCopiedByValue) {
  Counted::live = 0;
  {
    KXTList<Counted> list;
    for (int i = 0; i < 40; ++i) list.Add(Counted(i));
    EXPECT_EQ(Counted::live, 40);
    list.Remove(5);
    EXPECT_EQ(Counted::live, 39);
    EXPECT_EQ(list[5].value, 6);
    KXTList<Counted> copy(list);
    EXPECT_EQ(Counted::live, 78);
    KXTList<Counted> small;
    small.Add(Counted(1));
    small = list;
    EXPECT_EQ(Counted::live, 117) << "the target's old element was destroyed";
    KXTList<Counted>& same = small;
    small = same;
    EXPECT_EQ(Counted::live, 117);
    EXPECT_EQ(small, list);
    small[0].value = 100;
    EXPECT_NE(small, list);
    EXPECT_EQ(list[0].value, 0);
    KXTList<Counted> moved(std::move(copy));
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(Counted::live, 117);
    list.RemoveAll();
    EXPECT_EQ(Counted::live, 78);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(KXTListTest, StringsAndReferencesSurviveRawMoves) {
  // A string keeps its count and a reference its block when the list grows
  // (realloc) and when elements shift (memmove).
  KXString const shared(u"shared");
  KXTList<KXString> strings;
  for (int i = 0; i < 100; ++i) strings.Add(shared);
  EXPECT_EQ(shared._buffer->refs, 101);
  strings.Insert(0, KXString(u"first"));
  strings.Remove(50);
  EXPECT_EQ(shared._buffer->refs, 100);
  // Appending an element of the list itself while the block must grow.
  KXTList<KXString> self;
  for (int i = 0; i < 32; ++i) self.Add(KXString(u"x"));
  self.Add(self[3]);
  EXPECT_EQ(self[32], u"x");
  self.Add(std::move(self[0]));
  EXPECT_EQ(self[33], u"x");

  KXObject object;
  KXTList<R<KXObject>> refs;
  for (int i = 0; i < 70; ++i) refs.Add(R<KXObject>(&object));
  EXPECT_EQ(object._weakRef->_refs, 71);
  refs.Remove(0);
  refs.Insert(10, R<KXObject>(&object));
  for (R<KXObject> const& r : refs) EXPECT_EQ(r.Get(), &object);
  refs.RemoveAll();
  EXPECT_EQ(object._weakRef->_refs, 1);
}

TEST(KXTListTest, ReverseAndMixUpKeepTheElements) {
  KXTList<int> list;
  for (int i = 0; i < 7; ++i) list.Add(i);
  list.ReverseOrder();
  EXPECT_EQ(Values(list), (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
  KXTList<int> even;
  for (int i = 0; i < 4; ++i) even.Add(i);
  even.ReverseOrder();
  EXPECT_EQ(Values(even), (std::vector<int>{3, 2, 1, 0}));

  KXTList<int> many;
  for (int i = 0; i < 1000; ++i) many.Add(i);
  many.MixUp();
  std::vector<int> values = Values(many);
  EXPECT_FALSE(std::is_sorted(values.begin(), values.end()));
  std::sort(values.begin(), values.end());
  std::vector<int> expected(1000);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(values, expected);
  KXTList<int> one;
  one.Add(5);
  one.MixUp();
  EXPECT_EQ(one[0], 5);

  int a = 1, b = 2, scratch = 0;
  KXTList<int>::_SwapContent(&a, &b, &scratch);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

struct SortContext : KXObject {
  long compares = 0;
};

int CompareInts(int const& a, int const& b, KXObjectRefBase const& context) {
  ++static_cast<SortContext*>(context.GetObject())->compares;
  return a > b ? 1 : a < b ? -1 : 0;
}

long Sort(KXTList<int>& list) {
  SortContext context;
  KXObjectRefBase ref(&context);
  if (list.count) list._QuickSort(&CompareInts, ref, 0, list.count - 1);
  return context.compares;
}

TEST(KXTListTest, QuickSortSortsAnyInput) {
  std::mt19937 random(17);
  for (int n = 0; n < 60; ++n) {
    for (int modulo : {2, 5, 1000}) {
      KXTList<int> list;
      for (int i = 0; i < n; ++i) list.Add(static_cast<int>(random() % modulo));
      std::vector<int> expected = Values(list);
      std::sort(expected.begin(), expected.end());
      Sort(list);
      ASSERT_EQ(Values(list), expected) << n << " elements modulo " << modulo;
    }
  }
  KXTList<int> one;
  one.Add(3);
  EXPECT_EQ(Sort(one), 0);
  KXTList<int> part;
  for (int v : {9, 8, 7, 6, 5}) part.Add(v);
  SortContext context;
  part._QuickSort(&CompareInts, KXObjectRefBase(&context), 1, 3);
  EXPECT_EQ(Values(part), (std::vector<int>{9, 6, 7, 8, 5})) << "only low to high is sorted";
}

TEST(KXTListTest, QuickSortStaysNearNLogNOnOrderedAndEqualInput) {
  // 100,000 elements: sorted, reversed, all equal, two values, organ pipe.
  // A quadratic partition would need billions of comparisons (and, with
  // recursion on both sides, a stack 100,000 frames deep).
  constexpr int n = 100000;
  long const bound = 4L * n * 17;  // 4 n log2 n
  std::vector<std::vector<int>> inputs(5);
  for (int i = 0; i < n; ++i) {
    inputs[0].push_back(i);
    inputs[1].push_back(n - i);
    inputs[2].push_back(7);
    inputs[3].push_back(i % 2);
    inputs[4].push_back(i < n / 2 ? i : n - i);
  }
  for (size_t k = 0; k < inputs.size(); ++k) {
    KXTList<int> list;
    for (int v : inputs[k]) list.Add(v);
    long compares = Sort(list);
    EXPECT_LT(compares, bound) << "input " << k;
    std::sort(inputs[k].begin(), inputs[k].end());
    EXPECT_EQ(Values(list), inputs[k]) << "input " << k;
  }
}

}  // namespace

namespace {

#ifndef NDEBUG
// A failed check names the expression and both operands' values.
TEST(KXCheckTest, FailuresPrintBothOperandsAndListIndexesAreChecked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int small = 3, large = 7;
  EXPECT_DEATH(KX_CHECK(large, <, small), "check failed: large < small \\(7 vs 3\\)");
  double half = 0.5;
  EXPECT_DEATH(KX_CHECK(half, >, 1.0), "half > 1.0 \\(0.5 vs 1\\)");
  KXTList<int> list;
  list.Add(1);
  EXPECT_DEATH((void)list[1], "i < count \\(1 vs 1\\)");
  EXPECT_DEATH((void)list[-1], "i >= 0 \\(-1 vs 0\\)");
  KXTList<int> const& constant = list;
  EXPECT_DEATH((void)constant[5], "i < count \\(5 vs 1\\)");
  EXPECT_EQ(list[0], 1);
}
#else
// Release builds compile the checks out: their operands are not even evaluated.
TEST(KXCheckTest, ReleaseBuildsDoNotEvaluateChecks) {
  int evaluated = 0;
  KX_CHECK(++evaluated, ==, 5);
  EXPECT_EQ(evaluated, 0);
}
#endif

}  // namespace
