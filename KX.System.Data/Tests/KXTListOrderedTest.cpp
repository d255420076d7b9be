// The ordered list: sorted insertion by binary search, replacement of an
// equal element, and refusal of an element the comparison leaves unordered.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "KXTListOrdered.h"

namespace {

// Ordered by key; equal keys are the same element (the tag tells which copy
// is stored). Keys closer than 1 but different are unordered.
struct Keyed {
  double key;
  int tag;
  bool operator==(Keyed const& o) const { return key == o.key; }
  bool operator<(Keyed const& o) const { return key < o.key - 1; }
};

TEST(KXTListOrdered, KeepsItsElementsSortedAndReturnsWhereEachWent) {
  KXTListOrdered<int> list;
  std::mt19937 rng(7);
  std::vector<int> seen;
  for (int i = 0; i < 500; ++i) {
    int const v = static_cast<int>(rng() % 1000);
    KXInteger const at = list.Add(v);
    ASSERT_GE(at, 0);
    EXPECT_EQ(list[at], v);
    if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
  }
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(list.count, static_cast<KXInteger>(seen.size())) << "equal elements are kept once";
  for (KXInteger i = 0; i < list.count; ++i) EXPECT_EQ(list[i], seen[static_cast<size_t>(i)]);
  EXPECT_EQ(list.Find(seen[10]), 10);
  EXPECT_EQ(list.Find(-5), -1);
  EXPECT_EQ(list.RemoveValue(seen[10]), 1);
  EXPECT_EQ(list.RemoveValue(seen[10]), 0);
  EXPECT_EQ(list.Find(seen[11]), 10);
}

TEST(KXTListOrdered, AnEqualElementReplacesAndAnUnorderedOneIsRefused) {
  KXTListOrdered<Keyed> list;
  EXPECT_EQ(list.Add({10, 1}), 0);
  EXPECT_EQ(list.Add({20, 2}), 1);
  EXPECT_EQ(list.Add({0, 3}), 0);
  EXPECT_EQ(list.Add({10, 4}), 1) << "the equal element's place";
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list[1].tag, 4) << "the new copy replaced the old one";
  EXPECT_EQ(list.Add({20.5, 5}), -1) << "neither smaller, larger nor equal";
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list[2].tag, 2);
}

}  // namespace
